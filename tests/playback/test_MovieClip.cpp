#include "core/QVExternalTool.h"
#include "playback/QVMovieClip.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "support/QtPrinters.h"
#include "support/StandInProgram.h"

#include <gtest/gtest.h>

namespace {

class MovieClipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Stands in for the program's clip: 640 x 480, one second, with sound.
        clip = make(QStringLiteral("640x480.mov"), QStringLiteral("640x480"), 1.0, true);
        ASSERT_FALSE(clip.isEmpty());
    }

    QString make(const QString& name, const QString& size, double seconds, bool sound)
    {
        const QString path = dir.filePath(name);
        QStringList args
            = { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=%1:rate=25").arg(size) };
        if (sound)
            args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                 << QStringLiteral("sine=frequency=440:sample_rate=44100");
        args << QStringLiteral("-t") << QString::number(seconds) << QStringLiteral("-c:v") << QStringLiteral("libx264")
             << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
        if (sound)
            args << QStringLiteral("-c:a") << QStringLiteral("aac");
        args << QVExternalTool::fileArgument(path);
        return QVExternalTool::run(QVExternalTool::ffmpegPath(), args, 60000).ok() ? path : QString();
    }

    QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QStringList folder() { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir dir;
    QString clip;
};

} // namespace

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
        ASSERT_TRUE(before && before->duration);
        EXPECT_NEAR(*before->duration, 2.0, 0.1);

        const QVMovieClip::Result added = QVMovieClip::addClipToMovie(movie, clip);
        ASSERT_TRUE(added.ok) << added.errorText.toStdString();
        const auto clipped = QVExternalTool::probe(movie);
        ASSERT_TRUE(clipped && clipped->duration);
        EXPECT_NEAR(*clipped->duration, 3.0, 0.15);
        ASSERT_TRUE(added.duration);
        EXPECT_NEAR(*added.duration, *clipped->duration, 0.01);
        EXPECT_EQ(clipped->width, 640);
        EXPECT_EQ(clipped->height, 480);
        EXPECT_TRUE(clipped->hasAudio); // the clip's sound, with silence under a movie that has none
        EXPECT_TRUE(QVMovieClip::taggedClipLength(clipped->comment).has_value());

        // Not twice.
        EXPECT_FALSE(QVMovieClip::addClipToMovie(movie, clip).ok);

        const QVMovieClip::Result lifted = QVMovieClip::deleteClipFromMovie(movie, clip);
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
    const QByteArray original = contents(movie);
    const QVMovieClip::Result result = QVMovieClip::deleteClipFromMovie(movie, clip);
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
        f.write(contents(good).left(2000));
    }
    const QString unknown = dir.filePath(QStringLiteral("movie.xyz"));
    QFile::copy(good, unknown);
    const QStringList before = folder();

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
        const QVMovieClip::Result result = QVMovieClip::addClipToMovie(movie, clipName);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.errorText.isEmpty());
        EXPECT_EQ(contents(movie), original);
    }
    EXPECT_EQ(folder(), before);
}

TEST(MovieClipTag, ReadsOnlyItsOwnTag)
{
    EXPECT_EQ(QVMovieClip::taggedClipLength(QStringLiteral("qv-restriction-clip=2.000")), 2.0);
    for (const char* other : { "", "qv-restriction-clip=", "qv-restriction-clip=-1", "qv-restriction-clip=x", "holiday",
             "qv-restriction-clip=nan" })
        EXPECT_FALSE(QVMovieClip::taggedClipLength(QString::fromLatin1(other)).has_value()) << other;
}

// Restricting a video from the item commands waits for ffprobe and ffmpeg on the main thread: the window keeps
// painting and its timers firing while they run.
TEST_F(MovieClipTest, TheWindowKeepsTurningWhileTheClipIsAdded)
{
    const QString movie = make(QStringLiteral("movie.mp4"), QStringLiteral("320x240"), 1.0, false);
    ASSERT_FALSE(movie.isEmpty());
    const QString slowProbe = qvtest::writeStandIn(dir.filePath(QStringLiteral("slow-ffprobe")),
        QStringLiteral("sleep 2.5\nexec '%1' \"$@\"").arg(QVExternalTool::ffprobePath()));
    QVExternalTool::setFfprobePath(slowProbe);
    qvtest::LoopTurns loop(10);
    int fired = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&fired] { ++fired; });
    ticker.start(100);
    const QVMovieClip::Result added = QVMovieClip::addClipToMovie(movie, clip);
    QVExternalTool::setFfprobePath({});
    EXPECT_TRUE(added.ok) << added.errorText.toStdString();
    EXPECT_GE(fired, 5) << "the timers fire while the tools run";
    EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
}
