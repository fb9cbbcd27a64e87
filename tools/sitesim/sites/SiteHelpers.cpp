/*
 * Holds stateless functions that format dates, match titles and build the answers several sites
 * share. A search route asks faultSearchAnswer() first and filters its entries only when that
 * returns nothing.
 */
#include "tools/sitesim/sites/SiteHelpers.h"

#include "tools/sitesim/SiteSimulator.h"

#include <QRegularExpression>

#include <array>

namespace qvsim::sitehelpers {

QString rfc822DateTime(const QDateTime& at, bool padDay)
{
    // Qt counts weekdays from 1 for Monday and months from 1, hence the minus one at the lookups.
    // The date must be valid: an invalid one has weekday and month 0, which would index before the
    // arrays.
    static constexpr std::array<const char*, 7> kDays { "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun" };
    static constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug",
        "Sep", "Oct", "Nov", "Dec" };
    const QDate d = at.date();
    const QTime t = at.time();
    return QString::asprintf(padDay ? "%s, %02d %s %04d %02d:%02d:%02d" : "%s, %d %s %04d %02d:%02d:%02d",
        kDays[std::size_t(d.dayOfWeek() - 1)], d.day(), kMonths[std::size_t(d.month() - 1)], d.year(), t.hour(),
        t.minute(), t.second());
}

QString xmlText(const QString& text)
{
    return text.toHtmlEscaped(); // &, <, > and "
}

QStringList searchWords(const QString& text)
{
    // A run of separators counts as one, and empty parts are dropped: "+red++car " gives "red" and
    // "car".
    static const QRegularExpression separators(QStringLiteral("[+\\s]+"));
    return text.split(separators, Qt::SkipEmptyParts);
}

bool holdsEveryWord(const QString& title, const QStringList& words)
{
    for (const QString& word : words) {
        // A word matches inside a longer one too: "car" finds "Scarf".
        if (!title.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

std::optional<Response> faultSearchAnswer(
    const QString& text, const std::function<Response()>& emptyAnswer, const std::function<Response()>& malformedAnswer)
{
    // The fault texts are compared exactly, case included, so "Sim-html" is an ordinary search.
    if (text == QLatin1String("sim-html"))
        return Response::html(200,
            "<html>\n<head><title>Service unavailable</title></head>\n<body><p>The site is down for "
            "maintenance. Please come back later; we are sorry for the trouble.</p></body>\n</html>\n");
    if (text == QLatin1String("sim-empty"))
        return emptyAnswer();
    if (text == QLatin1String("sim-malformed"))
        return malformedAnswer();
    return std::nullopt;
}

Response rssCutInSecondItem(QByteArray feed)
{
    const qsizetype end = feed.indexOf("</item>");
    // 7 is the length of the end tag, which keeps the first item whole; the feed must hold at
    // least one item.
    feed.truncate(end + 7);
    feed.append("\n  <item><title>cut");
    return Response::xml(feed, "application/rss+xml");
}

Response thumbnailAnswer(const QString& mediaDir, quint64 seed)
{
    if (!mediaDir.isEmpty())
        return Response::file(mediaDir + QStringLiteral("/thumb-120x90.jpg"));
    return Response::resourceBytes(SiteSimulator::generatedBytes(seed, 0, 2048), "image/jpeg");
}

Response photoAnswer(const QString& mediaDir, const Request& request)
{
    if (!mediaDir.isEmpty())
        return Response::file(mediaDir + QStringLiteral("/photo-640x480.jpg"));
    // Seeding with the path gives the same bytes each time a photo is asked for within a run,
    // while different paths normally differ.
    return Response::generated(qint64(32) * 1024, qHash(request.path), "image/jpeg");
}

} // namespace qvsim::sitehelpers
