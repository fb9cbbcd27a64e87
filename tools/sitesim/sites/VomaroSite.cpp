/*
 * Plays a video site for the simulator: a catalogue computed from row numbers, a search answer in
 * XML, and plain routes for thumbnails, player pages and video files. A REST request goes through
 * restAnswer, which checks the parameters, then the key, picks a fault, a title search or the
 * whole catalogue, cuts out one page and has VomaroSite::answer write it. The catalogue is built
 * once in the constructor and stays unchanged, so install can share it with the route without a
 * lock. The file addresses that answer writes must keep matching the prefix that install
 * registers.
 */
#include "tools/sitesim/sites/VomaroSite.h"

#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/SiteHelpers.h"

#include <QDateTime>

#include <array>
#include <optional>

namespace qvsim {

namespace {

using sitehelpers::xmlText;

// These paths spell out kWebPrefix and kImagePrefix again, and webBase and imageBase give those
// prefixes to the program. Change both sides together, or the program asks for addresses that have
// no route.
const QString kRestPath = QStringLiteral("/vomaro/rest/v2/execute.xml");
const QString kImagePath = QStringLiteral("/vomaro-img/image.out");
const QString kPlayerPath = QStringLiteral("/vomaro/static/flash/players/videodetails2.swf");
const QString kFilesPrefix = QStringLiteral("/vomaro/files/");

// A row depends on its number alone, so the same count gives the same list and a larger count
// keeps the earlier rows. The fields use different periods, which mixes their gaps: row 6 has no
// rating, row 7 neither a file nor a permalink.
QList<VomaroSite::Video> makeCatalogue(int count)
{
    static const std::array<QString, 4> kForeign { QStringLiteral(u"Café crème"), QStringLiteral(u"東京の夜"),
        QStringLiteral(u"Straße & Ümlaut"), QStringLiteral(u"Москва зимой") };
    const QDateTime first(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC);

    QList<VomaroSite::Video> videos;
    videos.reserve(count);
    for (int i = 0; i < count; ++i) {
        VomaroSite::Video video;
        const QString id = QStringLiteral("vm-%1").arg(2001 + i);
        // Row 34 has no id, yet its file is still vm-2035.flv, because the file name below is made
        // from the local id and not from video.id.
        video.id = (i % 23 == 11) ? QString() : id;
        switch (i % 8) {
        case 0:
            video.title = QStringLiteral("Cats.vs/dogs part %1").arg(i);
            break;
        case 1:
            // i / 8 counts the visits to this case, so the four texts take turns: row 1 gets the
            // first, row 9 the second, row 33 the first again.
            video.title = QStringLiteral("%1 %2").arg(kForeign[std::size_t((i / 8) % int(kForeign.size()))]).arg(i);
            break;
        case 2:
            video.title = QStringLiteral("C# & F# tips %1").arg(i);
            break;
        case 3:
            break; // no title
        case 5:
            video.title = QStringLiteral("<Live> \"quoted\" clip %1").arg(i);
            break;
        case 6:
            video.title = QStringLiteral("Cats & dogs v1.%1").arg(i);
            break;
        default:
            video.title = QStringLiteral("Clip %1 of the week").arg(i);
            break;
        }
        if (i % 5 != 4)
            video.description = QStringLiteral("Backyard & garden, take %1").arg(i);

        // Rows run from newest to oldest in steps of 11 hours: row 0 is 2008-02-05 10:20:30, row 1
        // is 2008-02-04 23:20:30. The qint64 keeps the product from overflowing an int when the
        // count is large.
        const QDateTime at = first.addSecs(-qint64(i) * 11 * 3600);
        switch (i % 6) {
        case 3:
            video.dateAdded = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); // one space
            break;
        case 4:
            video.dateAdded = QStringLiteral("last Tuesday"); // the site's text, not a date
            break;
        case 5:
            break; // none
        default:
            video.dateAdded = at.toString(QStringLiteral("yyyy-MM-dd  HH:mm:ss"));
            break;
        }

        // The first test wins where two apply: row 27 fits both 27 % 7 = 6 and 27 % 5 = 2 and
        // stays unrated. Other ratings run from 0 to 5, with row 2 written as 2.7.
        if (i % 7 == 6)
            video.rating.clear(); // not rated
        else if (i % 5 == 2)
            video.rating = QStringLiteral("%1.7").arg(i % 6); // the integer part counts
        else
            video.rating = QString::number(i % 6);
        video.duration = QString::asprintf("%02d:%02d", i % 60, (i * 7) % 60);
        switch (i % 4) {
        case 0:
            video.file = id; // no extension
            break;
        case 1:
            video.file = id + QStringLiteral(".mp4");
            break;
        case 2:
            video.file = id + QStringLiteral(".flv");
            break;
        default:
            break; // nothing to download
        }
        // Clearing comes first, so row 67, which fits both tests, has no thumbnail. Row 5 gets
        // "9005 a&b#c", which a client has to percent-encode in its image address.
        if (i % 9 == 4)
            video.thumbnailId.clear();
        else if (i % 31 == 5)
            video.thumbnailId = QStringLiteral("%1 a&b#c").arg(9000 + i); // must arrive as one value
        else
            video.thumbnailId = QString::number(9000 + i);
        switch (i % 10) {
        case 7:
            break; // no permalink
        case 0:
        case 3:
            // Both marks take the same number, so row 3 becomes pl2004&id=2004, one value with an
            // ampersand inside. Case 5 leaves the second part empty, as in pl2006&id= for row 5.
            video.permalinkId = QStringLiteral("pl%1&id=%1").arg(2001 + i);
            break;
        case 5:
            video.permalinkId = QStringLiteral("pl%1&id=").arg(2001 + i);
            break;
        default:
            video.permalinkId = QStringLiteral("pl%1").arg(2001 + i);
            break;
        }
        videos.append(video);
    }
    return videos;
}

// The videos whose titles hold every word of the text ("+" and spaces separate words), ignoring case; every
// video for a text without words.
QList<VomaroSite::Video> matching(const QList<VomaroSite::Video>& videos, const QString& text)
{
    return sitehelpers::withTitleWords(videos, text, sitehelpers::EmptySearch::FindsEverything);
}

// The code goes into the XML body as an attribute. The message is inserted without escaping, so it
// must hold no quotes, ampersands or angle brackets.
Response failure(int code, const char* message)
{
    return Response::xml(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response status=\"fail\">"
                                        "<error code=\"%1\" msg=\"%2\"/></response>\n")
                             .arg(code)
                             .arg(QLatin1String(message))
                             .toUtf8());
}

// The order of the checks decides the answer: a request with a bad parameter gets 400 even if its
// key is wrong too, and a wrong key is reported before the range and sort values are looked at. A
// missing number fails toInt, so it counts as bad.
Response restAnswer(
    const std::shared_ptr<const QList<VomaroSite::Video>>& videos, const QString& key, const Request& request)
{
    bool countOk = false;
    bool offsetOk = false;
    const int maxResults = request.queryValue(QStringLiteral("maxResults")).toInt(&countOk);
    const int offset = request.queryValue(QStringLiteral("offset")).toInt(&offsetOk);
    if (request.queryValue(QStringLiteral("method")) != QLatin1String("vomaro.search.search")
        || !request.hasQueryItem(QStringLiteral("apiKey"))
        || request.queryValue(QStringLiteral("type")) != QLatin1String("video")
        || request.queryValue(QStringLiteral("contentSource")) != QLatin1String("Vomaro") || !countOk || !offsetOk
        || maxResults < 1 || offset < 0)
        return Response::error(400);
    if (request.queryValue(QStringLiteral("apiKey")) != key)
        return failure(401, "invalid apiKey");

    QList<VomaroSite::Video> found;
    if (request.hasQueryItem(QStringLiteral("query"))) {
        const QString text = request.queryValue(QStringLiteral("query"));
        const std::optional<Response> fault = sitehelpers::faultSearchAnswer(
            text, [&] { return Response::xml(VomaroSite::answer({}, 0, request.baseUrl)); },
            [&] {
                // Cut before the second video, with a third begun and never closed.
                QByteArray body = VomaroSite::answer(videos->mid(0, 3), videos->size(), request.baseUrl);
                // The blank after "<video" keeps the search from stopping at the enclosing
                // "<videos" element. The second search starts one byte after the first hit, so it
                // finds the next video.
                const qsizetype second = body.indexOf("<video ", body.indexOf("<video ") + 1);
                body.truncate(second);
                body.append("<video id=\"cut");
                return Response::xml(body);
            });
        if (fault)
            return *fault;
        found = matching(*videos, text);
    } else {
        if (request.queryValue(QStringLiteral("range")) != QLatin1String("week")
            || request.queryValue(QStringLiteral("sort")) != QLatin1String("most+popular"))
            return Response::error(400);
        found = *videos;
    }
    // The page is clipped at the end of the list: of 100 videos, offset 90 with maxResults 25
    // gives 10. An offset past the end gives an empty page, while the total still counts
    // everything found.
    const QList<VomaroSite::Video> slice
        = offset < found.size() ? found.mid(offset, maxResults) : QList<VomaroSite::Video>();
    return Response::xml(VomaroSite::answer(slice, found.size(), request.baseUrl));
}

} // namespace

VomaroSite::VomaroSite(int videoCount, const QString& developerId)
    : mVideos(std::make_shared<const QList<Video>>(makeCatalogue(videoCount)))
    , mDeveloperId(developerId)
{
}

const QList<VomaroSite::Video>& VomaroSite::catalogue() const
{
    return *mVideos;
}

const QString& VomaroSite::developerId() const
{
    return mDeveloperId;
}

// Uses the same matching as the REST route but not its fault texts: "sim-empty" is an ordinary
// search word here.
QList<VomaroSite::Video> VomaroSite::search(const QString& text) const
{
    return matching(*mVideos, text);
}

// The total is independent of the videos passed in, since those are usually one page of a longer
// result.
QByteArray VomaroSite::answer(const QList<Video>& videos, qint64 total, const QString& baseUrl)
{
    const QString files = baseUrl + QLatin1String(kWebPrefix) + QStringLiteral("/files/");
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<response status=\"ok\">\n"
                                 " <videos totalResults=\"%1\">\n")
                      .arg(total);
    for (const Video& video : videos) {
        xml += QStringLiteral("  <video");
        // Name and value go into a single arg call, so a "%1" or "%2" inside a value is not taken
        // for a mark and replaced.
        const auto put = [&xml](const char* name, const QString& value) {
            if (!value.isEmpty())
                xml += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), xmlText(value));
        };
        put("id", video.id);
        put("title", video.title);
        put("description", video.description);
        put("dateAdded", video.dateAdded);
        put("rating", video.rating);
        put("duration", video.duration);
        // The empty case must be passed on as an empty text. With the folder address in front, put
        // would see a value and write a link to no file.
        put("flvUrl", video.file.isEmpty() ? QString() : files + video.file);
        put("thumbnailId", video.thumbnailId);
        put("permalinkId", video.permalinkId);
        xml += QStringLiteral("/>\n");
    }
    xml += QStringLiteral(" </videos>\n</response>\n");
    return xml.toUtf8();
}

void VomaroSite::install(SiteSimulator& simulator, const QString& mediaDir) const
{
    // The routes capture copies of the shared pointer and the key, not this object, so they keep
    // working after the site is destroyed.
    const std::shared_ptr<const QList<Video>> videos = mVideos;
    const QString key = mDeveloperId;
    simulator.addRoute(kRestPath, [videos, key](const Request& request) { return restAnswer(videos, key, request); });
    simulator.addRoute(kImagePath, [mediaDir](const Request& request) {
        if (request.queryValue(QStringLiteral("imageId")).isEmpty())
            return Response::error(404);
        return sitehelpers::thumbnailAnswer(mediaDir, 11);
    });
    simulator.addRoute(kPlayerPath, [](const Request& request) {
        return Response::html(200,
            QStringLiteral("<html>\n<head><title>%1</title></head>\n<body><p>Player for %1</p></body>\n</html>\n")
                .arg(request.queryValue(QStringLiteral("permalinkId")).toHtmlEscaped())
                .toUtf8());
    });
    simulator.addPrefixRoute(kFilesPrefix, [mediaDir](const Request& request) {
        // The catalogue is not consulted, so a name that is not in it is answered too. A name
        // without an extension, such as vm-2001, is served as FLV.
        const bool mp4 = request.path.endsWith(QLatin1String(".mp4"));
        if (!mediaDir.isEmpty())
            return Response::file(mediaDir + (mp4 ? QStringLiteral("/clip.mp4") : QStringLiteral("/clip.flv")));
        return Response::generated(qint64(64) * 1024, qHash(request.path), mp4 ? "video/mp4" : "video/x-flv");
    });
}

QString VomaroSite::webBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kWebPrefix);
}

QString VomaroSite::imageBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kImagePrefix);
}

} // namespace qvsim
