/*
 * Builds the English sentences for playback problems; only the general one takes a detail from its
 * caller.
 */
#include "playback/Movie/QVPlaybackTexts.h"

namespace QVPlaybackTexts {

QString fileMissing()
{
    return QStringLiteral("This item cannot be played because its file is missing.");
}

QString unsupportedFormat()
{
    return QStringLiteral("This item cannot be played: its file is damaged or in a format that cannot be played.");
}

QString cannotPlay(const QString& detail)
{
    const QString base = QStringLiteral("This item cannot be played.");
    // A detail of nothing but white space counts as none, so no stray blank follows the sentence.
    return detail.trimmed().isEmpty() ? base : base + QLatin1Char(' ') + detail.trimmed();
}

QString itemDeleted()
{
    return QStringLiteral("This item was deleted while it was playing.");
}

} // namespace QVPlaybackTexts
