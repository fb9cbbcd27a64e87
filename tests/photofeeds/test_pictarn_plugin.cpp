// The Pictarn plug-in as the application uses it: the bundle from the build tree, loaded by the plug-in
// manager, its requests run on the manager's pools against the simulator's Pictarn site.

#include "PhotoFeedHarness.h"

#include "platform/UserDefaults.h"
#include "tools/sitesim/sites/PictarnSite.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <functional>
#include <vector>

namespace {

using namespace photofeeds;
using qvsim::PictarnSite;

// Site identifier under which the manager and the site list know the plug-in. Requests don't go to
// this address: pointAt() supplies the servers they use.
const QString kSiteId = QStringLiteral("http://www.pictarn.example");

// Takes the text after the last slash and cuts it at its last dot, so ".../t/7-55_th.png" gives
// "7-55_th". A name with no dot, or with its only dot in front, is kept whole. An address without
// a slash is treated as a bare name, because lastIndexOf() then gives -1 and mid() starts at 0.
QString fileStem(const QString& address)
{
    QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// What the plug-in must make of a photo of the simulator's catalogue, worked out from the catalogue's own data.
QVariantMap expectedItem(const PictarnSite::Photo& photo, const qvsim::SiteSimulator& simulator)
{
    QVariantMap item;
    const QString thumbnail = PictarnSite::imageBase(simulator) + QLatin1Char('/') + photo.thumbnailPath;
    // The thumbnail address doubles as the identifier, which is why a photo without one can't
    // become an item.
    item.insert(C::kMediaId, thumbnail);
    item.insert(C::kMediaThumbnailUrl, thumbnail);
    // Dots and slashes in a title become hyphens, so "a.b/c" is expected as "a-b-c". Only a title
    // that is empty falls back on the thumbnail's file name.
    QString title = photo.title;
    title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    item.insert(C::kMediaTitle, title.isEmpty() ? fileStem(thumbnail) : title);
    // Without a date the key is left out altogether, rather than inserted with an invalid date.
    if (!photo.pubDate.isEmpty())
        item.insert(C::kMediaDateAdded, QDateTime::fromString(photo.pubDate, Qt::RFC2822Date));
    // The download address, the preview address and the format appear together or not at all. The
    // format is fixed here because catalogue photos are expected to be jpg;
    // ItemFieldsFollowTheImageTags covers a png.
    if (!photo.fullSizePath.isEmpty()) {
        const QString full = PictarnSite::fullBase(simulator) + QLatin1Char('/') + photo.fullSizePath;
        item.insert(C::kMediaDownloadUrl, full);
        item.insert(C::kMediaPreviewUrl, full);
        item.insert(C::kMediaFormat, QStringLiteral("jpg"));
    }
    return item;
}

// Keeps the catalogue's order, which lets the tests compare result pages with slices of this list.
QList<QVariantMap> expectedItems(const QList<PictarnSite::Photo>& photos, const qvsim::SiteSimulator& simulator)
{
    QList<QVariantMap> items;
    for (const PictarnSite::Photo& photo : photos) {
        if (photo.tag != PictarnSite::ImageTag::NoSource) // no thumbnail: no identifier, dropped
            items.append(expectedItem(photo, simulator));
    }
    return items;
}

// All tests of the suite share one simulator and one site. Each test starts with the servers set
// afresh, no faults and an empty request log.
class PictarnPluginTest : public PhotoFeedTest {
protected:
    PictarnPluginTest()
        : PhotoFeedTest(kSiteId)
    {
    }

    static void SetUpTestSuite()
    {
        // startSuite() has to come first, as sSimulator is dereferenced just below. The site is
        // installed before the simulator starts, so its pages are in place for the first request.
        startSuite();
        sSite = new PictarnSite();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
    }

    static void TearDownTestSuite()
    {
        // The simulator was given this site in SetUpTestSuite(), so the site is deleted only after
        // endSuite() has run.
        endSuite();
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Pictarn.plugin was not loaded";
        // Repeated for every test because the settings outlive a test:
        // ItemFieldsFollowTheImageTags moves the main server and doesn't move it back. Clearing
        // the faults likewise covers a test that an ASSERT ended early.
        pointAt(*sSimulator);
        sSimulator->clearFaults();
        sSimulator->clearRequests();
    }

    // Writes the simulator's addresses to the standard user defaults, where they stay until
    // overwritten. A test that wants another server must change the setting after SetUp() and
    // before it runs its request.
    static void pointAt(const qvsim::SiteSimulator& simulator)
    {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setValue(QStringLiteral("PictarnMainServer"), PictarnSite::mainBase(simulator));
        defaults.setValue(QStringLiteral("PictarnCommunityServer"), PictarnSite::communityBase(simulator));
        defaults.setValue(QStringLiteral("PictarnImageMarker"), PictarnSite::imageMarker(simulator));
        defaults.setValue(QStringLiteral("PictarnFullPrefix"), PictarnSite::fullPrefix(simulator));
        defaults.setValue(QStringLiteral("PictarnFullSuffix"), PictarnSite::fullSuffix());
    }

    static inline PictarnSite* sSite = nullptr;
};

TEST_F(PictarnPluginTest, LoadsAsABundleAndDescribesItsSite)
{
    const QVariantMap info = sSites.value(kSiteId).toMap();
    const QVariantMap capability = info.value(C::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(C::kSiteURL).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteName).toString(), QStringLiteral("Pictarn"));
    EXPECT_EQ(capability.value(C::kSiteType).toInt(), int(C::kPhotoSite));
    const QVariantMap search = info.value(C::kSearchCapability).toMap();
    EXPECT_TRUE(search.value(C::kTitleFilter).toBool());
    EXPECT_FALSE(search.value(C::kAuthorFilter).toBool());
    // The site's description must not carry a "Servers" entry.
    EXPECT_FALSE(info.contains(QStringLiteral("Servers")));

    qvtest::expectDelegatesFor(sManager->pluginForSite(kSiteId), { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, -1 });
}

// Runs the same request object three times. The 122 items come out as 50, 50 and 22, and only the
// last answer reports nothing pending.
TEST_F(PictarnPluginTest, ListingFetchesOnceAndHandsOutTheKeptItemsToTheEnd)
{
    const QList<QVariantMap> all = expectedItems(sSite->catalogue(), *sSimulator);
    ASSERT_EQ(all.size(), 122); // 130 photos, 8 without an image address
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 50 } });

    // Each pair holds the index of the first item expected and the pending value that goes with
    // it. For the last one, mid(100, 50) stops at the end of the list and gives 22 items.
    const std::vector<std::pair<qsizetype, int>> slices { { 0, C::kPendingNextPage }, { 50, C::kPendingNextPage },
        { 100, 0 } };
    std::size_t calls = 0;
    for (const auto& [from, pending] : slices) {
        SCOPED_TRACE(from);
        // The responder is kept through the loop, so the number of calls to wait for grows by one
        // with each run.
        ASSERT_TRUE(runToEnd(request, ++calls));
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.requestType, C::kRequestSiteListing);
        EXPECT_EQ(call.pendingData, pending);
        expectSameItems(call.data, all.mid(from, 50));
    }
    // One logged fetch for three answers shows that the second and third pages came from items
    // already held.
    EXPECT_EQ(targets(), QList<QByteArray> { "/pictarn-main/rss?type=newPhotos" });
    EXPECT_EQ(
        qvsim::headerValue(sSimulator->requests().first().headers, "User-Agent"), QByteArray("ZeRaruDadudAdu/0.1"));
}

TEST_F(PictarnPluginTest, ShortFeedAnswersOnceWithoutANextPage)
{
    // The ampersand is expected to reach the site as a space, so the text is sent as
    // "red+car+bike" and the expected items are searched for with spaces.
    const QString text = QStringLiteral("red car&bike");
    const QList<QVariantMap> found = expectedItems(sSite->search(QStringLiteral("red car bike")), *sSimulator);
    // Guards the test's own premise: with fewer than 50 items found, a count of 50 takes them all
    // in one answer and nothing is left pending.
    ASSERT_GT(found.size(), 10);
    ASSERT_LT(found.size(), 50);
    const QVRequestPtr request
        = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 50 }, { C::kSearchCriteria, text } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSearch);
    EXPECT_EQ(call.pendingData, 0);
    expectSameItems(call.data, found);
    EXPECT_EQ(targets(), QList<QByteArray> { "/pictarn-community/scripts/openSearch.cgi?searchTerms=red+car+bike" });
}

// One search text with the two forms it takes on its way to the site. An ampersand has become a
// plus sign in both, as "a=b&type=all#x" shows.
struct SearchCase {
    QString text;
    QByteArray value; // the query value as sent
    QString received; // what the site reads from it
};

// Characters with a meaning in an address must arrive as part of the search text. An unescaped "#"
// would cut the query short, and a raw "&" would start a second parameter.
TEST_F(PictarnPluginTest, SearchTextStaysOneEscapedQueryValue)
{
    const std::vector<SearchCase> cases {
        { QStringLiteral("a=b&type=all#x"), "a%3Db+type%3Dall%23x", QStringLiteral("a=b+type=all#x") },
        { QStringLiteral("50% off"), "50%25+off", QStringLiteral("50%+off") },
        { QStringLiteral(u"Zürich"), "Z%C3%BCrich", QStringLiteral(u"Zürich") },
        { QStringLiteral("../x/y"), "..%2Fx%2Fy", QStringLiteral("../x/y") },
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // A new log and a new responder let every case expect exactly one request and one call.
        sSimulator->clearRequests();
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request
            = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 10 }, { C::kSearchCriteria, c.text } });
        ASSERT_TRUE(runToEnd(request, 1));
        const QList<qvsim::LogEntry> log = sSimulator->requests();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log.first().target, "/pictarn-community/scripts/openSearch.cgi?searchTerms=" + c.value);
        // The query is taken out still encoded, so that "%3D" and "%23" can't act as separators
        // when QUrlQuery splits it. Decoding waits until the value is read. QUrlQuery leaves "+"
        // as it is, hence the plus signs in the expected texts.
        const QUrlQuery query(QUrl(QString::fromLatin1(log.first().target)).query(QUrl::FullyEncoded));
        EXPECT_EQ(query.queryItems().size(), 1);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("searchTerms"), QUrl::FullyDecoded), c.received);
    }
}

// Only the first rule decides. A title rule there supplies the search text and the rules after it
// have no effect; with another kind of rule there, or no rules, the request ends in an error.
TEST_F(PictarnPluginTest, SmartFolderSearchesByItsFirstRuleWhenThatIsATitleRule)
{
    // The author rule and the second title rule are there to be ignored: neither may show up in
    // the address or thin out the result.
    const QVariantMap titleFirst = rules({ rule(R::kFilterTitle, QStringLiteral("zürich at")),
        rule(R::kFilterAuthor, QStringLiteral("ann")), rule(R::kFilterTitle, QStringLiteral("ignored")) });
    const QVRequestPtr request
        = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 100 }, { C::kFilterRules, titleFirst } });
    ASSERT_TRUE(runToEnd(request, 1));
    EXPECT_EQ(targets(), QList<QByteArray> { "/pictarn-community/scripts/openSearch.cgi?searchTerms=z%C3%BCrich+at" });
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSmartFolderQuery);
    // No rule is applied here: every item the site found is kept.
    expectSameItems(call.data, expectedItems(sSite->search(QStringLiteral(u"zürich at")), *sSimulator));

    // The first folder does hold a title rule, but in second place, which must not be enough. The
    // second folder has no rules at all.
    for (const QVariantMap& folder :
        { rules({ rule(R::kFilterAuthor, QStringLiteral("ann")), rule(R::kFilterTitle, QStringLiteral("beach")) }),
            rules({}) }) {
        mResponder = std::make_shared<FakeResponder>();
        sSimulator->clearRequests();
        const QVRequestPtr other
            = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 10 }, { C::kFilterRules, folder } });
        ASSERT_TRUE(runToEnd(other, 1));
        ASSERT_EQ(lastCall().kind, FakeResponder::Kind::Error);
        EXPECT_EQ(lastCall().error.localizedDescription(), C::kErrorNoResultsFound);
        EXPECT_EQ(lastCall().requestType, C::kRequestSmartFolderQuery);
        // The error has to come without asking the site, since there is no text to search for.
        EXPECT_EQ(sSimulator->requestCount(), 0);
    }
}

// A request that must fail, with the text of its error and the number of fetches the site should
// see. A count of 0 means the request is turned down before anything is sent.
struct FailureCase {
    const char* name;
    int type;
    QVariantMap values;
    // Run just before the request to set a fault. Left empty where the search text or the values
    // alone bring about the failure.
    std::function<void()> arrange;
    QString error;
    int requests;
};

TEST_F(PictarnPluginTest, FailuresEndTheRequestWithTheContractsTexts)
{
    // The path of the listing feed without its query, which is how the faults are keyed.
    const QString feedPath = QStringLiteral("/pictarn-main/rss");
    const QVariantMap listing { { C::kResultCountKey, 20 } };
    const auto search = [](const QString& text) {
        return QVariantMap { { C::kResultCountKey, 20 }, { C::kSearchCriteria, text } };
    };
    // The two "sim-" searches get their odd answers from the simulated site itself, while the
    // listing cases need a fault on the feed's path. A full web page and a short one must both be
    // recognised as such, not reported as an empty feed. The last two cases fail on a missing
    // count and on a count of 0.
    const std::vector<FailureCase> cases {
        { "empty feed", C::kRequestSearch, search(QStringLiteral("sim-empty")), {}, C::kErrorNoResultsFound, 1 },
        { "site's web page", C::kRequestSearch, search(QStringLiteral("sim-html")), {}, C::kErrorSiteSentWebPage, 1 },
        { "web page instead of the feed", C::kRequestSiteListing, listing,
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::htmlPage()); }, C::kErrorSiteSentWebPage, 1 },
        { "short web page", C::kRequestSiteListing, listing,
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::shortHtml()); }, C::kErrorSiteSentWebPage, 1 },
        { "server error", C::kRequestSiteListing, listing,
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::statusCode(500)); }, C::kErrorCannotConnectToSite, 1 },
        { "connection dropped", C::kRequestSiteListing, listing,
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::shortBodyAfter(300)); }, C::kErrorTimedOut, 1 },
        { "no count", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("red") } }, {}, C::kErrorResultCount,
            0 },
        { "count of 0", C::kRequestSiteListing, { { C::kResultCountKey, 0 } }, {}, C::kErrorResultCount, 0 },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        mResponder = std::make_shared<FakeResponder>();
        sSimulator->clearRequests();
        if (c.arrange)
            c.arrange();
        const QVRequestPtr request = makeRequest(c.type, c.values);
        ASSERT_TRUE(runToEnd(request, 1));
        // The failure must be reported once only, with no End call before it.
        EXPECT_EQ(mResponder->count(), 1u);
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), c.error);
        EXPECT_EQ(call.error.code(), -1);
        EXPECT_EQ(call.requestType, c.type);
        EXPECT_EQ(sSimulator->requestCount(), c.requests);
        // The listing cases share one path, so a fault left in place would carry over into the
        // next of them.
        sSimulator->clearFaults();
        pointAt(*sSimulator);
    }
}

// A feed that breaks off in the middle still counts as a success when an item was complete before
// the fault. Here that is the first catalogue photo, delivered with End and not with Error.
TEST_F(PictarnPluginTest, MalformedFeedDeliversTheItemsClosedBeforeTheFault)
{
    const QVRequestPtr request = makeRequest(
        C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, QStringLiteral("sim-malformed") } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    expectSameItems(call.data, expectedItems(sSite->catalogue().mid(0, 1), *sSimulator));
}

TEST_F(PictarnPluginTest, ItemFieldsFollowTheImageTags)
{
    const QString page = sSimulator->baseUrl() + QStringLiteral("/fixture");
    const QString img = PictarnSite::imageBase(*sSimulator);
    const QString full = PictarnSite::fullBase(*sSimulator);
    QByteArray body = fixtureFeed(QStringLiteral("pictarn/items.xml"), page);
    ASSERT_FALSE(body.isEmpty());
    // The fixture holds a placeholder for the image server, whose address is known only once the
    // simulator runs.
    body.replace("{img}", img.toUtf8());
    sSimulator->addRoute(QStringLiteral("/fixture/rss"),
        [body](const qvsim::Request&) { return qvsim::Response::xml(body, "application/rss+xml"); });
    // The plug-in adds "/rss" to this setting, which leads the listing to the route added above.
    // SetUp() puts the usual server back for the next test.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("PictarnMainServer"), page);

    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);

    // The full-size address is worked out from the thumbnail's: "/t/40/740/8/1234_th.jpg" becomes
    // "/s40/740/8/1234_ph.jpg" on the full-size server.
    const QString sunset = img + QStringLiteral("/t/40/740/8/1234_th.jpg");
    // Here a hyphen separates the number from the name, so "7-55_th.png" turns into
    // "s7/55_ph.png". The format follows the extension, and the missing title is replaced by the
    // file name.
    const QString small = img + QStringLiteral("/t/7-55_th.png");
    // Nothing full-size can be derived from so short a path. The item is kept, but without
    // download address, preview address and format.
    const QString tooShort = img + QStringLiteral("/t/ab");
    // The query stays in the identifier and the thumbnail address but is dropped from the
    // full-size address, and the format is still read as jpg.
    const QString query = img + QStringLiteral("/t/12/3/4/9_th.jpg?a=1&b=2");
    expectSameItems(call.data,
        {
            {
                { C::kMediaId, sunset },
                { C::kMediaTitle, QStringLiteral("Sunset- Beach-2009") },
                { C::kMediaDateAdded, QDateTime(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC) },
                { C::kMediaThumbnailUrl, sunset },
                { C::kMediaDownloadUrl, full + QStringLiteral("/s40/740/8/1234_ph.jpg") },
                { C::kMediaPreviewUrl, full + QStringLiteral("/s40/740/8/1234_ph.jpg") },
                { C::kMediaFormat, QStringLiteral("jpg") },
            },
            {
                { C::kMediaId, small },
                { C::kMediaTitle, QStringLiteral("7-55_th") },
                { C::kMediaThumbnailUrl, small },
                { C::kMediaDownloadUrl, full + QStringLiteral("/s7/55_ph.png") },
                { C::kMediaPreviewUrl, full + QStringLiteral("/s7/55_ph.png") },
                { C::kMediaFormat, QStringLiteral("png") },
            },
            {
                { C::kMediaId, tooShort },
                { C::kMediaTitle, QStringLiteral("Too short") },
                { C::kMediaThumbnailUrl, tooShort },
            },
            {
                { C::kMediaId, query },
                { C::kMediaTitle, QStringLiteral("Query & escapes") },
                { C::kMediaThumbnailUrl, query },
                { C::kMediaDownloadUrl, full + QStringLiteral("/s12/3/4/9_ph.jpg") },
                { C::kMediaPreviewUrl, full + QStringLiteral("/s12/3/4/9_ph.jpg") },
                { C::kMediaFormat, QStringLiteral("jpg") },
            },
        });
}

TEST_F(PictarnPluginTest, ThumbnailAndFullSizePhotoAreFetchedFromTheirServers)
{
    const QVRequestPtr listing = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 1 } });
    ASSERT_TRUE(runToEnd(listing, 1));
    // value(0) on an empty list gives an empty map, so a listing without items fails at the check
    // below instead of reading past the end.
    const QVariantMap item = lastCall().data.toList().value(0).toMap();
    ASSERT_TRUE(item.contains(C::kMediaDownloadUrl));
    sSimulator->clearRequests();

    mResponder = std::make_shared<FakeResponder>();
    const QVRequestPtr thumbnail
        = makeRequest(C::kRequestThumbnail, { { C::kMediaUrlKey, item.value(C::kMediaThumbnailUrl) } });
    // Two calls are expected for an image, and the second one has to be the End.
    ASSERT_TRUE(runToEnd(thumbnail, 2));
    ASSERT_EQ(lastCall().kind, FakeResponder::Kind::End);
    EXPECT_EQ(lastCall().data.value<QImage>().size(), QSize(120, 90));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    mResponder = std::make_shared<FakeResponder>();
    // The location is given without an extension. The file is therefore opened by the path the
    // answer returns, not by the one asked for.
    const QVRequestPtr download = makeRequest(C::kRequestDownload,
        { { C::kMediaUrlKey, item.value(C::kMediaDownloadUrl) },
            { C::kDownloadLocationKey, folder.filePath(QStringLiteral("Sunset")) } });
    ASSERT_TRUE(runToEnd(download, 2));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End) << call.error.localizedDescription().toStdString();
    // A file that is missing or can't be read gives a null image of size 0 by 0, so this checks
    // the saved file as well.
    EXPECT_EQ(QImage(call.data.toString()).size(), QSize(640, 480));

    const QList<QByteArray> sent = targets();
    ASSERT_EQ(sent.size(), 2);
    // The log was cleared after the listing, which leaves the two image fetches in the order they
    // were run.
    EXPECT_TRUE(sent.at(0).startsWith("/pictarn-img/t/")) << sent.at(0).constData();
    EXPECT_TRUE(sent.at(1).startsWith("/pictarn-full/s")) << sent.at(1).constData();
    EXPECT_TRUE(sent.at(1).endsWith("_ph.jpg")) << sent.at(1).constData();
}

} // namespace
