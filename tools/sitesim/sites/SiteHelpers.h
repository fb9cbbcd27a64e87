#pragma once

// What the simulated sites have in common: their English dates, their title search, the search texts that
// play a fault for the tests, and the media files they serve.

#include "tools/sitesim/SimRequest.h"
#include "tools/sitesim/SimResponse.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qvsim::sitehelpers {

// A date as the feed sites write it, English names whatever the locale, no zone: "Tue, 05 Feb 2008 10:20:30",
// or "Tue, 5 Feb 2008 10:20:30" when the day is not padded. The date and time are taken as `at` holds them.
QString rfc822DateTime(const QDateTime& at, bool padDay);

// Text for XML content and attribute values: &, <, > and " escaped.
QString xmlText(const QString& text);

// The words of a search text: "+" and white space separate them.
QStringList searchWords(const QString& text);

// Whether `title` holds every one of `words`, ignoring case (true when there are none).
bool holdsEveryWord(const QString& title, const QStringList& words);

// What a search without a single word finds: the sites differ.
enum class EmptySearch { FindsNothing, FindsEverything };

// The entries whose titles hold every word of `text`, in their order.
template <typename Entry>
QList<Entry> withTitleWords(const QList<Entry>& entries, const QString& text, EmptySearch empty)
{
    const QStringList words = searchWords(text);
    QList<Entry> found;
    if (words.isEmpty() && empty == EmptySearch::FindsNothing)
        return found;
    for (const Entry& entry : entries) {
        if (holdsEveryWord(entry.title, words))
            found.append(entry);
    }
    return found;
}

// The answers of the search texts that play a fault: "sim-html" the site's maintenance page (an HTML page where
// a feed belongs), "sim-empty" `emptyAnswer()`, "sim-malformed" `malformedAnswer()`. None for any other text.
std::optional<Response> faultSearchAnswer(const QString& text, const std::function<Response()>& emptyAnswer,
    const std::function<Response()>& malformedAnswer);

// An RSS feed of two items or more cut after its first item, with a second begun and never closed.
Response rssCutInSecondItem(QByteArray feed);

// A thumbnail: the media folder's 120x90 one, or 2 KiB of bytes made from `seed` without a folder.
Response thumbnailAnswer(const QString& mediaDir, quint64 seed);

// A photo: the media folder's 640x480 one, or 32 KiB of bytes made from the request's path without a folder.
Response photoAnswer(const QString& mediaDir, const Request& request);

} // namespace qvsim::sitehelpers
