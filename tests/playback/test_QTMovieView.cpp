/*
 * Sends remote codes, keys, mouse clicks, wheel events and pointer moves to the movie view and
 * reads the effect from the controller, the engine and the view's signals. The same input can mean
 * different things: a step to the right moves one frame while paused but starts the next video
 * while playing, so the tests set the play state first. The engine's position is set by hand,
 * which makes a single frame measurable. Loading and fading go on after the call returns, so the
 * tests wait for them before they check. The feedback picture and the message view are also tested
 * alone.
 */
#include "MovieTestFixture.h"
#include "support/TestUtil.h"

#include "core/QVMediaItem.h"
#include "playback/Movie/QVMovieMessage.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Movie/QVRemoteFeedbackWindow.h"
#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVPlayerPictures.h"
#include "playback/MovieBar/QVSlider.h"

#include <QSignalSpy>
#include <QTest>

#include "platform/RemoteCode.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {
constexpr int kMain = QVPlayController::kModeMainWindow;
constexpr int kFull = QVPlayController::kModeFullScreen;
constexpr int kSeparate = QVPlayController::kModeSeparateWindow;

// Starts one video with a second behind it in the list, so that moving on has a target. Assert ok
// before using view, which may be null.
struct PlayingView {
    explicit PlayingView(int mode, qint64 durationMs = 10000)
        : f(durationMs)
    {
        movie = f.item(QStringLiteral("m"));
        next = f.item(QStringLiteral("n"));
        ok = f.play(movie, QVPlayList({ movie, next }), mode);
        view = f.controller->movieView();
        // In the main window mode the view gets a known size here, so that points such as (40, 40)
        // used by the tests lie inside it.
        if (view && mode == kMain) {
            view->resize(640, 400);
            view->show();
        }
    }
    // Declared first, so it is built before the items and the view taken from it and destroyed
    // after them.
    MovieFixture f;
    std::shared_ptr<QVMediaItem> movie;
    std::shared_ptr<QVMediaItem> next;
    QVQTMovieView* view = nullptr;
    bool ok = false;
};
} // namespace

TEST(MovieViewInput, RemoteButtonsDriveThePlayer)
{
    PlayingView p(kMain);
    ASSERT_TRUE(p.ok);
    QVMovieController& c = *p.f.controller;
    const double volume = c.volumeSlider()->doubleValue();
    p.view->onRemoteButtonDown(RemoteCode::kPlus);
    // One press changes the volume by a sixteenth, 0.0625.
    EXPECT_DOUBLE_EQ(c.volumeSlider()->doubleValue(), volume + 0.0625);
    p.view->onRemoteButtonDown(RemoteCode::kMinus);
    EXPECT_DOUBLE_EQ(c.volumeSlider()->doubleValue(), volume);

    p.view->onRemoteButtonDown(RemoteCode::kPlay);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePaused);
    // Sets a round position while paused, so that a frame of 40 ms shows as 1040 and the step back
    // as 1000.
    p.f.engine->advanceTo(1000);
    p.view->onRemoteButtonDown(RemoteCode::kRight); // paused: one frame on
    EXPECT_EQ(p.f.engine->position(), 1040);
    p.view->onRemoteButtonDown(RemoteCode::kLeft);
    EXPECT_EQ(p.f.engine->position(), 1000);
    p.view->onRemoteButtonDown(RemoteCode::kPlay);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePlaying);

    // Held right: the forward button holds; the release after a tick returns to the normal rate.
    p.view->onRemoteButtonDown(RemoteCode::kRightHeld);
    QVPlayControlButton* forward = c.getBtnController(true);
    EXPECT_TRUE(forward->isDown());
    EXPECT_TRUE(forward->isHoldTimerRunning());
    // Does the work of one tick without waiting for the hold timer; the first level doubles the
    // rate.
    forward->fastForward();
    EXPECT_DOUBLE_EQ(p.f.engine->playbackRate(), 2.0);
    p.view->remoteUp(false);
    EXPECT_FALSE(forward->isDown());
    EXPECT_FALSE(forward->isHoldTimerRunning());
    EXPECT_DOUBLE_EQ(p.f.engine->playbackRate(), 1.0);
    // Holding and releasing must not skip to the next video as a short press does.
    EXPECT_EQ(c.getMediaItem(), p.movie);

    p.view->onRemoteButtonDown(RemoteCode::kRight); // playing with a next video: it starts
    // The next video loads asynchronously, so the item is checked only after the engine reports it
    // as loaded.
    ASSERT_TRUE(qvtest::waitUntil([&] { return p.f.engine->status() == MovieEngine::Status::Loaded; }));
    EXPECT_EQ(c.getMediaItem(), p.next);

    // Takes the view from the controller again, instead of relying on the pointer stored at the
    // first play.
    p.f.controller->movieView()->onRemoteButtonDown(RemoteCode::kMenu);
    EXPECT_EQ(c.getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_EQ(p.f.host.browserRestores.size(), 1);
}

TEST(MovieViewInput, FeedbackShowsOnlyInFullScreenWithThePointerInside)
{
    const std::pair<int, bool> rows[] = { { kFull, true }, { kMain, false }, { kSeparate, false } };
    for (const auto& [mode, shows] : rows) {
        SCOPED_TRACE(mode);
        PlayingView p(mode);
        ASSERT_TRUE(p.ok);
        QVMovieController& c = *p.f.controller;
        // The step from 1.25 would give 1.3125, but the slider stops at its maximum of 1.3. The
        // later press down therefore ends at 1.3 - 0.0625 = 1.2375.
        c.volumeSlider()->setDoubleValue(1.25);
        p.view->onRemoteButtonDown(RemoteCode::kPlus);
        EXPECT_EQ(c.remoteFeedback()->isShown(), shows);
        if (!shows)
            continue;
        EXPECT_EQ(c.imageName(QVMovieController::kFeedbackVolume), QStringLiteral("20.tif"));
        EXPECT_DOUBLE_EQ(c.remoteFeedback()->alpha(), 1.0);
        EXPECT_TRUE(c.remoteFeedback()->hasDisplayTimer());
        // The pointer leaves: presses act but show nothing new.
        c.removeVisualFeedbackWindow();
        // A point 5 below the lower edge counts as outside, and this is what turns the feedback
        // off while the press still changes the volume.
        p.view->pointerExited(QPoint(10, p.view->height() + 5));
        p.view->onRemoteButtonDown(RemoteCode::kMinus);
        EXPECT_FALSE(c.remoteFeedback()->isShown());
        EXPECT_NEAR(c.volumeSlider()->doubleValue(), 1.3 - 0.0625, 1e-6);
    }
}

// For a picture of 150 in a window of 1000 by 800 the frame starts at x = (1000 - 150) / 2 + 30 =
// 455. Its lower edge is 75 above the bottom, so y = 800 - 75 - 150 = 575.
TEST(MovieViewInput, TheFeedbackFadesAfterItsDisplayTime)
{
    QVRemoteFeedbackWindow feedback;
    feedback.showPicture(QVPlayerPictures::picture(QVPlayerPictures::kAppleRemotePlay), QRect(0, 0, 1000, 800));
    ASSERT_TRUE(feedback.isShown());
    // Centred across plus 30 points, half its height above the bottom of the window it confirms.
    EXPECT_EQ(QVRemoteFeedbackWindow::calculateWindowFrame(QRect(0, 0, 1000, 800), QSize(150, 150)),
        QRect(455, 575, 150, 150));
    feedback.createFadeTimer(); // what the display timer does each second
    int steps = 0;
    // The limit of 100 ends the loop if the window never hides, so a failure shows as a wrong
    // count and not as a hang.
    while (feedback.isShown() && steps < 100) {
        feedback.removeAppleRemoteVisualWindow();
        ++steps;
    }
    EXPECT_EQ(steps, 25); // 1.0 in steps of 0.04
    EXPECT_FALSE(feedback.hasDisplayTimer());
    EXPECT_FALSE(feedback.hasFadeTimer());
    EXPECT_DOUBLE_EQ(feedback.alpha(), 1.0); // ready for the next picture
}

TEST(MovieViewInput, EscapeLeavesExceptInTheSeparateWindow)
{
    // In the separate window Escape leaves the movie loaded; in the other two modes it ends
    // playback.
    const std::pair<int, bool> rows[] = { { kMain, true }, { kFull, true }, { kSeparate, false } };
    for (const auto& [mode, leaves] : rows) {
        SCOPED_TRACE(mode);
        PlayingView p(mode);
        ASSERT_TRUE(p.ok);
        QTest::keyClick(p.view, Qt::Key_Escape);
        // Full screen goes back through black.
        ASSERT_TRUE(qvtest::waitUntil([&] { return !p.f.controller->isFadeInRunning(); }));
        EXPECT_EQ(p.f.controller->getState() == QVPlayController::kStateNothingLoaded, leaves);
    }
}

TEST(MovieViewInput, SpaceAndReturnToggleAndCommandArrowsStepOrMoveOn)
{
    PlayingView p(kMain);
    ASSERT_TRUE(p.ok);
    QVMovieController& c = *p.f.controller;
    QTest::keyClick(p.view, Qt::Key_Space);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePaused);
    // The click state follows playback: false while paused, true while playing.
    EXPECT_FALSE(p.view->clickState());
    QTest::keyClick(p.view, Qt::Key_Return);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePlaying);
    EXPECT_TRUE(p.view->clickState());

    // Pauses again, because the arrow steps by a frame only in that state.
    QTest::keyClick(p.view, Qt::Key_Space);
    p.f.engine->advanceTo(2000);
    // Qt reports the Command key of a Mac as the control modifier.
    QTest::keyClick(p.view, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(p.f.engine->position(), 2040);
    QTest::keyClick(p.view, Qt::Key_Right); // without the modifier: nothing
    EXPECT_EQ(p.f.engine->position(), 2040);

    QSignalSpy info(p.view, &QVQTMovieView::itemInfoRequested);
    QTest::keyClick(p.view, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(info.count(), 0); // only in full screen

    // Back to playing, so the same key combination now starts the next video instead of stepping.
    QTest::keyClick(p.view, Qt::Key_Space);
    QTest::keyClick(p.view, Qt::Key_Right, Qt::ControlModifier); // playing, a next video: it starts
    ASSERT_TRUE(qvtest::waitUntil([&] { return p.f.engine->status() == MovieEngine::Status::Loaded; }));
    EXPECT_EQ(c.getMediaItem(), p.next);
}

TEST(MovieViewInput, CommandIOpensTheInformationInFullScreen)
{
    PlayingView p(kFull);
    ASSERT_TRUE(p.ok);
    QSignalSpy info(p.view, &QVQTMovieView::itemInfoRequested);
    QTest::keyClick(p.view, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(info.count(), 1);
}

TEST(MovieViewInput, AClickOnTheBarDoesNotToggleAndTheWheelKeepsThePlayState)
{
    PlayingView p(kMain);
    ASSERT_TRUE(p.ok);
    QVMovieController& c = *p.f.controller;
    // The bar has to be shown first, or its rectangle may be empty and there is nothing to click
    // on.
    showControlBar(c);
    const QRect bar = c.getViewRect();
    ASSERT_FALSE(bar.isEmpty());
    // This point lies on the bar, so the click must not reach the toggle, while the one at (40,
    // 40) is on the picture and pauses.
    QTest::mouseClick(p.view, Qt::LeftButton, {}, QPoint(bar.left() + 3, bar.center().y()));
    EXPECT_EQ(c.getState(), QVPlayController::kStatePlaying);
    QTest::mouseClick(p.view, Qt::LeftButton, {}, QPoint(40, 40));
    EXPECT_EQ(c.getState(), QVPlayController::kStatePaused);

    p.f.engine->advanceTo(1000);
    // A turn of -120 is one notch of a common wheel. While paused it moves one frame on, from 1000
    // to 1040.
    QWheelEvent down(QPointF(40, 40), p.view->mapToGlobal(QPointF(40, 40)), {}, QPoint(0, -120), Qt::NoButton, {},
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(p.view, &down);
    EXPECT_EQ(p.f.engine->position(), 1040);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePaused);
    c.toggleMoviePlay(false);
    // sendEvent does not take ownership, so the same event can be sent again, this time to a
    // playing movie.
    QCoreApplication::sendEvent(p.view, &down);
    EXPECT_EQ(c.getState(), QVPlayController::kStatePlaying);
    EXPECT_TRUE(p.f.engine->isPlaying());
}

TEST(MovieViewInput, LeavingByTheBottomInFullScreenLeavesAnInsensitiveBand)
{
    PlayingView p(kFull);
    ASSERT_TRUE(p.ok);
    // With a height of 600 the band of 50 points begins at 550, so y = 560 is inside it and y =
    // 540 is above it.
    p.view->resize(800, 600);
    QSignalSpy moved(p.view, &QVQTMovieView::mouseMovedOnScreen);
    QSignalSpy leftBottom(p.view, &QVQTMovieView::pointerLeftBottom);
    p.view->pointerEntered();
    p.view->pointerMoved(QPoint(300, 590));
    EXPECT_EQ(moved.count(), 1);

    p.view->pointerExited(QPoint(300, 610));
    EXPECT_EQ(leftBottom.count(), 1);
    EXPECT_EQ(p.view->incrementor(), 50);
    p.view->pointerEntered();
    p.view->pointerMoved(QPoint(300, 560)); // within the bottom 50 points
    // The move inside the band is swallowed, so the count stays at 1.
    EXPECT_EQ(moved.count(), 1);
    p.view->pointerMoved(QPoint(300, 540));
    EXPECT_EQ(moved.count(), 2);
    // The first move above the band removes it, and later moves near the bottom are no longer held
    // back by it.
    EXPECT_EQ(p.view->incrementor(), 0);

    // Over the top edge the bar is left to its own timing.
    p.view->pointerExited(QPoint(300, -3));
    EXPECT_EQ(leftBottom.count(), 1);
}

TEST(MovieMessageView, TheMessageIsCentred)
{
    // The area starts at 20, so x = 20 + (460 - 100) / 2 = 200, and y = (400 - 40) / 2 = 180.
    EXPECT_EQ(QVMovieMessage::drawStringOfSizeCenteredIn(QSizeF(100, 40), QRectF(20, 0, 460, 400)), QPointF(200, 180));
    QVMovieMessage message;
    message.resize(500, 400);
    message.setMessage(QStringLiteral("Nothing to display"));
    const QImage shot = message.grab().toImage();
    // The pictures are written only when the variable names a folder; otherwise the test leaves no
    // files.
    if (const QString dir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR"); !dir.isEmpty()) {
        shot.save(dir + QStringLiteral("/movie-message.png"));
        QVPlayerPictures::picture(QStringLiteral("20.tif")).save(dir + QStringLiteral("/remote-volume-20.png"));
        QVPlayerPictures::picture(QVPlayerPictures::kAppleRemoteForward)
            .save(dir + QStringLiteral("/remote-forward.png"));
    }
    EXPECT_EQ(QColor(shot.pixel(3, 3)), QColor(Qt::white));
    // Looks along the middle row for the first pixel that is not white. Finding one shows that
    // text was drawn at half height, without depending on the font.
    bool grey = false;
    for (int x = 0; x < shot.width() && !grey; ++x)
        grey = QColor(shot.pixel(x, shot.height() / 2)) != QColor(Qt::white);
    EXPECT_TRUE(grey);
}
