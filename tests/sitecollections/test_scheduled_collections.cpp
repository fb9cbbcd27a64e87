// Smart folders and the favourites folder: a smart folder's run from its query to its single completion, its
// cancel and its query errors; the favourites folder's states; the schedule entry their actions give.

#include "sitecollections/SiteCollectionTestKit.h"
#include "support/TestUtil.h"

#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDownload.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sitetest;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;
using H = QVScheduleHelper;

namespace {

const QString kSite = QStringLiteral("http://site.test");

// Builds one action entry. An option of -1 or an invalid time leaves its key out altogether, while
// option 0 is a real value and is stored.
QVariantMap action(int kind, int option = -1, const QDateTime& time = {})
{
    QVariantMap a { { R::kActionKey, kind } };
    if (option >= 0)
        a.insert(R::kDownloadOptionKey, option);
    if (time.isValid())
        a.insert(R::kDownloadTime, time);
    return a;
}

// Gives each test its own registry, router, follow-ups and preference file. The member order
// matters: members are destroyed in reverse, so the library goes before the router and registry it
// was used with, and the temporary folder goes last.
class ScheduledCollectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The path has to be redirected before setValue, or the download location would be written
        // to whatever store was in use before.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.path() + QStringLiteral("/prefs.ini"));
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownloadLocation"), folder.path());
        QVSmartAggregate::setFollowUps(followUps);
        library = registry->make(QStringLiteral("Videos"), QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory);
    }
    void TearDown() override
    {
        // Runs what a test left posted to the main thread while the follow-ups, router and
        // registry are still installed.
        QCoreApplication::processEvents();
        QVSmartAggregate::setFollowUps(nullptr);
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }

    // Builds a smart folder with a single title filter. initWithInfo also registers it, so a key
    // can be used for one folder per test. With transfer left at 0 a completed run makes no
    // transfer; the two-batch test passes 1 to get one.
    std::shared_ptr<QVSmartAggregate> makeSmart(const QString& key, const QVariantList& actions, int transfer = 0)
    {
        auto smart = std::make_shared<QVSmartAggregate>();
        smart->initWithInfo({ { kAggrKey, key }, { kAggrType, QVAggregate::kSmartAggregate },
            { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, key }, { C::kSiteId, kSite },
            { C::kResultCountKey, 100 },
            { R::kFilters,
                QVariantList { QVariantMap { { R::kFilterKey, R::kFilterTitle }, { R::kOptionKey, R::kTextOption },
                    { R::kValueKey, QStringLiteral("cats") } } } },
            { R::kFilterSelectionKey, 0 }, { R::kTransferOptionKey, transfer }, { R::kActions, actions },
            { R::kSmartFolderName, key } });
        return smart;
    }

    // A video the library holds, already downloaded.
    QVMediaItemPtr downloaded(const QString& itemID)
    {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(itemID);
        item->setState(QVMediaItem::kDownloaded);
        library->setItemList({ item });
        return item;
    }

    QTemporaryDir folder;
    ScopedRegistry registry;
    ScopedRouter router;
    std::shared_ptr<RecordingFollowUps> followUps = std::make_shared<RecordingFollowUps>();
    std::shared_ptr<QVAggregate> library;
};

TEST_F(ScheduledCollectionTest, SmartFolderRegistersAtOnceWithItsRulesAndAsksNothing)
{
    const auto smart = makeSmart(QStringLiteral("F"), { action(R::kActionDownloadNow) });
    EXPECT_EQ(smart->scheduledDownloadState(), H::kScheduled);
    EXPECT_EQ(registry->aggregateForKey(QStringLiteral("F")), smart);
    EXPECT_EQ(router->queueCount(), 0);
    // A QVariantMap lists its keys sorted, so the expected list follows the order of the key
    // strings and not that of makeSmart. The site, result count and name are not among the
    // attributes.
    const QStringList keys = smart->aggregateAttributes().keys();
    EXPECT_EQ(keys, (QStringList { R::kActions, R::kFilters, R::kFilterSelectionKey, R::kTransferOptionKey }));
}

// The first batch brings d1, which the library has, and n1, which is new; the second brings d2,
// also in the library, and ends the query. So one download starts, completion has to wait for it,
// and the follow-ups receive all three items.
TEST_F(ScheduledCollectionTest, RunOverTwoBatchesDownloadsWhatIsNewAndCompletesOnce)
{
    const QVMediaItemPtr d1 = downloaded(QStringLiteral("d1"));
    const QVMediaItemPtr d2 = downloaded(QStringLiteral("d2"));
    const auto smart = makeSmart(QStringLiteral("F"), { action(R::kActionCreateSlideshow) }, 1);
    NotificationRecorder recorder(
        { kQVSmartFolderDownloadCompletedNotification, kQVMaximumItemsForDownloadNotification });

    smart->startDownload();
    ASSERT_EQ(router->queueCount(), 1);
    // Kept because lastQueued returns n1's download once the first batch is in, and the second
    // batch must still answer the query.
    const QVRequestPtr query = router->lastQueued();
    EXPECT_EQ(query->requestType(), C::kRequestSmartFolderQuery);
    EXPECT_EQ(query->requestInfo()->value(C::kFilterRules).toMap(), smart->aggregateAttributes());
    EXPECT_EQ(query->requestInfo()->value(C::kResultCountKey).toInt(), 100);
    EXPECT_EQ(smart->scheduledDownloadState(), H::kDownloading);
    smart->startDownload(); // a schedule that fires again during the run
    EXPECT_EQ(router->queueCount(), 1);

    RecordingRouter::answer(
        query, { siteItem(QStringLiteral("d1")), siteItem(QStringLiteral("n1")) }, C::kPendingMoreResults);
    // No wait is needed: the download is queued within the reply, and answer returns after that.
    // The two entries are the query and n1, as d1 asks for nothing.
    ASSERT_EQ(router->queueCount(), 2) << "the new item's download";
    const QVRequestPtr download = router->lastQueued();
    EXPECT_EQ(download->requestType(), C::kRequestDownload);
    RecordingRouter::answer(query, { siteItem(QStringLiteral("d2")) }, 0);
    // Each batch posts this notification once, so a count of 2 shows that both were handled. Only
    // then does the missing completion below prove anything.
    ASSERT_TRUE(waitUntil([&] { return recorder.countOf(kQVMaximumItemsForDownloadNotification) == 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 0) << "n1 still downloads";
    // This counts downloads still to end, here n1 alone, and not the three items the run found.
    EXPECT_EQ(smart->totalItemCount(), 1);
    // The site's d1 is matched by its id to the library's own item, which gains a second parent
    // instead of being duplicated.
    EXPECT_EQ(d1->parentAggregates(), (QStringList { QStringLiteral("Videos"), QStringLiteral("F") }));

    // n1's download fails: a failed download counts as done.
    RecordingRouter::fail(download, C::kErrorCannotConnectToSite);
    ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() == H::kDownloadComplete; }));
    QCoreApplication::processEvents();
    // Brings in a decrement with no download behind it. The count reads -1 afterwards, while
    // completion, slideshow and transfer are each still counted once.
    smart->decrementTotalItemCount(); // a stray late call
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 1);
    EXPECT_EQ(aggregateOf(recorder.last(kQVSmartFolderDownloadCompletedNotification)), smart);
    EXPECT_EQ(smart->totalItemCount(), -1);
    EXPECT_EQ(followUps->slideshows.load(), 1);
    EXPECT_EQ(followUps->transfers.load(), 1);
    // d1, n1 and d2: n1 is handed on although its download failed.
    EXPECT_EQ(followUps->lastItemCount.load(), 3);
    EXPECT_TRUE(recorder.allOnMainThread());
    // The second batch also reports 1, since d2 adds nothing to download.
    EXPECT_EQ(recorder.last(kQVMaximumItemsForDownloadNotification).userInfo.value(kMaxItemsForDownload).toInt(), 1);
}

TEST_F(ScheduledCollectionTest, RunThatFindsNothingNewCompletesAtOnce)
{
    // One answer holds only an item already downloaded, the other none at all. Neither starts a
    // download, so no later event could end the run and the answer itself has to.
    const std::vector<QVariantList> answers { { siteItem(QStringLiteral("d1")) }, {} };
    downloaded(QStringLiteral("d1"));
    int round = 0;
    for (const QVariantList& items : answers) {
        SCOPED_TRACE(items.size());
        NotificationRecorder recorder({ kQVSmartFolderDownloadCompletedNotification });
        // The keys are F1 and F2 because the registry keeps just the first aggregate it gets for a
        // key.
        const auto smart = makeSmart(QStringLiteral("F%1").arg(++round), { action(R::kActionCreateSlideshow) });
        // The follow-ups object is shared by both rounds, so each compares with the count it
        // started from.
        const int before = followUps->slideshows.load();
        smart->startDownload();
        RecordingRouter::answer(router->lastQueued(), items, 0);
        ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() == H::kDownloadComplete; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 1);
        EXPECT_EQ(followUps->slideshows.load(), before + 1);
        EXPECT_EQ(followUps->transfers.load(), 0);
    }
}

// Both queries return n1. The first folder starts its download, the second takes up the item
// already under way and counts it as its own, and one failed download then ends both runs.
TEST_F(ScheduledCollectionTest, ItemFoundByTwoSmartFoldersCompletesBothRuns)
{
    const auto first = makeSmart(QStringLiteral("F"), { action(R::kActionDownloadNow) });
    const auto second = makeSmart(QStringLiteral("G"), { action(R::kActionDownloadNow) });
    NotificationRecorder recorder({ kQVSmartFolderDownloadCompletedNotification });
    first->startDownload();
    const QVRequestPtr firstQuery = router->lastQueued();
    second->startDownload();
    const QVRequestPtr secondQuery = router->lastQueued();
    ASSERT_NE(firstQuery, secondQuery);

    RecordingRouter::answer(firstQuery, { siteItem(QStringLiteral("n1")) }, 0);
    const QVRequestPtr download = router->lastQueued();
    ASSERT_EQ(download->requestType(), C::kRequestDownload);
    // Three entries by now: two queries and n1's download. The second answer must leave it at
    // three.
    const int queued = router->queueCount();
    RecordingRouter::answer(secondQuery, { siteItem(QStringLiteral("n1")) }, 0);
    ASSERT_TRUE(waitUntil([&] { return second->totalItemCount() == 1; }));
    EXPECT_EQ(router->queueCount(), queued) << "the download under way is not started twice";
    // Compares pointers: the folders share one item object, which is how the end of a single
    // download can reach both.
    EXPECT_EQ(first->itemForKey(QStringLiteral("n1")), second->itemForKey(QStringLiteral("n1")));

    RecordingRouter::fail(download, C::kErrorCannotConnectToSite);
    // Both states are in one condition because the order in which the folders finish is not part
    // of the contract.
    ASSERT_TRUE(waitUntil([&] {
        return first->scheduledDownloadState() == H::kDownloadComplete
            && second->scheduledDownloadState() == H::kDownloadComplete;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 2);
}

TEST_F(ScheduledCollectionTest, CancelledRunDropsItsNewItemsAndIgnoresLateResults)
{
    const QVMediaItemPtr d1 = downloaded(QStringLiteral("d1"));
    const auto smart = makeSmart(QStringLiteral("F"), { action(R::kActionDownloadNow) });
    NotificationRecorder recorder(
        { kQVSmartFolderDownloadCancelledNotification, kQVSmartFolderDownloadCompletedNotification });
    smart->startDownload();
    const QVRequestPtr query = router->lastQueued();
    // More results are left pending, so the cancel meets both an open query and a running
    // download.
    RecordingRouter::answer(
        query, { siteItem(QStringLiteral("d1")), siteItem(QStringLiteral("n1")) }, C::kPendingMoreResults);
    // Taken before the cancel, since the folder drops n1 then and could no longer find it by key.
    const QVMediaItemPtr n1 = smart->itemForKey(QStringLiteral("n1"));
    ASSERT_NE(n1, nullptr);
    ASSERT_EQ(n1->state(), QVMediaItem::kDownloading);
    const int queued = router->queueCount();
    // Making the folder or handling the batch may have saved already, so the cancel is measured
    // from here.
    const int saves = registry->autoSaveCount.load();

    smart->cancelSmartFolderDownload();
    EXPECT_EQ(smart->scheduledDownloadState(), H::kDownloadCancelled);
    // The cast relies on RecordingRouter giving each request a StubDelegate in processRequest.
    EXPECT_EQ(std::static_pointer_cast<StubDelegate>(query->pluginDelegate())->cancels.load(), 1);
    EXPECT_EQ(n1->state(), QVMediaItem::kNotDownloaded);
    EXPECT_FALSE(n1->hasParentAggregateWithKey(QStringLiteral("F")));
    EXPECT_EQ(smart->keyArray(), QStringList { QStringLiteral("d1") }) << "downloaded items stay";
    EXPECT_EQ(registry->autoSaveCount.load(), saves + 1);
    // Counted with no events processed in between: the cancel posts its notification before it
    // returns.
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCancelledNotification), 1);

    // The cancelled query still has its responder, so a late reply can arrive. n2 would be a new
    // item, and the events are run so that a download or completion it set off would show.
    RecordingRouter::answer(query, { siteItem(QStringLiteral("n2")) }, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(router->queueCount(), queued) << "no download starts";
    EXPECT_EQ(smart->itemForKey(QStringLiteral("n2")), nullptr);
    EXPECT_EQ(smart->scheduledDownloadState(), H::kDownloadCancelled);
    EXPECT_EQ(recorder.countOf(kQVSmartFolderDownloadCompletedNotification), 0);
}

// One query error, the state it leaves the folder in and the one notification it posts. An empty
// notification means that none of the recorded ones may appear.
struct QueryErrorCase {
    QString text;
    int state;
    QString notification;
    bool webPage = false; // the notification says the site answered with its web page
};

TEST_F(ScheduledCollectionTest, QueryErrorsSetTheFoldersState)
{
    const std::vector<QueryErrorCase> cases {
        { C::kErrorCannotConnectToSite, H::kConnectionFailed, kQVConnectionErrorOccuredNotification },
        { C::kErrorNoInternetConnection, H::kConnectionFailed, kQVConnectionErrorOccuredNotification },
        { C::kErrorTimedOut, H::kConnectionFailed, kQVConnectionErrorOccuredNotification },
        { C::kErrorCantConnectToHost, H::kConnectionFailed, kQVConnectionErrorOccuredNotification },
        { C::kErrorNoResultsFound, H::kNothingFound, kQVNoSearchResultsFoundNotification },
        // The site was reached: the folder did not fail to connect, but the pane still says why nothing came.
        { C::kErrorSiteSentWebPage, H::kIdle, kQVConnectionErrorOccuredNotification, true },
        { QStringLiteral("bad URL"), H::kIdle, QString() },
        { C::kErrorInvalidUser, H::kIdle, QString() },
    };
    // One folder serves all rows, so each error must also leave it able to start again. The check
    // for kDownloading after startDownload covers that.
    const auto smart = makeSmart(QStringLiteral("F"), { action(R::kActionDownloadNow) });
    for (const QueryErrorCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // The invalid user and no items notifications are expected in no row; they are recorded so
        // that posting one would fail the test.
        NotificationRecorder recorder({ kQVConnectionErrorOccuredNotification, kQVNoSearchResultsFoundNotification,
            kQVInvalidUserNotification, kQVNoItemsFoundErrorNotification });
        smart->startDownload();
        ASSERT_EQ(smart->scheduledDownloadState(), H::kDownloading);
        RecordingRouter::fail(router->lastQueued(), c.text);
        // Waits for the run to end, not for the expected state, so a wrong state is reported by
        // the comparison below and not as a timeout.
        ASSERT_TRUE(waitUntil([&] { return smart->scheduledDownloadState() != H::kDownloading; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(smart->scheduledDownloadState(), c.state);
        EXPECT_EQ(smart->dataRequest(), nullptr);
        EXPECT_EQ(recorder.names(), c.notification.isEmpty() ? QStringList() : QStringList { c.notification });
        if (!c.notification.isEmpty()) {
            // A missing key reads as false, so the rows without a web page pass whether the key is
            // absent or false.
            EXPECT_EQ(recorder.last(c.notification).userInfo.value(kQVSiteSentWebPageKey).toBool(), c.webPage);
        }
    }
}

TEST_F(ScheduledCollectionTest, ScheduleEntryFollowsTheActions)
{
    const QDateTime later(QDate(2031, 3, 4), QTime(10, 30), Qt::UTC);
    const auto smart = makeSmart(QStringLiteral("F"),
        { action(R::kActionDownloadNow), action(R::kActionDownloadLater, R::kDownloadWeekly, later) });
    QVScheduleDownload entry;
    smart->scheduledDownloadInfo(entry);
    EXPECT_EQ(entry.keyOfAggregateScheduled(), QStringLiteral("F"));
    // Each action adds its bit and one date: now and weekly are joined by OR, and two actions give
    // two dates in the order of the actions, with the later one last.
    EXPECT_EQ(entry.downloadOption(), R::kScheduleNow | R::kScheduleWeekly);
    ASSERT_EQ(entry.scheduledDates().size(), 2);
    EXPECT_EQ(entry.scheduledDates().last(), later);
    EXPECT_EQ(smart->scheduledDownloadTimeString(), QVScheduleHelper::systemFormatForDate(later));
    // The action and its time are still there; changing the state alone makes the time string
    // null.
    smart->setScheduledDownloadState(H::kDownloadComplete);
    EXPECT_TRUE(smart->scheduledDownloadTimeString().isNull());
}

// A list of actions with the option bits and the number of dates it must give.
struct ActionsCase {
    const char* name;
    QVariantList actions;
    int option;
    int dates;
};

TEST(ScheduleHelperTest, ActionsGiveTheEntrysBitsAndDates)
{
    const QDateTime now(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC);
    const QDateTime time(QDate(2030, 1, 2), QTime(9, 0), Qt::UTC);
    // A slideshow alone counts as now, with one date. Beside a later action it adds neither bit
    // nor date, so the daily row keeps one of each. With no actions the entry has 0 bits and no
    // dates.
    const std::vector<ActionsCase> cases {
        { "now", { action(R::kActionDownloadNow) }, R::kScheduleNow, 1 },
        { "later once", { action(R::kActionDownloadLater, R::kDownloadOnce, time) }, R::kScheduleOnce, 1 },
        { "later monthly", { action(R::kActionDownloadLater, R::kDownloadMonthly, time) }, R::kScheduleMonthly, 1 },
        { "slideshow alone", { action(R::kActionCreateSlideshow) }, R::kScheduleNow, 1 },
        { "later then slideshow",
            { action(R::kActionDownloadLater, R::kDownloadDaily, time), action(R::kActionCreateSlideshow) },
            R::kScheduleDaily, 1 },
        { "nothing", {}, 0, 0 },
    };
    for (const ActionsCase& c : cases) {
        QVScheduleDownload entry;
        // Set beforehand to check that filling in the bits and dates leaves the key alone.
        entry.setString(QStringLiteral("K"));
        // The current time is passed in, so the result does not depend on the day the test runs.
        QVScheduleHelper::scheduledDownloadInfoFromArray(entry, c.actions, now);
        EXPECT_EQ(entry.downloadOption(), c.option) << c.name;
        EXPECT_EQ(entry.scheduledDates().size(), c.dates) << c.name;
        EXPECT_EQ(entry.keyOfAggregateScheduled(), QStringLiteral("K")) << c.name;
    }
    // A restart finds nothing downloading.
    const std::vector<std::pair<int, int>> saved { { 0, 0 }, { 1, 1 }, { 2, 0 }, { 3, 3 }, { 4, 4 }, { 5, 5 }, { 6, 6 },
        { 7, 1 }, { 8, 8 } };
    // Of the nine saved values, 2 is read as 0 and 7 as 1; the other seven come back unchanged.
    for (const auto& [stored, read] : saved)
        EXPECT_EQ(QVScheduleHelper::scheduledDownloadStateFromSaved(stored), read) << stored;
}

// ---- favourites ----

class FavoritesTest : public ScheduledCollectionTest {
protected:
    void SetUp() override
    {
        // Must come first: it points the preferences at the temporary folder before the favourites
        // are built.
        ScheduledCollectionTest::SetUp();
        favorites = registry->make<QVFavoriteAggregate>(
            QStringLiteral("Fav"), QVAggregate::kFavoriteAggregate, QVAggregate::kMixedCategory);
    }

    QVMediaItemPtr add(const QString& itemID, int state)
    {
        auto item = std::make_shared<QVMediaItem>();
        item->setItemID(itemID);
        item->setSiteKey(kSite);
        item->setDownloadURL(QStringLiteral("http://127.0.0.1:9/") + itemID);
        item->setState(state);
        // Called once per item, yet it adds to the folder: after two calls counter() gives 2. The
        // state is set before this, so the folder receives the item as the test wants it.
        favorites->setItemList({ item });
        return item;
    }

    std::shared_ptr<QVFavoriteAggregate> favorites;
};

TEST_F(FavoritesTest, ActionsSetTheState)
{
    const QDateTime time(QDate(2031, 1, 1), QTime(9, 0), Qt::UTC);
    // The rows share one folder and depend on their order. Download now on its own does not set a
    // state, so the third row sees what the second left; run first, it would see the folder's
    // initial state.
    const std::vector<std::tuple<QVariantList, int>> cases {
        { { action(R::kActionDownloadNow), action(R::kActionDownloadLater, R::kDownloadDaily, time) },
            H::kNowAndLater },
        { { action(R::kActionDownloadLater, R::kDownloadDaily, time) }, H::kScheduled },
        { { action(R::kActionDownloadNow) }, H::kScheduled }, // unchanged from the case before
    };
    for (const auto& [actions, state] : cases) {
        favorites->setFavouriteAttribute({ { R::kActions, actions } });
        EXPECT_EQ(favorites->scheduledDownloadState(), state);
        // The actions are stored in every row, also where the state stays as it was.
        EXPECT_EQ(favorites->aggregateAttributeForKey(R::kActions).toList(), actions);
    }
}

TEST_F(FavoritesTest, RunAskedNowAndLaterStaysScheduledAndDownloadsWhatIsMissing)
{
    const QVMediaItemPtr fresh = add(QStringLiteral("f1"), QVMediaItem::kNotDownloaded);
    add(QStringLiteral("f2"), QVMediaItem::kDownloaded);
    NotificationRecorder recorder({ kQVMaximumItemsForDownloadNotification, kQVRefrestViewNotification });
    // Set by hand to stand for a folder asked to download both now and later. Starting uses up the
    // "now" part, so the state drops to scheduled and not to downloading.
    favorites->setScheduledDownloadState(H::kNowAndLater);
    favorites->startDownload();
    EXPECT_EQ(favorites->scheduledDownloadState(), H::kScheduled);
    // The counter covers both items, while only f1 is missing and gives a request.
    EXPECT_EQ(favorites->counter(), 2);
    EXPECT_EQ(fresh->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(router->queueCount(), 1);
    // The list is in posting order, and no events were processed, so both were posted before
    // startDownload returned.
    EXPECT_EQ(recorder.names(), (QStringList { kQVMaximumItemsForDownloadNotification, kQVRefrestViewNotification }));
    EXPECT_EQ(recorder.last(kQVRefrestViewNotification).userInfo.value(kAggrKey).toString(), QStringLiteral("Fav"));
    // The refresh names the folder by the key in userInfo and carries no object.
    EXPECT_FALSE(recorder.last(kQVRefrestViewNotification).object.isValid());

    // From idle the same call ends in downloading: the state before the start decides the state
    // after it. f1 is still under way, so the queue stays at one.
    favorites->setScheduledDownloadState(H::kIdle);
    favorites->startDownload();
    EXPECT_EQ(favorites->scheduledDownloadState(), H::kDownloading);
    EXPECT_EQ(router->queueCount(), 1) << "an item already downloading is not started again";

    favorites->setScheduledDownloadState(H::kScheduled);
    favorites->startDownloadFromContext();
    EXPECT_EQ(favorites->scheduledDownloadState(), H::kScheduled);

    favorites->cancelDownloadFromContext();
    EXPECT_EQ(fresh->state(), QVMediaItem::kNotDownloaded);
}

// The items' states as plain numbers, with the folder's state before and after setState.
struct StateCase {
    QList<int> itemStates;
    int before;
    int after;
};

TEST_F(FavoritesTest, StateFollowsTheItems)
{
    // Two items in state 1 add downloading to what was there: scheduled becomes scheduled and
    // downloading, idle becomes downloading. With a 3 among them the downloading part is dropped
    // again, leaving scheduled or idle. A scheduled folder with no items becomes complete.
    const std::vector<StateCase> cases {
        { {}, H::kScheduled, H::kDownloadComplete },
        { { 1, 1 }, H::kScheduled, H::kScheduledAndDownloading },
        { { 1, 1 }, H::kIdle, H::kDownloading },
        { { 1, 3 }, H::kScheduledAndDownloading, H::kScheduled },
        { { 1, 3 }, H::kScheduled, H::kScheduled },
        { { 3, 0 }, H::kDownloading, H::kIdle },
    };
    for (const StateCase& c : cases) {
        // The folder and the ids i1 and i2 are used again in each row, so items left from the row
        // before would count in the next.
        favorites->removeAllItems();
        int n = 0;
        for (int state : c.itemStates)
            add(QStringLiteral("i%1").arg(++n), state);
        // Set once the items are in, so that nothing done while adding them can change the
        // starting state.
        favorites->setScheduledDownloadState(c.before);
        favorites->setState();
        EXPECT_EQ(favorites->scheduledDownloadState(), c.after) << c.before << " with " << c.itemStates.size();
    }
}

TEST_F(FavoritesTest, DeletingTheLastItemRemovesTheSchedule)
{
    const QVMediaItemPtr first = add(QStringLiteral("a"), QVMediaItem::kDownloaded);
    const QVMediaItemPtr second = add(QStringLiteral("b"), QVMediaItem::kDownloaded);
    NotificationRecorder recorder({ QStringLiteral("QVScheduleDidRemoveNotification") });
    favorites->setScheduledDownloadState(H::kScheduled);

    // b is still in the folder, so the schedule stays and nothing is posted.
    registry->itemHandler()->deleteMediaItemFromAggregateWithKey(first, QStringLiteral("Fav"));
    EXPECT_EQ(favorites->scheduledDownloadState(), H::kScheduled);
    EXPECT_TRUE(recorder.names().isEmpty());

    // Now the folder is empty. The handler's delete must cancel the schedule and tell observers
    // once, giving the folder as the object and its key and type in userInfo.
    registry->itemHandler()->deleteMediaItemFromAggregateWithKey(second, QStringLiteral("Fav"));
    EXPECT_EQ(favorites->scheduledDownloadState(), H::kDownloadCancelled);
    ASSERT_EQ(recorder.names().size(), 1);
    const QVNotification removed = recorder.last(QStringLiteral("QVScheduleDidRemoveNotification"));
    EXPECT_EQ(aggregateOf(removed), favorites);
    EXPECT_EQ(removed.userInfo.value(kAggrKey).toString(), QStringLiteral("Fav"));
    EXPECT_EQ(removed.userInfo.value(kAggrType).toInt(), int(QVAggregate::kFavoriteAggregate));
}

TEST_F(FavoritesTest, LaterTimeShowsOnlyWhileScheduled)
{
    const QDateTime time(QDate(2031, 1, 1), QTime(9, 0), Qt::UTC);
    // The date is stored once and stays; the loop changes only the state, so the string has to be
    // worked out from both at each call.
    favorites->setFavouriteAttribute({ { R::kActions, QVariantList { action(R::kActionDownloadLater, 0, time) } } });
    for (int state : { 0, 1, 2, 5, 6, 7, 8 }) {
        favorites->setScheduledDownloadState(state);
        // The right side is true where no string is expected: state 2 must give a null string,
        // states 1 and 7 a time.
        EXPECT_EQ(favorites->scheduledDownloadTimeString().isNull(), state != 1 && state != 7) << state;
    }
}

} // namespace
