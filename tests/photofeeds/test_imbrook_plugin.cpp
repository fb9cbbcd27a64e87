// The Imbrook plug-in as the application uses it: the bundle from the build tree, loaded by the plug-in
// manager, its requests run on the manager's pools against the simulator's Imbrook site.

#include "PhotoFeedHarness.h"
#include "support/QuietWait.h"

#include "platform/UserDefaults.h"
#include "tools/sitesim/sites/ImbrookSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

using namespace photofeeds;
using qvsim::ImbrookSite;

// Runs requests through the loaded plug-in against a simulated site and compares what reaches the
// responder with items worked out separately, from the simulator's catalogue or by hand. The
// simulator, the plug-in manager and the site object are shared by the whole suite, so SetUp()
// resets what an earlier test may have changed: the server address in the user defaults, the
// faults and the request log. A typical test builds a request, queues it with runToEnd(), then
// checks the last callback and the addresses the site saw. Queueing the same request object again
// continues from its kept items.
const QString kSiteId = QStringLiteral("http://www.imbrook.example");
const QString kServerKey = QStringLiteral("ImbrookServer");

// What the plug-in must make of a photo of the simulator's catalogue, worked out from the catalogue's own data.
QVariantMap expectedItem(const ImbrookSite::Photo& photo, const QString& base)
{
    // The photo's address serves as identifier, download address and preview address alike, so all
    // three change together. Author and date are left out of the map when the catalogue has none,
    // not stored as empty values.
    QVariantMap item;
    const QString address = base + QStringLiteral("/photos/") + photo.photo;
    item.insert(C::kMediaId, address);
    item.insert(C::kMediaDownloadUrl, address);
    item.insert(C::kMediaPreviewUrl, address);
    item.insert(C::kMediaFormat, QStringLiteral("jpg"));
    // The thumbnail address is expected percent-decoded, while the photo address above keeps its
    // escapes: "a%20b_t.jpg" becomes "a b_t.jpg" here.
    item.insert(C::kMediaThumbnailUrl,
        QUrl::fromPercentEncoding((base + QStringLiteral("/thumbs/") + photo.thumbnail).toUtf8()));
    QString title = photo.title;
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix goes: "a.b.jpg" becomes "a.b". A title such as ".jpg" has its dot at 0
    // and stays whole, because cutting it would leave nothing; without a dot lastIndexOf() gives
    // -1 and the title stays too.
    if (dot > 0)
        title.truncate(dot);
    // An empty title gets the fixed text "photo", so this key is present in every expected item.
    item.insert(C::kMediaTitle, title.isEmpty() ? QStringLiteral("photo") : title);
    if (!photo.author.isEmpty())
        item.insert(C::kMediaAuthor, photo.author);
    if (!photo.pubDate.isEmpty())
        item.insert(C::kMediaDateAdded, QDateTime::fromString(photo.pubDate, Qt::RFC2822Date));
    return item;
}

// Keeps the catalogue's order, because the tests cut the result with mid() and compare each cut
// with one delivered slice.
QList<QVariantMap> expectedItems(const QList<ImbrookSite::Photo>& photos, const QString& base)
{
    QList<QVariantMap> items;
    for (const ImbrookSite::Photo& photo : photos) {
        if (!photo.photo.isEmpty()) // no photo address: no identifier, dropped
            items.append(expectedItem(photo, base));
    }
    return items;
}

// Fixture for the whole suite. The site object is created once and used by the tests both as the
// server's content and as the source of the expected items.
class ImbrookPluginTest : public PhotoFeedTest {
protected:
    ImbrookPluginTest()
        : PhotoFeedTest(kSiteId)
    {
    }

    static void SetUpTestSuite()
    {
        startSuite();
        // A plain owning pointer, released in TearDownTestSuite(). It must stay valid as long as
        // tests call catalogue() and search() on it.
        sSite = new ImbrookSite();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
    }

    static void TearDownTestSuite()
    {
        // The site is deleted only after endSuite() has returned, so it still exists while the
        // shared objects are being brought down.
        endSuite();
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override
    {
        // Without the plug-in no request could be answered, so each test stops here with a clear
        // message instead of failing later on a missing callback.
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Imbrook.plugin was not loaded";
        // Written before each test because the fixture-feed tests point this setting at their own
        // address and do not put it back.
        UserDefaults::standardUserDefaults().setValue(kServerKey, base());
        // A test can leave a fault behind, either by stopping at a failed ASSERT or, like the
        // cancellation test, by never removing it.
        sSimulator->clearFaults();
        // The tests compare absolute request counts and complete target lists, so the log has to
        // start empty.
        sSimulator->clearRequests();
    }

    // Used both for the server setting and for the expected addresses, so the two agree on where
    // the simulator is listening.
    static QString base() { return ImbrookSite::feedBase(*sSimulator); }

    static inline ImbrookSite* sSite = nullptr;
};

TEST_F(ImbrookPluginTest, LoadsAsABundleAndDescribesItsSite)
{
    const QVariantMap info = sSites.value(kSiteId).toMap();
    const QVariantMap capability = info.value(C::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(C::kSiteURL).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteName).toString(), QStringLiteral("Imbrook"));
    EXPECT_EQ(capability.value(C::kSiteType).toInt(), int(C::kPhotoSite));
    // Title and author are the searches on offer. Rating is not, which fits the rule filter, where
    // a rating rule never holds.
    const QVariantMap search = info.value(C::kSearchCapability).toMap();
    EXPECT_TRUE(search.value(C::kTitleFilter).toBool());
    EXPECT_TRUE(search.value(C::kAuthorFilter).toBool());
    EXPECT_FALSE(search.value(C::kRatingFilter).toBool());
    EXPECT_FALSE(info.contains(QStringLiteral("Servers")));

    qvtest::expectDelegatesFor(sManager->pluginForSite(kSiteId), { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, -1 });
}

TEST_F(ImbrookPluginTest, ListingFetchesOnceAndHandsOutTheKeptItemsToTheEnd)
{
    // The same request object is queued four times below. With 108 items and a count of 50 the
    // slices are 0 to 49, 50 to 99 and 100 to 107.
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 50 } });
    const QList<QVariantMap> all = expectedItems(sSite->catalogue(), base());
    ASSERT_EQ(all.size(), 108); // 120 photos, 12 without a photo address

    ASSERT_TRUE(runToEnd(request, 1));
    FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSiteListing);
    // The next-page value says that kept items remain. It is expected after the first and second
    // slices and must be 0 after the third, which carries the last eight items.
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectSameItems(call.data, all.mid(0, 50));

    ASSERT_TRUE(runToEnd(request, 2));
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectSameItems(call.data, all.mid(50, 50));

    ASSERT_TRUE(runToEnd(request, 3));
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);
    expectSameItems(call.data, all.mid(100));

    // One address after three runs shows that the second and third slices came from the kept items
    // and not from the site.
    EXPECT_EQ(targets(), QList<QByteArray> { "/imbrook/recent/images/feed.rss" });
    EXPECT_EQ(
        qvsim::headerValue(sSimulator->requests().first().headers, "User-Agent"), QByteArray("ZeRaruDadudAdu/0.1"));
    // Paging must leave no trace in the request's own values: the position is kept without a page
    // number being written into them.
    EXPECT_FALSE(request->requestInfo()->contains(C::kPageNumberKey));

    // Everything handed out: the next queueing reads the feed afresh.
    ASSERT_TRUE(runToEnd(request, 4));
    // The count is a total since SetUp(): one fetch for the first three runs and one for the
    // fourth, which starts again at the first item.
    EXPECT_EQ(sSimulator->requestCount(), 2);
    expectSameItems(lastCall().data, all.mid(0, 50));
}

// Covers the boundary where the count equals the number of items found. The only slice is also the
// last, so no next page may be announced; otherwise the user would be offered an empty one.
TEST_F(ImbrookPluginTest, FeedOfExactlyOnePageAnswersOnceWithoutANextPage)
{
    const QString text = QStringLiteral("beach");
    const QList<QVariantMap> found = expectedItems(sSite->search(text), base());
    // Guards the test's own data: with few or no matches the boundary would prove little, and a
    // count of 0 would be refused as an error.
    ASSERT_GT(found.size(), 5);
    const QVRequestPtr request
        = makeRequest(C::kRequestSearch, { { C::kResultCountKey, int(found.size()) }, { C::kSearchCriteria, text } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSearch);
    EXPECT_EQ(call.pendingData, 0);
    expectSameItems(call.data, found);
}

struct SearchCase {
    QString text; // what the user typed
    QByteArray segment; // the path segment the site must receive; empty: no request at all
};

TEST_F(ImbrookPluginTest, SearchTextStaysOneEscapedPathSegment)
{
    // Spaces and ampersands fold into "+", and other reserved characters are escaped, so a slash
    // typed by the user becomes %2F and cannot open a new path level. Dots may stay when other
    // text surrounds them, as in "..%2F..%2Fadmin". Text that is only "." or ".." would be a path
    // step by itself, so it gives no segment, like empty text.
    const std::vector<SearchCase> cases {
        { QStringLiteral("red car&bike"), "red+car+bike" },
        { QStringLiteral("a/b"), "a%2Fb" },
        { QStringLiteral("../../admin"), "..%2F..%2Fadmin" },
        { QStringLiteral("50% off #1?"), "50%25+off+%231%3F" },
        { QStringLiteral(u"Café crème"), "Caf%C3%A9+cr%C3%A8me" },
        { QStringLiteral(".."), "" },
        { QStringLiteral("."), "" },
        { QString(), "" },
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sSimulator->clearRequests();
        // A new responder for each case, so that lastCall() cannot return the callback of the case
        // before.
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request
            = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, c.text } });
        ASSERT_TRUE(runToEnd(request, 1));
        const FakeResponder::Call call = lastCall();
        // Text without a usable segment must end as "no results" before the site is contacted.
        // There is then no address to compare, so the case finishes here.
        if (c.segment.isEmpty()) {
            EXPECT_EQ(sSimulator->requestCount(), 0);
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
            continue;
        }
        EXPECT_EQ(targets(), QList<QByteArray> { "/imbrook/images/" + c.segment + "/feed.rss" });
        // fromPercentEncoding() undoes %2F and the like but leaves "+" alone, so search() receives
        // "red+car+bike" for the first case. The cut to 20 matches the count in the request.
        const QList<QVariantMap> found
            = expectedItems(sSite->search(QUrl::fromPercentEncoding(c.segment)), base()).mid(0, 20);
        // Some of these texts may match no photo. The request has then been sent correctly and
        // still ends in the error for no results, so both endings are accepted, depending on the
        // catalogue.
        if (found.isEmpty()) {
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
        } else {
            ASSERT_EQ(call.kind, FakeResponder::Kind::End);
            expectSameItems(call.data, found);
        }
    }
}

// A set of folder rules and the one address the plug-in must fetch for it.
struct SmartCase {
    const char* name;
    QVariantMap rules;
    QByteArray target;
};

TEST_F(ImbrookPluginTest, SmartFolderSearchesTheSiteByItsLastTitleRule)
{
    // Only a title rule reaches the address; an author rule alone falls back to "recent". That
    // folder address is images/recent, while the site listing uses recent/images, so the two are
    // not interchangeable.
    const std::vector<SmartCase> cases {
        { "no title rule", rules({ rule(R::kFilterAuthor, QStringLiteral("ann")) }),
            "/imbrook/images/recent/feed.rss" },
        { "last title rule wins",
            rules({ rule(R::kFilterTitle, QStringLiteral("sun")), rule(R::kFilterAuthor, QStringLiteral("o")),
                rule(R::kFilterTitle, QStringLiteral("red car&bike")) }),
            "/imbrook/images/red+car+bike/feed.rss" },
        { "rule text escaped", rules({ rule(R::kFilterTitle, QStringLiteral("x/../y")) }),
            "/imbrook/images/x%2F..%2Fy/feed.rss" },
    };
    for (const SmartCase& c : cases) {
        SCOPED_TRACE(c.name);
        sSimulator->clearRequests();
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request
            = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 10 }, { C::kFilterRules, c.rules } });
        // Only the address and the request type are checked, not whether items were found, since a
        // text such as "x/../y" need not match a photo.
        ASSERT_TRUE(runToEnd(request, 1));
        EXPECT_EQ(targets(), QList<QByteArray> { c.target });
        EXPECT_EQ(lastCall().requestType, C::kRequestSmartFolderQuery);
    }
}

TEST_F(ImbrookPluginTest, SmartFolderKeepsOnlyItemsOfTheAuthor)
{
    // Author "ann": Joanna and ANNE-MARIE, ignoring case; items without an author are dropped.
    QList<QVariantMap> wanted;
    // An item without an author gives an empty string here, which does not contain "ann", so it
    // drops out without a separate check.
    for (const QVariantMap& item : expectedItems(sSite->catalogue(), base())) {
        if (item.value(C::kMediaAuthor).toString().contains(QStringLiteral("ann"), Qt::CaseInsensitive))
            wanted.append(item);
    }
    // More than 20 matches are needed for the first slice of 20 to be full and to be followed by
    // another.
    ASSERT_GT(wanted.size(), 20);
    const QVariantMap folder = rules({ rule(R::kFilterAuthor, QStringLiteral("ann")) });
    const QVRequestPtr request
        = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 20 }, { C::kFilterRules, folder } });

    ASSERT_TRUE(runToEnd(request, 1));
    EXPECT_EQ(lastCall().pendingData, int(C::kPendingNextPage));
    // Slices are cut after filtering: the first holds 20 accepted items, not the accepted ones
    // among the first 20 of the feed.
    expectSameItems(lastCall().data, wanted.mid(0, 20));
    ASSERT_TRUE(runToEnd(request, 2));
    const FakeResponder::Call call = lastCall();
    EXPECT_EQ(call.requestType, C::kRequestSmartFolderQuery);
    // The catalogue decides this value: 45 matches would leave 5 after two slices and so a next
    // page, while exactly 40 would leave none.
    EXPECT_EQ(call.pendingData, wanted.size() > 40 ? int(C::kPendingNextPage) : 0);
    expectSameItems(call.data, wanted.mid(20, 20));
    // Both slices come out of one fetch; the filter must not cause another.
    EXPECT_EQ(sSimulator->requestCount(), 1);
}

TEST_F(ImbrookPluginTest, SmartFolderMatchChoiceCombinesTheRules)
{
    const QVariantList filters { rule(R::kFilterTitle, QStringLiteral("beach")),
        rule(R::kFilterAuthor, QStringLiteral("bob")) };
    // The title rule is answered by the site's own search, so each item in this feed already
    // counts as matching it.
    const QList<QVariantMap> beach = expectedItems(sSite->search(QStringLiteral("beach")), base());
    QList<QVariantMap> beachByBob;
    for (const QVariantMap& item : beach) {
        if (item.value(C::kMediaAuthor).toString().contains(QStringLiteral("bob"), Qt::CaseInsensitive))
            beachByBob.append(item);
    }
    // The two checks make the author's photos a real, non-empty part of the search result. If both
    // lists were equal, the two match choices could not be told apart.
    ASSERT_FALSE(beachByBob.isEmpty());
    ASSERT_LT(beachByBob.size(), beach.size());

    struct Case {
        int selection;
        QList<QVariantMap> expected;
    };
    // Selection 0 wants all rules to hold, leaving only the author's photos. Selection 1 is
    // content with any rule, and as the title rule holds for the whole feed, nothing is filtered
    // out.
    for (const Case& c : { Case { 0, beachByBob }, Case { 1, beach } }) {
        SCOPED_TRACE(c.selection);
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request = makeRequest(C::kRequestSmartFolderQuery,
            { { C::kResultCountKey, 100 }, { C::kFilterRules, rules(filters, c.selection) } });
        ASSERT_TRUE(runToEnd(request, 1));
        ASSERT_EQ(lastCall().kind, FakeResponder::Kind::End);
        expectSameItems(lastCall().data, c.expected);
    }
}

// One way for a request to fail. The arrange step is optional and runs just before the request is
// built; the request count is 0 when the values are refused before the site is contacted.
struct FailureCase {
    const char* name;
    int type;
    QVariantMap values;
    std::function<void()> arrange;
    QString error;
    int requests; // how many requests the site sees
};

TEST_F(ImbrookPluginTest, FailuresEndTheRequestWithTheContractsTexts)
{
    const QString feedPath = QStringLiteral("/imbrook/recent/images/feed.rss");
    // Takes a QVariant so that a case can supply any kind of value as the count.
    const auto count = [](const QVariant& n) { return QVariantMap { { C::kResultCountKey, n } }; };
    const auto search = [](const QString& text) {
        return QVariantMap { { C::kResultCountKey, 20 }, { C::kSearchCriteria, text } };
    };
    // Web pages have their own text, whether they come from a search or replace the feed, and
    // whether they are long or short. A 503 counts as unable to connect, and a body broken off
    // after 300 bytes as timed out. A rating rule lets the feed load but accepts no item, so it
    // ends like an empty search. A missing, zero or negative count fails without a request.
    const std::vector<FailureCase> cases {
        { "empty feed", C::kRequestSearch, search(QStringLiteral("sim-empty")), {}, C::kErrorNoResultsFound, 1 },
        { "nothing matches", C::kRequestSearch, search(QStringLiteral("zebra")), {}, C::kErrorNoResultsFound, 1 },
        { "every item rejected", C::kRequestSmartFolderQuery,
            { { C::kResultCountKey, 20 },
                { C::kFilterRules, rules({ rule(R::kFilterRating, 3.0, R::kRatingHigher) }) } },
            {}, C::kErrorNoResultsFound, 1 },
        { "site's web page", C::kRequestSearch, search(QStringLiteral("sim-html")), {}, C::kErrorSiteSentWebPage, 1 },
        { "web page instead of the feed", C::kRequestSiteListing, count(20),
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::htmlPage()); }, C::kErrorSiteSentWebPage, 1 },
        { "short web page", C::kRequestSiteListing, count(20),
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::shortHtml()); }, C::kErrorSiteSentWebPage, 1 },
        { "server error", C::kRequestSiteListing, count(20),
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::statusCode(503)); }, C::kErrorCannotConnectToSite, 1 },
        { "connection dropped", C::kRequestSiteListing, count(20),
            [&] { sSimulator->setFault(feedPath, qvsim::Fault::shortBodyAfter(300)); }, C::kErrorTimedOut, 1 },
        { "no count", C::kRequestSiteListing, {}, {}, C::kErrorResultCount, 0 },
        { "count of 0", C::kRequestSiteListing, count(0), {}, C::kErrorResultCount, 0 },
        { "negative count", C::kRequestSearch,
            { { C::kResultCountKey, -5 }, { C::kSearchCriteria, QStringLiteral("beach") } }, {}, C::kErrorResultCount,
            0 },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        mResponder = std::make_shared<FakeResponder>();
        sSimulator->clearRequests();
        // Most cases need no fault and leave the function empty; calling an empty std::function
        // would throw.
        if (c.arrange)
            c.arrange();
        const QVRequestPtr request = makeRequest(c.type, c.values);
        ASSERT_TRUE(runToEnd(request, 1));
        // A failure is reported once, with no data callback before or after it.
        EXPECT_EQ(mResponder->count(), 1u);
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), c.error);
        EXPECT_EQ(call.error.code(), -1);
        EXPECT_EQ(call.requestType, c.type);
        EXPECT_EQ(sSimulator->requestCount(), c.requests);
        // The fault must be gone before the second run and before the next case, which may use the
        // same feed path.
        sSimulator->clearFaults();

        // Nothing was kept: queued again, the request asks the site again.
        if (c.requests == 1) {
            // Cases refused before any fetch are left out, as they have nothing that could have
            // been kept. The log is not cleared between the runs, so one request each adds up to
            // 2.
            ASSERT_TRUE(runToEnd(request, 2));
            EXPECT_EQ(sSimulator->requestCount(), 2);
        }
    }
}

TEST_F(ImbrookPluginTest, MalformedFeedDeliversTheItemsClosedBeforeTheFault)
{
    const QVRequestPtr request = makeRequest(
        C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, QStringLiteral("sim-malformed") } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    // A broken feed is not an error as long as an item was complete before the break: that item is
    // delivered as an ordinary last slice, with no next page.
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);
    expectSameItems(call.data, expectedItems(sSite->catalogue().mid(0, 1), base()));
}

TEST_F(ImbrookPluginTest, CancelledRequestMakesNoCallback)
{
    // The slow answer keeps the transfer going long enough for the cancellation to arrive in the
    // middle of it.
    sSimulator->setFault(QStringLiteral("/imbrook/recent/images/feed.rss"), qvsim::Fault::slow(512, 40));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 100 } });
    ASSERT_TRUE(sManager->addRequestToPool(request));
    // Waits until the site has seen the request; cancelling earlier might only test a request that
    // was still waiting in the pool.
    ASSERT_TRUE(sSimulator->waitForRequests(1, std::chrono::seconds(10), false));
    request->cancelRequest();
    // A cancelled request reports itself as complete at once, without waiting for the transfer to
    // wind down.
    EXPECT_EQ(request->progressOfTheRequest(), 1.0);
    EXPECT_TRUE(qvtest::waitUntil([&] { return !request->isQueued(); }));
    sSimulator->waitForRequests(1, std::chrono::seconds(30));
    // A late callback could still arrive after the request has left the queue, so the count is
    // watched for a while and not read just once.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return mResponder->count() == 0u; }, std::chrono::milliseconds(100)))
        << mResponder->count() << " callbacks after the cancellation";
}

TEST_F(ImbrookPluginTest, CancellingBetweenSlicesHandsOutNothingMore)
{
    // The first slice takes 10 of the 108 items, so 98 are still kept when the request is
    // cancelled.
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    request->cancelRequest();
    EXPECT_EQ(request->progressOfTheRequest(), 1.0);
    // The pool still accepts the cancelled request, but running it must do nothing. As no callback
    // is due, the test waits for the request to leave the queue instead of using runToEnd().
    ASSERT_TRUE(sManager->addRequestToPool(request));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !request->isQueued(); }));
    // The one callback and the one fetch both belong to the first slice; a second of either would
    // mean the cancellation was ignored.
    EXPECT_TRUE(qvtest::staysTrueFor(
        [&] { return mResponder->count() == 1u && sSimulator->requestCount() == 1; }, std::chrono::milliseconds(50)))
        << mResponder->count() << " callbacks, " << sSimulator->requestCount() << " requests";
}

// A fixture feed, its addresses below the simulator, served as the site's recent feed.
TEST_F(ImbrookPluginTest, ItemFieldsFollowTheFeed)
{
    const QString fixtureBase = sSimulator->baseUrl() + QStringLiteral("/fixture");
    const QByteArray body = fixtureFeed(QStringLiteral("imbrook/items.xml"), fixtureBase);
    // fixtureFeed() returns an empty array when the file cannot be opened, so a missing fixture
    // shows up here and not as a feed without items.
    ASSERT_FALSE(body.isEmpty());
    // The handler holds its own copy of the body, because the simulator is shared and outlives
    // this test's local variables.
    sSimulator->addRoute(QStringLiteral("/fixture/recent/images/feed.rss"),
        [body](const qvsim::Request&) { return qvsim::Response::xml(body, "application/rss+xml"); });
    // The plug-in appends the feed path to this address and so reaches the route above. SetUp()
    // restores the setting for the next test.
    UserDefaults::standardUserDefaults().setValue(kServerKey, fixtureBase);

    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);

    const QString beach = fixtureBase + QStringLiteral("/photos/Beach%20day.jpg");
    const QString untitled = fixtureBase + QStringLiteral("/photos/untitled.png");
    const QString fish = fixtureBase + QStringLiteral("/photos/fish");
    // The first item has every field. The second has no author, date or thumbnail, so those keys
    // are absent, and its title is the fallback. The third has no file extension: its format is an
    // empty string, but the key is still there. Thumbnails are decoded while photo addresses keep
    // "%20".
    expectSameItems(call.data,
        {
            {
                { C::kMediaId, beach },
                { C::kMediaTitle, QStringLiteral("Beach") },
                { C::kMediaAuthor, QStringLiteral("Joanna") },
                { C::kMediaDateAdded, QDateTime(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC) },
                { C::kMediaThumbnailUrl, fixtureBase + QStringLiteral("/thumbs/Beach day_t.jpg") },
                { C::kMediaDownloadUrl, beach },
                { C::kMediaPreviewUrl, beach },
                { C::kMediaFormat, QStringLiteral("jpg") },
            },
            {
                { C::kMediaId, untitled },
                { C::kMediaTitle, QStringLiteral("photo") },
                { C::kMediaDownloadUrl, untitled },
                { C::kMediaPreviewUrl, untitled },
                { C::kMediaFormat, QStringLiteral("png") },
            },
            {
                { C::kMediaId, fish },
                { C::kMediaTitle, QStringLiteral("Fish & chips/at the pier.v2") },
                { C::kMediaThumbnailUrl, fixtureBase + QStringLiteral(u"/thumbs/café_t.jpg") },
                { C::kMediaDownloadUrl, fish },
                { C::kMediaPreviewUrl, fish },
                { C::kMediaFormat, QString() },
            },
        });
}

TEST_F(ImbrookPluginTest, FeedWhoseItemsHaveNoPhotoAddressFindsNothing)
{
    // A different path from the other fixture test, since both routes are added to the same shared
    // simulator.
    const QString fixtureBase = sSimulator->baseUrl() + QStringLiteral("/fixture2");
    const QByteArray body = fixtureFeed(QStringLiteral("imbrook/no-photos.xml"), fixtureBase);
    ASSERT_FALSE(body.isEmpty());
    sSimulator->addRoute(QStringLiteral("/fixture2/recent/images/feed.rss"),
        [body](const qvsim::Request&) { return qvsim::Response::xml(body, "application/rss+xml"); });
    UserDefaults::standardUserDefaults().setValue(kServerKey, fixtureBase);

    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    // Items that are all dropped must count as no results; an ordinary end with an empty list
    // would be wrong.
    ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
    EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
}

TEST_F(ImbrookPluginTest, ThumbnailAndPhotoOfAnItemAreFetched)
{
    // A photo whose file names hold escaped spaces.
    const QVRequestPtr listing = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 3 } });
    ASSERT_TRUE(runToEnd(listing, 1));
    QVariantMap item;
    // Looks for a decoded thumbnail address with a space in it; if several of the three items have
    // one, the last is used.
    for (const QVariant& entry : lastCall().data.toList()) {
        if (entry.toMap().value(C::kMediaThumbnailUrl).toString().contains(QLatin1Char(' ')))
            item = entry.toMap();
    }
    ASSERT_FALSE(item.isEmpty());

    mResponder = std::make_shared<FakeResponder>();
    const QVRequestPtr thumbnail
        = makeRequest(C::kRequestThumbnail, { { C::kMediaUrlKey, item.value(C::kMediaThumbnailUrl) } });
    ASSERT_TRUE(runToEnd(thumbnail, 2));
    ASSERT_EQ(lastCall().kind, FakeResponder::Kind::End);
    EXPECT_EQ(lastCall().requestType, C::kRequestThumbnail);
    EXPECT_EQ(lastCall().data.value<QImage>().size(), QSize(120, 90));
    // The item carries a plain space, but the request line must carry it escaped again, which is
    // what makes such an item's thumbnail reachable.
    EXPECT_TRUE(sSimulator->requests().last().target.contains("%20"))
        << sSimulator->requests().last().target.constData();

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    mResponder = std::make_shared<FakeResponder>();
    // The location is given without an extension. The finished path in the callback must have
    // ".jpg" added, and the file is read back as an image to show that it is complete.
    const QVRequestPtr download = makeRequest(C::kRequestDownload,
        { { C::kMediaUrlKey, item.value(C::kMediaDownloadUrl) },
            { C::kDownloadLocationKey, folder.filePath(QStringLiteral("Beach day")) } });
    ASSERT_TRUE(runToEnd(download, 2));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End) << call.error.localizedDescription().toStdString();
    EXPECT_EQ(call.data.toString(), folder.filePath(QStringLiteral("Beach day.jpg")));
    EXPECT_EQ(QImage(call.data.toString()).size(), QSize(640, 480));
}

TEST_F(ImbrookPluginTest, APhotoLargerThanAPhotoCanBeIsRefused)
{
    // Well within what a video may be, beyond the photo limit: the site's downloads are photos.
    const QVRequestPtr listing = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 1 } });
    ASSERT_TRUE(runToEnd(listing, 1));
    const QString address = lastCall().data.toList().value(0).toMap().value(C::kMediaDownloadUrl).toString();
    ASSERT_FALSE(address.isEmpty());
    // 256 shifted left by 20 is 268435456 bytes, or 256 MiB; one more byte makes the body just too
    // large. The fault is set by path, so the host is taken off the address.
    sSimulator->setFault(QUrl(address).path(), qvsim::Fault::hugeBody((qint64(256) << 20) + 1));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    mResponder = std::make_shared<FakeResponder>();
    const QVRequestPtr download = makeRequest(C::kRequestDownload,
        { { C::kMediaUrlKey, address }, { C::kDownloadLocationKey, folder.filePath(QStringLiteral("Huge")) } });
    ASSERT_TRUE(runToEnd(download, 2));
    ASSERT_EQ(lastCall().kind, FakeResponder::Kind::Error);
    EXPECT_EQ(lastCall().error.localizedDescription(), C::kErrorDownloadFileNotFound);
    // A refused download must leave nothing behind. Hidden and system entries are included because
    // a plain listing would overlook a partial file stored under a hidden name.
    EXPECT_TRUE(QDir(folder.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    sSimulator->clearFaults();
}

} // namespace
