/*
 * Builds a fixed catalogue of video posts from their index numbers and serves it as RSS pages and
 * searches, along with post pages, thumbnails and media files. The constructor fills the list
 * once; install() gives the listing route a shared pointer to it, and that route's handler checks
 * the query, picks the posts, cuts out the page and has feed() write the XML. The addresses in the
 * feed lead back to the other routes, which do not consult the catalogue. The list never changes
 * after construction, so handlers on the server's thread read it without a lock.
 */
#include "tools/sitesim/sites/ClipwellSite.h"

#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/SiteHelpers.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <array>
#include <optional>

namespace qvsim {

namespace {

using sitehelpers::xmlText;

// These paths repeat the "/clipwell" of kPrefix. feed() and webBase() build addresses from kPrefix
// while install() registers these, so both must change together or the feed's links reach no
// route.
const QString kPostsPath = QStringLiteral("/clipwell/posts/");
const QString kThumbsPrefix = QStringLiteral("/clipwell/thumbs/");
const QString kFilesPrefix = QStringLiteral("/clipwell/files/");
const QString kFileTypes = QStringLiteral("mov,mpg,mp4,m4v,flv");

// The site writes the day without a leading zero.
QString rfc822(const QDateTime& utc, int offsetSeconds, const QString& zoneText)
{
    // Only the clock is shifted here, and zoneText is appended as given. Callers must pass an
    // offset and a text that agree, such as -5 * 3600 with "-0500".
    QString text = sitehelpers::rfc822DateTime(utc.toOffsetFromUtc(offsetSeconds), false);
    if (!zoneText.isEmpty())
        text += QLatin1Char(' ') + zoneText;
    return text;
}

// Everything in a post is derived from its index, so index i gives the same post in every run, and
// a larger count only adds posts at the end. The differing moduli let gaps fall together in varied
// ways: post 3 has neither a title nor a category.
QList<ClipwellSite::Post> makeCatalogue(int count)
{
    static const std::array<QString, 6> kForeign { QStringLiteral(u"Café crème"), QStringLiteral(u"東京の夜"),
        QStringLiteral(u"Straße & Ümlaut"), QStringLiteral(u"Ελληνικά νησιά"), QStringLiteral(u"Москва зимой"),
        QStringLiteral(u"Crème brûlée") };
    const QDateTime first(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC);

    QList<ClipwellSite::Post> posts;
    posts.reserve(count);
    for (int i = 0; i < count; ++i) {
        ClipwellSite::Post post;
        const QString id = QStringLiteral("cw-%1").arg(1001 + i);
        // Only the guid is dropped; the file names below still use the id. Post 8 has no guid, yet
        // its file is cw-1009.mp4.
        post.id = (i % 17 == 8) ? QString() : id;
        switch (i % 10) {
        case 0:
            post.title = QStringLiteral("Harbour.at dusk/part %1").arg(i);
            break;
        case 1:
            // i / 10 grows by one from each post that lands here to the next, so posts 1, 11 and
            // 21 take successive titles and post 61 starts over with the first.
            post.title = QStringLiteral("%1 %2").arg(kForeign[std::size_t((i / 10) % int(kForeign.size()))]).arg(i);
            break;
        case 2:
            post.title = QStringLiteral("C# & F# tips %1").arg(i);
            break;
        case 3:
            break; // no title
        case 4:
            post.title = QStringLiteral("Cats & dogs v1.%1").arg(i);
            break;
        case 5:
            post.title = QStringLiteral("<Live> \"quoted\" clip %1").arg(i);
            break;
        default:
            post.title = QStringLiteral("Clip %1 of the day").arg(i);
            break;
        }
        if (i % 7 != 3)
            post.category = (i % 2) ? QStringLiteral("Travel") : QStringLiteral(u"Música");
        if (i % 11 != 5) {
            // Each post is seven hours older than the one before, so catalogue order is newest
            // first. Post 2 falls at 20:20:30 UTC on 4 February and is written as 15:20:30 -0500.
            const QDateTime at = first.addSecs(-qint64(i) * 7 * 3600);
            switch (i % 5) {
            case 0:
                post.pubDate = rfc822(at, 0, QStringLiteral("+0000"));
                break;
            case 1:
                post.pubDate = rfc822(at, 0, QStringLiteral("GMT"));
                break;
            case 2:
                post.pubDate = rfc822(at, -5 * 3600, QStringLiteral("-0500"));
                break;
            case 3:
                post.pubDate = rfc822(at, 90 * 60, QStringLiteral("+0130"));
                break;
            default:
                post.pubDate = QStringLiteral("sometime last week"); // the site's text, not a date
                break;
            }
        }
        post.hasThumbnail = (i % 13 != 6);
        // Sizes lie between 1 MiB and just under 51 MiB. Post 1 gets 2 * 1048576 + 7919 = 2105071
        // bytes, and its FLV half of that. The feed merely announces these lengths; the files
        // route does not use them.
        const qint64 size = qint64(1 + i % 50) * 1048576 + (qint64(i) * 7919) % 1048576;
        const ClipwellSite::Enclosure flv { QStringLiteral("video/x-flv"), id + QStringLiteral(".flv"), size / 2 };
        const ClipwellSite::Enclosure mov { QStringLiteral("video/quicktime"), id + QStringLiteral(".mov"), size };
        switch (i % 6) {
        case 0:
            post.enclosures = { flv, mov };
            break;
        case 1:
            post.enclosures = { mov, flv };
            break;
        case 2:
            post.enclosures = { { QStringLiteral("video/mp4"), id + QStringLiteral(".mp4"), size } };
            break;
        case 3:
            post.enclosures = { flv };
            break;
        case 4:
            break; // no file at all
        default:
            post.enclosures = { { QStringLiteral("VIDEO/X-M4V"), id + QStringLiteral(".m4v"), size } };
            break;
        }
        post.hasPlayer = (i % 9 != 4);
        // This does not depend on hasPlayer: post 121 has a suffix but no player, and feed() then
        // writes no player element.
        if (i % 19 == 7)
            post.playerSuffix = QStringLiteral("?SKIN=POPUP");
        posts.append(post);
    }
    return posts;
}

// The posts whose titles hold every word of the text ("+" and spaces separate words), ignoring case; nothing
// for a text without words.
QList<ClipwellSite::Post> matching(const QList<ClipwellSite::Post>& posts, const QString& text)
{
    return sitehelpers::withTitleWords(posts, text, sitehelpers::EmptySearch::FindsNothing);
}

Response pageAnswer(const std::shared_ptr<const QList<ClipwellSite::Post>>& posts, const Request& request)
{
    // This test comes before the parameter checks, so a bare visit to the address gets the web
    // page and not a 400.
    if (request.queryValue(QStringLiteral("skin")) != QLatin1String("rss"))
        return Response::html(200,
            "<html>\n<head><title>Clipwell</title></head>\n<body><h1>Clipwell</h1><p>Newest posts</p></body>\n"
            "</html>\n");
    bool countOk = false;
    bool pageOk = false;
    const int pageLength = request.queryValue(QStringLiteral("pagelen")).toInt(&countOk);
    const int page = request.queryValue(QStringLiteral("page")).toInt(&pageOk);
    // The file types are compared as one string, so the same types in another order are refused.
    // Requiring both numbers to be at least 1 keeps the start index below from going negative.
    if (request.queryValue(QStringLiteral("file_type")) != kFileTypes
        || request.queryValue(QStringLiteral("show_nsfw")) != QLatin1String("0") || !countOk || !pageOk
        || pageLength < 1 || page < 1)
        return Response::error(400);

    QList<ClipwellSite::Post> found;
    // Presence decides, not content: without the item the whole catalogue is listed, while an
    // empty search text is still a search and matches no post.
    if (request.hasQueryItem(QStringLiteral("search"))) {
        const QString text = request.queryValue(QStringLiteral("search"));
        const std::optional<Response> fault = sitehelpers::faultSearchAnswer(
            text,
            [&] { return Response::xml(ClipwellSite::feed({}, false, 0, request.baseUrl), "application/rss+xml"); },
            [&] {
                return sitehelpers::rssCutInSecondItem(ClipwellSite::feed(posts->mid(0, 2), false, 0, request.baseUrl));
            });
        if (fault)
            return *fault;
        found = matching(*posts, text);
    } else {
        found = *posts;
    }

    // The product is taken in 64 bits, since a large page number times the page length can exceed
    // an int. With 360 posts and pages of 25, page 15 starts at 350 and holds the last ten posts,
    // and page 16 starts at 375, past the end, and gives a feed without items.
    const qint64 begin = qint64(page - 1) * pageLength;
    const QList<ClipwellSite::Post> slice
        = begin < found.size() ? found.mid(qsizetype(begin), pageLength) : QList<ClipwellSite::Post>();
    // The comparison is strict, so a page that ends exactly at the last post announces no next
    // page: 180 + 180 < 360 is false.
    const bool more = begin + pageLength < found.size();
    return Response::xml(ClipwellSite::feed(slice, more, page + 1, request.baseUrl), "application/rss+xml");
}

} // namespace

ClipwellSite::ClipwellSite(int postCount)
    : mPosts(std::make_shared<const QList<Post>>(makeCatalogue(postCount)))
{
}

const QList<ClipwellSite::Post>& ClipwellSite::catalogue() const
{
    return *mPosts;
}

QList<ClipwellSite::Post> ClipwellSite::search(const QString& text) const
{
    return matching(*mPosts, text);
}

QByteArray ClipwellSite::feed(const QList<Post>& posts, bool nextPage, int nextPageNumber, const QString& baseUrl)
{
    const QString base = baseUrl + QLatin1String(kPrefix);
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<rss version=\"2.0\" xmlns:media=\"urn:sim:media\" xmlns:cw=\"urn:sim:clipwell\">\n"
                                 " <channel>\n  <title>Clipwell posts</title>\n"
                                 "  <link>%1/</link>\n")
                      .arg(xmlText(base));
    if (nextPage)
        xml += QStringLiteral("  <cw:nextpage>%1</cw:nextpage>\n").arg(nextPageNumber);
    // A post without a guid takes its name from its first file, so post 8 still links to
    // thumbs/cw-1009.jpg. Post 76 has neither a guid nor a file and falls back to "cw-none".
    for (const Post& post : posts) {
        // The post's own name for its files, even when the feed gives it no guid.
        const QString name = !post.id.isEmpty() ? post.id
            : !post.enclosures.isEmpty()        ? QFileInfo(post.enclosures.first().file).completeBaseName()
                                                : QStringLiteral("cw-none");
        xml += QStringLiteral("  <item>\n");
        if (!post.title.isEmpty())
            xml += QStringLiteral("   <title>%1</title>\n").arg(xmlText(post.title));
        if (!post.id.isEmpty())
            xml += QStringLiteral("   <guid isPermaLink=\"false\">%1</guid>\n").arg(xmlText(post.id));
        // The category goes in unescaped because CDATA is taken literally; it must therefore not
        // contain "]]>", which would end the section early.
        if (!post.category.isEmpty())
            xml += QStringLiteral("   <category><![CDATA[%1]]></category>\n").arg(post.category);
        if (!post.pubDate.isEmpty())
            xml += QStringLiteral("   <pubDate>%1</pubDate>\n").arg(xmlText(post.pubDate));
        if (post.hasThumbnail)
            xml += QStringLiteral("   <media:thumbnail url=\"%1/thumbs/%2.jpg\" width=\"120\" height=\"90\"/>\n")
                       .arg(xmlText(base), xmlText(name));
        for (const Enclosure& file : post.enclosures)
            xml += QStringLiteral("   <enclosure url=\"%1/files/%2\" type=\"%3\" length=\"%4\"/>\n")
                       .arg(xmlText(base), xmlText(file.file), xmlText(file.type))
                       .arg(file.length);
        if (post.hasPlayer)
            xml += QStringLiteral("   <media:player url=\"%1/posts/%2/%3\"/>\n")
                       .arg(xmlText(base), xmlText(name), xmlText(post.playerSuffix));
        xml += QStringLiteral("  </item>\n");
    }
    xml += QStringLiteral(" </channel>\n</rss>\n");
    return xml.toUtf8();
}

void ClipwellSite::install(SiteSimulator& simulator, const QString& mediaDir) const
{
    // The handlers capture this copy and not the site object, so the routes go on working after
    // the site is destroyed.
    const std::shared_ptr<const QList<Post>> posts = mPosts;
    simulator.addRoute(kPostsPath, [posts](const Request& request) { return pageAnswer(posts, request); });
    // The same path is registered as an exact route and as a prefix. The exact one wins for the
    // listing itself, and whatever lies below it comes here: "/clipwell/posts/cw-1001/" leaves
    // "cw-1001". The id is not looked up, so an unknown one gets a page too.
    simulator.addPrefixRoute(kPostsPath, [](const Request& request) {
        const QString id = request.path.mid(kPostsPath.size()).section(QLatin1Char('/'), 0, 0);
        return Response::html(200,
            QStringLiteral("<html>\n<head><title>%1</title></head>\n<body><video src=\"../../files/%1.mp4\"></video>"
                           "</body>\n</html>\n")
                .arg(id.toHtmlEscaped())
                .toUtf8());
    });
    simulator.addPrefixRoute(
        kThumbsPrefix, [mediaDir](const Request&) { return sitehelpers::thumbnailAnswer(mediaDir, 7); });
    // The path only chooses between two kinds of file: a name ending in ".flv" gets the FLV clip,
    // and any other, ".mov" included, gets the MP4.
    simulator.addPrefixRoute(kFilesPrefix, [mediaDir](const Request& request) {
        const bool flash = request.path.endsWith(QLatin1String(".flv"));
        if (!mediaDir.isEmpty())
            return Response::file(mediaDir + (flash ? QStringLiteral("/clip.flv") : QStringLiteral("/clip.mp4")));
        // Seeding with the path's hash makes repeated requests for one file return the same 64
        // KiB.
        return Response::generated(qint64(64) * 1024, qHash(request.path), flash ? "video/x-flv" : "video/mp4");
    });
}

QString ClipwellSite::webBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kPrefix);
}

} // namespace qvsim
