// Site collections as the application runs them: the real Clipwell bundle loaded by the plug-in manager, its
// requests on the manager's pools against the simulator's Clipwell site, the items' downloads served by the
// simulator too.

#include "sitecollections/SiteCollectionTestKit.h"
#include "support/PluginTestHarness.h"
#include "support/TestUtil.h"

#include "core/QVCustomAggregate.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVConversionDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/Keychain.h"
#include "platform/MainThread.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sitetest;
using qvsim::ClipwellSite;
using qvtest::queryValue;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

namespace {

// Runs the same collections end to end: a plug-in manager loads the Clipwell bundle, whose
// requests go over HTTP to a simulated site within the test process. The suite shares one site,
// simulator and manager, while each test gets its own registry, download folder and follow-up
// recorder. SetUp points the plug-in and the item classes at these, and TearDown detaches them.
// Expected results are computed from the site's own catalogue and search, then compared with what
// the collections hold. Since real worker threads answer, tests wait for the registry or a
// notification, and before paging also for the request to settle.
const QString kSiteId = QStringLiteral("http://www.clipwell.example");
const QString kServerKey = QStringLiteral("ClipwellServer");

// Lists the identifiers a collection should hold after fetching these posts. Posts without an
// identifier never become items, so the result can be shorter than the slice: three posts, one of
// them without, give two.
QStringList idsOf(const QList<ClipwellSite::Post>& posts)
{
    QStringList ids;
    for (const ClipwellSite::Post& post : posts) {
        if (!post.id.isEmpty())
            ids.append(post.id);
    }
    return ids;
}

class ClipwellCollectionTest : public qvtest::PluginTest {
protected:
    // Routes go in before the simulator starts, and the plug-ins are loaded once there is a server
    // to talk to.
    static void SetUpTestSuite()
    {
        sSite = new ClipwellSite();
        makeSimulator();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        // A listing page without a single post.
        sSimulator->addRoute(QStringLiteral("/empty/posts/"), [](const qvsim::Request&) {
            return qvsim::Response::xml(ClipwellSite::feed({}, false, 0, sSimulator->baseUrl()), "application/rss+xml");
        });
        ASSERT_TRUE(sSimulator->start());
        loadPlugins();
    }

    static void TearDownTestSuite()
    {
        // The suite ends before the site is deleted, because the site's routes were installed in
        // the simulator.
        endSuite();
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so a missing bundle is
        // reported here and not as a row of timeouts.
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Clipwell.plugin was not loaded";
        // Sends the plug-in to the simulator instead of a real address. It is written again for
        // every test because the failure test changes it.
        UserDefaults::standardUserDefaults().setValue(kServerKey, ClipwellSite::webBase(*sSimulator));
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), mDownloads.path());
        // The suite owns the manager, so the shared pointer gets a deleter that does nothing; an
        // ordinary one would destroy the manager after the first test.
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(sManager, [](QVRequestRouter*) {}));
        // Conversion is another engine's business: it ends at once with the file as it is.
        QVMediaItem::setConversionQueue([](const QVRequestPtr& request) {
            const std::shared_ptr<QVConversionDelegate> delegate = request->requestInfo()->conversionDelegate();
            const QString path = request->requestInfo()->value(C::kMediaDestPath).toString();
            // Posted rather than called directly, so the end of the conversion arrives on the main
            // thread after this function has returned. The captured shared pointer keeps the
            // delegate alive until then.
            MainThread::post([delegate, path] { delegate->didConversionEndAtPath(path); });
            return true;
        });
        QVSmartAggregate::setFollowUps(mFollowUps);
        sSimulator->clearFaults();
        // Tests count and index the logged requests, so each must start from an empty log.
        sSimulator->clearRequests();
    }

    // The hooks are static and would outlive the fixture. They are reset first, then calls already
    // posted run while the registry and download folder still exist.
    void TearDown() override
    {
        QVSmartAggregate::setFollowUps(nullptr);
        QVMediaItem::setConversionQueue(nullptr);
        QVMediaItem::setRequestRouter(nullptr);
        QCoreApplication::processEvents();
    }

    // Creates the collection and thereby starts its fetch. Entries in extra win over the defaults,
    // and perPage is the number of results asked for in one page.
    std::shared_ptr<QVCustomAggregate> makeCollection(
        int type, const QString& key, int perPage, const QVariantMap& extra = {})
    {
        QVariantMap info { { kAggrKey, key }, { kAggrType, type }, { kAggrCategory, QVAggregate::kVideoCategory },
            { kAggrName, key }, { C::kSiteId, kSiteId }, { C::kResultCountKey, perPage } };
        info.insert(extra);
        auto collection = std::make_shared<QVCustomAggregate>();
        collection->initWithInfo(info);
        return collection;
    }

    // Tells whether the worker has finished with the request. The registry can hear of a batch
    // while the request is still marked queued, and getNextSearchResults would be refused in that
    // gap. A collection without a request counts as settled.
    static bool settled(const std::shared_ptr<QVCustomAggregate>& collection)
    {
        const QVRequestPtr request = collection->dataRequest();
        return !request || (!request->isQueued() && request->progressOfTheRequest() == 1.0);
    }

    static inline ClipwellSite* sSite = nullptr;
    QTemporaryDir mDownloads;
    ScopedRegistry mRegistry;
    std::shared_ptr<RecordingFollowUps> mFollowUps = std::make_shared<RecordingFollowUps>();
};

TEST_F(ClipwellCollectionTest, ListingRegistersOnItsFirstAnswerAndAnswersAgainWhenAskedAgain)
{
    const auto listing = makeCollection(QVAggregate::kSiteListingAggregate, kSiteId, 20);
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(kSiteId) == 1; }));
    EXPECT_EQ(mRegistry->aggregateForKey(kSiteId), listing);
    // Compares order as well as content: items must stand as the site listed them.
    EXPECT_EQ(listing->keyArray(), idsOf(sSite->catalogue().mid(0, 20)));
    EXPECT_TRUE(listing->isItemsObtained());
    EXPECT_FALSE(listing->isFetchingData());
    EXPECT_EQ(listing->dataRequest(), nullptr) << "a listing does not page";
    const QList<QVMediaItemPtr> first = listing->items();

    // The first request is gone by now, so this sends a new one, which starts at page 1 again
    // instead of continuing.
    listing->getMediaListFromInfo({ { C::kResultCountKey, 20 } });
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(kSiteId) == 2; }));
    // Compares pointers, so items rebuilt with equal content would fail.
    EXPECT_EQ(listing->items(), first) << "the same item objects";
    EXPECT_EQ(mRegistry->aggregateList().count(listing), 1);
    EXPECT_TRUE(mRegistry->answersOnMainThread());
    ASSERT_EQ(sSimulator->requestCount(), 2);
    EXPECT_EQ(queryValue(sSimulator->requests().at(1).target, QStringLiteral("page")), QStringLiteral("1"));
}

TEST_F(ClipwellCollectionTest, SearchFetchesItsNextPageThroughTheSameRequest)
{
    const QString text = QStringLiteral("clip of the day");
    const QList<ClipwellSite::Post> found = sSite->search(text);
    // Two pages of 25 must leave something over, so that neither page is the last.
    ASSERT_GT(found.size(), 50);
    const auto search = makeCollection(
        QVAggregate::kSiteSearchAggregate, QStringLiteral("Aggregate7"), 25, { { kSearchTerm, text } });
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(QStringLiteral("Aggregate7")) == 1; }));
    EXPECT_TRUE(search->isNextPageOfSearchResultsAvailable());
    const QVRequestPtr request = search->dataRequest();
    ASSERT_NE(request, nullptr);
    // Without this wait the page call below could fail by chance, because the worker may still
    // hold the request.
    ASSERT_TRUE(waitUntil([&] { return settled(search); }));

    ASSERT_TRUE(search->getNextSearchResults());
    // Refused because the page just asked for has not arrived; otherwise the same page could be
    // fetched twice.
    EXPECT_FALSE(search->getNextSearchResults());
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(QStringLiteral("Aggregate7")) == 2; }));
    EXPECT_EQ(search->dataRequest(), request);
    // The second page is appended to the first: 2 × 25 = 50 posts, less those without an
    // identifier.
    EXPECT_EQ(search->keyArray(), idsOf(found.mid(0, 50)));
    const QList<QVMediaItemPtr> items = search->items();
    // Ranks continue across the page boundary without a gap, including between the last item of
    // page 1 and the first of page 2.
    for (qsizetype i = 1; i < items.size(); ++i)
        EXPECT_EQ(items.at(i)->itemRank(), items.at(i - 1)->itemRank() + 1);
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(queryValue(log.at(1).target, QStringLiteral("page")), QStringLiteral("2"));
    ASSERT_TRUE(waitUntil([&] { return settled(search); }));
    search->searchOperationEnded();
}

TEST_F(ClipwellCollectionTest, SearchReusesTheItemsOfTheListing)
{
    const auto listing = makeCollection(QVAggregate::kSiteListingAggregate, kSiteId, 30);
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(kSiteId) == 1; }));
    const ClipwellSite::Post& post = sSite->catalogue().first();
    const QString word = post.title.split(QLatin1Char(' ')).first();
    // Checks the premise first: the listing's first post has to be among the 100 results the
    // search will fetch, or there would be nothing to share.
    ASSERT_TRUE(idsOf(sSite->search(word).mid(0, 100)).contains(post.id));

    const auto search = makeCollection(
        QVAggregate::kSiteSearchAggregate, QStringLiteral("Aggregate8"), 100, { { kSearchTerm, word } });
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(QStringLiteral("Aggregate8")) == 1; }));
    const QVMediaItemPtr item = search->itemForKey(post.id);
    ASSERT_NE(item, nullptr);
    // One object serves both collections, and its parents below name the listing first because
    // that took it first.
    EXPECT_EQ(item, listing->itemForKey(post.id));
    EXPECT_EQ(item->parentAggregates(), (QStringList { kSiteId, QStringLiteral("Aggregate8") }));
    ASSERT_TRUE(waitUntil([&] { return settled(search); }));
    search->searchOperationEnded();
}

// One way for the site to fail, brought about by the search term, a different server path or a
// fault set by arrange, and the notification it should lead to.
struct ClipwellErrorCase {
    const char* name;
    int type;
    QString term;
    QString server; // the site's address below the simulator; empty: the Clipwell site
    std::function<void()> arrange;
    QString notification;
    bool webPage = false; // the notification says the site answered with its web page
};

TEST_F(ClipwellCollectionTest, SiteFailuresBecomeTheirNotifications)
{
    // An empty page means different things by kind: a connection error for a listing, no results
    // for a search. A web page in place of the feed is told apart from a body cut short only by
    // the flag in the notification's userInfo.
    const std::vector<ClipwellErrorCase> cases {
        { "listing with nothing in it", QVAggregate::kSiteListingAggregate, {}, QStringLiteral("/empty"), {},
            kQVConnectionErrorOccuredNotification },
        { "search that finds nothing", QVAggregate::kSiteSearchAggregate, QStringLiteral("sim-empty"), {}, {},
            kQVNoSearchResultsFoundNotification },
        { "listing answered with a web page", QVAggregate::kSiteListingAggregate, {}, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::htmlPage()); },
            kQVConnectionErrorOccuredNotification, true },
        { "search answered with a web page", QVAggregate::kSiteSearchAggregate, QStringLiteral("sim-html"), {}, {},
            kQVConnectionErrorOccuredNotification, true },
        { "listing cut off", QVAggregate::kSiteListingAggregate, {}, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::shortBodyAfter(300)); },
            kQVConnectionErrorOccuredNotification },
    };
    int round = 0;
    for (const ClipwellErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationRecorder recorder({ kQVConnectionErrorOccuredNotification, kQVNoSearchResultsFoundNotification,
            kQVInvalidUserNotification, kQVNoItemsFoundErrorNotification });
        // Cleared before arrange runs, so a fault set for one case cannot spoil the next.
        sSimulator->clearFaults();
        if (c.arrange)
            c.arrange();
        // Set anew in each round, so the "/empty" address of the first case does not carry over.
        UserDefaults::standardUserDefaults().setValue(
            kServerKey, c.server.isEmpty() ? ClipwellSite::webBase(*sSimulator) : sSimulator->baseUrl() + c.server);
        const QString key = QStringLiteral("E%1").arg(++round);
        const auto collection = makeCollection(c.type, key, 20, { { kSearchTerm, c.term } });
        ASSERT_TRUE(waitUntil([&] { return !recorder.names().isEmpty(); }, std::chrono::seconds(30)));
        EXPECT_EQ(recorder.names(), QStringList { c.notification });
        EXPECT_EQ(aggregateOf(recorder.last(c.notification)), collection);
        // A missing key reads as false, so cases without a web page pass whether the flag is
        // absent or false.
        EXPECT_EQ(recorder.last(c.notification).userInfo.value(kQVSiteSentWebPageKey).toBool(), c.webPage);
        EXPECT_EQ(collection->dataRequest(), nullptr);
        EXPECT_EQ(mRegistry->answersFor(key), 0) << "a collection that failed does not register";
    }
    sSimulator->clearFaults();
}

// Takes a smart folder through search, download, conversion and follow-up action, then starts it
// again to show that a run with nothing left to download still completes.
TEST_F(ClipwellCollectionTest, SmartFolderDownloadsWhatItFindsAndCompletesOnce)
{
    NotificationRecorder recorder(
        { kQVSmartFolderDownloadCompletedNotification, kQVMaximumItemsForDownloadNotification });
    const QString text = QStringLiteral("clip of the day");
    auto smart = std::make_shared<QVSmartAggregate>();
    // One title filter supplies the search text, three results are asked for, and the slideshow
    // action gives the follow-up recorder something to count.
    smart->initWithInfo({ { kAggrKey, QStringLiteral("Aggregate9") }, { kAggrType, QVAggregate::kSmartAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, QStringLiteral("Days") }, { C::kSiteId, kSiteId },
        { C::kResultCountKey, 3 },
        { R::kFilters,
            QVariantList { QVariantMap {
                { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption }, { R::kValueKey, text } } } },
        { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, 0 },
        { R::kActions, QVariantList { QVariantMap { { R::kActionKey, R::kActionCreateSlideshow } } } } });
    // Setting up only schedules the folder; downloading waits for startDownload.
    ASSERT_EQ(smart->scheduledDownloadState(), QVScheduleHelper::kScheduled);

    smart->startDownload();
    ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() == QVScheduleHelper::kDownloadComplete; },
        std::chrono::seconds(60)));
    QCoreApplication::processEvents();
    const QStringList expected = idsOf(sSite->search(text).mid(0, 3)); // posts without an identifier are dropped
    // Guards the premise: with fewer than two items the checks on counts and ranges below would
    // say little.
    ASSERT_GE(expected.size(), 2);
    EXPECT_EQ(smart->keyArray(), expected);
    for (const QVMediaItemPtr& item : smart->items()) {
        EXPECT_EQ(item->state(), QVMediaItem::kDownloaded) << item->itemID().toStdString();
        EXPECT_TRUE(QFileInfo::exists(item->filePath())) << item->filePath().toStdString();
    }
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 1);
    // The announced maximum is the number of items actually kept, which can be below the three
    // requested.
    EXPECT_EQ(recorder.last(kQVMaximumItemsForDownloadNotification).userInfo.value(kMaxItemsForDownload).toInt(),
        expected.size());
    EXPECT_EQ(mFollowUps->slideshows.load(), 1);
    EXPECT_EQ(mFollowUps->lastItemCount.load(), expected.size());
    // The total goes back to -1 once the run is over.
    EXPECT_EQ(smart->totalItemCount(), -1);

    // The next firing finds the same posts, all downloaded: done at once, once more.
    smart->startDownload();
    // The state already reads complete from the first run, so waiting on it would return at once;
    // the notification count is what marks the second run.
    ASSERT_TRUE(waitUntil(
        [&] { return recorder.countOf(kQVSmartFolderDownloadCompletedNotification) == 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(smart->scheduledDownloadState(), QVScheduleHelper::kDownloadComplete);
    // The follow-up action runs for each completed run, even when nothing new was downloaded.
    EXPECT_EQ(mFollowUps->slideshows.load(), 2);
    EXPECT_TRUE(recorder.allOnMainThread());
}

TEST_F(ClipwellCollectionTest, AccountPasswordIsWrittenReadAndRemoved)
{
    Keychain::ScopedInMemoryBackend keychain;
    // The key differs from the site's identifier, so the private listing is registered and stored
    // separately from the public one.
    const QString key = QStringLiteral("S") + QStringLiteral("ann") + QStringLiteral("private");
    const auto listing = makeCollection(QVAggregate::kSiteListingAggregate, key, 5,
        { { C::kUserName, QStringLiteral("ann") }, { C::kUserPassword, QStringLiteral("pa55 word") } });
    ASSERT_TRUE(waitUntil([&] { return mRegistry->answersFor(key) == 1; }));

    EXPECT_EQ(listing->storePasswordInKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_TRUE(keychain.backend().contains(QStringLiteral("Quorvel"), key));
    // Looks for the part before the space only, because a space would be encoded in an address and
    // the whole password would then never match.
    for (const qvsim::LogEntry& entry : sSimulator->requests())
        EXPECT_FALSE(entry.target.contains("pa55")) << "the password never reaches an address";

    // A separate object that has only the key and the user name, so the password it ends up with
    // can have come only from the store.
    auto loaded = std::make_shared<QVCustomAggregate>();
    loaded->setAggregateKey(key);
    loaded->setUserName(QStringLiteral("ann"));
    EXPECT_EQ(loaded->readPasswordFromKeyChain(), KeyChainCreator::kSuccess);
    EXPECT_EQ(loaded->userPassword(), QStringLiteral("pa55 word"));

    listing->removePasswordFromKeychain();
    EXPECT_FALSE(keychain.backend().contains(QStringLiteral("Quorvel"), key));
    EXPECT_EQ(keychain.backend().itemCount(), 0);
}

} // namespace
