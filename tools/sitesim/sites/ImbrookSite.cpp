/*
 * Simulates a photo site whose catalogue, made from index numbers, is written out as RSS, either
 * whole or narrowed to the photos a search finds. The recent feed goes straight to feedAnswer(),
 * while addresses below /imbrook/images/ pass through searchAnswer(), which takes the search text
 * from the path and not from a query. There is no paging, so a feed holds all the photos found.
 * The routes share the constructor's unchanging list by shared pointer, so they can outlive the
 * site object and need no lock.
 */
#include "tools/sitesim/sites/ImbrookSite.h"

#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/SiteHelpers.h"

#include <QDateTime>
#include <QUrl>

#include <array>
#include <optional>

namespace qvsim {

namespace {

using sitehelpers::xmlText;

const QString kRecentFeedPath = QStringLiteral("/imbrook/recent/images/feed.rss");
// The same path as kImagesPrefix, in bytes, because searchAnswer() compares it with the undecoded
// request target. The two must stay equal.
const QByteArray kImagesTarget = QByteArrayLiteral("/imbrook/images/");
const QString kImagesPrefix = QStringLiteral("/imbrook/images/");
const QString kThumbsPrefix = QStringLiteral("/imbrook/thumbs/");
const QString kPhotosPrefix = QStringLiteral("/imbrook/photos/");

// The zone is fixed text and nothing is converted, so the time passed in must already be UTC.
QString rfc822(const QDateTime& utc)
{
    return sitehelpers::rfc822DateTime(utc, true) + QStringLiteral(" +0000");
}

QList<ImbrookSite::Photo> makeCatalogue(int count)
{
    static const std::array<QString, 5> kAuthors { QStringLiteral("Joanna"), QStringLiteral("Bob Miller"),
        QStringLiteral(u"Zoë"), QStringLiteral("ANNE-MARIE"), QStringLiteral("carl") };
    const QDateTime first(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC);

    QList<ImbrookSite::Photo> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        ImbrookSite::Photo photo;
        // The name is stored percent-encoded, ready for a URL. The number is joined with "+"
        // because arg() would take the "%20" for a placeholder. Photo 1 becomes "Beach%20day%201",
        // which a client's request decodes to "Beach day 1".
        const QString name = (i % 4 == 1) ? QStringLiteral("Beach%20day%20") + QString::number(i)
                                          : QStringLiteral("im-%1").arg(2001 + i);
        switch (i % 8) {
        case 0:
            photo.title = QStringLiteral("Beach %1.JPG").arg(i);
            break;
        case 1:
            photo.title = QStringLiteral("Sunset over the bay %1.jpeg").arg(i);
            break;
        case 2:
            photo.title = QStringLiteral(u"Café crème %1").arg(i); // no extension
            break;
        case 3:
            break; // no title
        case 4:
            photo.title = QStringLiteral("Harbour v1.%1.png").arg(i);
            break;
        case 5:
            photo.title = QStringLiteral("Red car & bike %1.jpg").arg(i);
            break;
        default:
            photo.title = QStringLiteral("Photo %1 of the day.jpg").arg(i);
            break;
        }
        // Photos 2, 8, 14 and so on have no author. The others take the name at i modulo 5, so
        // photo 7 is the first credited to the third name.
        if (i % 6 != 2)
            photo.author = kAuthors[std::size_t(i % int(kAuthors.size()))];
        if (i % 9 != 4)
            photo.pubDate = rfc822(first.addSecs(-qint64(i) * 5 * 3600));
        photo.thumbnail = name + QStringLiteral("_t.jpg");
        // Photo 7 and each tenth one after it have a thumbnail only, and feed() then leaves out
        // the media:content element.
        if (i % 10 != 7)
            photo.photo = name + QStringLiteral(".jpg");
        photos.append(photo);
    }
    return photos;
}

// The photos whose titles hold every word of the text ("+" and spaces separate words), ignoring case; nothing
// for a text without words.
QList<ImbrookSite::Photo> matching(const QList<ImbrookSite::Photo>& photos, const QString& text)
{
    return sitehelpers::withTitleWords(photos, text, sitehelpers::EmptySearch::FindsNothing);
}

Response feedAnswer(const QList<ImbrookSite::Photo>& photos, const QString& baseUrl)
{
    return Response::xml(ImbrookSite::feed(photos, baseUrl), "application/rss+xml");
}

Response searchAnswer(const std::shared_ptr<const QList<ImbrookSite::Photo>>& photos, const Request& request)
{
    // The segment as sent: a "/" escaped in it must not count as a separator.
    QByteArray target = request.target;
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    // The route matched the decoded path, but this looks at the raw one, so an address with an
    // escaped letter in "/imbrook/images/" reaches this handler and still gets a 404.
    if (!target.startsWith(kImagesTarget) || !target.endsWith("/feed.rss"))
        return Response::error(404);
    // The 9 is the length of "/feed.rss". For "/imbrook/images/sea/feed.rss", 28 bytes long, this
    // takes 28 - 16 - 9 = 3 bytes from position 16, "sea".
    const QByteArray segment = target.mid(kImagesTarget.size(), target.size() - kImagesTarget.size() - 9);
    if (segment.isEmpty() || segment.contains('/') || segment == "." || segment == "..")
        return Response::error(404);
    // Decoding has to wait until the separator check is done: "red%2Fcar" passes as one segment
    // and becomes "red/car" here, while a plain "red/car" has already been refused.
    const QString text = QUrl::fromPercentEncoding(segment);

    // The word stands for the whole catalogue and must be caught before the search, as no title
    // contains it. The comparison is case-sensitive, so "Recent" is searched for like other text.
    if (text == QLatin1String("recent"))
        return feedAnswer(*photos, request.baseUrl);
    const std::optional<Response> fault = sitehelpers::faultSearchAnswer(
        text, [&] { return feedAnswer({}, request.baseUrl); },
        [&] { return sitehelpers::rssCutInSecondItem(ImbrookSite::feed(photos->mid(0, 2), request.baseUrl)); });
    if (fault)
        return *fault;
    return feedAnswer(matching(*photos, text), request.baseUrl);
}

} // namespace

ImbrookSite::ImbrookSite(int photoCount)
    : mPhotos(std::make_shared<const QList<Photo>>(makeCatalogue(photoCount)))
{
}

const QList<ImbrookSite::Photo>& ImbrookSite::catalogue() const
{
    return *mPhotos;
}

QList<ImbrookSite::Photo> ImbrookSite::search(const QString& text) const
{
    return matching(*mPhotos, text);
}

QByteArray ImbrookSite::feed(const QList<Photo>& photos, const QString& baseUrl)
{
    const QString base = baseUrl + QLatin1String(kPrefix);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:media=\"urn:sim:media\">\n"
                                 " <channel>\n  <title>Imbrook recent</title>\n"
                                 "  <link>%1/</link>\n")
                      .arg(xmlText(base));
    for (const Photo& photo : photos) {
        xml += QStringLiteral("  <item>\n");
        if (!photo.title.isEmpty())
            xml += QStringLiteral("   <title>%1</title>\n").arg(xmlText(photo.title));
        if (!photo.author.isEmpty())
            xml += QStringLiteral("   <media:credit role=\"photographer\">%1</media:credit>\n")
                       .arg(xmlText(photo.author));
        if (!photo.pubDate.isEmpty())
            xml += QStringLiteral("   <pubDate>%1</pubDate>\n").arg(xmlText(photo.pubDate));
        // Both values go in with one arg() call, which does not scan inserted text again, so the
        // "%20" in a name such as "Beach%20day%201_t.jpg" survives.
        xml += QStringLiteral("   <media:thumbnail url=\"%1/thumbs/%2\" width=\"120\" height=\"90\"/>\n")
                   .arg(xmlText(base), xmlText(photo.thumbnail));
        if (!photo.photo.isEmpty())
            xml += QStringLiteral("   <media:content url=\"%1/photos/%2\" type=\"image/jpeg\"/>\n")
                       .arg(xmlText(base), xmlText(photo.photo));
        xml += QStringLiteral("  </item>\n");
    }
    xml += QStringLiteral(" </channel>\n</rss>\n");
    return xml.toUtf8();
}

void ImbrookSite::install(SiteSimulator& simulator, const QString& mediaDir) const
{
    const std::shared_ptr<const QList<Photo>> photos = mPhotos;
    // This path lies outside kImagesPrefix, so the recent feed never passes through the segment
    // checks of searchAnswer().
    simulator.addRoute(
        kRecentFeedPath, [photos](const Request& request) { return feedAnswer(*photos, request.baseUrl); });
    simulator.addPrefixRoute(kImagesPrefix, [photos](const Request& request) { return searchAnswer(photos, request); });
    simulator.addPrefixRoute(
        kThumbsPrefix, [mediaDir](const Request&) { return sitehelpers::thumbnailAnswer(mediaDir, 11); });
    simulator.addPrefixRoute(
        kPhotosPrefix, [mediaDir](const Request& request) { return sitehelpers::photoAnswer(mediaDir, request); });
}

// The result contains the port, so ask for it once the simulator is listening.
QString ImbrookSite::feedBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kPrefix);
}

} // namespace qvsim
