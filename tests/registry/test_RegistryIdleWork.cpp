/*
 * Checks the background work of a collection registry: thumbnail files written from idle calls,
 * and autosaves written once changes have settled. Most tests set a fake clock, call the work
 * themselves, and then join the writing threads before they read counters or files, as the results
 * are settled only after that. A fake store records the file name of each attempted write, can
 * refuse writes and can hold one open. The thumbnail tests instead fill the libraries with items
 * and count the real files left in a temporary folder.
 */
#include "registry/RegistryTestKit.h"

#include "core/QVItemHandler.h"
#include "core/QVThumbnailsManager.h"
#include "platform/MainThread.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <thread>

using namespace qvtest;
using std::chrono::seconds;

namespace {

// Runs n idle calls.
void idle(QVAggregateController& registry, int n)
{
    for (int i = 0; i < n; ++i)
        registry.onIdleEvent();
}

// Each call counts as one change, and the settle time runs from the latest of them, so a test sets
// the clock before it calls this.
void addChanges(QVAggregateController& registry, int n)
{
    for (int i = 0; i < n; ++i)
        registry.incrementAutoSaveCount();
}

} // namespace

TEST_F(RegistryTest, OnlyEveryFifthIdleCallStartsAThumbnailPass)
{
    // Each pass asks for the thumbnail folder once per media type.
    idle(*registry, 4);
    // Joining first makes the zero meaningful: a pass wrongly started could otherwise still be on
    // its way.
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 0);
    idle(*registry, 1);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 2);
    // The count starts again after a pass: calls 6 to 9 add nothing and call 10 brings the total
    // from 2 to 4.
    idle(*registry, 4);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 2);
    idle(*registry, 1);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 4);
}

// ---- autosave ----

namespace {

// Runs the main thread's events until the store has ended `count` writes in all, then joins the writing threads.
bool waitForWrites(QVAggregateController& registry, const FakeUserDataStore& store, int count)
{
    // The count is a total since the store was made, not the writes since this call. The join
    // alone would not be enough, since a save still waiting for its delay may have no thread to
    // join yet.
    const bool written = waitUntil([&store, count] { return store.saves.load() >= count; });
    registry.waitForAutoSaves();
    return written;
}

} // namespace

TEST_F(RegistryTest, AutosaveWritesOnceChangesSettleAndNeverWaitsLong)
{
    // The times must ascend, as the clock is moved to each in turn. With enabled false the
    // registry must hold back its saves however old the changes are.
    struct Case {
        const char* what;
        std::vector<int> changesAt; // seconds from the start
        int checkAt;
        bool enabled;
        bool saves;
    };
    // A save is due 3 s after the last change. In the third case the last change is at 8 and the
    // check at 10, a gap of 2 s, so nothing is written. The fourth has the same gap, 28 to 30, but
    // its first change has waited 30 s, which makes the save due all the same.
    const Case cases[] = {
        { "one change, checked 2 s later", { 0 }, 2, true, false },
        { "one change, checked 3 s later", { 0 }, 3, true, true },
        { "a change every 2 s, checked 2 s after the last", { 0, 2, 4, 6, 8 }, 10, true, false },
        { "a change every 2 s for half a minute", { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28 }, 30, true,
            true },
        { "no change", {}, 1000, true, false },
        { "the user's data not loaded yet", { 0 }, 1000, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The store outlives each case, so its list is emptied; a fresh registry carries over no
        // counts or times.
        store->writtenFiles.clear();
        const std::shared_ptr<QVAggregateController> fresh = QVAggregateController::create(options());
        fresh->setAutoSaveEnabled(c.enabled);
        const auto start = now;
        for (const int at : c.changesAt) {
            now = start + seconds(at);
            addChanges(*fresh, 1);
        }
        now = start + seconds(c.checkAt);
        fresh->autoSaveIfDue();
        fresh->waitForAutoSaves();
        EXPECT_EQ(store->writtenFiles.size(), c.saves ? 1 : 0);
        // A save clears the whole count, while a save not made leaves each change counted.
        EXPECT_EQ(fresh->autoSaveCount(), c.saves ? 0 : int(c.changesAt.size()));
    }
}

TEST_F(RegistryTest, AutosavesAlternateBetweenTheMainAndTheAlternateFile)
{
    registry->setAutoSaveEnabled(true);
    QStringList expected;
    for (int round = 0; round < 4; ++round) {
        addChanges(*registry, 1);
        advanceClock(seconds(3));
        registry->autoSaveIfDue();
        registry->waitForAutoSaves();
        // Rounds 0 and 2 go to the main file, 1 and 3 to the alternate one, so each write leaves
        // the save before it untouched.
        expected.append(round % 2 == 0 ? kSaveFileName : kAlternateSaveFileName);
    }
    EXPECT_EQ(store->writtenFiles, expected);
    // The idle work writes no data file any more.
    addChanges(*registry, 50);
    advanceClock(seconds(10000));
    // Ten calls are enough for two thumbnail passes. The 50 waiting changes are long overdue by
    // then, yet the number of writes must stay at 4.
    idle(*registry, 10);
    registry->waitForThumbnailPasses();
    registry->waitForAutoSaves();
    EXPECT_EQ(store->writtenFiles.size(), 4);
}

TEST_F(RegistryTest, AFailedAutosaveKeepsItsChangesCountedAndIsRetriedLater)
{
    registry->setAutoSaveEnabled(true);
    // The store reports failure but still records the file name, so attempts can be counted.
    store->result = -1;
    addChanges(*registry, 25);
    advanceClock(seconds(3));
    registry->autoSaveIfDue();
    registry->waitForAutoSaves();
    ASSERT_EQ(store->writtenFiles.size(), 1);
    EXPECT_EQ(registry->autoSaveCount(), 25);
    // Not at every change after that: a refusing disk is asked again after a while.
    addChanges(*registry, 1);
    // Three seconds would be enough for a fresh change, but the failed attempt holds the next one
    // back until the retry delay has passed.
    advanceClock(seconds(3));
    registry->autoSaveIfDue();
    registry->waitForAutoSaves();
    EXPECT_EQ(store->writtenFiles.size(), 1);
    store->result = 0;
    advanceClock(QVAggregateController::kAutoSaveRetryDelay);
    registry->autoSaveIfDue();
    registry->waitForAutoSaves();
    EXPECT_EQ(store->writtenFiles.size(), 2);
    // One successful retry covers the 25 changes of the failed write and the one added since.
    EXPECT_EQ(registry->autoSaveCount(), 0);
}

TEST_F(RegistryTest, TheAutosaveWritesOffTheMainThreadAndItsChangesStayCountedUntilWritten)
{
    registry->setAutoSaveEnabled(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Starts as true so that the test fails if the hook does not run at all.
    std::atomic<bool> onMain { true };
    store->onWrite = [&] {
        onMain = MainThread::isMainThread();
        released.wait();
    };
    addChanges(*registry, 3);
    advanceClock(seconds(3));
    registry->autoSaveIfDue(); // returns while the write is held
    EXPECT_TRUE(registry->isAutoSaveWriting());
    // A quit now still sees the changes as unsaved.
    EXPECT_EQ(registry->autoSaveCount(), 3);
    // Must come before the wait: the writer is blocked on this promise, and joining it first would
    // hang. The join also keeps the locals that the hook captures alive while it runs.
    release.set_value();
    registry->waitForAutoSaves();
    EXPECT_FALSE(onMain.load());
    EXPECT_FALSE(registry->isAutoSaveWriting());
    EXPECT_EQ(registry->autoSaveCount(), 0);
}

TEST_F(RegistryTest, TheAutosaveRunsByItselfAFewMomentsAfterAChange)
{
    QVAggregateController::Options real = options();
    // Without the test clock the delay passes in real time, so it is cut to 50 ms. Nothing here
    // calls autoSaveIfDue; the write has to come from the registry while the events run.
    real.clock = {};
    real.autoSaveSettleDelay = std::chrono::milliseconds(50);
    const std::shared_ptr<QVAggregateController> fresh = QVAggregateController::create(real);
    fresh->setAutoSaveEnabled(true);
    addChanges(*fresh, 1);
    EXPECT_TRUE(waitForWrites(*fresh, *store, 1));
    EXPECT_EQ(store->writtenFiles, QStringList { kSaveFileName });
    EXPECT_EQ(fresh->autoSaveCount(), 0);
}

TEST_F(RegistryTest, MakingRenamingOrDeletingACollectionAndAFinishedDownloadSaveAtOnce)
{
    // The clock stands still: only a save asked for at once can write.
    registry->createMissingPredefinedAggregates();
    // Switched on after the predefined collections are made, so that the first write counted
    // belongs to the first step.
    registry->setAutoSaveEnabled(true);
    // Shared by the steps, whose order matters: the first fills it, the second renames it and the
    // third deletes it by its key.
    std::shared_ptr<QVAggregate> collection;
    struct Step {
        const char* what;
        std::function<void()> run;
    };
    const Step steps[] = {
        { "a new collection", [&] { collection = make(QVAggregate::kUserAggregate); } },
        { "a renamed collection",
            [&] {
                NotificationCenter::defaultCenter().post(kQVAggregateTitleDidChangeNotification, {},
                    { { kAggrKey, collection->aggregateKey() }, { kAggrName, QStringLiteral("Holidays") } });
            } },
        { "a deleted collection", [&] { registry->deleteAggregateForKey(collection->aggregateKey()); } },
        { "a finished download",
            [&] {
                const QVMediaItemPtr item = makeItem(QStringLiteral("beach"));
                registry->itemHandler()->itemDidFinishDownload(item);
            } },
    };
    int writes = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run();
        // The store counts writes in total, so the first step waits for 1, the second for 2, and
        // so on.
        EXPECT_TRUE(waitForWrites(*registry, *store, ++writes));
        EXPECT_EQ(registry->autoSaveCount(), 0);
    }
}

TEST_F(RegistryTest, WithoutADataStoreNothingIsWrittenAndNothingIsLost)
{
    registry->setAutoSaveEnabled(true);
    registry->setUserDataStore(nullptr);
    QVSaveDataConversion adapter;
    // Asked directly, the write reports -1. The autosave path below must take that as a failure
    // too and keep its 21 changes counted.
    EXPECT_EQ(registry->serializeWithObjectToTemp(adapter, false), -1);
    addChanges(*registry, 21);
    advanceClock(seconds(601));
    registry->autoSaveIfDue();
    registry->waitForAutoSaves();
    EXPECT_EQ(registry->autoSaveCount(), 21);
}

// ---- thumbnail files ----

class ThumbnailFilesTest : public RegistryTest {
protected:
    // The predefined collections must exist before fillLibrary looks up the default one for a
    // type. The image is wider than high, so a swapped size would show.
    void SetUp() override
    {
        RegistryTest::SetUp();
        registry->createMissingPredefinedAggregates();
        image = QImage(8, 6, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
    }

    // n items of the type in its library, each with a real cached thumbnail.
    void fillLibrary(int type, int n, int state = QVMediaItem::kDownloaded, bool actual = true)
    {
        const std::shared_ptr<QVAggregate> library = registry->itemHandler()->defaultAggregateOfTheItemOfType(type);
        for (int i = 0; i < n; ++i) {
            // The state is part of the identifier, so calls with different states make distinct
            // items. A second call with the same type and state would start at 0 again and repeat
            // the identifiers.
            const QString itemID = QStringLiteral("site/%1/%2/%3").arg(type).arg(state).arg(i);
            const QVMediaItemPtr item = makeItem(itemID, type, state);
            item->setIsActualThumbnailImage(actual);
            registry->thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(image, itemID);
            // Each call adds its item to those already there: 25 rounds must later give 25 files.
            library->setItemList({ item });
        }
    }

    QStringList files(const QString& sub) const
    {
        // Sorting by name makes the first entry predictable, and a folder not made yet gives an
        // empty list.
        return QDir(thumbnails.path() + QLatin1Char('/') + sub).entryList(QDir::Files, QDir::Name);
    }

    // Sets the folder's modification time an hour back, as a folder left alone since an earlier run.
    void ageFolder(const QString& sub) const
    {
        const QByteArray path = QFile::encodeName(thumbnails.path() + QLatin1Char('/') + sub);
        const timespec anHourAgo { ::time(nullptr) - 3600, 0 };
        // The system call takes the access time first and the modification time second. The folder
        // must exist already; a failed assertion here leaves this helper but not the test that
        // called it.
        const timespec times[2] = { anHourAgo, anHourAgo };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }

    QImage image;
};

TEST_F(ThumbnailFilesTest, APassWritesAtMostTwentyFilesPerMediaTypeAndLaterPassesCatchUp)
{
    // The limit holds for each type by itself: the first pass writes 20 and 20, the second the
    // remaining 5 and 2.
    fillLibrary(QVMediaItem::kPhotoItem, 25);
    fillLibrary(QVMediaItem::kVideoItem, 22, QVMediaItem::kViewed);
    registry->writeThumbnails();
    EXPECT_EQ(files(QStringLiteral("Photo")).size(), 20);
    EXPECT_EQ(files(QStringLiteral("Video")).size(), 20);
    registry->writeThumbnails();
    EXPECT_EQ(files(QStringLiteral("Photo")).size(), 25);
    EXPECT_EQ(files(QStringLiteral("Video")).size(), 22);

    // The identifier without its slashes names a JPEG image of the thumbnail.
    const QString first = files(QStringLiteral("Photo")).constFirst();
    EXPECT_TRUE(first.startsWith(QStringLiteral("site")) && first.endsWith(QStringLiteral(".jpeg")));
    EXPECT_FALSE(first.contains(QLatin1Char('/')));
    // Naming the format makes the reader check the content and not just the suffix. Sizes are
    // compared rather than pixels, because JPEG is lossy.
    const QImage written(thumbnails.path() + QStringLiteral("/Photo/") + first, "JPEG");
    EXPECT_EQ(written.size(), image.size());
}

TEST_F(ThumbnailFilesTest, OnlyDownloadedItemsWithARealThumbnailGetAFile)
{
    fillLibrary(QVMediaItem::kPhotoItem, 2, QVMediaItem::kNotDownloaded);
    fillLibrary(QVMediaItem::kPhotoItem, 2, QVMediaItem::kDownloading);
    // These two have the right state but no real thumbnail, so the flag alone must keep them out.
    // Of the nine items, the three viewed ones remain.
    fillLibrary(QVMediaItem::kPhotoItem, 2, QVMediaItem::kDownloaded, false);
    fillLibrary(QVMediaItem::kPhotoItem, 3, QVMediaItem::kViewed);
    registry->writeThumbnails();
    EXPECT_EQ(files(QStringLiteral("Photo")).size(), 3);
}

TEST_F(ThumbnailFilesTest, APassAlreadyRunningMakesTheNextOneGiveWayAtOnce)
{
    fillLibrary(QVMediaItem::kPhotoItem, 3);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held { false };
    onStorageCall = [&] {
        // The exchange lets just the first folder request block; the request for the second media
        // type goes straight through.
        if (!held.exchange(true))
            released.wait();
    };
    std::thread first([&] { registry->writeThumbnails(); });
    // Waits until the first pass is surely in the middle of its work, otherwise the pass below
    // could be the one that runs first.
    while (!held.load())
        std::this_thread::yield();

    registry->writeThumbnails(); // gives way without asking for the folder
    EXPECT_EQ(storageCalls.load(), 1);
    EXPECT_TRUE(files(QStringLiteral("Photo")).isEmpty());

    // Released before the join, which would otherwise hang. The first pass then asks for its
    // second folder, and the total of 2 shows that the other pass asked for none.
    release.set_value();
    first.join();
    EXPECT_EQ(storageCalls.load(), 2);
    EXPECT_EQ(files(QStringLiteral("Photo")).size(), 3);
}

TEST_F(ThumbnailFilesTest, AfterAQuietPassAVanishedFileAndANewlyDownloadedItemStillGetTheirFile)
{
    // The passes stop looking at files they know are there; what changed since must still be found.
    struct Case {
        const char* name;
        bool removeAFile;
        bool downloadAnItem;
        int files;
    };
    const Case cases[] = {
        { "a file taken away", true, false, 3 },
        { "an item downloaded since", false, true, 4 },
        { "nothing changed", false, false, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one registry and one folder, so both files and items are cleared before
        // each.
        QDir(thumbnails.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(thumbnails.path()));
        const std::shared_ptr<QVAggregate> library
            = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
        library->removeAllItems();
        fillLibrary(QVMediaItem::kPhotoItem, 3);
        // This fourth item has no file yet; it is the one that a case may turn into a downloaded
        // item later.
        fillLibrary(QVMediaItem::kPhotoItem, 1, QVMediaItem::kDownloading);
        registry->writeThumbnails();
        ASSERT_EQ(files(QStringLiteral("Photo")).size(), 3);
        // The files were written a moment ago, so the folder's time is set back before the next
        // pass looks at it.
        ageFolder(QStringLiteral("Photo"));
        registry->writeThumbnails(); // a quiet pass: the folder's time is now trusted
        ASSERT_EQ(files(QStringLiteral("Photo")).size(), 3);

        if (c.removeAFile) {
            const QString first = files(QStringLiteral("Photo")).constFirst();
            // Removing a file also renews the folder's modification time, which tells the next
            // pass that something changed; the file is then written again, giving 3.
            ASSERT_TRUE(QFile::remove(thumbnails.path() + QStringLiteral("/Photo/") + first));
        }
        // A change of state leaves the folder and its time untouched, so the pass has to find this
        // item in another way, giving 3 + 1 = 4 files.
        if (c.downloadAnItem) {
            for (const QVMediaItemPtr& item : library->items()) {
                if (item->state() == QVMediaItem::kDownloading)
                    item->setState(QVMediaItem::kDownloaded);
            }
        }
        registry->writeThumbnails();
        EXPECT_EQ(files(QStringLiteral("Photo")).size(), c.files);
    }
}
