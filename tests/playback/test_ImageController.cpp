/*
 * Drives the full-screen photo player with key presses, clicks, remote codes and deletions, then
 * compares what it shows, posts and plays with what is expected. The fixture tests that play a
 * list start one with startAndWait(), send input to the player's image view, and read the outcome
 * back through shownId(), the posted states, the recorded sounds and the host's record of browser
 * calls. Those records pile up during a test, so expected counts are running totals unless a test
 * clears them. Leaving through the fade ends later than the call that asks for it, which is why
 * such tests wait for the browser before checking the closed state.
 */
#include "PhotoTestKit.h"
#include "support/OrientedPhoto.h"
#include "support/Screenshot.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "platform/NotificationCenter.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Photo/QVImageView.h"

#include <QImageReader>
#include <QTest>
#include <QToolButton>

#include "platform/RemoteCode.h"
#include "support/QtPrinters.h"

using namespace phototest;
using playbacktest::makeItem;

namespace {

// Asks the player afresh on each use, because the view is gone once the photo display has closed;
// a pointer kept across a close would dangle or be null.
QVImageView* view(const QVImageController& player)
{
    return player.imageView();
}

// Keeps the image readers' allocation limit low for one test.
class ScopedAllocationLimit {
public:
    // The member initialiser runs before the body, so the old limit is read before the new one
    // replaces it.
    explicit ScopedAllocationLimit(int megabytes)
        : mOld(QImageReader::allocationLimit())
    {
        QImageReader::setAllocationLimit(megabytes);
    }
    // The limit belongs to the whole process, not to one reader. Restoring it in the destructor
    // also covers a test that returns early from a failed ASSERT.
    ~ScopedAllocationLimit() { QImageReader::setAllocationLimit(mOld); }

private:
    int mOld;
};

} // namespace

// The list puts three unplayable photos, each for a different reason, between a and b, and a video
// between b and c. Stepping must pass over the unplayable ones but stop at the video, so c is out
// of reach from b even though it could be shown.
TEST_F(PhotoPlayerTest, KeysMoveThroughThePlayablePhotosOnly)
{
    const auto a = photo(QStringLiteral("a"));
    const auto notDownloaded = photo(QStringLiteral("n"), QVMediaItem::kNotDownloaded);
    const auto restricted = photo(QStringLiteral("r"));
    restricted->setIsRestricted(true);
    // Nothing creates gone.png, so this item claims to be viewed while its file is absent; the
    // state alone must not make it playable.
    const auto missing = photo(QStringLiteral("m"), QVMediaItem::kViewed, dir.filePath(QStringLiteral("gone.png")));
    const auto b = photo(QStringLiteral("b"), QVMediaItem::kViewed);
    const auto v = video(QStringLiteral("v"));
    const auto c = photo(QStringLiteral("c"));
    const QVPlayList list(collection(
        QStringLiteral("lib"), QVAggregate::kDefaultAggregate, { a, notDownloaded, restricted, missing, b, v, c }));

    startAndWait(a, list);
    EXPECT_EQ(postedStates, QList<int>({ QVImageController::kStatePhotoFullScreen }));
    EXPECT_EQ(a->state(), QVMediaItem::kViewed); // a new photo counts as seen
    // The buttons follow the neighbours in the list: a is the first item, and b can be reached
    // after it.
    EXPECT_FALSE(player.previousButton()->isEnabled());
    EXPECT_TRUE(player.nextButton()->isEnabled());

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString shown; // afterwards
        // A running total, not a count per step: the first Left at the start makes 1, the Right
        // that meets the video makes 2, and the steps that move or are ignored add nothing.
        int sounds; // "Cut.aiff" played so far
    };
    const Step steps[] = {
        { Qt::Key_Left, Qt::NoModifier, QStringLiteral("a"), 1 }, // nothing before the first
        { Qt::Key_Right, Qt::NoModifier, QStringLiteral("b"), 1 }, // past the unplayable three
        { Qt::Key_Right, Qt::NoModifier, QStringLiteral("b"), 2 }, // the next playable item is a video
        { Qt::Key_Left, Qt::ShiftModifier, QStringLiteral("b"), 2 }, // modified arrows do nothing
        { Qt::Key_Left, Qt::NoModifier, QStringLiteral("a"), 2 },
    };
    for (const Step& step : steps) {
        QTest::keyClick(view(player), step.key, step.modifiers);
        SCOPED_TRACE(step.shown.toStdString());
        EXPECT_EQ(shownId(), step.shown);
        EXPECT_EQ(sounds.played.count(QVImageController::kEndSound), step.sounds);
        EXPECT_TRUE(photoOnScreen());
    }
    // Later photos replace each other without a fade and without leaving full screen.
    EXPECT_FALSE(player.isFadeInRunning());
    // Still the single state from the start: stepping between photos posts nothing further, so
    // listeners see one viewing.
    EXPECT_EQ(postedStates, QList<int>({ QVImageController::kStatePhotoFullScreen }));

    // With the restriction lifted the restricted photo is next; with sounds off the end is silent.
    defaults.set(kViewRestrictedVideos, 0);
    defaults.set(kPlaySoundEffects, 0);
    // From a, the item that was not downloaded is still passed over, and r is now the first
    // playable one after it.
    QTest::keyClick(view(player), Qt::Key_Right);
    EXPECT_EQ(shownId(), QStringLiteral("r"));
    QTest::keyClick(view(player), Qt::Key_Left);
    // The first Left went from r to a; this one meets the start of the list, where a sound was
    // played earlier. With sound effects off the total must stay at 2.
    QTest::keyClick(view(player), Qt::Key_Left);
    EXPECT_EQ(shownId(), QStringLiteral("a"));
    EXPECT_EQ(sounds.played.count(QVImageController::kEndSound), 2);
}

// Follows one viewing from start to close and into a second one, so that state left over from the
// first would show up. Escape starts a fade, hence the wait before the closed state is checked.
TEST_F(PhotoPlayerTest, EscapeFadesBackToTheBrowser)
{
    const auto a = photo(QStringLiteral("a"));
    const QVPlayList list({ a });
    startAndWait(a, list);
    // The application status is a set of bits, so the playing flag is masked out rather than
    // compared with the whole value.
    EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);

    QTest::keyClick(view(player), Qt::Key_Escape);
    ASSERT_TRUE(waitForBrowser());
    EXPECT_EQ(
        postedStates, QList<int>({ QVImageController::kStatePhotoFullScreen, QVImageController::kStatePhotoClosed }));
    EXPECT_EQ(host.browserRestores, QList<bool>({ true }));
    // A fatal check, since first() on an empty list is not allowed.
    ASSERT_EQ(host.selectedItems.size(), 1);
    EXPECT_EQ(host.selectedItems.first(), a);
    EXPECT_FALSE(player.displayWindow());
    EXPECT_EQ(player.getPlayMode(), QVPlayController::kModeIdle);
    EXPECT_EQ(QVAppStatus::appStatus().appMode(), QVAppStatus::kModeNoPlayback);
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);

    // The next viewing fades in again.
    player.setPlayMode(QVPlayController::kModeFullScreen);
    // The close put the play mode back to idle, so full screen had to be chosen again before this
    // call.
    player.playItemOfAggregate(a, list);
    // Checked straight after the call, while the fade must still be under way; the wait below then
    // lets it reach the screen.
    EXPECT_TRUE(player.isFadeInRunning());
    ASSERT_TRUE(qvtest::waitUntil([this] { return photoOnScreen(); }));
}

// The list has a video in the middle and a restricted photo at the end, so both a step forward and
// the wrap to the start have something to skip: a, past v to b, past h to a, then b again.
TEST_F(PhotoPlayerTest, TheSlideshowSkipsVideosAndWraps)
{
    const auto a = photo(QStringLiteral("a"));
    const auto v = video(QStringLiteral("v"));
    const auto b = photo(QStringLiteral("b"));
    const auto hidden = photo(QStringLiteral("h"));
    hidden->setIsRestricted(true);
    const QVPlayList list({ a, v, b, hidden });
    startAndWait(a, list);

    QTest::keyClick(view(player), Qt::Key_Space);
    EXPECT_TRUE(player.isSlideshowInProgress());
    EXPECT_TRUE(player.isSlideShowTimerRunning());
    EXPECT_EQ(player.slideShowButtonImage(), QVImageController::kPauseImage);

    // Each step: the next playable photo, past the video, then round to the first.
    const QString expected[] = { QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("b") };
    for (const QString& id : expected) {
        // Calling the step directly saves waiting for the timer three times. The timer must still
        // be running afterwards, or the show would stop at that photo.
        player.doSlideShow();
        EXPECT_EQ(shownId(), id);
        EXPECT_TRUE(player.isSlideShowTimerRunning());
    }
    // Showing a photo fills in its dimension, so an item whose dimension is still empty was not
    // opened on the way past.
    EXPECT_EQ(v->dimension(), QString()); // the video was never read as a picture

    // One real tick moves on by itself.
    ASSERT_TRUE(qvtest::waitUntil([this] { return shownId() == QStringLiteral("a"); }));

    // A click stops it.
    QTest::mouseClick(view(player), Qt::LeftButton);
    // The flag, the timer and the button picture are checked separately because a show that looks
    // stopped could still have a live timer that changes the photo later.
    EXPECT_FALSE(player.isSlideshowInProgress());
    EXPECT_FALSE(player.isSlideShowTimerRunning());
    EXPECT_EQ(player.slideShowButtonImage(), QVImageController::kPlayImage);
}

// Every row starts at b in a list of a, b, c. One deletion moves on to c; a second one removes the
// last photo, which leads to the browser, or round to a when a slideshow runs. A site listing
// refuses the deletion and keeps showing b.
TEST_F(PhotoPlayerTest, DeletingMovesOnOrLeaves)
{
    struct Row {
        const char* name;
        int collectionType;
        bool slideshow;
        bool deleteTwice;
        // Given without the row's number, which is added when comparing: "c" in the first row
        // means the item c1.
        const char* shownAfter; // "" = back in the browser
        bool deleted;
    };
    const Row rows[] = {
        { "from the library, to the next photo", QVAggregate::kDefaultAggregate, false, false, "c", true },
        { "the last one without a slideshow", QVAggregate::kUserAggregate, false, true, "", true },
        { "the last one with a slideshow wraps", QVAggregate::kSmartAggregate, true, true, "a", true },
        { "a site listing is left alone", QVAggregate::kSiteListingAggregate, false, false, "b", false },
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The fixture lives through all rows, so the number keeps their items and collections
        // apart: a1, b1, c1 and coll1, then a2, b2, c2 and coll2.
        const QString suffix = QString::number(++n);
        const auto a = photo(QStringLiteral("a") + suffix);
        const auto b = photo(QStringLiteral("b") + suffix);
        const auto c = photo(QStringLiteral("c") + suffix);
        const auto list = collection(QStringLiteral("coll") + suffix, row.collectionType, { a, b, c });
        startAndWait(b, QVPlayList(list));
        if (row.slideshow)
            player.slideShow();
        // Drops what starting the photo or earlier rows recorded, so the count below covers this
        // row's deletions alone.
        sounds.played.clear();

        QTest::keyClick(view(player), Qt::Key_Backspace);
        if (row.deleteTwice) {
            // Shows that the first deletion moved on to c before the second key is sent; otherwise
            // the second could hit another photo unnoticed.
            EXPECT_EQ(shownId(), QStringLiteral("c") + suffix);
            QTest::keyClick(view(player), Qt::Key_Delete);
        }
        EXPECT_EQ(list->indexOfObject(b) == QVAggregate::kNotFound, row.deleted);
        // One sound per deletion carried out: none when the listing refuses, two when both keys
        // delete, otherwise one.
        EXPECT_EQ(sounds.played.count(QVImageController::kDeleteSound), !row.deleted ? 0 : row.deleteTwice ? 2 : 1);
        const QString after = QString::fromUtf8(row.shownAfter);
        if (after.isEmpty()) {
            ASSERT_TRUE(waitForBrowser());
            EXPECT_FALSE(player.getMediaItem());
            // The player has already closed itself here, so the close at the end of the loop is
            // skipped.
            continue;
        }
        EXPECT_EQ(shownId(), after + suffix);
        EXPECT_TRUE(photoOnScreen());
        // Rows that still show a photo are closed by hand, so that the next row starts from the
        // browser.
        player.changeToBrowserView();
        ASSERT_TRUE(waitForBrowser());
    }
}

// The deletions go through the item handler and not through the player, which has to notice them
// by itself. The same item b sits in two collections, and the key tells which one lost it. After b
// and c are gone, a is still in the list but lies before the deleted photo, so without a slideshow
// the player leaves.
TEST_F(PhotoPlayerTest, APhotoThatDisappearsMakesWayForTheNext)
{
    const auto a = photo(QStringLiteral("a"));
    const auto b = photo(QStringLiteral("b"));
    const auto c = photo(QStringLiteral("c"));
    const auto list = collection(QStringLiteral("user"), QVAggregate::kUserAggregate, { a, b, c });
    const auto other = collection(QStringLiteral("other"), QVAggregate::kUserAggregate, { b });
    startAndWait(b, QVPlayList(list));

    // Taken out of another collection: this list still holds it.
    registry->itemHandler()->deleteMediaItemFromAggregateWithKey(b, other->aggregateKey());
    EXPECT_EQ(shownId(), QStringLiteral("b"));

    // Taken out of this one elsewhere in the program: the next photo shows.
    registry->itemHandler()->deleteMediaItemFromAggregateWithKey(b, list->aggregateKey());
    EXPECT_EQ(shownId(), QStringLiteral("c"));
    EXPECT_TRUE(photoOnScreen());

    // The last one goes too: back to the browser.
    registry->itemHandler()->deleteMediaItemFromAggregateWithKey(c, list->aggregateKey());
    ASSERT_TRUE(waitForBrowser());
}

// A stored dimension with two non-zero numbers is kept, even where it disagrees with the file:
// 1600x1200 stays although the picture is 160x120. A missing, incomplete or zero one is replaced
// by the size read. When the file cannot be shown, the stored text is left as it was and the view
// carries a message.
TEST_F(PhotoPlayerTest, DimensionsAreKeptReadOrLeftAlone)
{
    const QString file = writePhoto(dir, QStringLiteral("p.jpg"), QSize(160, 120));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    {
        // The inner block closes the file, which puts its bytes on disk before the player reads
        // it. The name says PNG but the content is plain text, so the file exists and still fails
        // to decode.
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    struct Row {
        QString path, dimension, stored, message;
    };
    const Row rows[] = {
        { file, QStringLiteral("1600x1200"), QStringLiteral("1600x1200"), QString() },
        { file, QStringLiteral("1600"), QStringLiteral("160x120"), QString() },
        { file, QString(), QStringLiteral("160x120"), QString() },
        { file, QStringLiteral("0x0"), QStringLiteral("160x120"), QString() },
        { broken, QString(), QString(), QStringLiteral("damaged") },
        { dir.filePath(QStringLiteral("gone.png")), QStringLiteral("5x5"), QStringLiteral("5x5"),
            QStringLiteral("missing") },
    };
    player.setPlayMode(QVPlayController::kModeFullScreen);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dimension.toStdString() + " " + row.path.toStdString());
        // A new item for each row, so that a dimension written by the row before cannot be
        // mistaken for this row's result.
        const auto item = makeItem(QStringLiteral("p"), QVMediaItem::kViewed, row.path, false, 1);
        item->setDimension(row.dimension);
        player.setMediaItem(item);
        // Called directly instead of starting a list; the photo or message is checked right after
        // it, so it must be ready when the call returns.
        player.imageQuicklook(row.path);
        EXPECT_EQ(item->dimension(), row.stored);
        if (row.message.isEmpty()) {
            EXPECT_FALSE(view(player)->image().isNull());
            EXPECT_TRUE(view(player)->message().isEmpty());
        } else {
            EXPECT_TRUE(view(player)->image().isNull());
            EXPECT_TRUE(view(player)->message().contains(row.message)) << view(player)->message().toStdString();
        }
    }
}

TEST_F(PhotoPlayerTest, AFortyMegapixelPhotoIsDecodedAtScreenSize)
{
    // 7746 x 5164 pixels: 160 MB once decoded whole. Grey keeps the test's own picture small in memory.
    QImage big(7746, 5164, QImage::Format_Grayscale8);
    // Each row takes one grey value that starts again after 255. Filling bytesPerLine() rather
    // than the width covers the padding too, as rows are aligned to four bytes: 7748 for 7746
    // pixels.
    for (int y = 0; y < big.height(); ++y)
        memset(big.scanLine(y), y % 256, big.bytesPerLine());
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(big.save(path, "JPEG", 80));
    // Lets go of about 40 million bytes before the decoding starts.
    big = QImage();

    // Readers may take 32 MB at most here: decoding the whole photo is refused, the screen-sized one is not.
    const ScopedAllocationLimit limit(32);
    // A control: an ordinary full read must fail under this limit, otherwise the rest would prove
    // nothing. Even at one byte a pixel, 7746 x 5164 is above 32 MB.
    EXPECT_TRUE(QImageReader(path).read().isNull());

    const auto item = photo(QStringLiteral("big"), QVMediaItem::kDownloaded, path);
    startAndWait(item, QVPlayList({ item }));
    const QImage& shown = view(player)->image();
    ASSERT_FALSE(shown.isNull());
    // The window size is in logical pixels; the ratio turns it into device pixels. A window of 800
    // x 600 at ratio 2 allows a picture of 1600 x 1200.
    const QSize screen = player.displayWindow()->size() * player.displayWindow()->devicePixelRatioF();
    EXPECT_LE(shown.width(), screen.width());
    EXPECT_LE(shown.height(), screen.height());
    // Four bytes a pixel is the most a screen-sized picture may take. The cast makes the product a
    // qsizetype instead of an int.
    EXPECT_LE(shown.sizeInBytes(), qsizetype(screen.width()) * screen.height() * 4);
    // The item and the view keep the photo's true size, not that of the reduced picture, so layout
    // does not depend on how small it was decoded.
    EXPECT_EQ(item->dimension(), QStringLiteral("7746x5164"));
    EXPECT_EQ(view(player)->size(), QSizeF(7746, 5164));
}

TEST_F(PhotoPlayerTest, PhotosStandUprightAsTheirOrientationTagSays)
{
    // Twice as wide as high, so a quarter turn that is missed, or made once too often, shows in
    // the size as well as in the picture.
    const QSize stored(160, 80);
    QList<std::shared_ptr<QVMediaItem>> items;
    for (const qvtest::Orientation& o : qvtest::allOrientations()) {
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(o.tag));
        ASSERT_TRUE(qvtest::writeOrientedJpeg(path, stored, o.tag));
        items << photo(QStringLiteral("o%1").arg(o.tag), QVMediaItem::kDownloaded, path);
    }
    // Stepped through with the arrow key, as a viewer does.
    startAndWait(
        items.constFirst(), QVPlayList(collection(QStringLiteral("lib"), QVAggregate::kDefaultAggregate, items)));
    for (const qvtest::Orientation& o : qvtest::allOrientations()) {
        SCOPED_TRACE(o.tag);
        // The photo with tag 1 is on screen from the start. One key press for each later tag keeps
        // list and loop in step, which relies on allOrientations() giving the tags in rising order
        // from 1.
        if (o.tag > 1)
            QTest::keyClick(view(player), Qt::Key_Right);
        // Fatal, because after one missed step every later photo would be compared with the wrong
        // orientation.
        ASSERT_EQ(shownId(), QStringLiteral("o%1").arg(o.tag));
        // Tag 6 is a quarter turn, so 160 x 80 becomes 80 x 160; picture, view size and stored
        // dimension must all agree on the turned size.
        const QSize upright = qvtest::uprightSize(o, stored);
        EXPECT_TRUE(qvtest::standsUpright(view(player)->image(), o, upright));
        EXPECT_EQ(view(player)->size(), QSizeF(upright));
        EXPECT_EQ(
            player.getMediaItem()->dimension(), QStringLiteral("%1x%2").arg(upright.width()).arg(upright.height()));
        // A phone held upright writes its picture on its side and tags it 6: for the gallery, as the player shows it.
        if (o.tag == 6) {
            EXPECT_TRUE(qvtest::picture(player.displayWindow(), QStringLiteral("play-photo-portrait")));
        }
    }
}

TEST(PhotoViewGeometry, PhotosShrinkToFitAndAreCentred)
{
    struct Row {
        QSizeF photo;
        QRectF bounds, drawn;
    };
    // The smaller of the two side ratios decides, and it is held at 1. For 1600 x 800 the ratios
    // are 0.5 and 0.75, so it is drawn 800 x 400 and the 200 left over put it at y = 100. For 600
    // x 1200 the ratio 0.5 gives 300 x 600 at x = 250. The 100 x 50 photo keeps its size and is
    // centred at 350, 275.
    const Row rows[] = {
        { { 1600, 1200 }, { 0, 0, 800, 600 }, { 0, 0, 800, 600 } },
        { { 1600, 800 }, { 0, 0, 800, 600 }, { 0, 100, 800, 400 } },
        { { 100, 50 }, { 0, 0, 800, 600 }, { 350, 275, 100, 50 } }, // never enlarged
        { { 600, 1200 }, { 0, 0, 800, 600 }, { 250, 0, 300, 600 } },
    };
    for (const Row& row : rows)
        EXPECT_EQ(QVImageView::fittedRect(row.photo, row.bounds), row.drawn);
}

TEST_F(PhotoPlayerTest, TheHandlerShowsPhotosFullScreenWithThisPlayer)
{
    // A handler of its own, wired with a test player for movies and the real photo controller, so
    // that the choice between them for a photo is what gets tested.
    QVPlayHandler wired;
    wired.setAppController(&host);
    wired.setPlayerMakers([] { return std::make_unique<playbacktest::TestPlayer>(); },
        [] { return std::make_unique<QVImageController>(); });
    const auto a = photo(QStringLiteral("a"));
    wired.playItemInAggregate(a, QVPlayList({ a }));
    // Gives null if the handler made some other kind of controller, which the next line turns into
    // a clear failure.
    auto* photos = qobject_cast<QVImageController*>(wired.imageController());
    ASSERT_TRUE(photos);
    EXPECT_EQ(wired.getCurrentController(), photos);
    EXPECT_EQ(photos->getPlayMode(), QVPlayController::kModeFullScreen);
    EXPECT_EQ(QVAppStatus::appStatus().appMode(), QVAppStatus::kModeFullScreen);
    ASSERT_TRUE(qvtest::waitUntil([photos] { return photos->imageView() && photos->displayWindow(); }));
    // The wait above saw a view; after this call there is none, so asking the handler must itself
    // take the photo down before it answers.
    EXPECT_TRUE(wired.isWindowClosed());
    EXPECT_FALSE(photos->imageView());
}

// Feeds button codes straight into the view's handler, so no remote is needed. Right and left
// behave like the arrow keys, while Menu differs from Escape in closing without a fade.
TEST_F(PhotoPlayerTest, RemoteButtonsStepAndLeave)
{
    const auto a = photo(QStringLiteral("a"));
    const auto b = photo(QStringLiteral("b"));
    startAndWait(a, QVPlayList({ a, b }));
    view(player)->onRemoteButtonDown(RemoteCode::kRight);
    EXPECT_EQ(shownId(), QStringLiteral("b"));
    view(player)->onRemoteButtonDown(RemoteCode::kLeft);
    EXPECT_EQ(shownId(), QStringLiteral("a"));
    view(player)->onRemoteButtonDown(4); // volume: nothing for photos
    EXPECT_EQ(shownId(), QStringLiteral("a"));
    // Menu leaves at once, without the fade.
    view(player)->onRemoteButtonDown(RemoteCode::kMenu);
    // There is no wait here on purpose: the view must be gone and the closed state reached by the
    // time the button call returns.
    EXPECT_FALSE(player.imageView());
    EXPECT_EQ(player.getState(), QVImageController::kStatePhotoClosed);
    EXPECT_EQ(host.browserRestores, QList<bool>({ true }));
}
