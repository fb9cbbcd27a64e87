// The Vomaro plug-in as the application uses it: the bundle from the build tree, loaded by the plug-in manager,
// its requests run on the manager's pools against the simulator's Vomaro site.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"
#include "support/PluginTestHarness.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/VomaroSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qvsim::VomaroSite;
using qvtest::FakeResponder;
using qvtest::queryValue;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

const QString kSiteId = QStringLiteral("http://www.vomaro.example");
// Names of the user defaults that hold the two server addresses. SetUp points both at the
// simulator, so the requests stay on this machine.
const QString kWebServerKey = QStringLiteral("VomaroWebServer");
const QString kImageServerKey = QStringLiteral("VomaroImageServer");
// Environment variable whose value takes the place of the developer key in the plug-in's own
// property list.
const char kKeyEnvironment[] = "QUORVEL_VOMARO_DEVELOPER_ID";
// The key the simulated site expects: not the shipped one, so every answer depends on the environment override,
// and with characters that must be escaped to stay one query value.
const QString kTestKey = QStringLiteral("sim-key 7f3a&x=1");
// Ends in an open query value; the video's permalink is appended to it in escaped form.
const QString kPlayerPath = QStringLiteral("/static/flash/players/videodetails2.swf?permalinkId=");

QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// What the plug-in must make of a video of the simulator's catalogue, worked out from the catalogue's own data.
QVariantMap expectedItem(const VomaroSite::Video& video, const QString& web, const QString& image)
{
    QVariantMap item;
    item.insert(C::kMediaId, video.id);
    // Dots and slashes in a title become hyphens, so "Cats.vs/dogs" turns into "Cats-vs-dogs". An
    // empty title is replaced by "video", which means that an item has a title in every case.
    QString title = video.title;
    title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    item.insert(C::kMediaTitle, title.isEmpty() ? QStringLiteral("video") : title);
    // A missing attribute leaves its key out of the item altogether; an empty text in its place
    // would count as a difference.
    const auto put = [&item](const QString& key, const QString& value) {
        if (!value.isEmpty())
            item.insert(key, value);
    };
    put(C::kMediaDescription, video.description);
    put(C::kMediaRating, video.rating);
    put(C::kMediaPlaytime, video.duration);
    put(C::kMediaDownloadUrl, video.file.isEmpty() ? QString() : web + QStringLiteral("/files/") + video.file);
    // Stray spaces around or inside the date text are collapsed before parsing. A text that still
    // does not match the format gives no date key.
    const QDateTime date = QDateTime::fromString(video.dateAdded.simplified(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (date.isValid())
        item.insert(C::kMediaDateAdded, date);
    // Thumbnails come from the image server, while the file and the player address use the web
    // server.
    if (!video.thumbnailId.isEmpty())
        item.insert(C::kMediaThumbnailUrl, image + QStringLiteral("/image.out?imageId=") + encoded(video.thumbnailId));
    // Keeps what stands before the first "&id=", so "abc&id=5" gives "abc". Emptiness is tested
    // after the cut, because a text that begins with "&id=" leaves nothing to preview.
    const QString permalink = video.permalinkId.section(QStringLiteral("&id="), 0, 0);
    if (!permalink.isEmpty())
        item.insert(C::kMediaPreviewUrl, web + kPlayerPath + encoded(permalink));
    return item;
}

// Drops the videos without an identifier, which the plug-in is expected to leave out of its
// answers. The order of the others is kept.
QList<VomaroSite::Video> withIdentifiers(const QList<VomaroSite::Video>& videos)
{
    QList<VomaroSite::Video> kept;
    for (const VomaroSite::Video& video : videos) {
        if (!video.id.isEmpty())
            kept.append(video);
    }
    return kept;
}

// Shortens the case tables; title and author rules leave the option at its text default, rating
// rules pass their comparison.
QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return qvtest::filterRule(kind, value, option);
}

// One simulator, one site object and one set of loaded plug-ins serve the whole suite, since
// starting them for each test would be slow. SetUp therefore has to undo what an earlier test
// changed in that shared state.
class VomaroPluginTest : public qvtest::SitePluginTest {
protected:
    VomaroPluginTest()
        : SitePluginTest(kSiteId)
    {
    }

    static void SetUpTestSuite()
    {
        // The key is in the environment before the plug-ins load, and the site is built with the
        // same key. The simulator must exist before the site installs itself on it, and it is
        // started with the site's routes in place.
        qputenv(kKeyEnvironment, kTestKey.toUtf8());
        sSite = new VomaroSite(VomaroSite::kDefaultVideoCount, kTestKey);
        makeSimulator();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
        loadPlugins();
    }

    static void TearDownTestSuite()
    {
        // The shared suite is ended before the site object goes, the reverse of the order in which
        // they were set up.
        endSuite();
        delete sSite;
        sSite = nullptr;
        qunsetenv(kKeyEnvironment);
    }

    // Restores what tests alter: the key, which two tests replace or remove, the web server
    // address, which the fixture test redirects, and the simulator's faults. Clearing the request
    // log lets a test count its own requests from zero. The failure test also calls this by hand
    // between its cases.
    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Vomaro.plugin was not loaded";
        qputenv(kKeyEnvironment, kTestKey.toUtf8());
        UserDefaults::standardUserDefaults().setValue(kWebServerKey, web());
        UserDefaults::standardUserDefaults().setValue(kImageServerKey, image());
        sSimulator->clearFaults();
        sSimulator->clearRequests();
    }

    // Both addresses are asked for at each call, because the simulator does not exist before the
    // suite's setup.
    static QString web() { return VomaroSite::webBase(*sSimulator); }
    static QString image() { return VomaroSite::imageBase(*sSimulator); }

    // Compares an answer with catalogue videos. Videos without an identifier are removed from the
    // expectation first, so a page may rightly hold fewer items than it spans.
    void expectItems(const QVariant& answer, const QList<VomaroSite::Video>& videos) const
    {
        QList<QVariantMap> expected;
        for (const VomaroSite::Video& video : withIdentifiers(videos))
            expected.append(expectedItem(video, web(), image()));
        qvtest::expectSameItems(answer, expected);
    }

    // Created and deleted with the suite, and null outside it.
    static inline VomaroSite* sSite = nullptr;
};

TEST_F(VomaroPluginTest, LoadsAsABundleAndDescribesItsSiteWithoutItsKey)
{
    ASSERT_TRUE(sSites.contains(kSiteId));
    const QVariantMap info = sSites.value(kSiteId).toMap();
    const QVariantMap capability = info.value(C::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(C::kSiteURL).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteName).toString(), QStringLiteral("Vomaro"));
    EXPECT_EQ(capability.value(C::kSiteType).toInt(), int(C::kVideoSite));
    const QVariantMap search = info.value(C::kSearchCapability).toMap();
    EXPECT_TRUE(search.value(C::kTitleFilter).toBool());
    EXPECT_TRUE(search.value(C::kRatingFilter).toBool());
    EXPECT_FALSE(search.value(C::kAuthorFilter).toBool()) << "author rules would refuse every item";
    // The dictionary is visible to the application, so the plug-in's internal settings must not be
    // passed on with it.
    EXPECT_FALSE(info.contains(QStringLiteral("Servers")));
    EXPECT_FALSE(info.contains(QStringLiteral("DeveloperId"))) << "the application keeps and shows this dictionary";

    // The plug-in has to provide delegates for request types 0 to 4 and none for the types in the
    // second list, which includes the invalid -1.
    qvtest::expectDelegatesFor(sManager->pluginForSite(kSiteId), { 0, 1, 2, 3, 4 }, { 5, 6, 7, -1 });
}

TEST_F(VomaroPluginTest, ListingPagesByOffsetToTheLastPageAndNotBeyond)
{
    const QList<VomaroSite::Video>& catalogue = sSite->catalogue();
    ASSERT_EQ(catalogue.size(), 100);
    // The same request object is queued three times. It carries its position in its own request
    // info, which is how a later run knows where to continue.
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 50 } });

    ASSERT_TRUE(runToEnd(request, 1));
    FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSiteListing);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectItems(call.data, catalogue.mid(0, 50));
    // The value stored as page number is an offset in items, not a page index: with 50 per page it
    // reads 0, 50 and 100 over the three runs.
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 0);

    // The second page ends the catalogue: no page is offered after it.
    ASSERT_TRUE(runToEnd(request, 2));
    // The call has to be fetched again, since the variable holds a copy of the first run's answer.
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);
    expectItems(call.data, catalogue.mid(50, 50));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 50);

    // Queued once more anyway, it asks past the end and finds nothing.
    ASSERT_TRUE(runToEnd(request, 3));
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
    EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 100);

    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 3);
    // The whole target is compared, so the order of the parameters is fixed too. The space, the
    // ampersand and the equals sign in the test key travel as %20, %26 and %3D and cannot start a
    // parameter of their own.
    const QByteArray head = "/vomaro/rest/v2/execute.xml?method=vomaro.search.search&apiKey="
        + QUrl::toPercentEncoding(kTestKey) + "&type=video&contentSource=Vomaro&maxResults=50&offset=";
    EXPECT_EQ(log.at(0).target, head + "0&range=week&sort=most+popular");
    EXPECT_EQ(log.at(1).target, head + "50&range=week&sort=most+popular");
    EXPECT_EQ(log.at(2).target, head + "100&range=week&sort=most+popular");
    EXPECT_EQ(qvsim::headerValue(log.at(0).headers, "User-Agent"), QByteArray("ZeRaruDadudAdu/0.1"));
}

// A page size with the offsets expected from it, worked out for the catalogue of 100 videos.
struct PagingCase {
    int perPage;
    QList<int> offsets; // asked for, page after page, until no further page is offered
};

TEST_F(VomaroPluginTest, EveryPageSizeEndsOnTheLastPageWithEveryVideoDeliveredOnce)
{
    // With 30 per page the last page starts at 90 and holds 10. With 99 a second page is needed
    // for a single video. A size of exactly 100 must not offer an empty second page, and 1000
    // shows that a size beyond the total is harmless.
    const std::vector<PagingCase> cases {
        { 30, { 0, 30, 60, 90 } },
        { 99, { 0, 99 } },
        { 100, { 0 } },
        { 1000, { 0 } },
    };
    for (const PagingCase& c : cases) {
        SCOPED_TRACE(c.perPage);
        sSimulator->clearRequests();
        // A new responder starts its count at zero, so the expected number of callbacks is the
        // page index plus one.
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, c.perPage } });
        for (qsizetype page = 0; page < c.offsets.size(); ++page) {
            ASSERT_TRUE(runToEnd(request, std::size_t(page + 1)));
            const FakeResponder::Call call = lastCall();
            ASSERT_EQ(call.kind, FakeResponder::Kind::End);
            const bool last = page + 1 == c.offsets.size();
            EXPECT_EQ(call.pendingData, last ? 0 : int(C::kPendingNextPage)) << "page " << page;
            // mid() stops at the end of the list, so the short last page needs no special case:
            // mid(90, 30) gives 10 videos.
            expectItems(call.data, sSite->catalogue().mid(c.offsets.at(page), c.perPage));
            EXPECT_EQ(
                queryValue(sSimulator->requests().last().target, QStringLiteral("offset")).toInt(), c.offsets.at(page));
        }
    }
}

TEST_F(VomaroPluginTest, SearchTextReachesTheSiteAsOneValue)
{
    // A search text as typed and the single query value it has to become.
    struct SearchCase {
        QString text; // what the user typed
        QString folded; // what the site must receive as the query value
    };
    // A run of spaces and ampersands folds into one plus sign: "C# & F#" becomes "C#+F#". Leading
    // space leaves a plus at the front, while trailing space disappears. Other signs, such as the
    // equals sign, the percent sign and quotes, stay in the value and are left to escaping.
    const std::vector<SearchCase> cases {
        { QStringLiteral("C# & F#"), QStringLiteral("C#+F#") },
        { QStringLiteral(u"  Café   crème "), QStringLiteral(u"+Café+crème") },
        { QStringLiteral(u"東京の夜"), QStringLiteral(u"東京の夜") },
        { QStringLiteral("cats&dogs v1.6"), QStringLiteral("cats+dogs+v1.6") },
        { QStringLiteral("Cats.vs/dogs part=8"), QStringLiteral("Cats.vs/dogs+part=8") },
        { QStringLiteral("100% \"quoted\""), QStringLiteral("100%+\"quoted\"") },
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sSimulator->clearRequests();
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request
            = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 5 }, { C::kSearchCriteria, c.text } });
        ASSERT_TRUE(runToEnd(request, 1));
        const QList<qvsim::LogEntry> log = sSimulator->requests();
        ASSERT_EQ(log.size(), 1);
        const QByteArray& target = log.first().target;
        // These characters would end or break the address if they were sent unescaped; a raw "#",
        // for one, would cut off the rest as a fragment.
        for (char raw : { ' ', '#', '"', '<' })
            EXPECT_FALSE(target.contains(raw)) << target.constData();
        // The cast is needed where char is signed: a byte such as 0xC3 would be negative there and
        // pass as smaller than 0x80.
        for (char byte : target)
            EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << target.constData();
        // The plus signs are exempt from escaping, since they stand for the spaces between words,
        // while a "#" is sent as %23.
        EXPECT_TRUE(target.endsWith("&offset=0&query=" + QUrl::toPercentEncoding(c.folded, "+"))) << target.constData();
        EXPECT_EQ(queryValue(target, QStringLiteral("query")), c.folded);
        EXPECT_EQ(queryValue(target, QStringLiteral("apiKey")), kTestKey);
        // The time range belongs to the listing; a search must not be narrowed by it.
        EXPECT_FALSE(QUrlQuery(QUrl(QString::fromLatin1(target))).hasQueryItem(QStringLiteral("range")));

        // The simulator's own search decides what to expect, so a text that finds nothing is
        // checked as an error and not skipped.
        const QList<VomaroSite::Video> found = sSite->search(c.folded);
        const FakeResponder::Call call = lastCall();
        if (found.isEmpty()) {
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
            continue;
        }
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.requestType, C::kRequestSearch);
        expectItems(call.data, found.mid(0, 5));
        EXPECT_EQ(call.pendingData, found.size() > 5 ? int(C::kPendingNextPage) : 0);
    }
}

TEST_F(VomaroPluginTest, SearchQueuedAgainAsksForTheNextOffset)
{
    const QString text = QStringLiteral("clip of the week");
    const QList<VomaroSite::Video> found = sSite->search(text);
    // More than 14 matches are needed so that a third page remains after two pages of 7, which is
    // what the pending flag reports below.
    ASSERT_GT(found.size(), 14);
    const QVRequestPtr request
        = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 7 }, { C::kSearchCriteria, text } });
    ASSERT_TRUE(runToEnd(request, 1));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 0);
    ASSERT_TRUE(runToEnd(request, 2));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 7);
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    // The second run delivers matches 7 to 13, counted from zero.
    expectItems(call.data, found.mid(7, 7));
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(queryValue(log.at(0).target, QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_EQ(queryValue(log.at(1).target, QStringLiteral("offset")), QStringLiteral("7"));
}

// The catalogue's videos that a rating test accepts, worked out here from the catalogue's rating texts.
QList<VomaroSite::Video> rated(
    const QList<VomaroSite::Video>& videos, const std::function<bool(long long rating)>& accepts)
{
    QList<VomaroSite::Video> kept;
    for (const VomaroSite::Video& video : videos) {
        // Ratings are texts in the catalogue and are compared as whole numbers, so the limits in
        // the tests are whole numbers too.
        if (accepts(TextValue::intValue(video.rating)))
            kept.append(video);
    }
    return kept;
}

// A set of rules together with the query the site receives and the test its ratings must pass. The
// query can be checked on its own, because the rating rules are applied to the answer and are not
// part of the request.
struct SmartCase {
    const char* name;
    QVariantMap rules;
    QString query; // the query the site must receive
    std::function<bool(long long rating)> accepts; // null: every item refused
};

TEST_F(VomaroPluginTest, SmartFolderQueriesByTitleAndKeepsTheItemsItsRatingRulesAccept)
{
    const QString cats = QStringLiteral("cats");
    // A match value of 0 requires all rules to hold; 1, used by the "any rule" case, accepts an
    // item that meets one of them.
    const auto rules = [](const QVariantList& filters, int match = 0) { return qvtest::filterRules(filters, match); };
    // The rule's number is cut to a whole one before comparing, so "equal to 3.9" accepts a rating
    // of 3. When several title rules are given, the last one becomes the query, and without a
    // title rule the query is empty. An unknown rating option, an author rule and an empty rule
    // set refuse every item.
    const std::vector<SmartCase> cases {
        { "higher than 3", rules({ rule(R::kFilterTitle, cats), rule(R::kFilterRating, 3.0, R::kRatingHigher) }), cats,
            [](long long r) { return r > 3; } },
        { "equal to 3", rules({ rule(R::kFilterTitle, cats), rule(R::kFilterRating, 3.9, R::kRatingEquals) }), cats,
            [](long long r) { return r == 3; } },
        { "lower than 3", rules({ rule(R::kFilterTitle, cats), rule(R::kFilterRating, 3, R::kRatingLower) }), cats,
            [](long long r) { return r < 3; } },
        { "unknown option", rules({ rule(R::kFilterTitle, cats), rule(R::kFilterRating, 3, 9) }), cats, nullptr },
        { "the last title rule is the query",
            rules({ rule(R::kFilterTitle, QStringLiteral("dogs")), rule(R::kFilterRating, 1.0, R::kRatingHigher),
                rule(R::kFilterTitle, QStringLiteral("Clip week")) }),
            QStringLiteral("Clip+week"), [](long long r) { return r > 1; } },
        { "all rules: between 1 and 4",
            rules({ rule(R::kFilterRating, 1.0, R::kRatingHigher), rule(R::kFilterRating, 4.0, R::kRatingLower) }),
            QString(), [](long long r) { return r > 1 && r < 4; } },
        { "any rule: 5, or below 1",
            rules({ rule(R::kFilterRating, 5.0, R::kRatingEquals), rule(R::kFilterRating, 1.0, R::kRatingLower) }, 1),
            QString(), [](long long r) { return r == 5 || r < 1; } },
        { "an author rule refuses",
            rules({ rule(R::kFilterTitle, cats), rule(R::kFilterAuthor, QStringLiteral("ann")) }), cats, nullptr },
        { "no rule at all", rules({}), QString(), nullptr },
    };
    for (const SmartCase& c : cases) {
        SCOPED_TRACE(c.name);
        sSimulator->clearRequests();
        mResponder = std::make_shared<FakeResponder>();
        // 100 per page takes in the whole catalogue, so the kept items come in one answer and no
        // further page is pending.
        const QVRequestPtr request
            = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 100 }, { C::kFilterRules, c.rules } });
        ASSERT_TRUE(runToEnd(request, 1));
        const QList<qvsim::LogEntry> log = sSimulator->requests();
        ASSERT_EQ(log.size(), 1);
        // The query parameter is sent even when it is empty, as in the cases with rating rules
        // alone.
        EXPECT_TRUE(log.first().target.endsWith("&offset=0&query=" + c.query.toLatin1()))
            << log.first().target.constData();

        const FakeResponder::Call call = lastCall();
        EXPECT_EQ(call.requestType, C::kRequestSmartFolderQuery);
        // A null function must not be called, so it is turned into an empty expectation here. That
        // leads to the same "no results" error as a search without matches.
        const QList<VomaroSite::Video> kept
            = c.accepts ? rated(sSite->search(c.query), c.accepts) : QList<VomaroSite::Video>();
        if (kept.isEmpty()) {
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
            continue;
        }
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        expectItems(call.data, kept);
        EXPECT_EQ(call.pendingData, 0);
    }
}

// One way for a request to fail. The arrange step may be empty, for cases in which the search text
// itself makes the site answer badly.
struct FailureCase {
    const char* name;
    int type;
    QVariantMap values;
    std::function<void()> arrange;
    QString error;
};

TEST_F(VomaroPluginTest, FailuresEndTheRequestWithTheContractsTexts)
{
    // Faults are set for this path, the one that listings and searches both ask.
    const QString rest = QStringLiteral("/vomaro/rest/v2/execute.xml");
    // Different causes share a text on purpose: a refused key reads like an empty result, and a
    // short web page like a full one. A 503 answer counts as not reaching the site, while a body
    // that breaks off after 300 bytes is reported as a timeout.
    const std::vector<FailureCase> cases {
        { "empty list", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("sim-empty") } }, {},
            C::kErrorNoResultsFound },
        { "nothing matches", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("zebra unicorn") } }, {},
            C::kErrorNoResultsFound },
        { "site's web page", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("sim-html") } }, {},
            C::kErrorSiteSentWebPage },
        { "web page instead of the listing", C::kRequestSiteListing, {},
            [rest] { sSimulator->setFault(rest, qvsim::Fault::htmlPage()); }, C::kErrorSiteSentWebPage },
        { "short web page", C::kRequestSiteListing, {},
            [rest] { sSimulator->setFault(rest, qvsim::Fault::shortHtml()); }, C::kErrorSiteSentWebPage },
        { "server error", C::kRequestSiteListing, {},
            [rest] { sSimulator->setFault(rest, qvsim::Fault::statusCode(503)); }, C::kErrorCannotConnectToSite },
        { "connection dropped", C::kRequestSiteListing, {},
            [rest] { sSimulator->setFault(rest, qvsim::Fault::shortBodyAfter(300)); }, C::kErrorTimedOut },
        { "key refused", C::kRequestSiteListing, {}, [] { qputenv(kKeyEnvironment, QByteArrayLiteral("not-the-key")); },
            C::kErrorNoResultsFound },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest runs SetUp once per test, not per case, so it is called here to clear the
        // previous case's fault and key. It has to come before arrange, whose changes it would
        // otherwise wipe out.
        SetUp();
        mResponder = std::make_shared<FakeResponder>();
        // Calling an empty std::function would throw.
        if (c.arrange)
            c.arrange();
        // The case is const, so the page size is added to a copy.
        QVariantMap values = c.values;
        values.insert(C::kResultCountKey, 20);
        const QVRequestPtr request = makeRequest(c.type, values);
        ASSERT_TRUE(runToEnd(request, 1));
        // A failure must be reported once, with no second callback after the error.
        EXPECT_EQ(mResponder->count(), 1u);
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), c.error);
        EXPECT_EQ(call.error.code(), -1);
        EXPECT_EQ(call.requestType, c.type);
    }
}

TEST_F(VomaroPluginTest, RequestWithoutItemsPerPageFailsWithoutAsking)
{
    // The page size is left out of both requests. The search text is present, so the missing size
    // is the one thing that can stop the search.
    for (int type : { C::kRequestSiteListing, C::kRequestSearch }) {
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request = makeRequest(type, { { C::kSearchCriteria, QStringLiteral("cats") } });
        ASSERT_TRUE(runToEnd(request, 1));
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), C::kErrorResultCount);
    }
    // The log was cleared in SetUp, so zero means that both requests were turned down before
    // anything was sent.
    EXPECT_EQ(sSimulator->requestCount(), 0);
}

TEST_F(VomaroPluginTest, MalformedAnswerDeliversTheItemsBeforeTheFault)
{
    const QVRequestPtr request = makeRequest(
        C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, QStringLiteral("sim-malformed") } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    // Broken XML is not an error once an item has been read: the request ends normally with what
    // came before the fault, here the first video of the catalogue.
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    expectItems(call.data, sSite->catalogue().mid(0, 1));
}

TEST_F(VomaroPluginTest, WithoutTheEnvironmentTheShippedKeyIsSent)
{
    // Reads the property list inside the built bundle, so the key compared below is the one that
    // the plug-in really carries.
    const PropertyList::ReadResult shipped = PropertyList::readFile(
        AppPaths::pluginsDir() + QStringLiteral("/Vomaro.plugin/Contents/Resources/Vomaro.plist"));
    ASSERT_TRUE(shipped.ok());
    const QString shippedKey = shipped.value.toMap().value(QStringLiteral("DeveloperId")).toString();
    ASSERT_FALSE(shippedKey.isEmpty());
    EXPECT_EQ(shippedKey, QString::fromLatin1(VomaroSite::kDefaultDeveloperId)) << "the demo site accepts it";

    qunsetenv(kKeyEnvironment);
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    // The variable is put back as soon as the run is over and ahead of the checks, which may leave
    // the test early.
    qputenv(kKeyEnvironment, kTestKey.toUtf8());
    // The count confirms that the request did reach the site, so the error further down is the
    // site's refusal.
    ASSERT_EQ(sSimulator->requestCount(), 1);
    EXPECT_EQ(queryValue(sSimulator->requests().first().target, QStringLiteral("apiKey")), shippedKey);
    // This site was set up with another key, and refuses it.
    EXPECT_EQ(lastCall().kind, FakeResponder::Kind::Error);
    EXPECT_EQ(lastCall().error.localizedDescription(), C::kErrorNoResultsFound);
}

TEST_F(VomaroPluginTest, TransportErrorsCarryNoKey)
{
    // The site stops answering: what Qt reports about the failed fetch reaches the responder, never the key.
    ASSERT_TRUE(sSimulator->setAcceptingConnections(false));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    // The outcome is stored and not asserted at once. An assertion leaves the function, and the
    // shared simulator would then go on refusing connections in the tests that follow.
    const bool ended = runToEnd(request, 1);
    ASSERT_TRUE(sSimulator->setAcceptingConnections(true));
    ASSERT_TRUE(ended);
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
    EXPECT_EQ(call.error.localizedDescription(), C::kErrorCantConnectToHost);
    // The extra error details may quote the failed address, which contains the key in escaped
    // form. Both the plain and the escaped spelling are therefore searched for in each value.
    const QVariantMap info = call.error.userInfo();
    for (auto it = info.cbegin(); it != info.cend(); ++it) {
        EXPECT_FALSE(it.value().toString().contains(kTestKey)) << it.key().toStdString();
        EXPECT_FALSE(it.value().toString().contains(encoded(kTestKey))) << it.key().toStdString();
    }
}

TEST_F(VomaroPluginTest, CancelledRequestMakesNoCallback)
{
    // The answer trickles in, so the cancellation lands during the fetch.
    sSimulator->setFault(QStringLiteral("/vomaro/rest/v2/execute.xml"), qvsim::Fault::slow(512, 40));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 100 } });
    // The request is added to the pool directly, as there will be no callback to wait for.
    ASSERT_TRUE(sManager->addRequestToPool(request));
    // Waits until the simulator has seen the request. Cancelling earlier could stop it before the
    // fetch began, and the test would then cover another path.
    ASSERT_TRUE(sSimulator->waitForRequests(1, std::chrono::seconds(10), false));
    request->cancelRequest();
    // Cancelling sets the progress to its end value at once, without waiting for the worker.
    EXPECT_EQ(request->progressOfTheRequest(), 1.0);
    // The worker notices the cancellation on its own thread, so leaving the queue is waited for
    // and not expected immediately.
    EXPECT_TRUE(waitUntil([&] { return !request->isQueued(); }));
    sSimulator->waitForRequests(1, std::chrono::seconds(20));
    // The absence of a callback can only be observed over time, so the count has to stay at zero
    // for a further 100 milliseconds.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return mResponder->count() == 0u; }, std::chrono::milliseconds(100)))
        << mResponder->count() << " callbacks after the cancellation";
}

TEST_F(VomaroPluginTest, DownloadsAreSavedAsFlashVideoAndThumbnailsComeFromTheImageHost)
{
    // A video whose file address ends in ".mp4".
    const QVRequestPtr listing = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 4 } });
    ASSERT_TRUE(runToEnd(listing, 1));
    QVariantMap item;
    // The loop does not stop at a match, so the last fitting video of the four is used. If there
    // is none, the map stays empty and the check after the loop ends the test.
    for (const QVariant& entry : lastCall().data.toList()) {
        if (entry.toMap().value(C::kMediaDownloadUrl).toString().endsWith(QLatin1String(".mp4")))
            item = entry.toMap();
    }
    ASSERT_FALSE(item.isEmpty());
    ASSERT_TRUE(item.value(C::kMediaThumbnailUrl).toString().startsWith(image()));

    mResponder = std::make_shared<FakeResponder>();
    const QVRequestPtr thumbnail
        = makeRequest(C::kRequestThumbnail, { { C::kMediaUrlKey, item.value(C::kMediaThumbnailUrl) } });
    // With a new responder, two callbacks are waited for here and for the downloads below, where a
    // listing needs one. The last of them carries the result.
    ASSERT_TRUE(runToEnd(thumbnail, 2));
    FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestThumbnail);
    EXPECT_EQ(call.data.value<QImage>().size(), QSize(120, 90));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct DestinationCase {
        QString location;
        QString written;
    };
    // A location without an extension gets ".flv", although the address being fetched ends in
    // ".mp4". A location that already has an extension is used as it stands.
    const std::vector<DestinationCase> destinations {
        { folder.filePath(QStringLiteral("Cats vs dogs")), folder.filePath(QStringLiteral("Cats vs dogs.flv")) },
        { folder.filePath(QStringLiteral("Kept.mov")), folder.filePath(QStringLiteral("Kept.mov")) },
    };
    // The simulator serves its media from the same folder, so the saved file can be compared with
    // this one byte by byte.
    QFile fixture(qvtest::fixturesDir() + QStringLiteral("/media/clip.mp4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QByteArray content = fixture.readAll();
    for (const DestinationCase& d : destinations) {
        SCOPED_TRACE(d.location.toStdString());
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr download = makeRequest(C::kRequestDownload,
            { { C::kMediaUrlKey, item.value(C::kMediaDownloadUrl) }, { C::kDownloadLocationKey, d.location } });
        ASSERT_TRUE(runToEnd(download, 2));
        call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End) << call.error.localizedDescription().toStdString();
        EXPECT_EQ(call.requestType, C::kRequestDownload);
        // The answer's data is the path really written, which can differ from the one requested by
        // the added extension.
        EXPECT_EQ(call.data.toString(), d.written);
        QFile got(d.written);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), content);
    }
}

// A fixed answer with the attribute cases the catalogue does not hold, served at a server of its own.
TEST_F(VomaroPluginTest, ItemFieldsFollowTheAttributes)
{
    QFile file(qvtest::fixturesDir() + QStringLiteral("/vomaro/attributes.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString fixtureBase = sSimulator->baseUrl() + QStringLiteral("/fixture");
    // The fixture holds a placeholder for the server, because the simulator's address is known
    // only at run time.
    const QByteArray body = file.readAll().replace("{base}", fixtureBase.toUtf8());
    // The route keeps its own copy of the body, since it stays registered after this function has
    // returned.
    sSimulator->addRoute(QStringLiteral("/fixture/rest/v2/execute.xml"),
        [body](const qvsim::Request&) { return qvsim::Response::xml(body); });
    // Only the web server is redirected. Thumbnails are still expected at the usual image server,
    // and SetUp restores this address for the next test.
    UserDefaults::standardUserDefaults().setValue(kWebServerKey, fixtureBase);

    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 3 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0) << "an answer that announces no total offers no next page";
    const QVariantList items = call.data.toList();
    ASSERT_EQ(items.size(), 3);

    // The first item has every field, the second lacks most of them, and the third is left with
    // its identifier and the substitute title. A missing attribute must not show up as an empty
    // value.
    const std::vector<QVariantMap> expected {
        {
            { C::kMediaId, QStringLiteral("v-2001") },
            { C::kMediaTitle, QStringLiteral("Cats-vs-dogs") },
            { C::kMediaDescription, QStringLiteral("Backyard") },
            { C::kMediaDateAdded, QDateTime(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::LocalTime) },
            { C::kMediaRating, QStringLiteral("4") },
            { C::kMediaPlaytime, QStringLiteral("03:21") },
            { C::kMediaDownloadUrl, fixtureBase + QStringLiteral("/files/v-2001") },
            { C::kMediaThumbnailUrl, image() + QStringLiteral("/image.out?imageId=9001") },
            { C::kMediaPreviewUrl, fixtureBase + kPlayerPath + QStringLiteral("v2001abc") },
        },
        {
            { C::kMediaId, QStringLiteral("v-2002") },
            { C::kMediaTitle, QStringLiteral("video") },
            { C::kMediaDownloadUrl, fixtureBase + QStringLiteral("/files/v-2002.mp4") },
        },
        {
            { C::kMediaId, QStringLiteral("v-2004") },
            { C::kMediaTitle, QStringLiteral("video") },
        },
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QVariantMap got = items.at(qsizetype(i)).toMap();
        // Comparing the sorted key lists catches a surplus field as well as a missing one; the
        // loop below looks at expected keys alone and would overlook a surplus.
        EXPECT_EQ(got.keys(), expected[i].keys()) << "item " << i;
        for (auto it = expected[i].cbegin(); it != expected[i].cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << "item " << i << " " << it.key().toStdString() << ": "
                                                       << got.value(it.key()).toString().toStdString();
    }
}

} // namespace
