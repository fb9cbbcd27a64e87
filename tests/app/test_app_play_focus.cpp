// Full-screen playback when the person switches to another program: a real change of the keyboard focus to
// another X client's window, under a virtual X display (the test runs through xvfb-run with the xcb platform).
// Qt reports the switch from inside its own activation handling; the player must not end full screen (and
// delete its window) in there.

#include "support/ContentPaneTestKit.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVPlayHost.h"
#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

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

    // Opens the window and gives it the focus, as the window manager does on alt-tab.
    void takeFocus()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(mConnection)).data;
        mWindow = xcb_generate_id(mConnection);
        xcb_create_window(mConnection, XCB_COPY_FROM_PARENT, mWindow, screen->root, 0, 0, 200, 200, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(mConnection, mWindow);
        xcb_aux_sync();
        xcb_set_input_focus(mConnection, XCB_INPUT_FOCUS_POINTER_ROOT, mWindow, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }

    // Resizes one of our windows from outside, as a drag of its edge in the window manager does.
    void resize(const QWidget* window, const QSize& size)
    {
        const uint32_t values[] = { uint32_t(size.width()), uint32_t(size.height()) };
        xcb_configure_window(
            mConnection, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_aux_sync();
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(mConnection, xcb_get_input_focus(mConnection), nullptr)); }

    xcb_connection_t* mConnection;
    xcb_window_t mWindow = 0;
};

class PlayFocusTest : public qvtest::ContentPaneFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display (ctest runs it through xvfb-run)";
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        ContentPaneFixture::SetUp();
        UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, QVPlayController::kModeFullScreen);
        mHandler.setPlayerMakers(
            &QVMovieController::makeMovieController, [] { return std::make_unique<QVImageController>(); });
        mHost = std::make_unique<QVPlayHost>(mHandler, *mPane, mPaneView.get());
    }

    void TearDown() override
    {
        if (!mRegistry)
            return;
        mHost.reset();
        ContentPaneFixture::TearDown();
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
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
        // A clip long enough to be still playing when the busiest machine has brought its window up.
        const QString path = mFolder.filePath(QStringLiteral("clip.mp4"));
        QProcess ffmpeg;
        ffmpeg.start(QVExternalTool::ffmpegPath(),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=160x120:rate=4:duration=120"), QStringLiteral("-pix_fmt"),
                QStringLiteral("yuv420p"), path });
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0 || !QFile::exists(path))
            return nullptr;
        item->setFilePath(path);
        item->setState(QVMediaItem::kViewed);
        collection->addItem(item);
        postSelection(collection);
        return item;
    }

    QVMovieController* movie() const { return dynamic_cast<QVMovieController*>(mHandler.movieController()); }

    QVPlayHandler mHandler;
    std::unique_ptr<QVPlayHost> mHost;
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

    // Alt-tab: the other program takes the focus. Full screen ends, and this program lives on to show it.
    other.takeFocus();
    ASSERT_TRUE(qvtest::waitUntil(
        [this] { return QGuiApplication::applicationState() != Qt::ApplicationActive && !movie()->displayWindow(); },
        20s));
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeIdle);
    EXPECT_EQ(movie()->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_FALSE(mPane->isPlaying());
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
    // The windows that went are deleted, and the event loop goes round over them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), nullptr);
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
