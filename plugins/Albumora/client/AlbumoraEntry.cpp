/*
 * Derives two texts from an entry's parsed fields, each empty when its source is missing.
 */
#include "plugins/Albumora/client/AlbumoraEntry.h"

namespace albumora {

QString Entry::photoFeedUrl() const
{
    for (const Link& link : links) {
        if (link.rel == QLatin1String("feed"))
            return link.href;
    }
    return {};
}

QString Entry::publishedText() const
{
    if (!published.isValid())
        return {};
    // The conversion to UTC comes first because the suffix is fixed: 12:00 at +02:00 gives
    // 10:00:00 +0000.
    return published.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace albumora
