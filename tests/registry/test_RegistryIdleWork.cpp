#include "registry/RegistryTestKit.h"

#include "core/QVItemHandler.h"
#include "core/QVThumbnailsManager.h"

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
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 0);
    idle(*registry, 1);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 2);
    idle(*registry, 4);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 2);
    idle(*registry, 1);
    registry->waitForThumbnailPasses();
    EXPECT_EQ(storageCalls.load(), 4);
}

TEST_F(RegistryTest, AutosaveNeedsMoreThanTwentyChangesAndMoreThanSixHundredSeconds)
{
    struct Case {
        int changes;
        int secondsLater;
        bool saves;
    };
    const Case cases[]
        = { { 21, 601, true }, { 20, 601, false }, { 21, 600, false }, { 500, 10000, true }, { 0, 10000, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.changes << " changes, " << c.secondsLater << " s");
        store->writtenFiles.clear();
        const std::shared_ptr<QVAggregateController> fresh = QVAggregateController::create(options());
        addChanges(*fresh, c.changes);
        advanceClock(seconds(c.secondsLater));
        idle(*fresh, 4);
        EXPECT_TRUE(store->writtenFiles.isEmpty()); // never between acting calls
        idle(*fresh, 1);
        EXPECT_EQ(store->writtenFiles.size(), c.saves ? 1 : 0);
        EXPECT_EQ(fresh->autoSaveCount(), c.saves ? 0 : c.changes);
        fresh->waitForThumbnailPasses();
    }
}

TEST_F(RegistryTest, AutosavesAlternateBetweenTheMainAndTheAlternateFile)
{
    QStringList expected;
    for (int round = 0; round < 4; ++round) {
        addChanges(*registry, 21);
        advanceClock(seconds(601));
        idle(*registry, 5);
        expected.append(round % 2 == 0 ? kSaveFileName : kAlternateSaveFileName);
    }
    EXPECT_EQ(store->writtenFiles, expected);

    // The time counts from the last autosave: enough changes but too soon after it save nothing.
    addChanges(*registry, 50);
    advanceClock(seconds(300));
    idle(*registry, 5);
    EXPECT_EQ(store->writtenFiles.size(), 4);
    advanceClock(seconds(301));
    idle(*registry, 5);
    EXPECT_EQ(store->writtenFiles.size(), 5);
}

TEST_F(RegistryTest, AFailedAutosaveKeepsItsChangesCountedForTheNextSave)
{
    store->result = -1;
    addChanges(*registry, 25);
    advanceClock(seconds(601));
    idle(*registry, 5);
    ASSERT_EQ(store->writtenFiles.size(), 1);
    EXPECT_EQ(registry->autoSaveCount(), 25);
    // It is not retried at once: the next try waits its 600 s like any autosave.
    idle(*registry, 5);
    EXPECT_EQ(store->writtenFiles.size(), 1);
}

TEST_F(RegistryTest, WithoutADataStoreNothingIsWrittenAndNothingIsLost)
{
    registry->setUserDataStore(nullptr);
    QVSaveDataConversion adapter;
    EXPECT_EQ(registry->serializeWithObjectToTemp(adapter, false), -1);
    addChanges(*registry, 21);
    advanceClock(seconds(601));
    idle(*registry, 5);
    EXPECT_EQ(registry->autoSaveCount(), 21);
}

// ---- thumbnail files ----

class ThumbnailFilesTest : public RegistryTest {
protected:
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
            const QString itemID = QStringLiteral("site/%1/%2/%3").arg(type).arg(state).arg(i);
            const QVMediaItemPtr item = makeItem(itemID, type, state);
            item->setIsActualThumbnailImage(actual);
            registry->thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(image, itemID);
            library->setItemList({ item });
        }
    }

    QStringList files(const QString& sub) const
    {
        return QDir(thumbnails.path() + QLatin1Char('/') + sub).entryList(QDir::Files, QDir::Name);
    }

    // Sets the folder's modification time an hour back, as a folder left alone since an earlier run.
    void ageFolder(const QString& sub) const
    {
        const QByteArray path = QFile::encodeName(thumbnails.path() + QLatin1Char('/') + sub);
        const timespec anHourAgo { ::time(nullptr) - 3600, 0 };
        const timespec times[2] = { anHourAgo, anHourAgo };
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }

    QImage image;
};

TEST_F(ThumbnailFilesTest, APassWritesAtMostTwentyFilesPerMediaTypeAndLaterPassesCatchUp)
{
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
    const QImage written(thumbnails.path() + QStringLiteral("/Photo/") + first, "JPEG");
    EXPECT_EQ(written.size(), image.size());
}

TEST_F(ThumbnailFilesTest, OnlyDownloadedItemsWithARealThumbnailGetAFile)
{
    fillLibrary(QVMediaItem::kPhotoItem, 2, QVMediaItem::kNotDownloaded);
    fillLibrary(QVMediaItem::kPhotoItem, 2, QVMediaItem::kDownloading);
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
        if (!held.exchange(true))
            released.wait();
    };
    std::thread first([&] { registry->writeThumbnails(); });
    while (!held.load())
        std::this_thread::yield();

    registry->writeThumbnails(); // gives way without asking for the folder
    EXPECT_EQ(storageCalls.load(), 1);
    EXPECT_TRUE(files(QStringLiteral("Photo")).isEmpty());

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
        QDir(thumbnails.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(thumbnails.path()));
        const std::shared_ptr<QVAggregate> library
            = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem);
        library->removeAllItems();
        fillLibrary(QVMediaItem::kPhotoItem, 3);
        fillLibrary(QVMediaItem::kPhotoItem, 1, QVMediaItem::kDownloading);
        registry->writeThumbnails();
        ASSERT_EQ(files(QStringLiteral("Photo")).size(), 3);
        ageFolder(QStringLiteral("Photo"));
        registry->writeThumbnails(); // a quiet pass: the folder's time is now trusted
        ASSERT_EQ(files(QStringLiteral("Photo")).size(), 3);

        if (c.removeAFile) {
            const QString first = files(QStringLiteral("Photo")).constFirst();
            ASSERT_TRUE(QFile::remove(thumbnails.path() + QStringLiteral("/Photo/") + first));
        }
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
