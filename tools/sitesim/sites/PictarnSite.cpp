/*
 * Computes a fixed list of photos from a count and answers HTTP requests with RSS text made from
 * that list. The constructor builds the list once, and install() gives the list and search routes
 * a shared pointer to it, so they keep working after the site object is gone. A request goes
 * straight to feedAnswer() or first through searchAnswer(), and ends in feed(), which puts the
 * request's own base address into each link. The image routes look only at the media folder, never
 * at the list. The address functions at the end repeat the route paths as separate literals, so a
 * changed path must be changed in both places.
 */
#include "tools/sitesim/sites/PictarnSite.h"

#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/SiteHelpers.h"

#include <QDateTime>
#include <QUrl>

#include <optional>

namespace qvsim {

namespace {

const QString kListPath = QStringLiteral("/pictarn-main/rss");
const QString kSearchPath = QStringLiteral("/pictarn-community/scripts/openSearch.cgi");
const QString kImagePrefix = QStringLiteral("/pictarn-img/");
const QString kFullPrefix = QStringLiteral("/pictarn-full/");

// The shared helper writes no zone, so the offset is added here; it is right only for a time that
// is already UTC.
QString rfc822(const QDateTime& utc)
{
    return sitehelpers::rfc822DateTime(utc, true) + QStringLiteral(" +0000");
}

QList<PictarnSite::Photo> makeCatalogue(int count)
{
    // A fixed start instead of the current time keeps the catalogue the same on every run.
    const QDateTime first(QDate(2009, 6, 1), QTime(8, 0, 0), Qt::UTC);
    QList<PictarnSite::Photo> photos;
    photos.reserve(count);
    for (int i = 0; i < count; ++i) {
        PictarnSite::Photo photo;
        const int id = 1234 + i;
        // Stays within 10..99, so the token always has two digits: photo 0 gets 10, photo 1 gets
        // 17, photo 13 gets 11.
        const int token = 10 + (i * 7) % 90;
        switch (i % 7) {
        case 0:
            photo.title = QStringLiteral("Sunset. Beach/%1").arg(2000 + i);
            break;
        case 1:
            photo.title = QStringLiteral(u"Zürich at night %1").arg(i);
            break;
        case 2:
            // Such a photo has no title element in the feed, and no search finds it, since a
            // search needs at least one word and an empty title holds none.
            break; // no title: named after the thumbnail
        case 3:
            photo.title = QStringLiteral("Red car & bike %1").arg(i);
            break;
        default:
            photo.title = QStringLiteral("New photo %1").arg(i);
            break;
        }
        // Photos 5, 13, 21 and so on have no date. The others go back three hours per photo: photo
        // 8 is dated 24 hours before photo 0.
        if (i % 8 != 5)
            photo.pubDate = rfc822(first.addSecs(-qint64(i) * 3 * 3600));
        // Photo 4 gets "t/4-1238_th.jpg" and "s4/1238_ph.jpg". This test comes before the one for
        // short paths; both first hold at photo 136, past the default count.
        if (i % 11 == 4) {
            // One-character server token: no "/" after it.
            photo.thumbnailPath = QStringLiteral("t/%1-%2_th.jpg").arg(i % 10).arg(id);
            photo.fullSizePath = QStringLiteral("s%1/%2_ph.jpg").arg(i % 10).arg(id);
        } else if (i % 13 == 6) {
            photo.thumbnailPath = QStringLiteral("t/ab"); // too short for a full-size address
        } else {
            // The two paths must stay parallel: the full-size one is the thumbnail's with "t/"
            // turned into "s" and "_th" into "_ph". Photo 1 gets "t/17/701/1/1235_th.jpg" and
            // "s17/701/1/1235_ph.jpg".
            photo.thumbnailPath
                = QStringLiteral("t/%1/%2/%3/%4_th.jpg").arg(token).arg(700 + i % 50).arg(i % 9).arg(id);
            photo.fullSizePath = QStringLiteral("s%1/%2/%3/%4_ph.jpg").arg(token).arg(700 + i % 50).arg(i % 9).arg(id);
        }
        // Both conditions hold for photo 43 (43 % 17 is 9, 43 % 5 is 3); the order here makes it
        // NoSource.
        if (i % 17 == 9)
            photo.tag = PictarnSite::ImageTag::NoSource;
        else if (i % 5 == 3)
            photo.tag = PictarnSite::ImageTag::AltFirst;
        photos.append(photo);
    }
    return photos;
}

// The photos whose titles hold every word of the text ("+" and spaces separate words), ignoring case; nothing
// for a text without words.
QList<PictarnSite::Photo> matching(const QList<PictarnSite::Photo>& photos, const QString& text)
{
    return sitehelpers::withTitleWords(photos, text, sitehelpers::EmptySearch::FindsNothing);
}

Response feedAnswer(const QList<PictarnSite::Photo>& photos, const QString& baseUrl)
{
    return Response::xml(PictarnSite::feed(photos, baseUrl), "application/rss+xml");
}

// The checks run from the outside in: no search parameter at all is a 400, a fault text gets its
// staged answer, and the rest is searched. A parameter that is present but holds no word gives a
// valid feed without items.
Response searchAnswer(const std::shared_ptr<const QList<PictarnSite::Photo>>& photos, const Request& request)
{
    if (!request.hasQueryItem(QStringLiteral("searchTerms")))
        return Response::error(400);
    const QString text = request.queryValue(QStringLiteral("searchTerms"));
    // Only the callback of the matching text runs, and it runs before the call returns, so
    // capturing by reference is enough. Two photos suffice for the cut feed, which keeps just the
    // first item whole.
    const std::optional<Response> fault = sitehelpers::faultSearchAnswer(
        text, [&] { return feedAnswer({}, request.baseUrl); },
        [&] { return sitehelpers::rssCutInSecondItem(PictarnSite::feed(photos->mid(0, 2), request.baseUrl)); });
    if (fault)
        return *fault;
    return feedAnswer(matching(*photos, text), request.baseUrl);
}

} // namespace

PictarnSite::PictarnSite(int photoCount)
    : mPhotos(std::make_shared<const QList<Photo>>(makeCatalogue(photoCount)))
{
}

const QList<PictarnSite::Photo>& PictarnSite::catalogue() const
{
    return *mPhotos;
}

QList<PictarnSite::Photo> PictarnSite::search(const QString& text) const
{
    return matching(*mPhotos, text);
}

// Depends only on its arguments, so a test can build the expected feed for any list of photos. An
// empty list still gives a complete channel.
QByteArray PictarnSite::feed(const QList<Photo>& photos, const QString& baseUrl)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<rss version=\"2.0\">\n"
                                 " <channel>\n  <title>New photos</title>\n"
                                 "  <link>%1/pictarn-main/</link>\n"
                                 "  <description>The newest photos</description>\n")
                      .arg(baseUrl);
    for (const Photo& photo : photos) {
        const QString thumbnail = baseUrl + QStringLiteral("/pictarn-img/") + photo.thumbnailPath;
        // The tag needs some alternative text even when the title element is left out.
        const QString alt = photo.title.isEmpty() ? QStringLiteral("photo") : photo.title;
        QString image;
        switch (photo.tag) {
        case ImageTag::Normal:
            // One arg() call with both values fills the places in a single pass, so a "%1" inside
            // a title is not taken for a place to fill.
            image = QStringLiteral("<img src=\"%1\" width=\"100\" height=\"75\" alt=\"%2\" />")
                        .arg(thumbnail, alt.toHtmlEscaped());
            break;
        case ImageTag::AltFirst:
            image = QStringLiteral("<img src=\"%1\" alt=\"%2\" width=\"100\" height=\"75\" />")
                        .arg(thumbnail, alt.toHtmlEscaped());
            break;
        case ImageTag::NoSource:
            // The address stands in another attribute, so a reader looking for src finds none.
            image = QStringLiteral("<img data-lazy=\"%1\" width=\"100\" />").arg(thumbnail);
            break;
        }
        // The page number is a hash cut to 0..99999, so two photos may share one. The alternative
        // text is already escaped inside the image tag and is escaped again with the whole HTML
        // below, so a reader has to decode the description twice to get the "&" of "Red car & bike
        // 3".
        const QString html = QStringLiteral("<a href=\"%1/pictarn-main/p/%2\">%3</a>")
                                 .arg(baseUrl, QString::number(qHash(photo.thumbnailPath) % 100000), image);
        xml += QStringLiteral("  <item>\n");
        if (!photo.title.isEmpty())
            xml += QStringLiteral("   <title>%1</title>\n").arg(photo.title.toHtmlEscaped());
        if (!photo.pubDate.isEmpty())
            xml += QStringLiteral("   <pubDate>%1</pubDate>\n").arg(photo.pubDate);
        // The HTML goes as text: escaped once more for the feed.
        xml += QStringLiteral("   <description>%1</description>\n").arg(html.toHtmlEscaped());
        xml += QStringLiteral("  </item>\n");
    }
    xml += QStringLiteral(" </channel>\n</rss>\n");
    return xml.toUtf8();
}

void PictarnSite::install(SiteSimulator& simulator, const QString& mediaDir) const
{
    // The routes capture this copy of the pointer and not the site itself, which may be destroyed
    // first.
    const std::shared_ptr<const QList<Photo>> photos = mPhotos;
    simulator.addRoute(kListPath, [photos](const Request& request) {
        if (request.queryValue(QStringLiteral("type")) != QLatin1String("newPhotos"))
            return Response::error(400);
        return feedAnswer(*photos, request.baseUrl);
    });
    simulator.addRoute(kSearchPath, [photos](const Request& request) { return searchAnswer(photos, request); });
    // Whatever path follows the prefix is answered, in the catalogue or not. With the fixed seed
    // every thumbnail has the same bytes when there is no media folder.
    simulator.addPrefixRoute(
        kImagePrefix, [mediaDir](const Request&) { return sitehelpers::thumbnailAnswer(mediaDir, 13); });
    simulator.addPrefixRoute(
        kFullPrefix, [mediaDir](const Request& request) { return sitehelpers::photoAnswer(mediaDir, request); });
}

QString PictarnSite::mainBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/pictarn-main");
}

QString PictarnSite::communityBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/pictarn-community");
}

// Built from the port and a written-out host, with no scheme in front, where the other addresses
// start from baseUrl().
QString PictarnSite::imageMarker(const SiteSimulator& simulator)
{
    return QStringLiteral("127.0.0.1:%1/pictarn-img/").arg(simulator.port());
}

// Ends inside a path segment, right before the token: this prefix, "10" and fullSuffix() together
// give ".../pictarn-full/s10/", the start of photo 0's full-size address.
QString PictarnSite::fullPrefix(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/pictarn-full/s");
}

QString PictarnSite::fullSuffix()
{
    return QStringLiteral("/");
}

// Has no slash at its end; one must be put between it and a photo's thumbnailPath.
QString PictarnSite::imageBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/pictarn-img");
}

QString PictarnSite::fullBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QStringLiteral("/pictarn-full");
}

} // namespace qvsim
