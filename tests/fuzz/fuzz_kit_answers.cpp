// The plug-in kit's readers of what a site sends: the feed dates, the web-page check of a body and of a
// chunk, a search text made into the site's form, and a server address. The first byte chooses the reader.

#include "tests/fuzz/FuzzSupport.h"

#include "plugins/kit/QVConnectionHandler.h"
#include "plugins/kit/QVFeedDates.h"
#include "plugins/kit/QVPluginResources.h"
#include "plugins/kit/StringComparison.h"

#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    if (size == 0)
        return 0;
    const QByteArray bytes = fuzz::bytesOf(data + 1, size - 1);
    const QString text = QString::fromUtf8(bytes);
    switch (data[0] % 4) {
    case 0: {
        // Given the system's zone, the second form answers what the first does.
        static const QTimeZone zone = QTimeZone::systemTimeZone();
        const QDateTime local = QVFeedDates::parseRFC822Date(text);
        const QDateTime zoned = QVFeedDates::parseRFC822Date(text, zone);
        fuzz::check(local.isValid() == zoned.isValid(), "a date reads with the system zone given and not without");
        if (local.isValid())
            fuzz::check(local.date() == zoned.date() && local.time() == zoned.time()
                    && local.offsetFromUtc() == zoned.offsetFromUtc(),
                "a date reads otherwise with the system zone given");
        break;
    }
    case 1: {
        const bool page = checkforHTMLData(bytes);
        const bool chunk = QVConnectionHandler::isHTMLChunk(bytes);
        fuzz::check(!chunk || bytes.size() <= 200, "a chunk over 200 bytes was taken for a web page");
        (void)page;
        break;
    }
    case 2: {
        QString output;
        StringComparison::modifyForSearchCriteria(text, output);
        (void)StringComparison::replaceMultipleOccurenceOfCharacterWithChar(
            text, QStringLiteral(" +"), QLatin1Char('+'));
        break;
    }
    default: {
        const QString base = QVPluginResources::validServerBase(text);
        fuzz::check(base.isEmpty() || QVPluginResources::validServerBase(base) == base,
            "a server address made valid is not valid again as it is");
        break;
    }
    }
    return 0;
}
