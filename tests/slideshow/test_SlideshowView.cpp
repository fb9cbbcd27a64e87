/*
 * Drives the slide show view through its photos, transitions, music and end by calling its timer
 * handlers by hand. The fixture saves three plain-coloured photos and gives the view a clock that
 * returns mNow, a delegate that counts ends and a player that only keeps a log. A test calls
 * displayTimeout to leave a photo, moves mNow on and calls timerFired to advance the transition;
 * the colour at the centre then tells which photo is up. The last test places the view in the
 * full-screen window instead.
 */
#include "slideshow/QVMusicPlayer.h"
#include "slideshow/QVSlideShowWindow.h"
#include "slideshow/QVSlideshowPlaylist.h"
#include "slideshow/QVSlideshowView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The player is moved into the view, out of the test's reach, so what it did is kept in a shared
// object that both can hold. The lists and counts grow with each call, while playing holds the
// state after the latest one.
struct SoundLog {
    QStringList plays;
    int stops = 0;
    bool playing = false;
};

class FakeMusicPlayer : public QVMusicPlayer {
public:
    explicit FakeMusicPlayer(std::shared_ptr<SoundLog> log)
        : mLog(std::move(log))
    {
    }
    void playLooping(const QString& path) override
    {
        mLog->plays << path;
        mLog->playing = true;
    }
    void stop() override
    {
        ++mLog->stops;
        mLog->playing = false;
    }

private:
    std::shared_ptr<SoundLog> mLog;
};

// Counts the calls of endSlideshow, so that a test can tell a show that ended once from one that
// ended twice.
class FakeEditor : public QVSlideshowViewDelegate {
public:
    bool isPreview() const override { return preview; }
    void endSlideshow() override { ++ends; }
    bool preview = false;
    int ends = 0;
};

// PNG keeps colours without loss, so these values can be compared exactly after the photos have
// been saved and loaded again.
const QRgb kColors[] = { qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 60, 220) };

class SlideshowViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        for (int i = 0; i < 3; ++i) {
            QImage image(80, 60, QImage::Format_RGB32);
            image.fill(kColors[i]);
            const QString path = mDir.filePath(QStringLiteral("%1.png").arg(i));
            ASSERT_TRUE(image.save(path));
            mPhotos << path;
        }
        makeView();
    }

    // Starts over with a fresh delegate, log and view, for tests that need more than one show. The
    // former view goes when mView is assigned; its player still holds the former log, so a late
    // stop does not show up in the new one.
    void makeView()
    {
        mEditor = FakeEditor();
        mSound = std::make_shared<SoundLog>();
        mView = std::make_unique<QVSlideshowView>();
        mView->resize(160, 120);
        // Reads mNow at each call, so a test moves time by adding to it. A second view carries on
        // from the time reached by the first.
        mView->setClock([this] { return mNow; });
        mView->setDelegate(&mEditor);
        mView->setMusicPlayer(std::make_unique<FakeMusicPlayer>(mSound));
        mView->setImages(mPhotos);
    }

    // Runs the transition that the display timer starts, to its end.
    void runTransition()
    {
        mView->displayTimeout();
        // Two steps of 0.5 make up the one second a transition lasts: 100.0, 100.5, 101.0. Halves
        // are exact in binary, so no rounding can leave the second step just short of the end.
        mNow += 0.5;
        mView->timerFired();
        mNow += 0.5;
        mView->timerFired();
    }
    // The middle of the 160 by 120 view. The 80 by 60 photos have the same shape.
    QRgb centre() { return mView->currentFrame().pixel(80, 60); }

    // Removes the photos when it is destroyed. It is declared before mView, so the files outlast
    // the view that was given their paths.
    QTemporaryDir mDir;
    QStringList mPhotos;
    double mNow = 100.0;
    // The view is given this object's address; the order of the members lets the delegate outlive
    // the view.
    FakeEditor mEditor;
    std::shared_ptr<SoundLog> mSound = std::make_shared<SoundLog>();
    std::unique_ptr<QVSlideshowView> mView;
};

TEST_F(SlideshowViewTest, EachPhotoStaysForItsDelayThenTransitionsForOneSecond)
{
    mView->setTransitions({ 1, 4, 0 });
    mView->setDelays({ 5, 2, 7 });
    // Delays are in seconds and the interval in milliseconds, so photo 0's 5 becomes 5000.
    EXPECT_EQ(mView->displayInterval(), 5000);
    EXPECT_EQ(centre(), kColors[0]);

    mView->displayTimeout();
    EXPECT_TRUE(mView->isDoingTransition());
    EXPECT_TRUE(mView->isTransitionTimerActive());
    // -1 means that no wait is running: the next photo's delay starts only when the transition is
    // over.
    EXPECT_EQ(mView->displayInterval(), -1);
    mNow += 0.5;
    mView->timerFired();
    EXPECT_TRUE(mView->isDoingTransition());
    const QRgb middle = centre();
    EXPECT_NE(middle, kColors[0]);
    EXPECT_NE(middle, kColors[1]);
    mNow += 0.5;
    mView->timerFired();
    EXPECT_FALSE(mView->isDoingTransition());
    EXPECT_FALSE(mView->isTransitionTimerActive());
    EXPECT_EQ(mView->imageIndex(), 1);
    EXPECT_EQ(mView->displayInterval(), 2000);
    EXPECT_EQ(centre(), kColors[1]);
}

TEST_F(SlideshowViewTest, APlaylistStartsTheShowWithItsMusic)
{
    QVSlideshowPlaylist playlist;
    playlist.images = mPhotos;
    playlist.transitions = { 4, 4, 4 };
    playlist.delays = { 7, 1, 1 };
    playlist.audioFilePath = mDir.filePath(QStringLiteral("song.mp3"));
    mView->show();
    // The view is already visible here, so the music starts with the playlist and not with a later
    // show event.
    mView->setPlaylist(playlist);
    EXPECT_EQ(mView->displayInterval(), 7000);
    EXPECT_EQ(mSound->plays, QStringList { playlist.audioFilePath });
    EXPECT_EQ(centre(), kColors[0]);
    mView->displayTimeout();
    EXPECT_TRUE(mView->isDoingTransition());
}

TEST_F(SlideshowViewTest, WithoutLoopTheShowEndsWhenTheLastPhotoArrives)
{
    mView->setTransitions({ 1, 1, 1 });
    mView->setDelays({ 1, 1, 1 });
    // The two runs lead from photo 0 to 1 and from 1 to 2. The show ends as photo 2 arrives, so
    // that photo's own delay and transition are not used.
    runTransition();
    EXPECT_EQ(mEditor.ends, 0);
    runTransition();
    EXPECT_EQ(mView->imageIndex(), 2);
    EXPECT_TRUE(mView->hasEnded());
    EXPECT_EQ(mEditor.ends, 1);
    EXPECT_EQ(mView->displayInterval(), -1);
    EXPECT_EQ(centre(), kColors[2]);
}

TEST_F(SlideshowViewTest, ALoopLeadsTheLastPhotoBackToTheFirstWithItsTransition)
{
    mView->setLoop(true);
    // Entry i is the way out of photo i, so the 4 belongs to the step from the last photo to the
    // first.
    mView->setTransitions({ 1, 1, 4 });
    mView->setDelays({ 1, 2, 3 });
    runTransition();
    runTransition();
    EXPECT_EQ(mView->displayInterval(), 3000);
    mView->displayTimeout();
    EXPECT_TRUE(mView->isDoingTransition()); // photo 2's swipe
    // One jump over the whole second is enough: a transition ends by the time passed, not by the
    // number of timer calls.
    mNow += 1.0;
    mView->timerFired();
    EXPECT_EQ(mView->imageIndex(), 0);
    EXPECT_EQ(centre(), kColors[0]);
    EXPECT_EQ(mView->displayInterval(), 1000);
    EXPECT_EQ(mEditor.ends, 0);
}

TEST_F(SlideshowViewTest, APhotoWithoutAUsableTransitionIsFollowedDirectly)
{
    // No entry at all, a number above the known ones and a number below them: photo 0 has no
    // usable transition in any of the three cases.
    for (const QList<int>& transitions : { QList<int> {}, QList<int> { 9 }, QList<int> { -1 } }) {
        // 100 labels the empty list, for which first() may not be called.
        SCOPED_TRACE(transitions.size() ? transitions.first() : 100);
        // The cases share one view; setting the images again takes it back to photo 0.
        mView->setImages(mPhotos);
        mView->setTransitions(transitions);
        mView->setDelays({ 1, 1, 1 });
        mView->displayTimeout();
        EXPECT_FALSE(mView->isDoingTransition());
        EXPECT_EQ(mView->imageIndex(), 1);
        EXPECT_EQ(centre(), kColors[1]);
        EXPECT_EQ(mView->displayInterval(), 1000);
    }
}

TEST_F(SlideshowViewTest, DelaysFromSavedDataAreKeptInRange)
{
    struct Row {
        double delay;
        int interval;
    };
    // The interval stays between 1 and 60 seconds: 0 and -3 give 1000, 500 gives 60000, and 5
    // passes unchanged as 5000.
    for (const Row& row : { Row { 0.0, 1000 }, Row { -3.0, 1000 }, Row { 500.0, 60000 }, Row { 5.0, 5000 } }) {
        mView->setDelays({ row.delay });
        EXPECT_EQ(mView->displayInterval(), row.interval) << row.delay;
    }
}

TEST_F(SlideshowViewTest, AKeyOrAResizeDuringATransitionEndsTheShowOnce)
{
    struct Row {
        const char* what;
        std::function<void(QVSlideshowView&)> act;
    };
    const Row rows[] = {
        { "key", [](QVSlideshowView& v) { QTest::keyClick(&v, Qt::Key_Space); } },
        { "resize", [](QVSlideshowView& v) { v.resize(200, 150); } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The row before has ended its show, so each way of ending gets a new view and a count
        // that starts at 0.
        makeView();
        mView->show();
        // Qt holds back the resize event of a hidden widget until it is shown, so the view must be
        // on screen before the resize row acts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView.get()));
        mView->setTransitions({ 1, 1, 1 });
        mView->setDelays({ 1, 1, 1 });
        mView->displayTimeout();
        ASSERT_TRUE(mView->isDoingTransition());
        row.act(*mView);
        EXPECT_TRUE(mView->hasEnded());
        EXPECT_FALSE(mView->isDoingTransition());
        EXPECT_FALSE(mView->isTransitionTimerActive());
        EXPECT_EQ(mView->displayInterval(), -1);
        EXPECT_EQ(mEditor.ends, 1);
        // A direct end and another key on a show that is already over must not tell the delegate
        // again.
        mView->end();
        QTest::keyClick(mView.get(), Qt::Key_Escape);
        EXPECT_EQ(mEditor.ends, 1);
    }
}

TEST_F(SlideshowViewTest, ALoneModifierDoesNotEndTheShow)
{
    mView->setDelays({ 1, 1, 1 });
    QTest::keyClick(mView.get(), Qt::Key_Shift);
    QTest::keyClick(mView.get(), Qt::Key_Control);
    EXPECT_FALSE(mView->hasEnded());
    // An ordinary key still ends the show, which proves that key events do reach this view and
    // that the two modifiers were passed over.
    QTest::keyClick(mView.get(), Qt::Key_A);
    EXPECT_TRUE(mView->hasEnded());
}

TEST_F(SlideshowViewTest, MusicLoopsWhileShownAndOnlyAFullShowStopsItAtTheEnd)
{
    const QString song = mDir.filePath(QStringLiteral("song.mp3"));
    mView->setAudioFile(song);
    EXPECT_TRUE(mSound->plays.isEmpty()); // not shown yet
    mView->show();
    EXPECT_EQ(mSound->plays, QStringList { song });
    EXPECT_TRUE(mSound->playing);
    mView->hide();
    EXPECT_FALSE(mSound->playing);
    mView->show();
    EXPECT_TRUE(mSound->playing);

    // A preview that ends leaves the music playing; the same call with preview false stops it
    // further down.
    mEditor.preview = true;
    mView->end();
    EXPECT_TRUE(mSound->playing);

    // Also sets preview back to false, as the delegate is replaced by a new one.
    makeView();
    mView->setAudioFile(song);
    mView->show();
    mView->end();
    EXPECT_FALSE(mSound->playing);
}

TEST_F(SlideshowViewTest, TheFullScreenWindowHidesThePointerUntilTheMouseMoves)
{
    QVSlideShowWindow window;
    // From here on the fixture no longer owns the view and mView is null, so centre and
    // runTransition cannot be used in this test.
    auto* view = mView.release();
    window.setContentView(view);
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(view->size(), QSize(320, 240));
    EXPECT_TRUE(window.isCursorHidden());
    // Sent straight to the view, without moving the real pointer. sendEvent returns after
    // delivery, so the result can be checked at once.
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    EXPECT_FALSE(window.isCursorHidden());

    QSignalSpy closing(&window, &QVSlideShowWindow::windowWillClose);
    window.close();
    EXPECT_EQ(closing.count(), 1);
}

} // namespace
