/*
 * Tests the control bar and header that slide over a playing movie, first the pure frame
 * arithmetic and then the overlay's behaviour in the three play modes. BarScene starts a movie and
 * replaces the hide timer and the pointer lookup, so a test decides when time passes and where the
 * pointer is. A typical test moves the mouse, ends the slide with finishSlide(), advances the
 * clock and checks whether the bar is up or moving. Later tests cover what keeps the bar away or
 * takes it down, and compare pixels with and without it.
 */
#include "ManualBarTimer.h"
#include "MovieTestFixture.h"
#include "support/TestUtil.h"

#include "playback/Movie/QVQTMovieView.h"
#include "playback/Shared/QVControlBarGeometry.h"
#include "playback/Shared/QVControlBarOverlay.h"

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {
constexpr int kMain = QVPlayController::kModeMainWindow;
constexpr int kFull = QVPlayController::kModeFullScreen;
constexpr int kSeparate = QVPlayController::kModeSeparateWindow;

// A movie playing in a mode with its view on screen, the bar's hide timer on a hand-moved clock and the pointer
// where the test puts it (view coordinates).
struct BarScene {
    // If no view came up the constructor stops early and leaves overlay and clock null, so a test
    // has to assert ok before it touches them.
    explicit BarScene(int mode)
    {
        movie = f.item(QStringLiteral("m"));
        ok = f.play(movie, QVPlayList({ movie }), mode);
        view = f.controller->movieView();
        if (!view)
            return;
        if (mode == kMain) {
            // The main window's content pane would hold it.
            view->resize(850, 520);
            view->show();
        }
        overlay = f.controller->controlBarOverlay();
        clock = new ManualBarTimer;
        overlay->setHideTimer(clock);
        // The pointer starts inside the picture, so a test that sees no bar after
        // mouseMovedOnScreen() cannot owe that to a pointer outside.
        pointer = view->rect().center();
        // The lambda reads the member at each lookup, so a test can move the pointer silently by
        // assigning it. It also holds this, so the scene must stay where it was built.
        overlay->setPointerLocator([this](const QWidget*) { return pointer; });
    }

    // The pointer moves over the picture as the window system reports it.
    void moveMouse(const QPoint& to)
    {
        // Set before the event goes out, because sendEvent() runs the handlers at once and a
        // lookup made there must find the new position.
        pointer = to;
        QMouseEvent move(
            QEvent::MouseMove, QPointF(to), view->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
    }
    // Runs the slide under way to its end, as its second of real time would.
    void finishSlide()
    {
        // Setting the time to the full duration makes Qt stop the animation as finished. With no
        // slide under way this does nothing.
        if (QAbstractAnimation* slide = overlay->slideAnimation())
            slide->setCurrentTime(slide->totalDuration());
    }
    // Both the bar widget and the overlay's own state have to agree. During a slide out this is
    // still true; it turns false once the slide has ended.
    bool barShown() const { return f.controller->controlBar()->isVisible() && overlay->isShown(); }

    MovieFixture f;
    std::shared_ptr<QVMediaItem> movie;
    QVQTMovieView* view = nullptr;
    QVControlBarOverlay* overlay = nullptr;
    ManualBarTimer* clock = nullptr;
    QPoint pointer;
    bool ok = false;
};
} // namespace

TEST(ControlBarGeometry, TheBarIsCentredOnWholePointsAndSlidesFromBelowTheBottom)
{
    using namespace QVControlBarGeometry;
    // The odd width puts the middle at 425.5, which shows the truncation, and the left edge of 30
    // shows whether the display's x is added. The bar gets both, 30 + 225 = 255, while the header
    // gets neither and stays at 275.5.
    const QRectF display(30, 0, 851, 600);
    const auto show = animationFrames(display, kMain, QSizeF(400, 44), QSizeF(300, 36), false);
    EXPECT_EQ(show.barStart.x(), 30 + 225); // 425 - 200
    EXPECT_EQ(show.barStart.y(), 600 - 15);
    EXPECT_EQ(show.barEnd.y(), 600 - 15 - 44);
    EXPECT_EQ(show.headerStart.x(), 851 / 2.0 - 150); // not truncated, and the display's x is not added
    EXPECT_EQ(show.headerStart.y(), -72);
    EXPECT_EQ(show.headerEnd.y(), 45 - 36);

    // Hiding starts from the resting frames but is not the showing slide reversed. The bar travels
    // on to 600, the display's bottom edge, not to the 585 it came from, and the header stops at
    // -51 instead of -72.
    const auto hide = animationFrames(display, kMain, QSizeF(400, 44), QSizeF(300, 36), true);
    EXPECT_EQ(hide.barStart, show.barEnd);
    EXPECT_EQ(hide.barEnd.y(), 600);
    EXPECT_EQ(hide.headerStart, show.headerEnd);
    EXPECT_EQ(hide.headerEnd.y(), -15 - 36);
}

TEST(ControlBarGeometry, FullScreenLiftsTheBarAndTheSeparateWindowLowersTheHeader)
{
    using namespace QVControlBarGeometry;
    const QRectF display(0, 0, 800, 600);
    struct Row {
        int mode;
        double barRest;
        double headerRest;
    };
    // The bar's top rests at 600 - 15 - 44 = 541, or ten higher at 531 in full screen. The header
    // rests at 45 - 36 = 9, and 25 lower at 34 in the separate window. The bare mode 3 gets the
    // full-screen bar with the ordinary header.
    const Row rows[] = { { kMain, 541, 9 }, { kFull, 531, 9 }, { kSeparate, 541, 34 }, { 3, 531, 9 } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const auto frames = animationFrames(display, row.mode, QSizeF(401, 44), QSizeF(300, 36), false);
        EXPECT_EQ(frames.barEnd.y(), row.barRest);
        EXPECT_EQ(frames.headerEnd.y(), row.headerRest);
        EXPECT_EQ(frames.barEnd.x(), 199); // 400 - 200.5, truncated
    }
}

TEST(ControlBarOverlay, TheBarHidesAfterFiveIdleSecondsAndComesBackOnMovement)
{
    const int modes[] = { kMain, kSeparate, kFull };
    for (const int mode : modes) {
        SCOPED_TRACE(mode);
        BarScene s(mode);
        ASSERT_TRUE(s.ok);
        EXPECT_FALSE(s.barShown()); // nothing covers the picture until the pointer moves

        s.moveMouse(QPoint(200, 150));
        EXPECT_TRUE(s.barShown());
        EXPECT_TRUE(s.overlay->isAnimating());
        EXPECT_EQ(s.clock->interval(), QVControlBarOverlay::kHideDelayMs);
        s.finishSlide();
        const QRect rest = s.f.controller->controlBar()->geometry();
        // QRect::bottom() is top + height - 1, hence the 1 added. In a view 600 high the bar would
        // end at 585, or at 575 in full screen, matching the geometry tests.
        EXPECT_EQ(rest.bottom() + 1, s.view->height() - 15 - (mode == kFull ? 10 : 0));

        // Movement keeps it up however long it goes on.
        for (int i = 0; i < 4; ++i) {
            // Four rounds make 16 seconds in all, but each wait stays under the delay and the
            // movement after it starts the count again.
            s.clock->advance(4000);
            s.moveMouse(QPoint(210 + i, 150));
        }
        s.clock->advance(4999);
        EXPECT_TRUE(s.barShown());
        EXPECT_FALSE(s.overlay->isAnimating());
        // The millisecond that completes 5000 since the last movement starts the slide out, and
        // the timer stops with it. The bar counts as shown until that slide ends.
        s.clock->advance(1);
        EXPECT_TRUE(s.overlay->isAnimating()); // sliding out
        EXPECT_FALSE(s.clock->isActive());
        s.finishSlide();
        EXPECT_FALSE(s.barShown());
        EXPECT_FALSE(s.f.controller->headerView()->isVisible());

        s.moveMouse(QPoint(300, 160));
        EXPECT_TRUE(s.barShown());
        EXPECT_TRUE(s.clock->isActive());
    }
}

TEST(ControlBarOverlay, APointerRestingOnTheBarKeepsIt)
{
    BarScene s(kSeparate);
    ASSERT_TRUE(s.ok);
    s.moveMouse(QPoint(200, 150));
    s.finishSlide();
    // Only the lookup changes and no mouse event is sent, so what keeps the bar is the pointer
    // check made when the timer fires. The timer then starts again with the full delay.
    s.pointer = s.f.controller->getViewRect().center();
    for (int tick = 0; tick < 3; ++tick) {
        s.clock->advance(QVControlBarOverlay::kHideDelayMs);
        EXPECT_TRUE(s.barShown());
        EXPECT_FALSE(s.overlay->isAnimating());
        EXPECT_EQ(s.clock->interval(), QVControlBarOverlay::kHideDelayMs);
    }
    // Off the bar but still over the picture, so the next expiry hides it.
    s.pointer = QPoint(20, 20);
    s.clock->advance(QVControlBarOverlay::kHideDelayMs);
    EXPECT_TRUE(s.overlay->isAnimating());
}

TEST(ControlBarOverlay, LeavingThePictureShortensTheIdleTimeByMode)
{
    const std::pair<int, int> rows[] = { { kMain, 100 }, { kSeparate, 1000 }, { kFull, 1000 } };
    for (const auto& [mode, delay] : rows) {
        SCOPED_TRACE(mode);
        BarScene s(mode);
        ASSERT_TRUE(s.ok);
        s.moveMouse(QPoint(200, 150));
        // While it slides in, leaving changes nothing.
        s.view->pointerExited(QPoint(200, -5));
        EXPECT_EQ(s.clock->interval(), QVControlBarOverlay::kHideDelayMs);
        s.finishSlide();
        s.view->pointerEntered();
        s.view->pointerExited(QPoint(200, -5));
        // Once the bar is at rest, leaving replaces the full delay with the mode's shorter one:
        // 100 ms in the main window, 1000 ms in the other two.
        EXPECT_EQ(s.clock->interval(), delay);
        s.pointer = QPoint(200, -5);
        s.clock->advance(delay);
        EXPECT_TRUE(s.overlay->isAnimating());
    }
}

TEST(ControlBarOverlay, NoBarWhileIdleUnderASheetOrDuringAFade)
{
    {
        BarScene s(kMain);
        ASSERT_TRUE(s.ok);
        QWidget mainWindow;
        mainWindow.show();
        s.f.host.mainWindow = &mainWindow;
        // The sheet is window modal and a child of the main window; while it is open a movement
        // neither shows the bar nor starts the timer.
        QDialog sheet(&mainWindow);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.show();
        s.moveMouse(QPoint(200, 150));
        EXPECT_FALSE(s.barShown());
        EXPECT_FALSE(s.clock->isActive());
        sheet.hide();
        s.moveMouse(QPoint(210, 150));
        EXPECT_TRUE(s.barShown());
        // The widget is destroyed before the scene, which was declared first, so the host must not
        // keep its address.
        s.f.host.mainWindow = nullptr;
    }
    {
        BarScene s(kSeparate);
        ASSERT_TRUE(s.ok);
        s.f.controller->createFadeWindow();
        s.f.controller->createFadeOutTimer();
        s.f.controller->mouseMovedOnScreen();
        EXPECT_FALSE(s.barShown());
        // The fade timer is dropped first, so that the next check rests on the idle mode and not
        // on the fade.
        s.f.controller->timerInvalidation();
        s.f.controller->setPlayMode(QVPlayController::kModeIdle);
        s.f.controller->mouseMovedOnScreen();
        EXPECT_FALSE(s.barShown());
        EXPECT_FALSE(s.clock->isActive());
    }
}

TEST(ControlBarOverlay, APointerOutsideThePictureShowsNothingAndWindowEventsTakeTheBarDown)
{
    BarScene s(kSeparate);
    ASSERT_TRUE(s.ok);
    s.pointer = QPoint(-4, 100); // left of the picture
    s.f.controller->mouseMovedOnScreen();
    EXPECT_FALSE(s.barShown());

    s.pointer = QPoint(100, 100);
    s.f.controller->mouseMovedOnScreen();
    ASSERT_TRUE(s.barShown());
    s.f.controller->getSeperateWindow()->move(40, 40); // a window move takes it down at once
    // Delivers events still queued after the move before the state is checked. The bar is gone
    // without a slide out, so no animation may be running.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.barShown());
    EXPECT_FALSE(s.clock->isActive());
    EXPECT_FALSE(s.overlay->isAnimating());
}

TEST(ControlBarOverlay, EachModeDrawsTheBarOverThePictureAndNothingOnceItHasGone)
{
    QTemporaryDir dir;
    // Without the variable the pictures go into the temporary folder and vanish with it. A folder
    // named by the variable must already exist, since it is not created here and the saves are
    // checked.
    const QDir shots(qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR", dir.path()));
    const std::pair<int, QString> rows[] = { { kMain, QStringLiteral("main") },
        { kSeparate, QStringLiteral("separate") }, { kFull, QStringLiteral("full") } };
    for (const auto& [mode, name] : rows) {
        SCOPED_TRACE(name.toStdString());
        BarScene s(mode);
        ASSERT_TRUE(s.ok);
        // The movie is advanced once, before both grabs, so the same frame lies under the two
        // pictures and a differing pixel comes from the bar.
        s.f.engine->advanceTo(2000); // a frame to show
        QWidget* window = s.view->window();
        const QImage hidden = window->grab().toImage();
        s.moveMouse(QPoint(200, 150));
        s.finishSlide();
        const QImage shown = window->grab().toImage();
        // The same coordinates are read from both images below, which only makes sense if their
        // sizes match.
        ASSERT_EQ(hidden.size(), shown.size());
        // The bar's middle differs with the bar up, and a point well above it does not.
        const QPoint barMiddle = s.view->mapTo(window, s.f.controller->getViewRect().center());
        EXPECT_NE(shown.pixel(barMiddle), hidden.pixel(barMiddle));
        const QPoint picture = s.view->mapTo(window, s.view->rect().center());
        EXPECT_EQ(shown.pixel(picture), hidden.pixel(picture));
        EXPECT_TRUE(hidden.save(shots.filePath(QStringLiteral("play-%1-bar-hidden.png").arg(name))));
        EXPECT_TRUE(shown.save(shots.filePath(QStringLiteral("play-%1-bar-shown.png").arg(name))));
    }
}

TEST(ControlBarOverlay, WithTheInformationPanelUpWindowEventsLeaveTheBarAlone)
{
    BarScene s(kFull);
    ASSERT_TRUE(s.ok);
    s.moveMouse(QPoint(200, 150));
    s.finishSlide();
    s.f.controller->showItemInfo();
    ASSERT_TRUE(s.f.controller->isInfoPanelVisible());
    s.f.controller->removeCustomWindowForNotification();
    EXPECT_TRUE(s.barShown());
    s.f.controller->removeOverlayWindow(); // this one takes it down regardless
    EXPECT_FALSE(s.barShown());
}
