#include "MovieTestFixture.h"
#include "PlaybackFixtures.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Movie/QtMovieEngine.h"
#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVSlider.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

constexpr auto kEngineWait = 60s;

// A four-second 25-frame movie without sound, made by ffmpeg's test source.
QString makeClip(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("clip.mp4"));
    const QStringList args
        = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
              QStringLiteral("-t"), QStringLiteral("4"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
              QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QVExternalTool::fileArgument(path) };
    return QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000).ok() ? path : QString();
}

// A two-second movie without sound: red for its first half second, blue after.
QString makeRedThenBlueClip(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("red-blue.mp4"));
    const QStringList args = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("color=c=red:size=160x120:rate=25:duration=0.5"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("color=c=blue:size=160x120:rate=25:duration=1.5"),
        QStringLiteral("-filter_complex"), QStringLiteral("[0:v][1:v]concat=n=2:v=1[v]"), QStringLiteral("-map"),
        QStringLiteral("[v]"), QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p"), QVExternalTool::fileArgument(path) };
    return QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000).ok() ? path : QString();
}

// The colour in the middle of what the widget shows.
QColor middleColour(QWidget* widget)
{
    const QImage shot = widget->grab().toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(shot.rect().center());
}

bool isReddish(const QColor& colour)
{
    return colour.red() > 180 && colour.green() < 80 && colour.blue() < 80;
}

// A movie controller over the real engine, joined to a play handler as the program joins them.
class MovieControllerRealEngine : public ::testing::Test {
protected:
    MovieControllerRealEngine()
    {
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        handler.setAppController(&host);
        controller.setPlayHandler(&handler);
    }

    // Plays the clip at `path` as the only item of its list, in that mode.
    void play(const QString& path, const QString& id, int mode)
    {
        controller.setPlayMode(mode);
        const auto movie = makeItem(id, QVMediaItem::kViewed, path);
        controller.playItemOfAggregate(movie, QVPlayList({ movie }));
    }

    QTemporaryDir dir;
    ScopedDefaults defaults;
    FakeHost host;
    QVPlayHandler handler;
    QtMovieEngine* engine = new QtMovieEngine(QtMovieEngine::Sound::Never); // the controller owns it
    QVMovieController controller { engine };
};

} // namespace

TEST_F(MovieControllerRealEngine, StepsFramesAndHoldsFastRatesOnAGeneratedClip)
{
    const QString clip = makeClip(dir);
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the test movie";
    play(clip, QStringLiteral("clip"), QVPlayController::kModeMainWindow);
    ASSERT_TRUE(qvtest::waitUntil(
        [&] { return controller.getState() == QVPlayController::kStatePlaying && engine->position() > 400; },
        kEngineWait))
        << "status " << int(engine->status());
    EXPECT_EQ(controller.movieDurationInSeconds(), 4);
    EXPECT_EQ(controller.remainingText().left(3), QStringLiteral("-00"));
    EXPECT_EQ(engine->frameDuration(), 40);

    // The movie with its bar, as the user sees it in the main window.
    QWidget* view = controller.getDisplayView();
    ASSERT_NE(view, nullptr);
    view->resize(720, 480);
    view->show();
    controller.setCurrentTimeDisplay();
    showControlBar(controller);
    const QImage shot = view->grab().toImage();
    EXPECT_FALSE(controller.getViewRect().isEmpty());
    shot.save(
        QDir(qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR", dir.path())).filePath(QStringLiteral("movie-bar.png")));

    // Paused, forward and rewind move by one frame each.
    controller.onPauseBtnClk();
    ASSERT_TRUE(qvtest::waitUntil([&] { return !engine->isPlaying(); }, kEngineWait));
    const qint64 start = engine->position();
    controller.onForwardBtnClk();
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() != start; }, kEngineWait));
    EXPECT_NEAR(engine->position(), start + 40, 5);
    controller.onRewindBtnClk();
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() < start + 20; }, kEngineWait));
    EXPECT_NEAR(engine->position(), start, 5);
    EXPECT_FALSE(engine->isPlaying());

    // Held forward on a paused movie: it runs at twice the rate until the release, which stops it again.
    controller.fastForward(1);
    EXPECT_DOUBLE_EQ(engine->playbackRate(), 2.0);
    EXPECT_EQ(controller.rateText(), QStringLiteral("1X"));
    const qint64 before = engine->position();
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() > before + 600; }, kEngineWait));
    controller.playWithNormalRate();
    EXPECT_FALSE(engine->isPlaying());

    // Playing on, the position slider follows; a held rewind then runs backwards by timed seeks down to the start,
    // pauses there, and the release plays on.
    controller.onPauseBtnClk();
    ASSERT_TRUE(qvtest::waitUntil([&] { return controller.positionSlider()->doubleValue() >= 2; }, kEngineWait));
    QVPlayControlButton* rewind = controller.getBtnController(false);
    rewind->setFastRewindTimer();
    rewind->fastRewind();
    EXPECT_DOUBLE_EQ(engine->playbackRate(), -2.0);
    const qint64 high = engine->position();
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() < high - 300; }, kEngineWait));
    ASSERT_TRUE(qvtest::waitUntil([&] { return controller.isMovieStarted(); }, kEngineWait));
    EXPECT_LT(engine->position(), 1000); // the slider reads whole seconds: it reached 0
    EXPECT_FALSE(engine->isPlaying());
    rewind->mouseupWitheRewind();
    EXPECT_FALSE(controller.isMovieStarted());
    EXPECT_DOUBLE_EQ(engine->playbackRate(), 1.0);
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() > 200; }, kEngineWait));

    controller.removeQtView();
    EXPECT_EQ(engine->status(), MovieEngine::Status::NoMedia);
}

TEST_F(MovieControllerRealEngine, TheSeparateWindowShowsTheFirstFrameOnceTheMovieHasEndedAndRewound)
{
    const QString clip = makeRedThenBlueClip(dir);
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the test movie";
    play(clip, QStringLiteral("red-blue"), QVPlayController::kModeSeparateWindow);
    QWidget* window = controller.getSeperateWindow();
    ASSERT_NE(window, nullptr);
    QWidget* view = controller.getDisplayView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->position() > 600; }, kEngineWait))
        << "status " << int(engine->status());
    ASSERT_TRUE(qvtest::waitUntil([&] { return middleColour(view).blue() > 180; }, kEngineWait))
        << "the movie's second half never showed";

    // At the end the separate window stays, paused at the start, showing the movie's first picture.
    ASSERT_TRUE(
        qvtest::waitUntil([&] { return controller.getState() == QVPlayController::kStatePaused; }, kEngineWait));
    EXPECT_EQ(controller.getSeperateWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(engine->isPlaying());
    EXPECT_TRUE(qvtest::waitUntil([&] { return isReddish(middleColour(view)); }, kEngineWait))
        << "the window shows " << middleColour(view).name().toStdString();
    EXPECT_LT(engine->position(), 200);

    controller.removeQtView();
}
