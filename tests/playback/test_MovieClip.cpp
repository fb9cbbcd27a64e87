/*
 * Adds a clip to the front of generated movies and takes it out again with the real ffmpeg and
 * ffprobe, then checks durations, picture size, sound and the files left on disk. edit() runs the
 * event loop until the asynchronous answer arrives, so most tests can treat an edit as a plain
 * call. The fixture makes the clip first, in a temporary folder that the movies share, and
 * comparing that folder's bytes and names before and after shows whether a failed edit left
 * traces. The last test swaps the tools for shell scripts through settings shared by the whole
 * program, so it has to put them back after each pass.
 */
#include "core/QVExternalTool.h"
#include "playback/Services/QVMovieClip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "support/QtPrinters.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// One edit, its answer waited for.
QVMovieClip::Result edit(bool add, const QString& movie, const QString& clip)
{
    QObject owner;
    // Stays empty until the callback runs, which tells "no answer yet" apart from an answer that
    // reports failure.
    std::optional<QVMovieClip::Result> result;
    const auto done = [&result](const QVMovieClip::Result& answer) { result = answer; };
    if (add)
        QVMovieClip::addClipToMovie(movie, clip, &owner, done);
    else
        QVMovieClip::deleteClipFromMovie(movie, clip, &owner, done);
    // Nothing has run the event loop since the call, so a value here could only have been
    // delivered from inside it.
    EXPECT_FALSE(result.has_value()) << "the answer comes later, never within the call";
    EXPECT_TRUE(qvtest::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(120))) << "no answer";
    // After a timeout the caller gets an ordinary failed result instead of reading an empty
    // optional.
    return result.value_or(QVMovieClip::Result { false, QStringLiteral("no answer"), std::nullopt });
}

QVMovieClip::Result addClip(const QString& movie, const QString& clip)
{
    return edit(true, movie, clip);
}

QVMovieClip::Result deleteClip(const QString& movie, const QString& clip)
{
    return edit(false, movie, clip);
}

class MovieClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs without
        // its folder or clip.
        ASSERT_TRUE(dir.isValid());
        // Stands in for the program's clip: 640 x 480, one second, with sound.
        clip = make(QStringLiteral("640x480.mov"), QStringLiteral("640x480"), 1.0, true);
        ASSERT_FALSE(clip.isEmpty());
    }

    // Has ffmpeg generate a test picture at 25 frames a second and, on request, a 440 Hz tone.
    // Returns the path, or an empty string when ffmpeg fails, which callers must check.
    QString make(const QString& name, const QString& size, double seconds, bool sound)
    {
        const QString path = dir.filePath(name);
        QStringList args
            = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=%1:rate=25").arg(size) };
        if (sound)
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("sine=frequency=440:sample_rate=44100");
        // Both generated sources run without end, so this length is what makes ffmpeg stop. It
        // follows the inputs and so applies to the output.
        args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        if (sound)
            args << QStringLiteral("-c:a") << QStringLiteral("aac");
        args << QVExternalTool::fileArgument(path);
        return QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000).ok() ? path : QString();
    }

    // An unreadable or absent file gives an empty array, so a movie that did not exist before and
    // still does not compares as unchanged.
    QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Includes hidden files, so a temporary file with a leading dot cannot escape the comparison.
    QStringList folder() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString clip;
};

} // namespace

// With sound and without, a 2 second movie at 320x240 gains the 1 second clip, becomes 3 seconds
// at the clip's 640x480, and returns to 2 seconds when the clip is lifted.
TEST_F(MovieClipTest, TheClipGoesInFrontAndComesOutAgain)
{
    struct Row {
        QString name;
        bool sound;
    };
    for (const Row& row : { Row { QStringLiteral("talk.mp4"), true }, Row { QStringLiteral("mute.mp4"), false } }) {
        SCOPED_TRACE(row.name.toStdString());
        const QString movie = make(row.name, QStringLiteral("320x240"), 2.0, row.sound);
        ASSERT_FALSE(movie.isEmpty());
        const auto before = QVExternalTool::probe(movie);
        // Both the probe and the duration inside it may be empty; checking them here guards the
        // dereference that follows.
        ASSERT_TRUE(before && before->duration);
        EXPECT_NEAR(*before->duration, 2.0, 0.1);

        const QVMovieClip::Result added = addClip(movie, clip);
        ASSERT_TRUE(added.ok) << added.errorText.toStdString();
        const auto clipped = QVExternalTool::probe(movie);
        ASSERT_TRUE(clipped && clipped->duration);
        // 2.0 + 1.0 seconds. The tolerance leaves room for lengths that fall on whole frames, 0.04
        // seconds each at 25 a second.
        EXPECT_NEAR(*clipped->duration, 3.0, 0.15);
        ASSERT_TRUE(added.duration);
        EXPECT_NEAR(*added.duration, *clipped->duration, 0.01);
        EXPECT_EQ(clipped->width, 640);
        EXPECT_EQ(clipped->height, 480);
        EXPECT_TRUE(clipped->hasAudio); // the clip's sound, with silence under a movie that has none
        // The clip's length travels in the movie's own comment field; it must appear with the clip
        // and be gone after the clip is lifted.
        EXPECT_TRUE(QVMovieClip::taggedClipLength(clipped->comment).has_value());

        // Not twice.
        EXPECT_FALSE(addClip(movie, clip).ok);

        const QVMovieClip::Result lifted = deleteClip(movie, clip);
        ASSERT_TRUE(lifted.ok) << lifted.errorText.toStdString();
        const auto after = QVExternalTool::probe(movie);
        ASSERT_TRUE(after && after->duration);
        EXPECT_NEAR(*after->duration, 2.0, 0.15);
        EXPECT_FALSE(QVMovieClip::taggedClipLength(after->comment).has_value());
    }
    // Nothing left beside the movies.
    EXPECT_EQ(folder().size(), 3);
}

TEST_F(MovieClipTest, AVideoWithoutTheClipIsNeverCut)
{
    const QString movie = make(QStringLiteral("plain.mp4"), QStringLiteral("320x240"), 2.0, true);
    ASSERT_FALSE(movie.isEmpty());
    // The movie is longer than the clip, so a cut would be possible. Comparing every byte shows
    // that the refusal came before anything was written.
    const QByteArray original = contents(movie);
    const QVMovieClip::Result result = deleteClip(movie, clip);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.errorText.isEmpty());
    EXPECT_EQ(contents(movie), original);
}

TEST_F(MovieClipTest, FailuresLeaveTheOriginalAndNoTemporaryFile)
{
    const QString good = make(QStringLiteral("good.mp4"), QStringLiteral("320x240"), 2.0, true);
    ASSERT_FALSE(good.isEmpty());
    const QString truncated = dir.filePath(QStringLiteral("cut.mp4"));
    {
        QFile f(truncated);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keeps just the first 2000 bytes: the name and the beginning are those of an MP4, the
        // rest is missing.
        f.write(contents(good).left(2000));
    }
    const QString unknown = dir.filePath(QStringLiteral("movie.xyz"));
    // The content is a good movie, so the unfamiliar ending is the one thing that can make this
    // row fail.
    QFile::copy(good, unknown);
    const QStringList before = folder();

    // A damaged movie, an unfamiliar file type, a clip that does not exist, a clip name that leads
    // out of its folder, and a movie that does not exist. All must end with an error text and the
    // folder as it was.
    const std::pair<QString, QString> rows[] = {
        { truncated, clip },
        { unknown, clip },
        { good, QStringLiteral("no-such-clip.mov") },
        { good, QStringLiteral("../640x480.mov") },
        { dir.filePath(QStringLiteral("absent.mp4")), clip },
    };
    for (const auto& [movie, clipName] : rows) {
        SCOPED_TRACE(movie.toStdString() + " " + clipName.toStdString());
        const QByteArray original = contents(movie);
        const QVMovieClip::Result result = addClip(movie, clipName);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.errorText.isEmpty());
        EXPECT_EQ(contents(movie), original);
    }
    EXPECT_EQ(folder(), before);
}

TEST(MovieClipTag, ReadsOnlyItsOwnTag)
{
    EXPECT_EQ(QVMovieClip::taggedClipLength(QStringLiteral("qv-restriction-clip=2.000")), 2.0);
    // The number must be present, readable and not negative. "nan" has a row of its own because
    // Qt's number parsing accepts it, so a successful conversion is not enough.
    for (const char* other : { "", "qv-restriction-clip=", "qv-restriction-clip=-1", "qv-restriction-clip=x", "holiday",
             "qv-restriction-clip=nan" })
        EXPECT_FALSE(QVMovieClip::taggedClipLength(QString::fromLatin1(other)).has_value()) << other;
}

// Restricting a video never waits for ffprobe and ffmpeg: the call returns at once and the timers keep firing
// while they run; a cancel while ffmpeg writes ends it, removes the half-written version and keeps the movie.
TEST_F(MovieClipTest, TheToolsRunWithoutHoldingTheLoopAndACancelLeavesNothing)
{
    // The scripts get a folder of their own, since folder() is compared by name and would
    // otherwise list them as leftovers.
    QTemporaryDir tools;
    ASSERT_TRUE(tools.isValid());
    for (const bool cancelled : { false, true }) {
        SCOPED_TRACE(cancelled ? "cancelled" : "slow");
        const QString movie
            = make(QStringLiteral("movie%1.mp4").arg(int(cancelled)), QStringLiteral("320x240"), 1.0, false);
        ASSERT_FALSE(movie.isEmpty());
        const QStringList before = folder();
        const QByteArray original = contents(movie);
        // Waits 1.5 seconds and then becomes the real ffprobe with the same arguments. The real
        // path is put into the script before the setting changes; taken afterwards, the script
        // would start itself.
        const QString slowProbe = qvtest::writeStandIn(tools.filePath(QStringLiteral("slow-ffprobe")),
            QStringLiteral("sleep 1.5\nexec '%1' \"$@\"").arg(QVExternalTool::ffprobePath()));
        // Finds the output as the last argument, strips its "file:" prefix, writes a few bytes
        // there and hangs. With exec the sleep keeps the shell's process id, so the recorded id
        // still names the process that has to end.
        const QString hangingEncoder = qvtest::writeStandIn(tools.filePath(QStringLiteral("hanging-ffmpeg")),
            QStringLiteral("for a; do last=$a; done\nprintf partial > \"${last#file:}\"\nexec sleep 30"));
        QVExternalTool::setFfprobePath(slowProbe);
        if (cancelled)
            QVExternalTool::setFfmpegPath(hangingEncoder);
        qvtest::LoopTurns loop(10);
        int fired = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&fired] { ++fired; });
        ticker.start(100);

        QObject owner;
        std::optional<QVMovieClip::Result> result;
        QVMovieClip* const clipping = QVMovieClip::addClipToMovie(
            movie, clip, &owner, [&result](const QVMovieClip::Result& answer) { result = answer; });
        EXPECT_FALSE(result.has_value());
        if (cancelled) {
            // Waits for the encoder to run and then for its output to appear, so the cancel
            // arrives with a half-written file really on disk.
            ASSERT_TRUE(qvtest::waitUntil([&] { return qvtest::standInPid(hangingEncoder) > 0; }));
            const auto partialWritten = [&] {
                for (const QString& name : folder())
                    if (!before.contains(name) && contents(dir.filePath(name)) == "partial")
                        return true;
                return false;
            };
            ASSERT_TRUE(qvtest::waitUntil(partialWritten)) << "the half-written version beside the movie";
            clipping->cancel();
        }
        ASSERT_TRUE(qvtest::waitUntil([&] { return result.has_value(); }, std::chrono::seconds(120)));
        // An empty path brings back the default tool, which the next pass needs for make() and for
        // the path written into its slow probe.
        QVExternalTool::setFfprobePath({});
        QVExternalTool::setFfmpegPath({});
        // The slow probe alone takes 1.5 seconds, time for about 15 ticks of 100 ms; 10 leaves a
        // margin for a busy machine.
        EXPECT_GE(fired, 10) << "the timers fire while the tools run";
        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
        if (cancelled) {
            EXPECT_FALSE(result->ok);
            EXPECT_FALSE(result->errorText.isEmpty());
            EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(hangingEncoder)));
            EXPECT_EQ(contents(movie), original);
        } else {
            EXPECT_TRUE(result->ok) << result->errorText.toStdString();
        }
        // The process check above needs the recorded id, so its file goes last; if it stayed, a
        // later wait for the encoder could be met by the old id.
        QFile::remove(hangingEncoder + QStringLiteral(".pid"));
        EXPECT_EQ(folder(), before) << "nothing is left beside the movie";
    }
}
