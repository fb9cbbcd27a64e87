/*
 * Plays a movie over a fake engine and checks which window it ends up in, and with what position,
 * state and volume, as its display mode is switched, left or closed. The fixture's controller is
 * driven directly, except in the two tests of the saved window frame, which build play handlers of
 * their own and let the stored preference pick the window. Switches run as fades, so their outcome
 * is compared after fadesOver, with shownMode reading the widget tree as a check independent of
 * the mode the controller reports.
 */
#include "MovieTestFixture.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/MovieBar/QVSlider.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {
constexpr int kMain = QVPlayController::kModeMainWindow;
constexpr int kFull = QVPlayController::kModeFullScreen;
// Two tests below also store this value as the window preference, so the mode and the preference
// have to share one number for the separate window.
constexpr int kSeparate = QVPlayController::kModeSeparateWindow;
constexpr int kIdle = QVPlayController::kModeIdle;

// Waits until no fade runs any more.
bool fadesOver(const QVMovieController& c)
{
    // All three have to hold at the same moment: a fade that has stopped while its window is still
    // up does not count as over. The result tells whether that happened, so callers assert it
    // before they look at the outcome.
    return qvtest::waitUntil([&] { return !c.isFadeInRunning() && !c.isFadeOutRunning() && !c.fadeWindow(); });
}

// Which window shows the movie now.
int shownMode(const MovieFixture& f)
{
    const QWidget* view = f.controller->movieView();
    if (!view)
        return kIdle;
    // The null check matters: a view without a parent would otherwise equal a missing display
    // window and be reported as full screen. Here the view has to be a direct child, while the
    // separate window may hold it at any depth.
    if (f.controller->displayWindow() && view->parentWidget() == f.controller->displayWindow())
        return kFull;
    if (f.controller->getSeperateWindow() && view->window() == f.controller->getSeperateWindow())
        return kSeparate;
    // Asked last, so a view the host was given but which now sits in one of the two windows counts
    // for that window. A view found nowhere is idle, like no view at all.
    return f.host.addedViews.contains(view) ? kMain : kIdle;
}
} // namespace

TEST(MovieDisplayModes, TheModeButtonMovesThePlayingMovieAndBackWithoutReloading)
{
    struct Row {
        int preference;
        int windowMode;
    };
    // Full screen ends in the window the preference names; "full screen" and "default application" mean the main
    // window.
    const Row rows[] = { { 0, kMain }, { 2, kSeparate }, { 1, kMain }, { 3, kMain } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.preference);
        // A new fixture for each row starts the load count and the list of browser restores
        // afresh, so the exact values below belong to this row alone.
        MovieFixture f;
        f.defaults.set(kWindowForVideoDisplay, row.preference);
        const auto movie = f.item(QStringLiteral("m"));
        ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), row.windowMode));
        // A position other than zero shows that the movie was carried over: one started afresh
        // would not stand at 3000. The way back uses 4000, so the two moves can't be mistaken for
        // each other.
        f.engine->advanceTo(3000);
        QVMovieController& c = *f.controller;

        c.modeButton()->click();
        // The click only begins the switch. The flag is up before any waiting and has to be down
        // again once the fades are over.
        EXPECT_TRUE(c.isModeSwitchUnderWay());
        ASSERT_TRUE(fadesOver(c));
        EXPECT_EQ(c.getPlayMode(), kFull);
        EXPECT_EQ(shownMode(f), kFull);
        EXPECT_EQ(f.engine->position(), 3000);
        EXPECT_TRUE(f.engine->isPlaying());
        EXPECT_EQ(f.engine->loadCount(), 1);
        EXPECT_EQ(QVAppStatus::appStatus().appMode(), kFull);
        EXPECT_FALSE(c.isModeSwitchUnderWay());
        if (row.windowMode == kSeparate) {
            EXPECT_EQ(c.getSeperateWindow(), nullptr);
        } else {
            EXPECT_EQ(f.host.browserRestores, QList<bool>({ false })); // the browser back, playback going on
        }

        f.engine->advanceTo(4000);
        c.toggleMoviePlay(true); // paused stays paused across a switch
        c.modeButton()->click();
        ASSERT_TRUE(fadesOver(c));
        EXPECT_EQ(c.getPlayMode(), row.windowMode);
        EXPECT_EQ(shownMode(f), row.windowMode);
        EXPECT_EQ(c.displayWindow(), nullptr);
        EXPECT_EQ(f.engine->position(), 4000);
        EXPECT_FALSE(f.engine->isPlaying());
        EXPECT_EQ(c.getState(), QVPlayController::kStatePaused);
        // Still one load after two moves: the view changes its window while the engine keeps the
        // movie it has.
        EXPECT_EQ(f.engine->loadCount(), 1);
        EXPECT_EQ(QVAppStatus::appStatus().appMode(), row.windowMode);
    }
}

TEST(MovieDisplayModes, AFirstFullScreenStartFadesToBlackBeforeItLoads)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    f.controller->setPlayMode(kFull);
    f.controller->playItemOfAggregate(movie, QVPlayList({ movie }));
    // These three checks come before the test waits for anything, so they see the gap between the
    // request and the load: the fade runs, nothing is loaded and no display window exists yet.
    EXPECT_TRUE(f.controller->isFadeOutRunning());
    EXPECT_EQ(f.engine->loadCount(), 0);
    EXPECT_EQ(f.controller->displayWindow(), nullptr);
    ASSERT_TRUE(qvtest::waitUntil([&] { return f.engine->status() == MovieEngine::Status::Loaded; }));
    EXPECT_EQ(shownMode(f), kFull);
    // At the moment the load is done the screen is still fully covered, so the picture appears
    // from black. The small tolerance allows for rounding in the summed fade steps.
    EXPECT_GE(f.controller->fadeAlpha(), 1.0 - 1e-9);
    EXPECT_TRUE(fadesOver(*f.controller));
}

TEST(MovieDisplayModes, LeavingFullScreenFadesOnceAndTheVolumeSliderSinksOnTheWay)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kFull));
    QVMovieController& c = *f.controller;
    const double volume = c.volumeSlider()->doubleValue();
    // A volume of zero would leave nothing to sink and make the later comparison fail. With 0.5,
    // for example, the slider has to end below 0.05.
    ASSERT_GT(volume, 0);

    c.changeToThumbNail();
    c.changeToThumbNail(); // a second press while the first fade runs starts nothing
    // Leaving full screen reports the fade in, whereas the start into full screen above reports
    // the fade out.
    EXPECT_TRUE(c.isFadeInRunning());
    c.modeButton()->click(); // neither does the mode button
    EXPECT_FALSE(c.isModeSwitchUnderWay());
    ASSERT_TRUE(fadesOver(c));
    // One entry for two calls shows that the second was ignored. It is true here because playback
    // ends, while a mode switch that goes on playing hands over false.
    EXPECT_EQ(f.host.browserRestores, QList<bool>({ true }));
    EXPECT_EQ(c.getPlayMode(), kIdle);
    EXPECT_EQ(c.getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_LT(c.volumeSlider()->doubleValue(), volume * 0.1);
    EXPECT_FALSE(c.isLeaving());

    // The next movie takes the chosen volume again.
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    // The value the slider sank to during the fade must not be taken for the user's choice.
    EXPECT_DOUBLE_EQ(c.volumeSlider()->doubleValue(), volume);
}

TEST(MovieDisplayModes, TheCloseCommandClosesOneLayerAndLeaveFullScreenOnlyInFullScreen)
{
    struct Row {
        int mode;
        bool closes;
        bool leavesFullScreen;
    };
    const Row rows[] = { { kMain, false, false }, { kSeparate, true, false }, { kFull, true, true } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        {
            // Either command can end playback, so each gets a movie of its own. The inner scope
            // destroys the first fixture before the second is built.
            MovieFixture f;
            const auto movie = f.item(QStringLiteral("m"));
            ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), row.mode));
            EXPECT_EQ(f.controller->switchToNormalMode(), row.leavesFullScreen);
            EXPECT_EQ(f.controller->getState() == QVPlayController::kStateNothingLoaded, row.leavesFullScreen);
        }
        MovieFixture f;
        const auto movie = f.item(QStringLiteral("m"));
        ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), row.mode));
        // Despite its name this is a command: it closes what it can and returns whether anything
        // was closed. In the main window it returns false and the movie stays loaded.
        EXPECT_EQ(f.controller->isWindowClosed(), row.closes);
        EXPECT_EQ(f.controller->getState() == QVPlayController::kStateNothingLoaded, row.closes);
        if (row.closes) {
            EXPECT_EQ(f.controller->getSeperateWindow(), nullptr);
            EXPECT_EQ(f.controller->displayWindow(), nullptr);
            EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);
            EXPECT_FALSE(f.controller->isWindowClosed()); // nothing left to close
        }
    }
}

TEST(MovieDisplayModes, TheCloseCommandTakesTheInformationPanelFirst)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kFull));
    f.controller->showItemInfo();
    ASSERT_TRUE(f.controller->isInfoPanelVisible());
    // The first call is used up by the panel and leaves the movie playing; only the second reaches
    // the full screen window and unloads the movie.
    EXPECT_TRUE(f.controller->isWindowClosed());
    EXPECT_FALSE(f.controller->isInfoPanelVisible());
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStatePlaying);
    EXPECT_TRUE(f.controller->isWindowClosed());
    EXPECT_EQ(f.controller->getState(), QVPlayController::kStateNothingLoaded);
}

TEST(MovieDisplayModes, TheSeparateWindowOpensCentredThenWhereItWasLeftAfterARestart)
{
    MovieFixture f;
    f.defaults.set(kWindowForVideoDisplay, kSeparate);
    const auto movie = f.item(QStringLiteral("m"));
    // Differs from the default 500 by 400 in both directions, so the second pass can't succeed
    // with a window that merely opened in its usual way.
    const QRect moved(120, 90, 640, 500);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const bool restarted : { false, true }) {
        SCOPED_TRACE(restarted);
        // One run of the program: its play handler with a player over a fake engine.
        QVPlayHandler handler;
        handler.setAppController(&f.host);
        // Stays null until the handler makes its player, which fills it in through the reference.
        // That is why it is checked after the play call and not before.
        FakeMovieEngine* engine = nullptr;
        setFakePlayerMakers(handler, engine);
        handler.playItemInAggregate(movie, QVPlayList({ movie }));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(qvtest::waitUntil([&] { return engine->status() == MovieEngine::Status::Loaded; }));
        QWidget* window = handler.getPlayWindow();
        ASSERT_NE(window, nullptr);
        if (restarted) {
            EXPECT_EQ(window->geometry(), moved);
            break;
        }
        EXPECT_EQ(window->size(), QSize(500, 400));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The distance adds the offsets across and down: 3 and 3 pass, 4 and 3 do not. The slack
        // covers rounding of the centres and small shifts in placing the window.
        EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 6);
        EXPECT_EQ(window->windowTitle(), movie->titleForDisplay());

        window->setGeometry(moved);
        QCoreApplication::processEvents();
        // Quitting with the window still open saves where it is.
        handler.saveVolumeToUserDefaults();
        // Has to come before the storage path changes, because the values are then read from the
        // file and an unwritten frame would be missing.
        defaults.synchronize();
        const QString file = defaults.storagePath();
        defaults.setStoragePathForTesting(QString());
        defaults.setStoragePathForTesting(file); // read back from the file, as the next run does
        EXPECT_EQ(defaults.stringValue(kSeperateWindowFrame), WindowFrameText::toString(moved));
    }
}

// A frame saved on a screen that is gone (a monitor taken away) would open the window where nobody can reach it:
// such a frame is dropped and the window opens centred, as the main window does with its own.
TEST(MovieDisplayModes, TheSeparateWindowOpensCentredWhenNoScreenShowsItsSavedFrame)
{
    MovieFixture f;
    f.defaults.set(kWindowForVideoDisplay, kSeparate);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The offsets start from the primary screen's own corners, so they fit whatever its size. On a
    // screen of 1920 by 1080 at the origin the second frame begins at x 6919 and the third at y
    // 4079.
    const struct {
        QRect saved;
        bool kept;
    } cases[] = {
        { QRect(screen.topLeft() + QPoint(40, 30), QSize(600, 420)), true },
        { QRect(screen.topRight() + QPoint(5000, 30), QSize(600, 420)), false },
        { QRect(screen.bottomLeft() + QPoint(0, 3000), QSize(600, 420)), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WindowFrameText::toString(c.saved).toStdString());
        // Stored before the handler exists, so the frame is in place however early it is read.
        f.defaults.set(kSeperateWindowFrame, WindowFrameText::toString(c.saved));
        QVPlayHandler handler;
        handler.setAppController(&f.host);
        FakeMovieEngine* engine = nullptr;
        setFakePlayerMakers(handler, engine);
        const auto movie = f.item(QStringLiteral("m"));
        handler.playItemInAggregate(movie, QVPlayList({ movie }));
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(qvtest::waitUntil([&] { return engine->status() == MovieEngine::Status::Loaded; }));
        QWidget* window = handler.getPlayWindow();
        ASSERT_NE(window, nullptr);
        if (c.kept) {
            EXPECT_EQ(window->geometry(), c.saved);
        } else {
            // The saved size goes together with the saved position: 600 by 420 is not kept for the
            // centred window.
            EXPECT_EQ(window->size(), QSize(500, 400));
            EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 6);
        }
    }
}

TEST(MovieDisplayModes, ClosingTheSeparateWindowRemembersItsFrame)
{
    MovieFixture f;
    const auto movie = f.item(QStringLiteral("m"));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    // A QPointer turns null when the widget is destroyed, so the wait below can watch for that
    // without touching a dead object.
    QPointer<QWidget> window = f.controller->getSeperateWindow();
    ASSERT_TRUE(window);
    window->setGeometry(60, 70, 700, 520);
    window->close();
    EXPECT_EQ(f.controller->getWindowFrame(), QRect(60, 70, 700, 520));
    // The controller lets go of the window at once and still knows its frame, while the widget
    // itself may be deleted later, hence the wait that follows.
    EXPECT_EQ(f.controller->getSeperateWindow(), nullptr);
    EXPECT_TRUE(qvtest::waitUntil([&] { return window.isNull(); }));
    ASSERT_TRUE(f.play(movie, QVPlayList({ movie }), kSeparate));
    EXPECT_EQ(f.controller->getSeperateWindow()->geometry(), QRect(60, 70, 700, 520));
}

TEST(MovieDisplayModes, AChangedPreferenceClosesTheOldSeparateWindowBeforeTheNextVideo)
{
    MovieFixture f;
    const auto first = f.item(QStringLiteral("a"));
    const auto second = f.item(QStringLiteral("b"));
    ASSERT_TRUE(f.play(first, QVPlayList({ first, second }), kSeparate));
    f.controller->toggleMoviePlay(true);
    QPointer<QWidget> old = f.controller->getSeperateWindow();
    ASSERT_TRUE(old);

    f.controller->removeSeperateWindow(); // no preference change: the window stays
    EXPECT_EQ(f.controller->getSeperateWindow(), old.data());

    // The stored preference is not touched here; this notice alone makes the next
    // removeSeperateWindow act where the same call before it did nothing. Acting on it also leaves
    // the change flag down, so the window is not removed again for the same change.
    f.controller->playModeChanged(); // the preference went from 2 to 0
    f.controller->removeSeperateWindow();
    EXPECT_EQ(f.controller->getSeperateWindow(), nullptr);
    EXPECT_FALSE(f.controller->isPreferenceOptionChanged());
    ASSERT_TRUE(f.play(second, QVPlayList({ first, second }), kMain));
    EXPECT_EQ(shownMode(f), kMain);
    // The old window may be deleted already or merely hidden. The null test comes first so that a
    // deleted one is not dereferenced.
    EXPECT_TRUE(old.isNull() || !old->isVisible());
}

TEST(MovieDisplayModes, TheModeButtonDoesNothingWithoutAMovie)
{
    MovieFixture f;
    f.controller->setPlayMode(kMain);
    // A mode is set but nothing was played. The request has to end before a fade window is made,
    // as there is no movie to move behind it.
    f.controller->changeToFullScreen();
    EXPECT_EQ(f.controller->fadeWindow(), nullptr);
    EXPECT_FALSE(f.controller->isModeSwitchUnderWay());
}
