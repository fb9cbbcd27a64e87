// Full-screen playback on a desktop: under a virtual X display with a window manager (openbox), the xcb platform.
// A real change of the keyboard focus to another X client's window, as a taskbar makes it: Qt reports the switch
// from inside its own activation handling, and the player must not end full screen (and delete its window) in
// there, nor take the focus back afterwards. The windows over the picture stay over it when it is clicked, as the
// window manager stacks them; after the movie the keyboard is back in the view it was played from; and channel
// mode opens right after a switch from the separate window to full screen, also when the window manager is slow
// to hand the keyboard to the new window.

#include "support/DesktopPlayerFixture.h"
#include "support/FakeScreenSaver.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVAppleRemoteController.h"
#include "app/Middleware/QVPlayHost.h"
#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "platform/RemoteHoldSynthesizer.h"
#include "platform/RemoteListener.h"
#include "platform/UserDefaults.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <csignal>
#include <cstring>

#include <memory>

namespace C = QVContract;
using namespace std::chrono_literals;

namespace {

// Another program: its own connection to the X server and a window of its own, which takes the keyboard focus.
class OtherProgram {
public:
    OtherProgram()
        : mConnection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherProgram()
    {
        if (mWindow != 0)
            xcb_destroy_window(mConnection, mWindow);
        xcb_disconnect(mConnection);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool connected() const { return xcb_connection_has_error(mConnection) == 0; }

    // Opens the window and asks the window manager to activate it, as a taskbar does when it is clicked.
    void takeFocus()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        mWindow = xcb_generate_id(mConnection);
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 0, 0, 200, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(mConnection, mWindow);
        xcb_aux_sync();
        xcb_client_message_event_t activate {};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = mWindow;
        activate.type = atom("_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 2; // from a pager or taskbar
        xcb_send_event(mConnection, 0, screen->root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
            reinterpret_cast<const char*>(&activate));
        xcb_aux_sync();
    }

    // Whether this program's window has the keyboard focus.
    bool hasFocus()
    {
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr);
        const bool focused = reply && mWindow != 0 && reply->focus == mWindow;
        free(reply);
        return focused;
    }

    // The client windows from the bottom of the stack to its top, as the window manager keeps them.
    QList<quint32> stacking()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        xcb_get_property_reply_t* reply = xcb_get_property_reply(mConnection,
            xcb_get_property(mConnection, 0, screen->root, atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 0, 4096),
            nullptr);
        QList<quint32> windows;
        if (reply) {
            const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                windows.append(ids[i]);
        }
        free(reply);
        return windows;
    }

    // Whether the window manager keeps `upper` above `lower` (both of them listed).
    bool isAbove(const QWidget* upper, const QWidget* lower)
    {
        const QList<quint32> order = stacking();
        const qsizetype top = order.indexOf(quint32(upper->winId()));
        const qsizetype bottom = order.indexOf(quint32(lower->winId()));
        return top >= 0 && bottom >= 0 && top > bottom;
    }

    // A press and release of the first button at a point of the screen, as the mouse makes them.
    void click(const QPoint& at)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"),
            { QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("1") });
        xdotool.waitForFinished(10000);
    }

    // A key as the keyboard gives it to the window that has the focus.
    void key(const QString& name)
    {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), name });
        xdotool.waitForFinished(10000);
    }

    // Resizes one of our windows from outside, as a drag of its edge in the window manager does (`size` in points,
    // as the window counts them; the window manager counts the screen's pixels).
    void resize(const QWidget* window, const QSize& size)
    {
        const QSize pixels = size * window->devicePixelRatioF();
        const uint32_t values[] = { uint32_t(pixels.width()), uint32_t(pixels.height()) };
        xcb_configure_window(
            mConnection, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr)); }
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            mConnection, xcb_intern_atom(mConnection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    }

    xcb_connection_t* mConnection;
    xcb_window_t mWindow = 0;
};

// The desktop session's window manager (tests/support/desktop-session.sh names its process), which a test may
// hold up for a moment, as a busy machine does: it then neither maps, stacks nor focuses any window.
class WindowManager {
public:
    WindowManager()
        : mPid(qEnvironmentVariableIntValue("QUORVEL_DESKTOP_WM_PID"))
    {
    }
    bool known() const { return mPid > 0; }

    // Holds it up while it lives (when `hold`).
    class Pause {
    public:
        Pause(const WindowManager& manager, bool hold)
            : mPid(hold ? manager.mPid : 0)
        {
            if (mPid > 0)
                kill(mPid, SIGSTOP);
        }
        ~Pause()
        {
            if (mPid > 0)
                kill(mPid, SIGCONT);
        }
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        pid_t mPid;
    };

private:
    pid_t mPid;
};

// A remote whose buttons the test presses.
class FakeRemote : public RemoteListener {
public:
    void send(int code, bool pressed) { Q_EMIT buttonEvent(code, pressed); }

protected:
    bool openSource() override { return true; }
    void closeSource() override { }
};

class PlayFocusTest : public qvtest::DesktopPlayerFixture {
protected:
    void SetUp() override
    {
        DesktopPlayerFixture::SetUp();
        if (!IsSkipped())
            UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, QVPlayController::kModeFullScreen);
    }

    // A user collection of one downloaded video, shown in the pane.
    QVMediaItemPtr showOneVideo()
    {
        const std::shared_ptr<QVAggregate> collection
            = makeUserCollection(QStringLiteral("Clips"), QVAggregate::kVideoCategory);
        if (!collection)
            return nullptr;
        auto item = QVCustomAggregate::createItemFromInfoOfType(
            { { C::kMediaId, QStringLiteral("clip") }, { C::kMediaTitle, QStringLiteral("Clip") } },
            QVAggregate::kVideoCategory, collection->aggregateKey(), QString());
        const QString path = mFolder.filePath(QStringLiteral("clip.mp4"));
        if (!makeLongClip(path))
            return nullptr;
        item->setFilePath(path);
        item->setState(QVMediaItem::kViewed);
        collection->addItem(item);
        postSelection(collection);
        return item;
    }

    // Plays the video full screen from the grid, which has the keyboard; waits until its window has it.
    ::testing::AssertionResult playFullScreen(const QVMediaItemPtr& video)
    {
        mPaneView->activateWindow();
        grid()->setFocus();
        if (!qvtest::waitUntil([this] { return QApplication::focusWidget() == grid(); }, 20s))
            return ::testing::AssertionFailure() << "the grid never had the keyboard";
        mPane->playMovie(video);
        if (!movie())
            return ::testing::AssertionFailure() << "no movie player";
        if (!qvtest::waitUntil(
                [this] {
                    return movie()->displayWindow() && movie()->displayWindow()->isVisible() && !movie()->fadeWindow()
                        && QApplication::activeWindow() == movie()->displayWindow();
                },
                20s))
            return ::testing::AssertionFailure() << "full screen never came up with the keyboard";
        return ::testing::AssertionSuccess();
    }

    QWidget* grid() const { return mPane->thumbnailGrid(); }
};

TEST_F(PlayFocusTest, SwitchingToAnotherProgramEndsFullScreenPlaybackAndTheProgramGoesOn)
{
    OtherProgram other;
    ASSERT_TRUE(other.connected());
    const QVMediaItemPtr video = showOneVideo();
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(mPane->itemCount(), 1);

    // Played from the browser, the movie goes full screen through black, and its window has the keyboard.
    mPane->playMovie(video);
    ASSERT_NE(movie(), nullptr);
    ASSERT_TRUE(qvtest::waitUntil(
        [this] {
            return movie()->displayWindow() && movie()->displayWindow()->isVisible() && !movie()->fadeWindow()
                && QApplication::activeWindow() == movie()->displayWindow()
                && QGuiApplication::applicationState() == Qt::ApplicationActive;
        },
        20s));
    EXPECT_TRUE(movie()->isInFullScreen());

    // A taskbar's click: the other program takes the focus. Full screen ends, and this program lives on to show it.
    other.takeFocus();
    ASSERT_TRUE(qvtest::waitUntil(
        [this] { return QGuiApplication::applicationState() != Qt::ApplicationActive && !movie()->displayWindow(); },
        20s));
    // The focus stays with the program the person chose.
    EXPECT_TRUE(qvtest::staysTrueFor([&other] { return other.hasFocus(); }, 1500ms));
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeIdle);
    EXPECT_EQ(movie()->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_FALSE(mPane->isPlaying());
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
    // The windows that went are deleted, and the event loop goes round over them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
}

TEST_F(PlayFocusTest, WindowsOverTheFullScreenMovieStayOverItWhenThePictureIsClicked)
{
    OtherProgram desktop;
    ASSERT_TRUE(desktop.connected());
    const QVMediaItemPtr video = showOneVideo();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(playFullScreen(video));
    QWidget* display = movie()->displayWindow();
    // In the screen's pixels, as the mouse gives them.
    const QPoint picture
        = (display->geometry().center() + QPoint(0, display->height() / 4)) * display->devicePixelRatioF();

    // The information panel, as Show Info brings it up, and a click on the picture beside it.
    movie()->showItemInfo();
    QWidget* panel = movie()->infoController()->panel();
    ASSERT_TRUE(qvtest::waitUntil([&] { return panel->isVisible() && desktop.isAbove(panel, display); }, 20s))
        << "the panel never came up over the picture";
    desktop.click(picture);
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return panel->isVisible() && desktop.isAbove(panel, display); }, 1500ms))
        << "the panel sank under the picture";
    movie()->removeInfoPanel();

    // The channel list over the picture.
    movie()->onChannelModeBtnClk();
    QWidget* channels = movie()->channelController()->channelWindow();
    ASSERT_TRUE(qvtest::waitUntil([&] { return channels->isVisible() && desktop.isAbove(channels, display); }, 20s))
        << "the channel list never came up over the picture";
    desktop.click(picture);
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return desktop.isAbove(channels, display); }, 1500ms))
        << "the channel list sank under the picture";
}

TEST_F(PlayFocusTest, AfterTheMovieTheKeyboardIsBackInTheViewAndTheScreenMaySleepAgain)
{
    OtherProgram desktop;
    ASSERT_TRUE(desktop.connected());
    qvtest::FakeScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.isServing());
    const QVMediaItemPtr video = showOneVideo();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(playFullScreen(video));
    // The screen stays on while the movie plays full screen.
    EXPECT_TRUE(qvtest::waitUntil([&] { return screenSaver.held().size() == 1; }, 20s));

    // Escape, as the keyboard gives it to the full-screen window.
    desktop.key(QStringLiteral("Escape"));
    ASSERT_TRUE(qvtest::waitUntil([this] { return !movie()->displayWindow(); }, 20s));
    EXPECT_TRUE(qvtest::waitUntil([&] { return screenSaver.held().isEmpty(); }, 20s));
    EXPECT_GE(screenSaver.inhibitCount(), 1);
    EXPECT_TRUE(qvtest::waitUntil(
        [this] { return QApplication::activeWindow() == mPaneView.get() && QApplication::focusWidget() == grid(); },
        20s))
        << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
}

TEST_F(PlayFocusTest, ChannelModeOpensEveryTimeRightAfterTheSeparateWindowWentFullScreen)
{
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, QVPlayController::kModeSeparateWindow);
    WindowManager windowManager;
    ASSERT_TRUE(windowManager.known()) << "desktop-session.sh names the window manager's process";
    // The remote as the program hears it, through its routing to the focused view.
    auto* remote = new FakeRemote;
    QVAppleRemoteController router(remote, QVAppleRemoteController::Hooks {});
    router.awakeFromNib();
    const QVMediaItemPtr video = showOneVideo();
    ASSERT_NE(video, nullptr);
    mPane->playMovie(video);
    ASSERT_NE(movie(), nullptr);
    QWidget* list = movie()->channelController()->channelWindow();

    // Back to back: the separate window goes full screen and channel mode is asked for the moment the switch is
    // done, by its button or by the remote's held menu button; with the window manager keeping up, and held up
    // (as on a busy machine) while the keyboard passes from the switch's black window to the full-screen one.
    const struct {
        const char* what;
        bool slowWindowManager;
        bool byRemote;
    } rounds[] = {
        { "the button", false, false },
        { "the remote", false, true },
        { "the button, the window manager held up", true, false },
        { "the remote, the window manager held up", true, true },
        { "the remote again, the window manager held up", true, true },
    };
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.what);
        ASSERT_TRUE(qvtest::waitUntil(
            [this] {
                const QWidget* window = movie()->getSeperateWindow();
                return window && window->isVisible() && QApplication::activeWindow() == window
                    && movie()->getPlayState();
            },
            20s))
            << "the separate window never played with the keyboard";
        movie()->modeButton()->click();
        ASSERT_TRUE(qvtest::waitUntil(
            [this] { return movie()->fadeWindow() && QApplication::activeWindow() == movie()->fadeWindow(); }, 20s))
            << "the fade to black never took the screen";
        {
            WindowManager::Pause pause(windowManager, round.slowWindowManager);
            ASSERT_TRUE(qvtest::waitUntil(
                [this] { return movie()->isInFullScreen() && movie()->displayWindow() && !movie()->fadeWindow(); },
                20s))
                << "full screen never came up";
            if (round.byRemote) {
                remote->send(RemoteCode::kMenuHeld, true);
                remote->send(RemoteCode::kMenuHeld, false);
            } else {
                movie()->channelModeButton()->click();
            }
        }
        EXPECT_TRUE(qvtest::waitUntil(
            [&] {
                return list->isVisible() && !movie()->channelController()->isFading()
                    && QApplication::activeWindow() == list;
            },
            20s))
            << "channel mode never opened with the keyboard";
        // It stays open over full-screen playback while the switch's windows settle.
        EXPECT_TRUE(qvtest::staysTrueFor(
            [&] { return list->isVisible() && movie()->isInFullScreen() && movie()->displayWindow(); }, 1500ms))
            << "channel mode or full screen went by itself";
        ASSERT_TRUE(movie()->displayWindow()) << "full-screen playback ended";

        // Closed, the movie plays on full screen, and the mode button brings the separate window back.
        movie()->channelController()->removeChannelWindow();
        ASSERT_TRUE(qvtest::waitUntil(
            [&] { return !list->isVisible() && QApplication::activeWindow() == movie()->displayWindow(); }, 20s));
        movie()->modeButton()->click();
    }
    ASSERT_TRUE(qvtest::waitUntil([this] { return movie()->getSeperateWindow() != nullptr; }, 20s));
    ASSERT_TRUE(mHandler.isWindowClosed());
}

TEST_F(PlayFocusTest, TheSeparateWindowTakesOnlyTheHeightOfADragAndNotBelowItsSmallestSize)
{
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, QVPlayController::kModeSeparateWindow);
    OtherProgram other;
    ASSERT_TRUE(other.connected());
    const QVMediaItemPtr video = showOneVideo();
    ASSERT_NE(video, nullptr);
    mPane->playMovie(video);
    ASSERT_NE(movie(), nullptr);
    QWidget* window = nullptr;
    ASSERT_TRUE(qvtest::waitUntil([&] {
        window = movie()->getSeperateWindow();
        return window && window->isVisible() && window->size() == QSize(500, 400);
    }));

    const struct {
        const char* drag;
        QSize to;
        QSize kept;
    } drags[] = {
        { "only wider: no change", { 640, 400 }, { 500, 400 } },
        { "taller by 20: both sides grow by 20", { 500, 420 }, { 520, 420 } },
        { "wider and taller by 60: the height's change on both sides", { 900, 480 }, { 580, 480 } },
        { "shorter by 30: both shrink by 30", { 580, 450 }, { 550, 450 } },
        { "far smaller: the smallest size", { 200, 150 }, { 500, 400 } },
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.drag);
        other.resize(window, d.to);
        EXPECT_TRUE(qvtest::waitUntil([&] { return window->size() == d.kept; }, 5s))
            << window->width() << "x" << window->height();
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), d.kept);
        EXPECT_EQ(movie()->getWindowFrame().size(), d.kept); // remembered for the next run
    }
    ASSERT_TRUE(mHandler.isWindowClosed());
}

} // namespace
