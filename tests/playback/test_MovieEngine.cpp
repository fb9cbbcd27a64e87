/*
 * Plays movies through an engine and its view, with real files in the first three tests and a
 * hand-driven fake in the fourth. ffmpeg makes the real clips once, and the tests share them.
 * Loading and playing are asynchronous, so a test sets up its signal spies, calls load() and waits
 * for loaded, failed or ended before it checks anything that depends on them. The view attached to
 * the engine shows either a frame or a message. One test puts a player and a handler on top, so
 * that the end of one movie leads to the next playable item.
 */
#include "FakeMovieEngine.h"
#include "PlaybackFixtures.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/MovieView.h"
#include "playback/Movie/QVPlaybackTexts.h"
#include "playback/Movie/QtMovieEngine.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;
using namespace std::chrono_literals;

namespace {

// Short movies made by ffmpeg's test sources, once for all the tests of this program.
class Movies {
public:
    // The clips are made on the first call and live until the program exits, when QTemporaryDir
    // removes them; a run without these tests never starts ffmpeg.
    static Movies& shared()
    {
        static Movies movies;
        return movies;
    }
    // An empty withSound or silent means that ffmpeg failed. The other two get a path in any case,
    // whether or not their file could be written.
    QString withSound, silent, truncated, notAMovie;
    QString dir() const { return mDir.path(); }

private:
    // The order matters: truncated is cut from withSound, which must be complete by then. mDir is
    // declared last but is already constructed when this body runs. The files opened here are
    // closed, and so flushed, when the constructor returns.
    Movies()
    {
        withSound = make(QStringLiteral("sound.mp4"), true);
        silent = make(QStringLiteral("silent.mp4"), false);
        truncated = mDir.filePath(QStringLiteral("truncated.mp4"));
        QFile whole(withSound);
        QFile part(truncated);
        // ffmpeg writes the index of an MP4 at its end by default, so the first third normally
        // lacks it. If withSound is empty, its open fails and no truncated file is created.
        if (whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly))
            part.write(whole.read(whole.size() / 3));
        notAMovie = mDir.filePath(QStringLiteral("letter.mp4"));
        QFile text(notAMovie);
        if (text.open(QIODevice::WriteOnly))
            text.write("Dear reader, this is not a movie.\n");
    }
    QString make(const QString& name, bool sound)
    {
        const QString path = mDir.filePath(name);
        // -nostdin keeps ffmpeg from reading the terminal of the test run.
        QStringList args
            = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25") };
        // ffmpeg options apply to the next file named, so the second input has to come before the
        // output options below.
        if (sound)
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("sine=frequency=440:sample_rate=44100");
        // Both sources are endless, so -t is what ends the movie, at 1.5 seconds. testsrc delivers
        // RGB, which libx264 would otherwise keep as 4:4:4, a format many decoders refuse; hence
        // yuv420p.
        args << QStringLiteral("-t") << QStringLiteral("1.5") << QStringLiteral("-c:v") << QStringLiteral("libx264")
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        if (sound)
            args << QStringLiteral("-c:a") << QStringLiteral("aac");
        args << QVExternalTool::fileArgument(path);
        const auto result = QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000);
        return result.ok() ? path : QString();
    }
    QTemporaryDir mDir;
};

constexpr auto kEngineWait = 60s;

} // namespace

TEST(RealMovieEngine, PlaysAGeneratedClipWithoutSoundOutputToItsEnd)
{
    const Movies& movies = Movies::shared();
    ASSERT_FALSE(movies.withSound.isEmpty()) << "ffmpeg could not make the test movie";

    QtMovieEngine engine(QtMovieEngine::Sound::Never);
    EXPECT_FALSE(engine.hasSoundOutput());
    MovieView view;
    view.resize(480, 320);
    view.attach(&engine);
    view.show();
    // The spies come before load(), because a spy counts only what is emitted after it was made.
    QSignalSpy loaded(&engine, &MovieEngine::loaded);
    QSignalSpy failed(&engine, &MovieEngine::failed);
    QSignalSpy ended(&engine, &MovieEngine::ended);

    engine.load(movies.withSound);
    EXPECT_EQ(engine.duration(), 0); // known only once loaded
    // Waiting for either signal lets a failed load end the wait at once and report its own message
    // below, instead of running into the time limit.
    ASSERT_TRUE(qvtest::waitUntil([&] { return loaded.count() > 0 || failed.count() > 0; }, kEngineWait));
    ASSERT_EQ(failed.count(), 0) << failed.first().first().toString().toStdString();
    // The length is not exactly 1500 ms: AAC comes in blocks of 1024 samples, about 23 ms at 44100
    // Hz, so the sound can run a little past the picture.
    EXPECT_NEAR(engine.duration(), 1500, 100);
    EXPECT_TRUE(engine.hasAudio());

    engine.play();
    // The position can move before a picture has been delivered, so the grab below also needs
    // hasFrame().
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine.position() > 300 && view.hasFrame(); }, kEngineWait));
    const QImage shot = view.grab().toImage();
    const QString shotDir = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR", movies.dir());
    shot.save(QDir(shotDir).filePath(QStringLiteral("movie-view-playing.png")));
    // Fitted 4:3 into 3:2: black bands left and right, picture in the middle.
    EXPECT_EQ(QColor(shot.pixel(5, shot.height() / 2)), QColor(Qt::black));
    // At a scale of 1 the picture is 426 wide and starts at x 27, so column 5 lies in the left
    // band and column 240 in the picture.
    EXPECT_NE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::black));

    ASSERT_TRUE(qvtest::waitUntil([&] { return ended.count() > 0; }, kEngineWait));
    EXPECT_EQ(engine.status(), MovieEngine::Status::Ended);
    EXPECT_EQ(failed.count(), 0);
}

TEST(RealMovieEngine, FilesThatWillNotPlayGiveAMessageInTheView)
{
    const Movies& movies = Movies::shared();
    // An empty second value means that the wording is left open and any message will do.
    const std::pair<QString, QString> rows[] = {
        { movies.dir() + QStringLiteral("/nothing-here.mp4"), QVPlaybackTexts::fileMissing() },
        { movies.notAMovie, QString() },
        { movies.truncated, QString() },
    };
    for (const auto& [path, message] : rows) {
        SCOPED_TRACE(path.toStdString());
        QtMovieEngine engine(QtMovieEngine::Sound::Never);
        // Far below kEngineWait, so that a load that stalls can become a failure before the test
        // itself gives up.
        engine.setLoadTimeout(5000);
        MovieView view;
        view.attach(&engine);
        QSignalSpy loaded(&engine, &MovieEngine::loaded);
        QSignalSpy failed(&engine, &MovieEngine::failed);
        QSignalSpy ended(&engine, &MovieEngine::ended);
        engine.load(path);
        // A truncated file may load and fail, or play what there is and end: never hang, never claim more.
        ASSERT_TRUE(qvtest::waitUntil(
            [&] {
                // The wait evaluates this condition again and again; the two checks on the state
                // keep play() from being called once the movie is running or over.
                if (loaded.count() > 0 && engine.status() == MovieEngine::Status::Loaded && !engine.isPlaying())
                    engine.play();
                return failed.count() > 0 || ended.count() > 0;
            },
            kEngineWait))
            << "status " << int(engine.status()) << " playing " << engine.isPlaying() << " position "
            << engine.position();
        // This clip played what it had to its end, so there is no failure to check.
        if (path == movies.truncated && ended.count() > 0)
            continue;
        // Exactly one: a failure is reported once, even when loading and playing could both run
        // into it.
        ASSERT_EQ(failed.count(), 1);
        EXPECT_EQ(engine.status(), MovieEngine::Status::Failed);
        EXPECT_FALSE(view.message().isEmpty());
        if (!message.isEmpty()) {
            EXPECT_EQ(view.message(), message);
        }
    }
}

TEST(RealMovieEngine, AtTheEndThePlayerMovesToTheNextPlayableItem)
{
    const Movies& movies = Movies::shared();
    ASSERT_FALSE(movies.silent.isEmpty());
    ScopedDefaults defaults;
    defaults.set(kViewRestrictedVideos, 1);
    // The status is shared by the whole program. Bits left by an earlier test are cleared here, or
    // the check of kPlaying at the end could fail for the wrong reason.
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());

    // The engine, host and handler are declared before the player, so they are destroyed after it
    // and its pointers to them stay valid.
    QtMovieEngine engine(QtMovieEngine::Sound::Never);
    FakeHost host;
    QVPlayHandler handler;
    handler.setAppController(&host);
    TestPlayer player(&engine);
    player.setPlayHandler(&handler);
    const auto first = makeItem(QStringLiteral("first"), QVMediaItem::kDownloaded, movies.withSound);
    const auto restricted = makeItem(QStringLiteral("restricted"), QVMediaItem::kViewed, movies.withSound, true);
    const auto missing
        = makeItem(QStringLiteral("missing"), QVMediaItem::kViewed, movies.dir() + QStringLiteral("/x.mp4"));
    const auto silent = makeItem(QStringLiteral("silent"), QVMediaItem::kViewed, movies.silent);

    // After first, restricted is held back by the setting of 1 and missing has no file, so silent
    // is next. Nothing follows silent, so its end brings the browser back, which is what the wait
    // below looks for.
    player.playItemOfAggregate(first, QVPlayList({ first, restricted, missing, silent }));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !host.browserRestores.isEmpty(); }, kEngineWait));
    EXPECT_EQ(player.playedIds, (QStringList { QStringLiteral("first"), QStringLiteral("silent") }));
    EXPECT_FALSE(engine.hasAudio()); // the video without sound played to its end as well
    EXPECT_EQ(host.selectedItems.last(), silent);
    EXPECT_EQ(first->state(), QVMediaItem::kViewed);
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
}

TEST(FakeMovieEngineView, FramesAndFailuresReachTheView)
{
    FakeMovieEngine engine;
    MovieView view;
    view.resize(200, 100);
    view.attach(&engine);
    QSignalSpy loaded(&engine, &MovieEngine::loaded);
    engine.setNextLoad(2000);
    engine.load(QStringLiteral("/any"));
    EXPECT_EQ(loaded.count(), 0); // never from inside load()
    // wait() runs the event loop, which delivers the answer to load(); play() comes only after it.
    ASSERT_TRUE(loaded.wait());
    engine.play();
    // The fake has no clock of its own here: the test moves the position, and the frame must be in
    // the view when the call returns.
    engine.advanceTo(500);
    EXPECT_TRUE(view.hasFrame());
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(2, 50)), QColor(Qt::black));
    EXPECT_NE(QColor(shot.pixel(100, 50)), QColor(Qt::black));

    QSignalSpy failed(&engine, &MovieEngine::failed);
    engine.setNextFailure(QStringLiteral("broken"));
    engine.load(QStringLiteral("/other"));
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(view.message(), QStringLiteral("broken"));
    // The frame of the first movie must go, or it would remain on show together with the message
    // of the second.
    EXPECT_FALSE(view.hasFrame());
}

TEST(MovieViewGeometry, FitsThePictureWithItsProportions)
{
    // The height is the limit here: 320 * 320 / 240 gives 426.67, cut to 426, and (480 - 426) / 2
    // leaves 27 on the left.
    EXPECT_EQ(MovieView::fittedRect({ 320, 240 }, { 0, 0, 480, 320 }), QRect(27, 0, 426, 320));
    // Now the width is the limit: 1080 * 400 / 1920 gives 225, and half of the remaining 175 is
    // 87.5, cut to 87.
    EXPECT_EQ(MovieView::fittedRect({ 1920, 1080 }, { 0, 0, 400, 400 }), QRect(0, 87, 400, 225));
    // A picture without a size has no proportions to keep; the answer is an empty rectangle.
    EXPECT_EQ(MovieView::fittedRect({ 0, 0 }, { 0, 0, 400, 400 }), QRect());
}
