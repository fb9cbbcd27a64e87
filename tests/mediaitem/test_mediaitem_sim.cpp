// Media items against the loopback site simulator: the real plug-in manager and pools, a site plug-in made of the
// kit's download and thumbnail delegates, the real conversion controller with a stand-in encoder.

#include "conversion/ConversionTestKit.h"
#include "mediaitem/MediaItemTestKit.h"
#include "support/TestUtil.h"

#include "core/QVConversion.h"
#include "core/QVExternalTool.h"
#include "core/QVPluginManager.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "tools/sitesim/SiteSimulator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using qvsim::Fault;
using qvsim::Response;
using qvsim::SiteSimulator;

namespace {

// Two mebibytes, 2,097,152 bytes: large enough that a slowed download can be caught, paused or
// cancelled long before it ends.
constexpr qint64 kBigSize = qint64(2) * 1024 * 1024;
// The /gen/ route and the expected bytes in the pause test share this seed, so the whole body can
// be computed again for comparison without a fixture file.
constexpr quint64 kBigSeed = 7;
// Must equal the site URL that the test plug-in announces, since an item finds its delegates by
// this key.
const QString kSite = QStringLiteral("itemsim.test");

// A file that cannot be opened reads as empty, so the caller cannot tell it from an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The plug-in manager as the items' router, counting the requests items queue by type: an item's own attempts.
// The simulator's log may hold more, since Qt re-sends a GET by itself when a connection closes while it still
// counts the request as being written; so a test counts attempts here and arms its fault per attempt.
class CountingRouter : public QVRequestRouter {
public:
    // Keeps only a reference: the manager has to outlive the router, which the order of the
    // fixture's members provides.
    explicit CountingRouter(QVPluginManager& manager)
        : mManager(manager)
    {
    }
    void processRequest(const QVRequestPtr& request) override { mManager.processRequest(request); }
    // Counts the request before handing it on, so one the manager turns down is an attempt too.
    // The manager's answer goes back to the item unchanged.
    bool addRequestToPool(const QVRequestPtr& request) override
    {
        const int type = request->requestType();
        // Copied under the lock but run after it is released: the mutex is not recursive, so an
        // action that asked this router for its attempts would otherwise deadlock.
        std::function<void()> action;
        {
            std::lock_guard lock(mLock);
            // A type not seen before starts from 0 in the hash, so attempts are numbered from 1.
            const int attempt = ++mAttempts[type];
            // Attempt numbers only go up, so an armed action matches once and needs no disarming.
            if (mAction && type == mActionType && attempt == mActionAttempt)
                action = mAction;
        }
        if (action)
            action();
        return mManager.addRequestToPool(request);
    }
    int attempts(int type) const
    {
        std::lock_guard lock(mLock);
        return mAttempts.value(type);
    }
    // Runs `action` (on the item's thread) just before the request of `type` numbered `attempt` is queued.
    void beforeAttempt(int type, int attempt, std::function<void()> action)
    {
        // There is a single slot: a second call replaces the first action. Arm it before the item
        // starts, because an attempt that has already been counted will not come round again.
        std::lock_guard lock(mLock);
        mActionType = type;
        mActionAttempt = attempt;
        mAction = std::move(action);
    }

private:
    QVPluginManager& mManager;
    mutable std::mutex mLock; // guards the four below
    QHash<int, int> mAttempts;
    int mActionType = -1;
    int mActionAttempt = 0;
    std::function<void()> mAction;
};

class ItemSimTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, but googletest still runs TearDown, which
    // therefore has to cope with a half-finished setup.
    void SetUp() override
    {
        ASSERT_TRUE(manager.getSiteList().contains(kSite));
        QVMediaItem::setRequestRouter(router);
        // The queue captures the fixture, and it stays installed until env's destructor clears it.
        QVMediaItem::setConversionQueue(
            [this](const QVRequestPtr& r) { return conversion.addConversionRequestToThreadPool(r); });
        sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        // Any path under /gen/ returns the same bytes; the last part of the path matters only for
        // the name of the downloaded file.
        sim.addPrefixRoute(
            QStringLiteral("/gen/"), [](const qvsim::Request&) { return Response::generated(kBigSize, kBigSeed); });
        ASSERT_TRUE(sim.start());
    }
    // Downloads feed conversions, so the plug-in manager stops before the conversion controller.
    // The router and encoder path are static settings that would otherwise carry over into the
    // next test.
    void TearDown() override
    {
        manager.shutdown();
        QVMediaItem::setRequestRouter(nullptr);
        conversion.shutdown();
        QVExternalTool::setFfmpegPath(QString());
    }

    // The title, set here to the id, is what names the downloaded file. `type` and `video` are
    // independent, so a video needs both kVideoItem and true. The parent "P" is the key under
    // which the tests read the handler's count.
    std::shared_ptr<QVMediaItem> makeItem(const QString& id, int type, const QString& urlPath, bool video = false)
    {
        std::shared_ptr<QVMediaItem> item = video ? std::make_shared<QVVideoItem>() : std::make_shared<QVMediaItem>();
        item->setItemID(id);
        item->setTitle(id);
        item->setSiteKey(kSite);
        item->setItemType(type);
        item->setDownloadURL(sim.url(urlPath).toString());
        item->setParentAggregates({ QStringLiteral("P") });
        return item;
    }
    // Builds the path from the localized folder name, as the items do, so the expectations hold in
    // whatever language the tests run.
    QString folder(const QString& kind) const
    {
        return env.downloads + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QLatin1Char('/') + kind;
    }
    // Hidden ones too: a download's temporary file is one.
    QStringList files(const QString& kind) const
    {
        // A folder that does not exist yet also lists as empty.
        return QDir(folder(kind)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // Returns false on timeout. A state the item already has satisfies the wait at once, so
    // waiting for kNotDownloaded means something only after download() has moved the item on.
    static bool waitForState(const std::shared_ptr<QVMediaItem>& item, int state, int seconds = 20)
    {
        return qvtest::waitUntil([&] { return item->state() == state; }, std::chrono::seconds(seconds));
    }
    // Starts a photo download that trickles in, and waits until it is counted and well under way.
    std::shared_ptr<QVMediaItem> startTrickle(const QString& file)
    {
        // Set before the download starts and kept for every request, so a resumed transfer is
        // slowed as well.
        sim.setFault(QStringLiteral("/gen/big.bin"), Fault::slow(qint64 { 16 } * 1024, 10), SiteSimulator::kSticky);
        auto item = makeItem(QStringLiteral("big"), QVMediaItem::kPhotoItem, QStringLiteral("/gen/big.bin"));
        item->download();
        // 100000 of 2,097,152 bytes is just under 5%, so the caller acts on a transfer that has
        // really begun but is far from done. `file` serves only to find the partial file and must
        // be the destination of "big" in Photos.
        const bool underWay = qvtest::waitUntil([&] {
            return QFileInfo(qvtest::partialDownloadOf(file)).size() > 100000;
        }) && qvtest::waitUntil([&] { return env.handler->count(QStringLiteral("P")) == 1; });
        // Null tells the caller that the download never got going; each one asserts on it before
        // using the item.
        return underWay ? item : nullptr;
    }
    void useEncoder(const QString& body)
    {
        // Each call overwrites the same script, which disappears with the test's temporary folder.
        QVExternalTool::setFfmpegPath(convkit::writeFakeEncoder(env.folder.path() + QStringLiteral("/enc.sh"), body));
    }

    // Declared first and so destroyed last: the handler, registry and download folder are still
    // there while the members below are torn down.
    itemtest::ItemEnvironment env;
    SiteSimulator sim;
    QVPluginManager manager { QStringLiteral(MEDIAITEM_TEST_PLUGINS_DIR) };
    const std::shared_ptr<CountingRouter> router = std::make_shared<CountingRouter>(manager);
    QVConversion conversion;
};

TEST_F(ItemSimTest, aPhotoDownloadsToItsDestination)
{
    // The slash and the dot in the title cannot stay in the file name: "a/b.c" becomes "abc", and
    // ".jpg" is added.
    auto item = makeItem(QStringLiteral("a/b.c"), QVMediaItem::kPhotoItem, QStringLiteral("/media/photo-320x240.jpg"));
    item->download();
    EXPECT_EQ(item->state(), QVMediaItem::kDownloading);
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded));
    EXPECT_EQ(item->filePath(), folder(QStringLiteral("Photos")) + QStringLiteral("/abc.jpg"));
    EXPECT_EQ(readFile(item->filePath()), readFile(qvtest::fixturesDir() + QStringLiteral("/media/photo-320x240.jpg")));
    EXPECT_EQ(
        env.handler->eventsFor(item->itemID()), (QStringList { QStringLiteral("add"), QStringLiteral("finish") }));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_FALSE(env.handler->offMainThread);
    // The 320x240 photo is scaled to 300 wide with its proportions kept: 240 * 300 / 320 = 225.
    EXPECT_EQ(item->thumbnailImage().size(), QSize(300, 225));
}

TEST_F(ItemSimTest, aDownloadCutShortIsRetriedUntilItCompletes)
{
    const QString path = QStringLiteral("/media/photo-640x480.jpg");
    // Cut short until the item's third attempt.
    sim.setFault(path, Fault::shortBodyAfter(100), SiteSimulator::kSticky);
    // Attempts 1 and 2 are cut after 100 bytes; the fault goes just before attempt 3 is queued, so
    // that one gets the whole file.
    router->beforeAttempt(QVContract::kRequestDownload, 3, [this, path] { sim.clearFault(path); });
    auto item = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem, path);
    item->download();
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded));
    EXPECT_EQ(router->attempts(QVContract::kRequestDownload), 3);
    EXPECT_GE(sim.requestsFor(path).size(), 3);
    EXPECT_EQ(item->downloadTimeoutCount(), 0);
    // An exact list: it also rules out a leftover temporary file or a numbered copy from the
    // earlier attempts.
    EXPECT_EQ(files(QStringLiteral("Photos")), QStringList { QStringLiteral("p.jpg") });
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_FALSE(env.handler->wentNegative);
}

// The fault is never cleared, so each attempt fails: the first one and five retries make six, and
// the sixth failure is final.
TEST_F(ItemSimTest, aSixthTimeoutEndsTheDownload)
{
    const QString path = QStringLiteral("/media/photo-640x480.jpg");
    sim.setFault(path, Fault::shortBodyAfter(100), SiteSimulator::kSticky);
    auto item = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem, path);
    item->download();
    // Waits for the handler's event as well as the state, so the checks below do not run between
    // the two.
    ASSERT_TRUE(qvtest::waitUntil(
        [&] {
            return item->state() == QVMediaItem::kNotDownloaded
                && env.handler->eventsFor(QStringLiteral("p")).contains(QStringLiteral("remove"));
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(router->attempts(QVContract::kRequestDownload), 6);
    EXPECT_GE(sim.requestsFor(path).size(), 6);
    EXPECT_EQ(item->downloadTimeoutCount(), 0);
    EXPECT_TRUE(files(QStringLiteral("Photos")).isEmpty());
    // Six attempts fail, but only the end of the download is reported; a failure that will be
    // retried is not a removal.
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p")).count(QStringLiteral("remove")), 1);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_FALSE(env.handler->wentNegative);
}

TEST_F(ItemSimTest, pauseAndResumeFinishTheSameFile)
{
    const QString file = folder(QStringLiteral("Photos")) + QStringLiteral("/big.bin");
    const auto item = startTrickle(file);
    ASSERT_TRUE(item);
    item->pauseDownload();
    EXPECT_EQ(item->state(), QVMediaItem::kDownloadPaused);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    // The bounds show that the pause struck in mid-transfer, neither before the first byte nor
    // after the end.
    const double atPause = item->progressOfTheDownload();
    EXPECT_GT(atPause, 0.0);
    EXPECT_LT(atPause, 0.9);
    item->resumeDownload();
    EXPECT_EQ(item->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 1);
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded, 30));
    EXPECT_EQ(item->filePath(), file);
    // Comparing the full content catches bytes repeated or lost where the transfer was stopped and
    // taken up again.
    EXPECT_EQ(readFile(file), SiteSimulator::generatedBytes(kBigSeed, 0, kBigSize));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_FALSE(env.handler->wentNegative);
    // The resumed transfer begins again, and the handler hears of it again; its counts stay put (above).
    QStringList events = env.handler->eventsFor(QStringLiteral("big"));
    // Keeps the first of equal entries wherever they stand: add, pause, resume, add, finish
    // becomes add, pause, resume, finish.
    events.removeDuplicates();
    EXPECT_EQ(events,
        (QStringList {
            QStringLiteral("add"), QStringLiteral("pause"), QStringLiteral("resume"), QStringLiteral("finish") }));
}

TEST_F(ItemSimTest, aCancelledDownloadLeavesNoFileAndNoCount)
{
    const QString file = folder(QStringLiteral("Photos")) + QStringLiteral("/big.bin");
    const auto item = startTrickle(file);
    ASSERT_TRUE(item);
    item->cancelDownload();
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_TRUE(qvtest::waitUntil([&] { return files(QStringLiteral("Photos")).isEmpty(); }));
    // The condition is never true, so this simply lets 300 ms pass, and its result is ignored. A
    // late answer from the cancelled transfer would show in the checks that follow.
    qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("big")),
        (QStringList { QStringLiteral("add"), QStringLiteral("remove") }));
}

TEST_F(ItemSimTest, aWholeFileUnknownToTheLibraryIsTakenAsTheDownloadNotCopiedBesideIt)
{
    // Its collection is still empty, which is what makes the stray file unknown to the library.
    const itemtest::InstalledLibrary library;
    // No download has created the folder yet, and QFile::copy does not create one.
    ASSERT_TRUE(QDir().mkpath(folder(QStringLiteral("Photos"))));
    const QString photo = qvtest::fixturesDir() + QStringLiteral("/media/photo-320x240.jpg");

    // What a crash left: the file of a finished download whose save was lost.
    const QString stray = folder(QStringLiteral("Photos")) + QStringLiteral("/p.jpg");
    ASSERT_TRUE(QFile::copy(photo, stray));
    auto item = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem, QStringLiteral("/media/photo-320x240.jpg"));
    item->download();
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded));
    EXPECT_EQ(item->filePath(), stray);
    EXPECT_EQ(files(QStringLiteral("Photos")), QStringList { QStringLiteral("p.jpg") });

    // The library's own file under that name is left alone: the next download goes beside it.
    library.collection->addItem(item);
    // The same title asks for the same file name, p.jpg, while the new id makes it a different
    // item from the one in the collection.
    auto again = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem, QStringLiteral("/media/photo-320x240.jpg"));
    again->setItemID(QStringLiteral("p-again"));
    again->download();
    ASSERT_TRUE(waitForState(again, QVMediaItem::kDownloaded));
    EXPECT_EQ(again->filePath(), folder(QStringLiteral("Photos")) + QStringLiteral("/p1.jpg"));
    EXPECT_EQ(readFile(again->filePath()), readFile(photo));
}

TEST_F(ItemSimTest, aSiteWithoutAPluginEndsTheDownload)
{
    auto item = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem, QStringLiteral("/media/photo-320x240.jpg"));
    // The URL still points at the simulator, so a request count of zero proves that nothing was
    // sent at all.
    item->setSiteKey(QStringLiteral("nosuch.test"));
    item->download();
    ASSERT_TRUE(waitForState(item, QVMediaItem::kNotDownloaded));
    EXPECT_EQ(sim.requestCount(), 0);
}

TEST_F(ItemSimTest, anFlvVideoIsConvertedAndItsSourceDropped)
{
    useEncoder(QStringLiteral("cp \"$2\" \"$3\""));
    auto item = makeItem(QStringLiteral("clip"), QVMediaItem::kVideoItem, QStringLiteral("/media/clip.flv"), true);
    item->download();
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded));
    EXPECT_EQ(item->filePath(), folder(QStringLiteral("Videos")) + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(files(QStringLiteral("Videos")), QStringList { QStringLiteral("clip.mp4") });
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("clip")),
        (QStringList { QStringLiteral("add"), QStringLiteral("finish") }));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
}

TEST_F(ItemSimTest, conversionFailuresEndTheDownloadAndDropTheFile)
{
    struct Case {
        const char* name;
        QString encoderBody; // empty: no encoder at all
    };
    const Case cases[] = { { "encoder fails", QStringLiteral("exit 1") }, { "no encoder", QString() } };
    // Gives each case its own id, clip1 and clip2. The handler keeps its events across the loop,
    // and a shared id would let the first case's "remove" end the second case's wait.
    int n = 0;
    for (const Case& c : cases) {
        if (c.encoderBody.isEmpty())
            QVExternalTool::setFfmpegPath(env.folder.path() + QStringLiteral("/no-such-encoder"));
        else
            useEncoder(c.encoderBody);
        const QString id = QStringLiteral("clip%1").arg(++n);
        auto item = makeItem(id, QVMediaItem::kVideoItem, QStringLiteral("/media/clip.flv"), true);
        item->download();
        ASSERT_TRUE(qvtest::waitUntil(
            [&] { return env.handler->eventsFor(id).contains(QStringLiteral("remove")); }, std::chrono::seconds(20)))
            << c.name;
        EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded) << c.name;
        EXPECT_TRUE(files(QStringLiteral("Videos")).isEmpty()) << c.name;
        EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0) << c.name;
    }
    EXPECT_FALSE(env.handler->wentNegative);
}

TEST_F(ItemSimTest, anMp4NeedsNoConversionAndGivesItsPlayTime)
{
    if (QVExternalTool::ffprobePath().isEmpty())
        GTEST_SKIP() << "ffprobe is not installed";
    useEncoder(QStringLiteral("exit 1")); // never run: the file needs no conversion
    const itemtest::InstalledLibrary library;
    auto item = makeItem(QStringLiteral("clip"), QVMediaItem::kVideoItem, QStringLiteral("/media/clip.mp4"), true);
    // Valid because makeItem was called with `video` true and so built a QVVideoItem.
    auto video = std::static_pointer_cast<QVVideoItem>(item);
    item->download();
    ASSERT_TRUE(waitForState(item, QVMediaItem::kDownloaded));
    EXPECT_EQ(item->filePath(), folder(QStringLiteral("Videos")) + QStringLiteral("/clip.mp4"));
    // The play time may arrive after the state has become kDownloaded, so it needs a wait of its
    // own.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !video->playTime().isEmpty(); }));
    // Accepts 00:00:01 to 00:00:09; a zero length, 00:00:00, does not pass.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^00:00:0[1-9]$")).match(video->playTime()).hasMatch())
        << video->playTime().toStdString();
    // The play time comes after the download has been saved: the library counts it as a change to save.
    EXPECT_EQ(library.registry->autoSaveCount(), 1);
}

TEST_F(ItemSimTest, aThumbnailIsFetchedAgainAfterTimeouts)
{
    const QString path = QStringLiteral("/media/thumb-120x90.jpg");
    // Cut short until the item's fourth fetch.
    sim.setFault(path, Fault::shortBodyAfter(10), SiteSimulator::kSticky);
    // Fetches 1 to 3 are cut after 10 bytes, and the fourth gets the whole image.
    router->beforeAttempt(QVContract::kRequestThumbnail, 4, [this, path] { sim.clearFault(path); });
    auto view = std::make_shared<itemtest::RecordingView>();
    auto item = makeItem(QStringLiteral("t"), QVMediaItem::kPhotoItem, QStringLiteral("/media/photo-320x240.jpg"));
    item->setThumbnailURL(sim.url(path).toString());
    // The call answers at once with the placeholder; the real image is announced later through the
    // view.
    EXPECT_TRUE(
        QVMediaItem::isSameImage(item->getThumbnailImageForDelegate(view), QVMediaItem::photoPlaceholderImage()));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !view->thumbnailCalls().isEmpty(); }, std::chrono::seconds(20)));
    // One call for four fetches: the view hears of the image that arrived and not of the failed
    // tries.
    EXPECT_EQ(view->thumbnailCalls(), QStringList { QStringLiteral("t") });
    EXPECT_EQ(item->thumbnailImage().size(), QSize(120, 90));
    EXPECT_EQ(router->attempts(QVContract::kRequestThumbnail), 4);
    EXPECT_GE(sim.requestsFor(path).size(), 4);
    // Both the fetching flag and the timeout count are back at rest, so the earlier failures do
    // not count against a later fetch.
    EXPECT_FALSE(item->getthumbnailFetchingSate());
    EXPECT_EQ(item->thumbnailTimeoutCount(), 0);
}

} // namespace
