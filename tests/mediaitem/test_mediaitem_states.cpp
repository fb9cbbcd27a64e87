// The media item's download state machine, counts, conversion hand-off, thumbnails and preview, driven through
// a router that keeps the item's requests so the test answers them from a worker thread, as a plug-in would.

#include "mediaitem/MediaItemTestKit.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "thumbnails/TestMedia.h"

#include "core/QVExternalTool.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVVideoItem.h"
#include "core/QVVideoThumbanilCreator.h"
#include "core/QVXmlWriter.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using itemtest::RecordingRouter;
using itemtest::RecordingView;

namespace {

// Runs fn on a thread of its own and waits for it: request callbacks never come on the main thread.
void onWorker(const std::function<void()>& fn)
{
    // The thread runs nothing but fn. wait() blocks the caller without turning its event loop, so
    // lambdas may capture locals by reference, but a step that fn posts to the main thread has not
    // run when this returns. Callers that need it follow with settle() or qvtest::waitUntil(). An
    // fn that itself waits for the main thread would hang here, which is why the preview test
    // starts its own thread.
    QThread* thread = QThread::create(fn);
    thread->start();
    thread->wait();
    delete thread;
}

std::shared_ptr<QVDelegate> responder(const QVRequestPtr& request)
{
    return request->requestInfo()->responder();
}

// The parent folder must exist already, since opening a QFile makes no folders. Most tests get it
// from a download() that ran earlier; the others call mkpath first. An existing file is
// overwritten. The default bytes are neither a picture nor a movie, which several tests rely on.
QString writeFile(const QString& path, const QByteArray& bytes = QByteArray("data"))
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// The item tells failures apart by this text, so tests pass one of the QVContract texts when they
// want a retry or a counted download error.
QVError pluginError(const QString& text)
{
    return QVError::pluginError(text);
}

// Holds what an item needs to live outside the application: the environment, a router that keeps
// requests and a conversion queue that keeps hand-offs. A test starts an item, takes the recorded
// request and plays the plug-in with began(), ended() or failed(), then checks the item's state
// and what the environment's handler and registry recorded.
class ItemStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVMediaItem::setRequestRouter(router);
        // The hook belongs to the class QVMediaItem, not to one item, so it is installed anew for
        // each test with that test's fixture captured. It records a hand-off even when it refuses
        // it; the returned flag is read at call time, so a test may change acceptConversions after
        // SetUp.
        QVMediaItem::setConversionQueue([this](const QVRequestPtr& r) {
            conversions.push_back(r);
            return acceptConversions;
        });
    }

    // The title is built from the identifier, so item p1 downloads to a file named "Title p1"
    // unless the test changes the title. The download address is merely carried in the request, as
    // the router records requests and does not run them. T lets a test ask for a QVVideoItem,
    // which adds a play time.
    template <class T = QVMediaItem>
    std::shared_ptr<T> makeItem(const QString& id, int type, const QStringList& parents = {})
    {
        auto item = std::make_shared<T>();
        item->setItemID(id);
        item->setTitle(QStringLiteral("Title ") + id);
        item->setSiteKey(QStringLiteral("site.test"));
        item->setItemType(type);
        item->setDownloadURL(QStringLiteral("http://127.0.0.1:1/") + id + QStringLiteral(".jpg"));
        item->setParentAggregates(parents);
        return item;
    }

    // Counts download requests alone, so thumbnail or preview requests made earlier do not disturb
    // the check. The new request must be there when download() returns, with no turn of the loop
    // in between. Use it just where a request is expected; a test of a download that cannot start
    // calls download() itself.
    QVRequestPtr startDownload(const std::shared_ptr<QVMediaItem>& item)
    {
        const size_t before = router->requests(QVContract::kRequestDownload).size();
        item->download();
        const auto all = router->requests(QVContract::kRequestDownload);
        EXPECT_EQ(all.size(), before + 1);
        return all.empty() ? nullptr : all.back();
    }
    // Plays the plug-in's report that bytes have started to flow. The parents' counts of running
    // downloads go up on this report, not on download(), so a test that checks counts has to call
    // it.
    void began(const QVRequestPtr& r)
    {
        onWorker([&] { responder(r)->didStartForRequest(QVContract::kRequestDownload); });
        settle();
    }
    // Plays the plug-in's report of a finished transfer. A photo is complete after this, provided
    // the file is at path, while a video goes on to its conversion and stays in kDownloading. The
    // file therefore has to be written before the call.
    void ended(const QVRequestPtr& r, const QString& path)
    {
        onWorker([&] { responder(r)->didEndWithDataPendingDataRequest(path, 0, QVContract::kRequestDownload); });
        settle();
    }
    // Plays a failed transfer. After a time-out the item may have queued a new request by the time
    // this returns, and the test must go on with that one instead of r.
    void failed(const QVRequestPtr& r, const QString& text)
    {
        onWorker([&] { responder(r)->didErrorOccuredRequest(pluginError(text), QVContract::kRequestDownload); });
        settle();
    }
    // Lets every step the workers posted run on the main thread.
    static void settle()
    {
        // The condition is never true, so the wait lasts its full 30 ms with the loop turning.
        // That suits checks that nothing happened, which have no condition to wait for. Where a
        // change is expected and may take longer, the tests wait on the change itself.
        qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(30));
    }

    // The middle folder's name comes from the same localised string the item uses, so the expected
    // path holds whatever text that string has. The item creates the folder during download().
    QString photosDir() const
    {
        return env.downloads + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QStringLiteral("/Photos");
    }
    QString videosDir() const
    {
        return env.downloads + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QStringLiteral("/Videos");
    }

    // Declared first, so it is built before the router and the kept requests and destroyed after
    // them.
    itemtest::ItemEnvironment env;
    std::shared_ptr<RecordingRouter> router = std::make_shared<RecordingRouter>();
    // Conversion requests in the order the item handed them over. Keeping the request keeps its
    // info and conversion delegate reachable, so a test can answer later, even after the item is
    // gone.
    std::vector<QVRequestPtr> conversions;
    bool acceptConversions = true;
};

// ---- file names and the request ----

TEST(ItemFileName, titleLosesSlashesAndDotsAndFallsBackToTheIdentifier)
{
    struct Case {
        QString title, id, expected;
    };
    // Slashes, dots, control characters and bidirectional marks are removed, not replaced, so
    // "a/b.c" becomes "abc". If nothing but blanks is left, the identifier goes through the same
    // steps: ".." leaves nothing and "v.1/2" gives "v12". If that is empty too, the name is
    // "Untitled". In the tab case the escape is a tab followed by "here", hence "tabherenulx".
    // Letters of other scripts stay as they are.
    const Case cases[] = {
        { QStringLiteral("a/b.c"), QStringLiteral("x"), QStringLiteral("abc") },
        { QStringLiteral(".."), QStringLiteral("v.1/2"), QStringLiteral("v12") },
        { QStringLiteral("///"), QStringLiteral("id"), QStringLiteral("id") },
        { QString(), QString(), QStringLiteral("Untitled") },
        { QStringLiteral(" . "), QStringLiteral("../.."), QStringLiteral("Untitled") },
        { QStringLiteral("tab\there\nnul") + QChar(0) + QStringLiteral("x"), QString(), QStringLiteral("tabherenulx") },
        // Bidirectional formatting: "exe.jpg" would show while the name is "gpj.exe".
        { QStringLiteral(u"holiday\u202Egpj.exe"), QString(), QStringLiteral("holidaygpjexe") },
        { QStringLiteral(u"\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069"), QStringLiteral("id"),
            QStringLiteral("id") },
        { QStringLiteral(u"caf\u00e9 \u05e9\u05dc\u05d5\u05dd"), QString(),
            QStringLiteral(u"caf\u00e9 \u05e9\u05dc\u05d5\u05dd") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVMediaItem::fileNameForTitle(c.title, c.id), c.expected) << c.title.toStdString();

    // The limit is 200 bytes of UTF-8, not a number of characters: 300 one-byte letters keep 200,
    // while 150 letters of two bytes make 300 bytes and keep 100.
    EXPECT_EQ(QVMediaItem::fileNameForTitle(QString(300, QLatin1Char('a')), QString()).toUtf8().size(), 200);
    const QString wide = QVMediaItem::fileNameForTitle(QString(150, QChar(0x00E9)), QString());
    EXPECT_EQ(wide.size(), 100); // two bytes each, cut on a character boundary
}

TEST_F(ItemStateTest, downloadRequestCarriesTheItemAndItsDestination)
{
    // The key must be spelled exactly as here, because it is the name the item looks up. The value
    // comes back below as kHQVideo in the request.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("DownladHighQualityVideo"), 1);
    auto photo = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem);
    // The title has a dot and a slash to show that two forms travel together: kMediaTitle carries
    // it unchanged, while the destination ends in the stripped name "My picjpgv2". That
    // destination has no extension of its own.
    photo->setTitle(QStringLiteral("My pic.jpg/v2"));
    photo->setPreviewURL(QStringLiteral("http://127.0.0.1:1/page"));
    photo->setDownloadURLInfo(QByteArray("opaque"));
    const QVRequestPtr r = startDownload(photo);
    ASSERT_TRUE(r);
    EXPECT_EQ(photo->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(r->requestType(), QVContract::kRequestDownload);
    const QVRequestInfoPtr info = r->requestInfo();
    EXPECT_EQ(info->value(QVContract::kSiteId).toString(), QStringLiteral("site.test"));
    EXPECT_EQ(info->value(QVContract::kMediaId).toString(), QStringLiteral("p1"));
    EXPECT_EQ(info->value(QVContract::kMediaTitle).toString(), QStringLiteral("My pic.jpg/v2"));
    EXPECT_EQ(info->value(QVContract::kHQVideo).toInt(), 1);
    EXPECT_EQ(info->value(QVContract::kPluginData).toByteArray(), QByteArray("opaque"));
    EXPECT_EQ(info->value(QVContract::kMediaPreviewUrl).toString(), QStringLiteral("http://127.0.0.1:1/page"));
    EXPECT_EQ(info->value(QVContract::kMediaUrlKey).toString(), QStringLiteral("http://127.0.0.1:1/p1.jpg"));
    EXPECT_EQ(info->value(QVContract::kDownloadLocationKey).toString(), photosDir() + QStringLiteral("/My picjpgv2"));
    // No transfer has run yet, so it is download() that made the folder.
    EXPECT_TRUE(QFileInfo(photosDir()).isDir());
    EXPECT_TRUE(responder(r));

    auto video = makeItem(QStringLiteral("v1"), QVMediaItem::kVideoItem);
    // With no address, plug-in data or preview page set, the request lacks those keys altogether
    // instead of carrying empty values, so contains() is enough to tell whether the item had one.
    video->setDownloadURL(QString());
    const QVRequestPtr rv = startDownload(video);
    EXPECT_EQ(rv->requestInfo()->value(QVContract::kDownloadLocationKey).toString(),
        videosDir() + QStringLiteral("/Title v1"));
    EXPECT_FALSE(rv->requestInfo()->contains(QVContract::kMediaUrlKey));
    EXPECT_FALSE(rv->requestInfo()->contains(QVContract::kPluginData));
    EXPECT_FALSE(rv->requestInfo()->contains(QVContract::kMediaPreviewUrl));
}

TEST_F(ItemStateTest, aDownloadLocationThatCannotHoldTheFoldersEndsTheDownload)
{
    // The configured folder does not exist, so the Photos folder cannot be made below it. The
    // download must end before a request is queued, and it counts as one download error.
    UserDefaults::standardUserDefaults().setValue(
        QStringLiteral("DownloadLocation"), env.folder.path() + QStringLiteral("/missing"));
    auto item = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem, { QStringLiteral("P") });
    item->download();
    ASSERT_TRUE(qvtest::waitUntil([&] { return item->state() == QVMediaItem::kNotDownloaded; }));
    EXPECT_TRUE(router->requests().empty());
    EXPECT_EQ(env.registry->downloadErrors, 1);
    // There is no "add" before the "remove", because the download ended before it was announced as
    // started.
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")), QStringList { QStringLiteral("remove") });
}

// ---- completion, progress ----

TEST_F(ItemStateTest, aPhotoCompletesWithItsFileAndThumbnail)
{
    auto item = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem, { QStringLiteral("P") });
    const QVRequestPtr r = startDownload(item);
    // The item scales the request's progress by 0.9, so a full transfer of 1.0 reads as 0.9. The
    // same value is expected again once the download is complete.
    RecordingRouter::stub(r)->progress = 1.0;
    EXPECT_FLOAT_EQ(float(item->progressOfTheDownload()), 0.9f);
    began(r);
    // The one parent counts this download from the start report on; completion below brings it
    // back to 0.
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 1);
    const QString file = photosDir() + QStringLiteral("/Title p1.jpg");
    // A real picture has to be in place before the end is reported, because the item checks that
    // the file exists and makes its thumbnail from it.
    QFile::copy(qvtest::fixturesDir() + QStringLiteral("/media/photo-320x240.jpg"), file);
    ended(r, file);
    EXPECT_EQ(item->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(item->filePath(), file);
    EXPECT_TRUE(item->dateDownloaded().isValid());
    EXPECT_FLOAT_EQ(float(item->progressOfTheDownload()), 0.9f);
    EXPECT_EQ(item->downloadType(), QVMediaItem::kNoTransfer);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")),
        (QStringList { QStringLiteral("add"), QStringLiteral("finish") }));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_EQ(env.handler->count(env.handler->downloadingKey), 0);
    EXPECT_FALSE(env.handler->offMainThread);
    const QImage thumb = item->thumbnailImage();
    // The thumbnail is 300 wide with the picture's proportions kept: 240 * 300 / 320 = 225.
    EXPECT_EQ(thumb.size(), QSize(300, 225));
    EXPECT_TRUE(item->isActualThumbnailImage());

    // A second completion of the same request changes nothing.
    ended(r, file);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")).size(), 2);
    item->markAsViewed();
    EXPECT_EQ(item->state(), QVMediaItem::kViewed);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")).last(), QStringLiteral("viewed"));
}

TEST_F(ItemStateTest, aDownloadReportedDoneWhereNoFileIsFailsAndIsNeverMarkedDownloaded)
{
    auto item = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem, { QStringLiteral("P") });
    const QVRequestPtr r = startDownload(item);
    began(r);
    // The folder "gone" was never made, so the reported path holds no file. The item must not
    // trust the report: it ends as not downloaded, keeps no path and counts a download error,
    // although the plug-in announced success.
    ended(r, photosDir() + QStringLiteral("/gone/Title p1.jpg"));
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_TRUE(item->filePath().isEmpty());
    EXPECT_EQ(env.registry->downloadErrors, 1);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")),
        (QStringList { QStringLiteral("add"), QStringLiteral("remove") }));
}

TEST_F(ItemStateTest, theDownloadMayTakeAnExistingFileOnlyWhenNoOtherItemHasIt)
{
    // Held in an optional so that the library can be taken down in the middle of the test while
    // the check obtained from the request is still in use.
    std::optional<itemtest::InstalledLibrary> library;
    library.emplace();
    auto owner = makeItem(QStringLiteral("p0"), QVMediaItem::kPhotoItem);
    // No file is written under Owned.jpg, Mine.jpg or Stray.jpg. The check answers from the paths
    // that the library's items hold, not from what is on disk.
    owner->setFilePath(photosDir() + QStringLiteral("/Owned.jpg"));
    library->collection->addItem(owner);

    auto item = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem);
    item->setFilePath(photosDir() + QStringLiteral("/Mine.jpg"));
    library->collection->addItem(item);
    const QVRequestPtr r = startDownload(item);
    // The check travels to the plug-in inside the request info as a QVariant holding a callable,
    // so it has to be both convertible and non-empty before it can be called.
    const QVariant value = r->requestInfo()->value(QVContract::kAdoptableFileCheckKey);
    ASSERT_TRUE(value.canConvert<QVAdoptableFileCheck>());
    const QVAdoptableFileCheck check = value.value<QVAdoptableFileCheck>();
    ASSERT_TRUE(check);
    EXPECT_FALSE(check(photosDir() + QStringLiteral("/Owned.jpg")));
    EXPECT_TRUE(check(photosDir() + QStringLiteral("/Stray.jpg")));
    EXPECT_TRUE(check(photosDir() + QStringLiteral("/Mine.jpg"))); // its own old path is no other item's

    // Another download of the same name has just put its file in place; its item takes it on the main thread.
    auto other = makeItem(QStringLiteral("p2"), QVMediaItem::kPhotoItem);
    library->collection->addItem(other);
    const QVRequestPtr ro = startDownload(other);
    const QString just = writeFile(photosDir() + QStringLiteral("/Just.jpg"));
    // Calls the responder directly instead of through ended(), because ended() would also let the
    // main thread give the path to the item. The next line needs the moment between the worker's
    // report and that step, when the file is in place but no item's filePath() names it yet.
    onWorker([&] { responder(ro)->didEndWithDataPendingDataRequest(just, 0, QVContract::kRequestDownload); });
    EXPECT_FALSE(check(just)) << "taken before its own item had it";
    ASSERT_TRUE(qvtest::waitUntil([&] { return other->filePath() == just; }));
    EXPECT_FALSE(check(just));
    library.reset();
    // Without a library nothing is known to be free.
    EXPECT_FALSE(check(photosDir() + QStringLiteral("/Stray.jpg")));
}

TEST_F(ItemStateTest, onlyTheLeftoversOfOurDownloadsAreRemovedAtStart)
{
    // No download runs in this test, so the folders have to be made by hand.
    ASSERT_TRUE(QDir().mkpath(photosDir()));
    ASSERT_TRUE(QDir().mkpath(videosDir()));
    const QString infix = QVContract::kPartialDownloadInfix;
    // A leftover is recognised by its whole name: a leading dot, the final file name, the infix
    // and a suffix of six letters or digits. One is placed in each of the two folders, so the
    // cleanup must visit both to return 2.
    const QStringList ours = { photosDir() + QStringLiteral("/.Beach.jpg") + infix + QStringLiteral("a1B2c3"),
        videosDir() + QStringLiteral("/.Clip.flv") + infix + QStringLiteral("ZZZZZZ") };
    // Each of these misses the pattern in one way: a finished file, a suffix of eight characters,
    // a name without the leading dot, and a hidden file without the infix. Loosening the pattern
    // would delete a user's file.
    const QStringList theirs = { photosDir() + QStringLiteral("/Beach.jpg"),
        photosDir() + QStringLiteral("/.Beach.jpg") + infix + QStringLiteral("toolong7"),
        photosDir() + QStringLiteral("/Beach.jpg") + infix + QStringLiteral("a1B2c3"),
        photosDir() + QStringLiteral("/.hidden") };
    for (const QString& path : ours + theirs)
        writeFile(path);
    EXPECT_EQ(QVMediaItem::removeLeftoverPartialDownloads(), 2);
    for (const QString& path : ours)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : theirs)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

// ---- timeouts ----

TEST_F(ItemStateTest, fiveTimeoutsAreRetriedAndTheSixthEndsTheDownload)
{
    auto item = makeItem(QStringLiteral("p1"), QVMediaItem::kPhotoItem, { QStringLiteral("P") });
    QVRequestPtr r = startDownload(item);
    began(r);
    // Each round fails the current request and picks up its replacement. The item stays in
    // kDownloading throughout, and there is one request more than there were time-outs, as the
    // first one was no retry: after round 5 there are six.
    for (int i = 1; i <= 5; ++i) {
        failed(r, QVContract::kErrorTimedOut);
        EXPECT_EQ(item->state(), QVMediaItem::kDownloading);
        EXPECT_EQ(item->downloadTimeoutCount(), i);
        ASSERT_EQ(router->requests(QVContract::kRequestDownload).size(), size_t(i + 1));
        const QVRequestPtr next = router->last(QVContract::kRequestDownload);
        EXPECT_NE(next, r); // a retry never re-queues the request the worker still holds
        r = next;
        began(r);
    }
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 1); // retries never count twice
    // The sixth time-out finds the five retries used up. The download ends, the counter goes back
    // to 0 so that a later download has all its retries, and the number of requests stays at 1 + 5
    // = 6. Running out of time does not count as a download error, unlike a file that cannot be
    // written.
    failed(r, QVContract::kErrorTimedOut);
    EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(item->downloadTimeoutCount(), 0);
    EXPECT_EQ(router->requests(QVContract::kRequestDownload).size(), 6u);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_FALSE(env.handler->wentNegative);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("p1")).count(QStringLiteral("remove")), 1);
    EXPECT_EQ(env.registry->downloadErrors, 0);
}

TEST_F(ItemStateTest, failuresAreToldApartByTheirText)
{
    struct Case {
        QString text;
        int downloadErrors;
    };
    // Failures to write or open the file are counted as download errors; failures of the site or
    // the address end the download without being counted.
    const Case cases[] = {
        { QVContract::kErrorCannotWriteFile, 1 }, { QVContract::kErrorCannotOpenFile, 1 },
        { QVContract::kErrorCannotConnectToSite, 0 }, { QVContract::kErrorURLNotFound, 0 },
        { QStringLiteral("Timed Out"), 0 }, // compared whole and case-sensitively: no retry
    };
    int n = 0;
    for (const Case& c : cases) {
        env.registry->downloadErrors = 0;
        auto item = makeItem(QStringLiteral("i%1").arg(++n), QVMediaItem::kPhotoItem);
        const QVRequestPtr r = startDownload(item);
        // The transfer is failed without a start report, so the same ending must work for a
        // download that was never counted.
        failed(r, c.text);
        EXPECT_EQ(item->state(), QVMediaItem::kNotDownloaded) << c.text.toStdString();
        EXPECT_EQ(env.registry->downloadErrors, c.downloadErrors) << c.text.toStdString();
        // One request for each case so far means that none of these texts led to a retry.
        EXPECT_EQ(router->requests(QVContract::kRequestDownload).size(), size_t(n));
    }
}

// ---- counts with two items sharing a parent ----

TEST_F(ItemStateTest, countsOfASharedParentMoveOnceWhateverPathEachDownloadTakes)
{
    const QString P = QStringLiteral("P");
    // While it downloads, an item belongs to this group besides its own parents, so both counts
    // have to move together.
    const QString D = env.handler->downloadingKey;
    auto a = makeItem(QStringLiteral("a"), QVMediaItem::kPhotoItem, { P });
    auto b = makeItem(QStringLiteral("b"), QVMediaItem::kPhotoItem, { P });
    auto c = makeItem(QStringLiteral("c"), QVMediaItem::kPhotoItem, { P });
    const QVRequestPtr ra = startDownload(a);
    const QVRequestPtr rb = startDownload(b);
    began(ra);
    began(rb);
    EXPECT_EQ(env.handler->count(P), 2);
    EXPECT_EQ(env.handler->count(D), 2);

    // A pause takes the item out of the counts and is passed on to the request. P goes from 2 to 1
    // and must stay there through the second pause and the cancel, since b is still running.
    a->pauseDownload();
    EXPECT_EQ(a->state(), QVMediaItem::kDownloadPaused);
    EXPECT_EQ(RecordingRouter::stub(ra)->pauses.load(), 1);
    EXPECT_EQ(env.handler->count(P), 1);
    a->pauseDownload(); // a second pause changes nothing
    EXPECT_EQ(env.handler->count(P), 1);
    a->cancelDownload(); // paused, so already uncounted: the cancel must not count it down again
    EXPECT_EQ(a->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(RecordingRouter::stub(ra)->cancels.load(), 1);
    EXPECT_EQ(env.handler->count(P), 1);
    // Ending the download also removes the item from the downloading group, not just from that
    // group's count.
    EXPECT_FALSE(a->hasParentAggregateWithKey(D));

    // Fails before its transfer ever began: it was never counted.
    const QVRequestPtr rc = startDownload(c);
    failed(rc, QVContract::kErrorURLNotFound);
    EXPECT_EQ(c->state(), QVMediaItem::kNotDownloaded);
    EXPECT_EQ(env.handler->count(P), 1);

    // A late answer of a's cancelled request is dropped.
    ended(ra, writeFile(photosDir() + QStringLiteral("/late.jpg")));
    EXPECT_EQ(a->state(), QVMediaItem::kNotDownloaded);

    ended(rb, writeFile(photosDir() + QStringLiteral("/b.jpg")));
    EXPECT_EQ(b->state(), QVMediaItem::kDownloaded);
    EXPECT_EQ(env.handler->count(P), 0);
    EXPECT_EQ(env.handler->count(D), 0);
    EXPECT_FALSE(env.handler->wentNegative);
    // One "pause" for two calls and one "remove" for the cancel: the calls that changed nothing
    // told the handler nothing either.
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("a")),
        (QStringList { QStringLiteral("add"), QStringLiteral("pause"), QStringLiteral("remove") }));
}

TEST_F(ItemStateTest, aResumeBeforeTheTransferBeganCountsOnce)
{
    const QString P = QStringLiteral("P");
    auto a = makeItem(QStringLiteral("a"), QVMediaItem::kPhotoItem, { P });
    const QVRequestPtr r = startDownload(a);
    // Pausing here must not count down, as nothing has been counted yet. The resume then counts
    // the item, and the start report that follows must notice this. Counting on both would leave P
    // at 1 after the download ended.
    a->pauseDownload();
    a->resumeDownload();
    EXPECT_EQ(a->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(RecordingRouter::stub(r)->resumes.load(), 1);
    EXPECT_EQ(env.handler->count(P), 1);
    began(r);
    EXPECT_EQ(env.handler->count(P), 1);
    EXPECT_EQ(env.handler->count(env.handler->downloadingKey), 1);
    ended(r, writeFile(photosDir() + QStringLiteral("/a.jpg")));
    EXPECT_EQ(env.handler->count(P), 0);
    EXPECT_EQ(env.handler->count(env.handler->downloadingKey), 0);
    EXPECT_FALSE(env.handler->wentNegative);
}

TEST_F(ItemStateTest, aPausedItemWithoutARequestStartsAgainOnResume)
{
    auto a = makeItem(QStringLiteral("a"), QVMediaItem::kPhotoItem);
    // Setting the state directly gives a paused item that has no request to resume, so
    // resumeDownload() has to queue a new one.
    a->setState(QVMediaItem::kDownloadPaused); // as loaded from the saved data
    a->resumeDownload();
    EXPECT_EQ(a->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(router->requests(QVContract::kRequestDownload).size(), 1u);
}

TEST_F(ItemStateTest, aRouterThatQueuesNothingEndsTheDownload)
{
    // A request that was not queued will never be answered, so the item must end the download
    // itself or stay in kDownloading for good. The end may need a turn of the loop, hence the
    // wait.
    router->accept = false;
    auto a = makeItem(QStringLiteral("a"), QVMediaItem::kPhotoItem);
    a->download();
    EXPECT_TRUE(qvtest::waitUntil([&] { return a->state() == QVMediaItem::kNotDownloaded; }));
}

// ---- conversion ----

TEST_F(ItemStateTest, aVideoStaysDownloadingUntilItsConversionEnds)
{
    auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem, { QStringLiteral("P") });
    // Set beforehand so that the check at the end can see it being replaced: without an old value,
    // an empty play time would prove nothing.
    v->setPlayTime(QStringLiteral("00:00:09"));
    const QVRequestPtr r = startDownload(v);
    began(r);
    const QString flv = writeFile(videosDir() + QStringLiteral("/clip.flv"));
    ended(r, flv);
    EXPECT_EQ(v->state(), QVMediaItem::kDownloading);
    ASSERT_EQ(conversions.size(), 1u);
    const QVRequestInfoPtr info = conversions[0]->requestInfo();
    EXPECT_EQ(info->value(QVContract::kMediaSourcePath).toString(), flv);
    // Source and destination are both the downloaded file. The final name is known from the path
    // the conversion reports at its end, here clip.mp4, and that becomes the item's filePath().
    EXPECT_EQ(info->value(QVContract::kMediaDestPath).toString(), flv);
    EXPECT_EQ(info->value(QVContract::kMediaQuality).toInt(), 0);
    ASSERT_TRUE(info->conversionDelegate());
    v->pauseDownload(); // nothing to pause while converting
    EXPECT_EQ(v->state(), QVMediaItem::kDownloading);
    // The item still counts as downloading while it is converted; P drops to 0 when the conversion
    // ends.
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 1);

    const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
    onWorker([&] { info->conversionDelegate()->didConversionEndAtPath(mp4); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kDownloaded; }));
    EXPECT_EQ(v->filePath(), mp4);
    // The downloaded file is removed once the converted one is taken over, as KeepOriginalVideos
    // is not set here.
    EXPECT_FALSE(QFileInfo::exists(flv));
    EXPECT_FLOAT_EQ(float(v->progressOfTheDownload()), 0.9f);
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("v")).last(), QStringLiteral("finish"));
    // The play time now comes from the file, which holds no movie.
    EXPECT_TRUE(qvtest::waitUntil([&] { return v->playTime().isEmpty(); }));
}

// A converted file the libraries cannot open (the file below holds four letters) has its play time from ffprobe,
// which may be slow or hang: the conversion ends at once, the loop turns meanwhile, and a prober past its time is
// ended, leaving no process and an empty play time.
TEST_F(ItemStateTest, theConvertedFilesPlayTimeIsReadWithoutHoldingTheLoop)
{
    QTemporaryDir tools;
    for (const bool hangs : { false, true }) {
        SCOPED_TRACE(hangs ? "hangs" : "slow");
        // The script sleeps and then prints a duration of 65.4 s in ffprobe's JSON form. Two
        // seconds stands for a slow prober that does answer; thirty is longer than this test is
        // willing to wait, so that round can end well only through the item's own time limit.
        const QString prober
            = qvtest::writeStandIn(tools.filePath(hangs ? QStringLiteral("hang") : QStringLiteral("slow")),
                QStringLiteral("sleep %1\nprintf '{\"format\":{\"duration\":\"65.4\"},"
                               "\"streams\":[{\"codec_type\":\"video\",\"width\":2,\"height\":2}]}'")
                    .arg(hangs ? 30 : 2));
        QVExternalTool::setFfprobePath(prober);
        auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem);
        v->setPlayTime(QStringLiteral("00:00:09"));
        const QVRequestPtr r = startDownload(v);
        began(r);
        ended(r, writeFile(videosDir() + QStringLiteral("/clip.flv")));
        ASSERT_EQ(conversions.size(), 1u);
        // Started before the conversion's end is reported, so that it measures the loop's gaps
        // over the whole time in which the play time is read.
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(200, [&fired] { fired = true; });

        const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
        onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4); });
        ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kDownloaded; }));
        // The item may be done before the prober has started, so wait for its process number
        // before asking whether it is alive.
        ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(prober) > 0; }));
        EXPECT_TRUE(qvtest::processAlive(qvtest::standInPid(prober))) << "the item is done while ffprobe runs";
        // The limit of 1.5 s is shorter than the slow script's 2 s sleep. If the loop were held
        // until ffprobe answered, the timer could not fire in time.
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while ffprobe runs fires";
        if (hangs) {
            // Twenty seconds is less than the script's thirty, so the process must have been ended
            // from outside. An answer would have given 00:01:05 instead of an empty text.
            EXPECT_TRUE(qvtest::waitUntil([&] { return v->playTime().isEmpty(); }, std::chrono::seconds(20)));
            EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(prober))) << "the time-out ends ffprobe";
        } else {
            // 65.4 s is one minute and five seconds; the fraction is dropped.
            EXPECT_TRUE(qvtest::waitUntil([&] { return v->playTime() == QStringLiteral("00:01:05"); }));
        }
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
        // The next round expects exactly one hand-off and reads index 0, so this round's request
        // must go.
        conversions.clear();
        QFile::remove(mp4);
    }
    // The path applies to the whole process, so it is put back for the tests that follow.
    QVExternalTool::setFfprobePath({});
}

// A file the libraries read gives its play time from the process: ffprobe is not started for it (the stand-in
// below would answer a minute and five seconds, and note that it ran).
TEST_F(ItemStateTest, theConvertedFilesPlayTimeIsReadInTheProcess)
{
    QTemporaryDir tools;
    const QString prober = qvtest::writeStandIn(tools.filePath(QStringLiteral("probe")),
        QStringLiteral("printf '{\"format\":{\"duration\":\"65.4\"},"
                       "\"streams\":[{\"codec_type\":\"video\",\"width\":2,\"height\":2}]}'"));
    QVExternalTool::setFfprobePath(prober);
    auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem);
    const QVRequestPtr r = startDownload(v);
    began(r);
    ended(r, writeFile(videosDir() + QStringLiteral("/clip.flv")));
    ASSERT_EQ(conversions.size(), 1u);
    const QString mp4 = videosDir() + QStringLiteral("/clip.mp4");
    QString error;
    // The movie has to be complete before the conversion's end is reported. It is ffmpeg's
    // generated test picture, 3.5 s long, which gives 00:00:03, while the script would give
    // 00:01:05. The play time alone thus tells which of the two was used.
    ASSERT_TRUE(testmedia::makeVideo(mp4, 3.5, { QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") },
        QStringLiteral("testsrc=size=160x120:rate=10"), &error))
        << error.toStdString();
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kDownloaded; }));
    EXPECT_TRUE(qvtest::waitUntil([&] { return v->playTime() == QStringLiteral("00:00:03"); }))
        << v->playTime().toStdString();
    EXPECT_EQ(qvtest::standInPid(prober), 0) << "ffprobe ran for a file the libraries read";
    QVExternalTool::setFfprobePath({});
}
TEST_F(ItemStateTest, keptOriginalsMoveAsideUnderAFreeName)
{
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("KeepOriginalVideos"), 1);
    auto v = makeItem(QStringLiteral("v"), QVMediaItem::kVideoItem);
    const QVRequestPtr r = startDownload(v);
    // Its contents differ from the two files written below, so the kept file can be recognised by
    // what it holds and not just by its name.
    const QString flv = writeFile(videosDir() + QStringLiteral("/clip.flv"), "original");
    // Both clip.flv and clip1.flv are taken, so the original must move to clip2.flv. Neither
    // existing file may be overwritten.
    QDir().mkpath(videosDir() + QStringLiteral("/Original Videos"));
    writeFile(videosDir() + QStringLiteral("/Original Videos/clip.flv"));
    writeFile(videosDir() + QStringLiteral("/Original Videos/clip1.flv"));
    ended(r, flv);
    ASSERT_EQ(conversions.size(), 1u);
    const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
    // Reported from the main thread this time; the item has to accept the conversion's end from
    // either thread.
    conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4);
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kDownloaded; }));
    QFile kept(videosDir() + QStringLiteral("/Original Videos/clip2.flv"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("original"));
    EXPECT_FALSE(QFileInfo::exists(flv));
}

TEST_F(ItemStateTest, aFailedConversionDeletesTheDownloadAndEndsIt)
{
    // The marker is carried as if it were a parent's key. It asks for a failure of this item to be
    // reported to the lookup object, and it is taken off once that has been done.
    auto v = makeItem(QStringLiteral("v"), QVMediaItem::kVideoItem,
        { QStringLiteral("P"), QVDynamicItemLookupInterface::kErrorHandlingMarker });
    const QVRequestPtr r = startDownload(v);
    began(r);
    const QString flv = writeFile(videosDir() + QStringLiteral("/clip.flv"));
    ended(r, flv);
    ASSERT_EQ(conversions.size(), 1u);
    onWorker([&] {
        conversions[0]->requestInfo()->conversionDelegate()->didConversionErrorOccured(
            QVError(QStringLiteral("Cannot Convert"), -1, QStringLiteral("Cannot Convert")));
    });
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kNotDownloaded; }));
    // After a failed conversion the downloaded file goes too, unlike after a cancel, which leaves
    // it where it is.
    EXPECT_FALSE(QFileInfo::exists(flv));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
    EXPECT_EQ(env.lookup->errors, QStringList { QStringLiteral("v") });
    EXPECT_EQ(env.lookup->displays, QList<bool> { true });
    EXPECT_FALSE(v->hasParentAggregateWithKey(QVDynamicItemLookupInterface::kErrorHandlingMarker));
    // A second report of the same conversion is dropped.
    conversions[0]->requestInfo()->conversionDelegate()->didConversionErrorOccured(QVError());
    settle();
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("v")).count(QStringLiteral("remove")), 1);
}

TEST_F(ItemStateTest, aConversionResultAfterTheUserCancelledChangesNothing)
{
    auto v = makeItem(QStringLiteral("v"), QVMediaItem::kVideoItem, { QStringLiteral("P") });
    const QVRequestPtr r = startDownload(v);
    began(r);
    const QString flv = writeFile(videosDir() + QStringLiteral("/clip.flv"));
    ended(r, flv);
    // The conversion goes on without the item, since the hand-off has left the item's hands. What
    // it reports later must find that the download is over.
    v->cancelDownload();
    EXPECT_EQ(v->state(), QVMediaItem::kNotDownloaded);
    const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4); });
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionErrorOccured(QVError()); });
    settle();
    EXPECT_EQ(v->state(), QVMediaItem::kNotDownloaded);
    // The item took the downloaded file's path when the transfer ended, before the conversion. The
    // late success must not replace it with clip.mp4, and the late error must not delete the file.
    EXPECT_EQ(v->filePath(), flv);
    EXPECT_TRUE(QFileInfo::exists(flv));
    EXPECT_EQ(
        env.handler->eventsFor(QStringLiteral("v")), (QStringList { QStringLiteral("add"), QStringLiteral("remove") }));
    EXPECT_EQ(env.handler->count(QStringLiteral("P")), 0);
}

TEST_F(ItemStateTest, aConversionThatCannotBeQueuedEndsTheDownload)
{
    // Set before the transfer ends, because the hand-off happens in that step. Without a queued
    // conversion no result can come, so the item has to leave kDownloading by itself.
    acceptConversions = false;
    auto v = makeItem(QStringLiteral("v"), QVMediaItem::kVideoItem);
    const QVRequestPtr r = startDownload(v);
    ended(r, writeFile(videosDir() + QStringLiteral("/clip.flv")));
    EXPECT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kNotDownloaded; }));
}

// ---- parents' bookkeeping ----

TEST_F(ItemStateTest, smartAndFavouriteParentsHearHowEachDownloadEnded)
{
    // Maps each parent's key to the type the registry answers for it. The types decide what a
    // parent hears: S is decremented when the download ends, F has its state set, and U hears
    // nothing.
    env.registry->types = { { QStringLiteral("S"), 2 }, { QStringLiteral("F"), 9 }, { QStringLiteral("U"), 4 } };
    enum End { Done, Failed, Cancelled };
    struct Case {
        QStringList parents;
        End end;
        QStringList calls; // after the start's own setState
    };
    const QString decS = QStringLiteral("decrement S");
    const QString setF = QStringLiteral("setState F");
    // S comes before F in the calls in whichever order the item lists them, as the pairs F, S and
    // S, F show. A finished, a failed and a cancelled download are told to the parents in the same
    // way.
    const Case cases[] = {
        { { QStringLiteral("U"), QStringLiteral("S") }, Done, { decS } },
        { { QStringLiteral("F") }, Done, { setF } },
        { { QStringLiteral("F"), QStringLiteral("S") }, Done, { decS, setF } },
        { { QStringLiteral("S"), QStringLiteral("F") }, Failed, { decS, setF } },
        { { QStringLiteral("S") }, Cancelled, { decS } },
        { { QStringLiteral("U") }, Failed, {} },
    };
    int n = 0;
    for (const Case& c : cases) {
        auto item = makeItem(QStringLiteral("i%1").arg(++n), QVMediaItem::kPhotoItem, c.parents);
        const QVRequestPtr r = startDownload(item);
        // Drops what download() itself caused, so that the next check sees the start report's
        // calls alone: one setState for an item with parent F, none for the others. The list is
        // cleared again before the end for the same reason.
        env.registry->calls.clear();
        began(r);
        EXPECT_EQ(env.registry->calls, c.parents.contains(QStringLiteral("F")) ? QStringList { setF } : QStringList {});
        env.registry->calls.clear();
        if (c.end == Done)
            ended(r, writeFile(photosDir() + QStringLiteral("/i%1.jpg").arg(n)));
        else if (c.end == Failed)
            failed(r, QVContract::kErrorCannotConnectToSite);
        else
            item->cancelDownload();
        EXPECT_EQ(env.registry->calls, c.calls) << "case " << n;
    }
}

// ---- thumbnails ----

TEST_F(ItemStateTest, aSiteThumbnailReplacesThePlaceholderAndTellsTheView)
{
    auto view = std::make_shared<RecordingView>();
    auto item = makeItem(QStringLiteral("t"), QVMediaItem::kVideoItem);
    item->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/t.jpg"));
    // The call does not wait for the fetch: it returns the placeholder at once, queues the request
    // and remembers the view, which is told when the picture arrives.
    const QImage first = item->getThumbnailImageForDelegate(view);
    EXPECT_TRUE(QVMediaItem::isSameImage(first, QVMediaItem::moviePlaceholderImage()));
    EXPECT_TRUE(item->getthumbnailFetchingSate());
    const QVRequestPtr r = router->last(QVContract::kRequestThumbnail);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->requestInfo()->value(QVContract::kMediaUrlKey).toString(), QStringLiteral("http://127.0.0.1:1/t.jpg"));
    EXPECT_EQ(r->requestInfo()->value(QVContract::kSiteId).toString(), QStringLiteral("site.test"));
    // Asking again while the fetch runs queues nothing more.
    item->getThumbnailImageForDelegate(view);
    EXPECT_EQ(router->requests(QVContract::kRequestThumbnail).size(), 1u);

    // Kept as it came, at 120 by 90, unlike a thumbnail made from a downloaded file, which is
    // scaled.
    QImage fetched(120, 90, QImage::Format_RGB32);
    fetched.fill(Qt::red);
    onWorker([&] { responder(r)->didEndWithDataPendingDataRequest(fetched, 0, QVContract::kRequestThumbnail); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return view->thumbnailCalls() == QStringList { QStringLiteral("t") }; }));
    EXPECT_TRUE(view->onMain);
    EXPECT_EQ(item->thumbnailImage(), fetched);
    EXPECT_FALSE(item->getthumbnailFetchingSate());
    EXPECT_TRUE(item->isActualThumbnailImage());
}

TEST_F(ItemStateTest, aDownloadedVideoKeepsThePictureTheListingShowed)
{
    auto view = std::make_shared<RecordingView>();
    auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem);
    v->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/v.jpg"));
    v->getThumbnailImageForDelegate(view);
    const QVRequestPtr fetch = router->last(QVContract::kRequestThumbnail);
    ASSERT_TRUE(fetch);
    QImage fetched(120, 90, QImage::Format_RGB32);
    fetched.fill(Qt::red);
    onWorker([&] { responder(fetch)->didEndWithDataPendingDataRequest(fetched, 0, QVContract::kRequestThumbnail); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->thumbnailImage() == fetched; }));

    const QVRequestPtr r = startDownload(v);
    began(r);
    // Neither this file nor the converted one holds a movie, so no frame can be taken from them. A
    // picture shown after the download can only be the one fetched from the site.
    ended(r, writeFile(videosDir() + QStringLiteral("/clip.flv")));
    ASSERT_EQ(conversions.size(), 1u);
    const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return v->state() == QVMediaItem::kDownloaded; }));
    // What a cell draws (drawing never makes a thumbnail): the same picture, not the placeholder.
    const QImage drawn = v->getThumbnailImageForDelegateAndCreateIfNotExists(view, false);
    EXPECT_FALSE(QVMediaItem::isSameImage(drawn, QVMediaItem::moviePlaceholderImage()));
    EXPECT_EQ(drawn, fetched);
}

// A downloaded movie with no thumbnail file yet: ffmpeg takes its frame on a worker while the view shows the
// placeholder and the window keeps turning; asking again meanwhile starts no second ffmpeg.
TEST_F(ItemStateTest, aDownloadedMoviesFrameIsTakenWithoutHoldingTheLoop)
{
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    const QString frame = tools.filePath(QStringLiteral("frame.png"));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(frame));
    // The ffmpeg script adds one line to this file at each start, which makes the number of runs
    // countable after the processes are gone.
    const QString runs = tools.filePath(QStringLiteral("runs"));
    QVExternalTool::setFfprobePath(qvtest::writeStandIn(tools.filePath(QStringLiteral("ffprobe")),
        QStringLiteral("printf '{\"format\":{\"duration\":\"65.4\"},"
                       "\"streams\":[{\"codec_type\":\"video\",\"width\":40,\"height\":30}]}'")));
    // The script waits a second and then writes the prepared picture to its standard output, where
    // the frame is read from.
    const QString ffmpeg = qvtest::writeStandIn(tools.filePath(QStringLiteral("ffmpeg")),
        QStringLiteral("echo run >> '%1'\nsleep 1\ncat '%2'").arg(runs, frame));
    QVExternalTool::setFfmpegPath(ffmpeg);
    auto view = std::make_shared<RecordingView>();
    auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem);
    // The file holds no movie, so the frame has to come from the external tools instead of the
    // libraries.
    v->setFilePath(writeFile(tools.filePath(QStringLiteral("movie.mp4"))));
    v->setState(QVMediaItem::kDownloaded);
    qvtest::LoopTurns loop;
    bool fired = false;
    QTimer::singleShot(200, [&fired] { fired = true; });

    EXPECT_TRUE(QVMediaItem::isSameImage(v->getThumbnailImageForDelegate(view), QVMediaItem::moviePlaceholderImage()))
        << "the view draws the placeholder while the frame is taken";
    EXPECT_TRUE(v->isCreatingThumbnail());
    EXPECT_TRUE(QVMediaItem::isSameImage(v->getThumbnailImageForDelegate(view), QVMediaItem::moviePlaceholderImage()));
    // The limit of 900 ms is below the script's one second of sleep, so the timer has to fire
    // while the frame is still being taken.
    EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(900)))
        << "a timer due while ffmpeg runs fires";
    ASSERT_TRUE(qvtest::waitUntil([&] { return view->thumbnailCalls() == QStringList { QStringLiteral("v") }; }));
    EXPECT_TRUE(view->onMain);
    EXPECT_FALSE(v->isCreatingThumbnail());
    EXPECT_TRUE(v->isActualThumbnailImage());
    const QImage made = v->thumbnailImage();
    // The thumbnail has the creator's fixed size and not the frame's 40 by 30. The red pixel at
    // its centre shows that it was made from that frame and is not the placeholder.
    EXPECT_EQ(made.size(), QSize(QVVideoThumbanilCreator::kThumbnailWidth, QVVideoThumbanilCreator::kThumbnailHeight));
    EXPECT_EQ(made.pixelColor(made.width() / 2, made.height() / 2), QColor(Qt::red));
    QFile log(runs);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count('\n'), 1) << "one ffmpeg for the two asks";
    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
    QVExternalTool::setFfmpegPath({});
    QVExternalTool::setFfprobePath({});
}

TEST_F(ItemStateTest, thumbnailTimeoutsAreRetriedFiveTimes)
{
    auto item = makeItem(QStringLiteral("t"), QVMediaItem::kPhotoItem);
    item->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/t.jpg"));
    // The view may be null: the fetch runs all the same and there is nobody to tell.
    item->getThumbnailImageForDelegate(nullptr);
    // The count is checked straight after onWorker(), with no turn of the loop, so a thumbnail
    // retry is queued from within the callback on the worker thread. A download's retry is given
    // time by settle().
    for (int i = 1; i <= 5; ++i) {
        const QVRequestPtr r = router->last(QVContract::kRequestThumbnail);
        onWorker([&] {
            responder(r)->didErrorOccuredRequest(
                pluginError(QVContract::kErrorTimedOut), QVContract::kRequestThumbnail);
        });
        EXPECT_EQ(router->requests(QVContract::kRequestThumbnail).size(), size_t(i + 1));
        EXPECT_TRUE(item->getthumbnailFetchingSate());
    }
    const QVRequestPtr sixth = router->last(QVContract::kRequestThumbnail);
    onWorker([&] {
        responder(sixth)->didErrorOccuredRequest(
            pluginError(QVContract::kErrorTimedOut), QVContract::kRequestThumbnail);
    });
    // One first request and five retries. The sixth time-out clears the fetching mark and the
    // counter, so the thumbnail can be asked for again, and leaves the placeholder in place.
    EXPECT_EQ(router->requests(QVContract::kRequestThumbnail).size(), 6u);
    EXPECT_FALSE(item->getthumbnailFetchingSate());
    EXPECT_EQ(item->thumbnailTimeoutCount(), 0);
    EXPECT_TRUE(QVMediaItem::isSameImage(item->thumbnailImage(), QVMediaItem::photoPlaceholderImage()));

    // Another error keeps the fetching mark: no new fetch until the thumbnail is deleted.
    auto other = makeItem(QStringLiteral("u"), QVMediaItem::kPhotoItem);
    other->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/u.jpg"));
    other->getThumbnailImageForDelegate(nullptr);
    const QVRequestPtr ru = router->last(QVContract::kRequestThumbnail);
    onWorker([&] {
        responder(ru)->didErrorOccuredRequest(
            pluginError(QVContract::kErrorCannotConnectToSite), QVContract::kRequestThumbnail);
    });
    other->getThumbnailImageForDelegate(nullptr);
    // Six requests of the first item and one of this one: asking again added nothing.
    EXPECT_EQ(router->requests(QVContract::kRequestThumbnail).size(), 7u);
    EXPECT_TRUE(other->getthumbnailFetchingSate());
}

TEST_F(ItemStateTest, aThumbnailArrivingAfterDeletionOrAfterARealImageIsDropped)
{
    auto item = makeItem(QStringLiteral("t"), QVMediaItem::kPhotoItem);
    item->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/t.jpg"));
    item->getThumbnailImageForDelegate(nullptr);
    const QVRequestPtr r = router->last(QVContract::kRequestThumbnail);
    // Deleting also cancels the running fetch. The answer may already be on its way, so the item
    // must drop it as well, or the deleted picture would come back.
    item->deleteThumbnailImage();
    EXPECT_EQ(RecordingRouter::stub(r)->cancels.load(), 1);
    QImage late(10, 10, QImage::Format_RGB32);
    late.fill(Qt::blue);
    onWorker([&] { responder(r)->didEndWithDataPendingDataRequest(late, 0, QVContract::kRequestThumbnail); });
    EXPECT_TRUE(item->thumbnailImage().isNull());

    // A photo downloaded before its site thumbnail arrived keeps the image made from its file.
    auto photo = makeItem(QStringLiteral("p"), QVMediaItem::kPhotoItem);
    photo->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/p.jpg"));
    photo->getThumbnailImageForDelegate(nullptr);
    const QVRequestPtr rt = router->last(QVContract::kRequestThumbnail);
    // The fetch is still open while the download runs, so its answer comes after the thumbnail
    // made from the file.
    const QVRequestPtr rd = startDownload(photo);
    const QString file = photosDir() + QStringLiteral("/p.jpg");
    QFile::copy(qvtest::fixturesDir() + QStringLiteral("/media/photo-640x480.jpg"), file);
    ended(rd, file);
    const QImage fromFile = photo->thumbnailImage();
    // 480 * 300 / 640 = 225. The late picture is 10 by 10 and blue, so taking it by mistake would
    // show.
    EXPECT_EQ(fromFile.size(), QSize(300, 225));
    onWorker([&] { responder(rt)->didEndWithDataPendingDataRequest(late, 0, QVContract::kRequestThumbnail); });
    EXPECT_EQ(photo->thumbnailImage(), fromFile);
}

TEST_F(ItemStateTest, anItemWithoutAThumbnailShowsNotAvailable)
{
    // With neither a thumbnail address nor a downloaded file there is nothing to fetch or to make,
    // so the answer is final and no request is queued.
    auto noAddress = makeItem(QStringLiteral("n"), QVMediaItem::kPhotoItem);
    EXPECT_TRUE(QVMediaItem::isSameImage(
        noAddress->getThumbnailImageForDelegate(nullptr), QVThumbnailsManager::notAvailableImage()));
    EXPECT_TRUE(router->requests(QVContract::kRequestThumbnail).empty());

    auto gone = makeItem(QStringLiteral("g"), QVMediaItem::kPhotoItem);
    gone->setState(QVMediaItem::kDownloaded);
    // The state says downloaded but the file has gone, as when a user deleted it outside the
    // program.
    gone->setFilePath(env.folder.path() + QStringLiteral("/removed.jpg"));
    EXPECT_TRUE(QVMediaItem::isSameImage(
        gone->getThumbnailImageForDelegate(nullptr), QVThumbnailsManager::notAvailableImage()));
    // Without creating, the type's placeholder answers.
    auto fresh = makeItem(QStringLiteral("f"), QVMediaItem::kVideoItem);
    EXPECT_TRUE(QVMediaItem::isSameImage(
        fresh->getThumbnailImageForDelegateAndCreateIfNotExists(nullptr, false), QVMediaItem::moviePlaceholderImage()));
}

TEST_F(ItemStateTest, aSavedThumbnailFileIsLoadedBeforeOneIsMade)
{
    // The slash in the identifier would name a subfolder; it is removed for the file name, which
    // gives ab.jpeg.
    auto photo = makeItem(QStringLiteral("a/b"), QVMediaItem::kPhotoItem);
    const QString generated = photo->generatedThumbnailPath();
    EXPECT_EQ(generated,
        env.downloads + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder"))
            + QStringLiteral("/Thumbnails/Photo/ab.jpeg"));
    QDir().mkpath(QFileInfo(generated).absolutePath());
    // The saved file is 40 by 30, while a thumbnail made from the photo below would be 300 by 225,
    // so the size tells which of the two was used.
    QImage saved(40, 30, QImage::Format_RGB32);
    saved.fill(Qt::green);
    ASSERT_TRUE(saved.save(generated, "JPEG"));
    photo->setState(QVMediaItem::kDownloaded);
    QDir().mkpath(photosDir());
    QFile::copy(
        qvtest::fixturesDir() + QStringLiteral("/media/photo-320x240.jpg"), photosDir() + QStringLiteral("/x.jpg"));
    photo->setFilePath(photosDir() + QStringLiteral("/x.jpg"));
    EXPECT_EQ(photo->getThumbnailImageForDelegate(nullptr).size(), QSize(40, 30));
}

// ---- preview ----

TEST_F(ItemStateTest, thePreviewAddressIsAskedOnceAndHandedToTheView)
{
    auto view = std::make_shared<RecordingView>();
    auto item = makeItem(QStringLiteral("v"), QVMediaItem::kVideoItem);
    // The first call queues the request and returns an empty address; the second finds the request
    // running and adds none.
    EXPECT_TRUE(item->getPreviewURLForDelegate(view).isEmpty());
    EXPECT_TRUE(item->getPreviewURLForDelegate(view).isEmpty());
    ASSERT_EQ(router->requests(QVContract::kRequestPreviewLink).size(), 1u);
    const QVRequestPtr r = router->last(QVContract::kRequestPreviewLink);
    EXPECT_EQ(r->requestInfo()->value(QVContract::kMediaId).toString(), QStringLiteral("v"));
    EXPECT_EQ(r->requestInfo()->value(QVContract::kSiteId).toString(), QStringLiteral("site.test"));
    const QString page = QStringLiteral("http://127.0.0.1:1/page/v");
    // onWorker() would hang here: it blocks the main thread, and the callback does not return
    // before the view has been called on that thread. The wait below keeps the loop turning until
    // the worker is finished, and the locals captured by reference outlive it.
    QThread* worker = QThread::create(
        [&] { responder(r)->didEndWithDataPendingDataRequest(page, 0, QVContract::kRequestPreviewLink); });
    worker->start();
    // The worker waits for the view, which runs on this (main) thread.
    ASSERT_TRUE(qvtest::waitUntil([&] { return worker->isFinished(); }));
    worker->wait();
    delete worker;
    EXPECT_EQ(view->previewCalls(), QStringList { page });
    EXPECT_TRUE(view->onMain);
    // The address is now kept in the item, so it is returned directly.
    EXPECT_EQ(item->getPreviewURLForDelegate(view), page);
}

// ---- the item's life ----

TEST_F(ItemStateTest, anItemDiesWithItsLastOwnerAndCancelsTheRequestsItLeaves)
{
    auto view = std::make_shared<RecordingView>();
    auto item = makeItem(QStringLiteral("gone"), QVMediaItem::kPhotoItem, { QStringLiteral("P") });
    item->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/gone.jpg"));
    const QVRequestPtr download = startDownload(item);
    began(download);
    item->getThumbnailImageForDelegate(view);
    item->getPreviewURLForDelegate(view);
    const QVRequestPtr thumbnail = router->last(QVContract::kRequestThumbnail);
    const QVRequestPtr preview = router->last(QVContract::kRequestPreviewLink);
    ASSERT_TRUE(thumbnail && preview);
    // The cache has a picture under the item's key while the item lives; its destructor has to
    // take it out, as checked below.
    EXPECT_FALSE(env.registry->cache->thumbnailImageForItemWithKey(QStringLiteral("gone"), false).isNull());

    // The router still holds every request, and each request the item's responder.
    const std::weak_ptr<QVMediaItem> watch = item;
    item.reset();
    // The open requests, their responders and the steps posted so far may refer to the item but
    // must not own it. One strong reference among them would keep the item alive for as long as
    // the router keeps the request.
    ASSERT_TRUE(watch.expired());
    for (const QVRequestPtr& r : { download, thumbnail, preview })
        EXPECT_EQ(RecordingRouter::stub(r)->cancels.load(), 1) << r->requestType();
    EXPECT_TRUE(env.registry->cache->thumbnailImageForItemWithKey(QStringLiteral("gone"), false).isNull());

    // Answers that were on their way when it died reach nobody.
    const size_t eventsBefore = env.handler->events.size();
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = writeFile(photosDir() + QStringLiteral("/gone.jpg"));
    // One late report of each kind, for the three requests. The time-out matters most, because for
    // a living item it would queue a new download.
    onWorker([&] {
        responder(download)->didStartForRequest(QVContract::kRequestDownload);
        responder(download)->setPendingMetaDataType(QStringLiteral("http://x"), QVContract::kMetaDataDownloadUrl);
        responder(download)->didEndWithDataPendingDataRequest(file, 0, QVContract::kRequestDownload);
        responder(download)->didErrorOccuredRequest(
            pluginError(QVContract::kErrorTimedOut), QVContract::kRequestDownload);
        responder(thumbnail)->didEndWithDataPendingDataRequest(image, 0, QVContract::kRequestThumbnail);
        responder(preview)->didEndWithDataPendingDataRequest(
            QStringLiteral("http://p"), 0, QVContract::kRequestPreviewLink);
    });
    settle();
    EXPECT_EQ(env.handler->events.size(), eventsBefore);
    EXPECT_EQ(router->requests(QVContract::kRequestDownload).size(), 1u); // no retry
    EXPECT_TRUE(view->thumbnailCalls().isEmpty());
    EXPECT_TRUE(view->previewCalls().isEmpty());
    EXPECT_TRUE(env.registry->cache->thumbnailImageForItemWithKey(QStringLiteral("gone"), false).isNull());
}

TEST_F(ItemStateTest, aVideoThatDiesDuringItsConversionIgnoresTheConversionsEnd)
{
    auto v = makeItem<QVVideoItem>(QStringLiteral("v"), QVMediaItem::kVideoItem);
    const QVRequestPtr r = startDownload(v);
    began(r);
    const QString flv = writeFile(videosDir() + QStringLiteral("/clip.flv"));
    ended(r, flv);
    ASSERT_EQ(conversions.size(), 1u);
    const std::weak_ptr<QVMediaItem> watch = v;
    // The kept conversion request and its delegate outlast the item, so the delegate must cope
    // with an item that is gone.
    v.reset();
    ASSERT_TRUE(watch.expired());
    const QString mp4 = writeFile(videosDir() + QStringLiteral("/clip.mp4"));
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionEndAtPath(mp4); });
    onWorker([&] { conversions[0]->requestInfo()->conversionDelegate()->didConversionErrorOccured(QVError()); });
    settle();
    EXPECT_TRUE(QFileInfo::exists(flv)); // nothing moved or removed the original
    // Dying in the middle of a download sends no "remove", and neither do the late reports.
    EXPECT_EQ(env.handler->eventsFor(QStringLiteral("v")), (QStringList { QStringLiteral("add") }));
}

// ---- saving ----

TEST_F(ItemStateTest, itemsWriteAndReadTheirFields)
{
    // The slash in the identifier must survive saving, as it is removed for file names and nowhere
    // else.
    auto v = makeItem<QVVideoItem>(
        QStringLiteral("v/1"), QVMediaItem::kVideoItem, { QStringLiteral("A1"), QStringLiteral("A2") });
    v->setTitleForDisplay(QStringLiteral("Shown"));
    v->setItemLicenseInfo(QStringLiteral("cc"));
    v->setPreviewURL(QStringLiteral("http://127.0.0.1:1/p"));
    v->setThumbnailURL(QStringLiteral("http://127.0.0.1:1/t"));
    v->setFilePath(QStringLiteral("/tmp/x.mp4"));
    v->setAuthor(QStringLiteral("someone"));
    v->setDescription(QStringLiteral("line1\nline2"));
    v->setRating(4.5);
    v->setIsRestricted(true);
    // The offset of 19800 s is five and a half hours. The comparison below is one of moments in
    // time, so it would also hold if the date were read back in another zone.
    v->setDateAdded(QDateTime(QDate(2008, 5, 21), QTime(14, 3), Qt::OffsetFromUTC, 19800));
    v->setPlayTime(QStringLiteral("01:02:03"));
    // A running download cannot go on after a restart, so this state must read back as not
    // downloaded.
    v->setState(QVMediaItem::kDownloading);

    QVSaveDataConversion writer;
    writer.initializeXmlWriter();
    // An item writes its node inside one that is already open. The reader therefore steps twice,
    // first to the outer node and then to the item's, before the item reads its fields.
    writer.createElementNodeForKey(QStringLiteral("Aggregate_Node"));
    v->serializeWithObject(writer);
    const QByteArray bytes = writer.xmlWriter()->documentBytes();

    QVSaveDataConversion reader;
    // The return value reports an error, so false means that the document was read.
    ASSERT_FALSE(reader.initializeXmlReaderWithData(bytes));
    reader.setNextNode(); // Aggregate_Node
    reader.setNextNode(); // MediaItem_Node
    auto back = std::make_shared<QVVideoItem>();
    back->deserializeWithObject(reader);
    EXPECT_EQ(back->itemID(), QStringLiteral("v/1"));
    EXPECT_EQ(back->title(), v->title());
    EXPECT_EQ(back->titleForDisplay(), QStringLiteral("Shown"));
    EXPECT_EQ(back->siteKey(), QStringLiteral("site.test"));
    EXPECT_EQ(back->downloadURL(), v->downloadURL());
    EXPECT_EQ(back->previewURL(), v->previewURL());
    EXPECT_EQ(back->thumbnailURL(), v->thumbnailURL());
    EXPECT_EQ(back->filePath(), QStringLiteral("/tmp/x.mp4"));
    EXPECT_EQ(back->itemLicenseInfo(), QStringLiteral("cc"));
    EXPECT_EQ(back->author(), QStringLiteral("someone"));
    EXPECT_EQ(back->description(), QStringLiteral("line1\nline2"));
    EXPECT_DOUBLE_EQ(back->rating(), 4.5);
    EXPECT_TRUE(back->isRestricted());
    EXPECT_EQ(back->dateAdded(), v->dateAdded());
    EXPECT_EQ(back->state(), QVMediaItem::kNotDownloaded); // saved while downloading
    EXPECT_EQ(back->parentAggregates(), (QStringList { QStringLiteral("A1"), QStringLiteral("A2") }));
    EXPECT_EQ(back->playTime(), QStringLiteral("01:02:03"));
    EXPECT_EQ(v->state(), QVMediaItem::kDownloading); // the item's own state is left as it was
}

TEST(VideoPlayTime, durationsShowHoursMinutesAndWholeSeconds)
{
    // 3723.5 s is 3600 + 120 + 3.5, shown as 01:02:03 with the fraction dropped.
    EXPECT_EQ(QVVideoItem::playTimeStringForDuration(3723.5), QStringLiteral("01:02:03"));
    // 90061.9 s is a day of 86400 s and 3661.9 s more. The hours start again after a day, so the
    // text is 01:01:01 and not 25:01:01.
    EXPECT_EQ(QVVideoItem::playTimeStringForDuration(90061.9), QStringLiteral("01:01:01"));
    EXPECT_EQ(QVVideoItem::playTimeStringForDuration(0.4), QStringLiteral("00:00:00"));
    // A negative duration and one that is not a number give no text at all, which a caller can
    // tell apart from the 00:00:00 of a very short movie.
    EXPECT_FALSE(QVVideoItem::playTimeStringForDuration(-1).has_value());
    EXPECT_FALSE(QVVideoItem::playTimeStringForDuration(std::nan("")).has_value());

    auto v = std::make_shared<QVVideoItem>();
    v->setPlayTime(QStringLiteral("00:10:00"));
    // There is no file to read, so the old play time is cleared instead of being kept.
    v->setPlayTimeForMovie(); // not downloaded
    EXPECT_TRUE(v->playTime().isEmpty());
}

} // namespace
