/*
 * Exports slideshows with ffmpeg and inspects the movies: length, streams, colours at chosen
 * moments and loudness. The fixture makes photos and music in a temporary folder and sends movies
 * to a folder of their own, so that listing it also shows leftovers. A typical test sets up a
 * creator, hands it to exportWith, which waits for the finished signal, and then probes the
 * result. The cancel test watches the signal itself because it has to act in the middle of an
 * export. The ffmpeg path is shared by the whole process, so the fixture resets it after each
 * test.
 */
#include "slideshow/QVSlideshowCreator.h"

#include "core/QVExternalTool.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <optional>

namespace {

using namespace std::chrono_literals;

class SlideshowCreatorTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes googletest skip the test body, so the tests can rely on ffmpeg
    // and on both folders being there.
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_FALSE(QVExternalTool::ffmpegPath().isEmpty()) << "ffmpeg is needed";
        ASSERT_TRUE(QDir().mkpath(mDir.filePath(QStringLiteral("photos"))));
        ASSERT_TRUE(QDir().mkpath(mDir.filePath(QStringLiteral("out"))));
    }
    void TearDown() override { QVExternalTool::setFfmpegPath(QString()); }

    // Photo 0 is 800 x 450 and red, photo 1 is 300 x 500 and green; from the fifth photo on the
    // four colours repeat. Tests recognise a photo in the movie by its colour.
    QStringList photos(int count)
    {
        static const QRgb colors[] = { qRgb(220, 30, 30), qRgb(30, 200, 40), qRgb(30, 60, 220), qRgb(240, 220, 20) };
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            // Alternately wide and tall, so that both kinds of bars are encoded.
            QImage image(i % 2 ? 300 : 800, i % 2 ? 500 : 450, QImage::Format_RGB32);
            image.fill(colors[i % 4]);
            const QString path = mDir.filePath(QStringLiteral("photos/%1.jpg").arg(i));
            EXPECT_TRUE(image.save(path));
            paths << path;
        }
        return paths;
    }

    // A sine tone of `seconds`, or a file with only a picture in it.
    QString music(double seconds, bool withSound = true)
    {
        QString path = mDir.filePath(withSound ? QStringLiteral("music.wav") : QStringLiteral("silent.mov"));
        const QString source = withSound ? QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)
                                         : QStringLiteral("color=c=black:s=64x48:d=%1").arg(seconds);
        const auto result = QVExternalTool::run(QVExternalTool::ffmpegPath(),
            { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                QVExternalTool::fileArgument(path) },
            60000);
        EXPECT_TRUE(result.ok()) << result.errorText.toStdString();
        return path;
    }

    // The mean loudness (dB) of the file's sound from `from` for `length` seconds; nothing when unreadable.
    static std::optional<double> meanVolume(const QString& path, double from, double length)
    {
        // volumedetect reports in ffmpeg's log on standard error, not in the output, so the two
        // are merged for the search below. For the same reason the log level is not lowered here
        // as it is in music().
        QVExternalTool::Options options;
        options.timeoutMs = 60000;
        options.mergeErrorIntoOutput = true;
        const auto result = QVExternalTool::run(QVExternalTool::ffmpegPath(),
            { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-ss"), QString::number(from),
                QStringLiteral("-t"), QString::number(length), QStringLiteral("-i"), QVExternalTool::fileArgument(path),
                QStringLiteral("-vn"), QStringLiteral("-af"), QStringLiteral("volumedetect"), QStringLiteral("-f"),
                QStringLiteral("null"), QStringLiteral("-") },
            options);
        const QRegularExpressionMatch mean = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB"))
                                                 .match(QString::fromUtf8(result.standardOutput));
        if (!result.ok() || !mean.hasMatch())
            return std::nullopt;
        return mean.captured(1).toDouble();
    }

    QString out(const QString& name = QStringLiteral("show.mov")) const
    {
        return mDir.filePath(QStringLiteral("out/") + name);
    }
    QStringList outFolder() const
    {
        return QDir(mDir.filePath(QStringLiteral("out")))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    struct Outcome {
        bool ok = false;
        QString error;
        QList<int> progress;
    };
    // Runs one export to its end. The spies are connected before the start, so a signal sent from
    // within createMovieAt is counted too. After a time-out the outcome keeps its defaults, ok
    // false with an empty error, which tells it from a failure reported by the creator.
    static Outcome exportWith(QVSlideshowCreator& creator, const QString& path)
    {
        QSignalSpy finished(&creator, &QVSlideshowCreator::finished);
        QSignalSpy progress(&creator, &QVSlideshowCreator::progress);
        creator.createMovieAt(path);
        Outcome outcome;
        if (!qvtest::waitUntil([&] { return finished.count() > 0; }, 240s))
            return outcome;
        outcome.ok = finished.at(0).at(0).toBool();
        outcome.error = finished.at(0).at(1).toString();
        for (const auto& args : progress)
            outcome.progress << args.at(0).toInt();
        return outcome;
    }

    QTemporaryDir mDir;
};

TEST_F(SlideshowCreatorTest, FramesAndLengthFollowTheDelayAndTheTransitions)
{
    // The numbers come to 20 frames a second: 3.0 s are 60 frames. 2.56 s is cut to 2.5 s and
    // gives 50, where rounding to 2.6 s would give 52. A negative delay counts as none.
    EXPECT_EQ(QVSlideshowCreator::stillFrames(3.0f), 60);
    EXPECT_EQ(QVSlideshowCreator::stillFrames(2.56f), 50); // tenths of a second
    EXPECT_EQ(QVSlideshowCreator::stillFrames(-1.0f), 0);
    // Three photos have two changes between them, and each adds 20 frames: 3 x 60 + 2 x 20 = 220.
    // The third transition has no photo after it and adds nothing, like the transition of the
    // single photo below.
    EXPECT_EQ(QVSlideshowCreator::totalFrames(3, { 0, 1, 2 }, 3.0f), 220); // 11.0 s
    EXPECT_EQ(QVSlideshowCreator::totalFrames(3, {}, 3.0f), 180); // 9.0 s, direct cuts
    EXPECT_EQ(QVSlideshowCreator::totalFrames(3, { 9 }, 3.0f), 180); // an unknown transition cuts
    EXPECT_EQ(QVSlideshowCreator::totalFrames(1, { 1 }, 3.0f), 60);
}

TEST_F(SlideshowCreatorTest, ThreePhotosWithTransitionsAndMusicMakeAnElevenSecondMovie)
{
    QVSlideshowCreator creator;
    creator.setImages(photos(3));
    creator.setTransitions({ 0, 1, 2 });
    creator.setAudioFile(music(4.0)); // repeated: 4 s, 4 s and 3 s
    const Outcome outcome = exportWith(creator, out());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // One report per photo, in whole percent rounded down: 100 / 3 = 33, 200 / 3 = 66, then 100.
    EXPECT_EQ(outcome.progress, QList<int>({ 33, 66, 100 }));
    EXPECT_EQ(outFolder(), QStringList { QStringLiteral("show.mov") });

    const auto info = QVExternalTool::probe(out());
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->hasVideo);
    EXPECT_TRUE(info->hasAudio);
    ASSERT_TRUE(info->duration.has_value());
    EXPECT_NEAR(*info->duration, 11.0, 0.1);

    // The middle of the second still shows the second photo (green), the start the first (red).
    const QImage first = QVExternalTool::frameAt(out(), 1.0);
    // Each photo stands for 3 s and each change takes 1 s, so the second stands from 4 s to 7 s
    // and 5.5 s is its middle. The colours are held against limits because JPEG and the video
    // encoding shift them.
    const QImage second = QVExternalTool::frameAt(out(), 5.5);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.size(), QSize(640, 480));
    EXPECT_GT(qRed(first.pixel(320, 240)), 180);
    EXPECT_GT(qGreen(second.pixel(320, 240)), 160);
    EXPECT_LT(qRed(second.pixel(320, 240)), 80);

    // The tone is heard at the start and, repeated, still in the show's last seconds (silence reads about -91).
    for (const double from : { 0.5, 8.5 }) {
        // The 4 s tone starts over at 4 s and at 8 s, so the two seconds from 8.5 s lie in its
        // third run.
        const std::optional<double> loudness = meanVolume(out(), from, 2.0);
        ASSERT_TRUE(loudness.has_value()) << from;
        EXPECT_GT(*loudness, -40.0) << "the music plays from " << from << " s";
    }
}

TEST_F(SlideshowCreatorTest, WithoutTransitionsOrMusicThePhotosCutInASilentMovie)
{
    QVSlideshowCreator creator;
    creator.setImages(photos(3));
    const Outcome outcome = exportWith(creator, out());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const auto info = QVExternalTool::probe(out());
    ASSERT_TRUE(info && info->duration);
    // No delay was set, so the creator's own 3 s per photo applies: 3 x 3 s, with no time added
    // for changes.
    EXPECT_NEAR(*info->duration, 9.0, 0.1);
    EXPECT_FALSE(info->hasAudio);
}

TEST_F(SlideshowCreatorTest, MusicLongerThanTheShowIsCutAtItsEnd)
{
    QVSlideshowCreator creator;
    creator.setImages(photos(1));
    creator.setAudioFile(music(20.0));
    const Outcome outcome = exportWith(creator, out());
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(outcome.progress, QList<int>({ 100 }));
    const auto info = QVExternalTool::probe(out());
    ASSERT_TRUE(info && info->duration);
    EXPECT_TRUE(info->hasAudio);
    EXPECT_NEAR(*info->duration, 3.0, 0.1);
}

TEST_F(SlideshowCreatorTest, MusicWithoutSoundOrMissingLeavesTheMovieSilent)
{
    for (const QString& path : { music(2.0, false), mDir.filePath(QStringLiteral("no-such-song.mp3")) }) {
        SCOPED_TRACE(path.toStdString());
        // The movie of the round before must go, or the probe could read that one instead of this
        // round's.
        QFile::remove(out());
        QVSlideshowCreator creator;
        creator.setImages(photos(1));
        creator.setAudioFile(path);
        const Outcome outcome = exportWith(creator, out());
        ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
        const auto info = QVExternalTool::probe(out());
        ASSERT_TRUE(info.has_value());
        EXPECT_FALSE(info->hasAudio);
    }
}

TEST_F(SlideshowCreatorTest, ACancelledExportLeavesNoFile)
{
    QVSlideshowCreator creator;
    creator.setImages(photos(4));
    creator.setDelay(60.0f); // long enough that the cancel comes in the middle
    QSignalSpy finished(&creator, &QVSlideshowCreator::finished);
    ASSERT_TRUE(creator.createMovieAt(out()));
    // Cancel once the encoder is writing the movie.
    const auto writing = [&] {
        // The file name is left open, since the data may lie under a name other than show.mov
        // while it is being encoded. One file with data in it counts as an export under way.
        const QStringList files = outFolder();
        return files.size() == 1
            && QFileInfo(QDir(mDir.filePath(QStringLiteral("out"))).filePath(files.first())).size() > 0;
    };
    // An export that ends early also ends the wait, and the next line then gives the cause instead
    // of a bare time-out.
    ASSERT_TRUE(qvtest::waitUntil([&] { return writing() || finished.count() > 0; }, 240s));
    ASSERT_EQ(finished.count(), 0) << "the export ended before it could be cancelled";
    creator.cancel();
    ASSERT_TRUE(qvtest::waitUntil([&] { return finished.count() > 0; }, 60s));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_FALSE(finished.at(0).at(1).toString().isEmpty());
    EXPECT_TRUE(outFolder().isEmpty()) << outFolder().join(QLatin1Char(' ')).toStdString();
}

TEST_F(SlideshowCreatorTest, AFailedEncoderIsReportedAndKeepsTheFileThatWasThere)
{
    {
        // The inner scope closes the file, so the old contents are on disk before the export
        // starts.
        QFile existing(out());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("an older movie");
    }
    // /bin/false exits with an error at once and writes nothing, so the export fails before there
    // is a movie to put in place.
    QVExternalTool::setFfmpegPath(QStringLiteral("/bin/false"));
    QVSlideshowCreator creator;
    creator.setImages(photos(2));
    const Outcome outcome = exportWith(creator, out());
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.error.isEmpty());
    EXPECT_EQ(outFolder(), QStringList { QStringLiteral("show.mov") });
    QFile existing(out());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("an older movie"));
}

TEST_F(SlideshowCreatorTest, ExportsThatCannotStartSaySo)
{
    {
        // Without images there is nothing to export, yet finished must still be sent: exportWith
        // waits for it.
        QVSlideshowCreator creator;
        const Outcome outcome = exportWith(creator, out());
        EXPECT_FALSE(outcome.ok);
        EXPECT_FALSE(outcome.error.isEmpty());
    }
    {
        QVSlideshowCreator creator;
        creator.setImages(photos(1));
        const Outcome outcome = exportWith(creator, mDir.filePath(QStringLiteral("missing-folder/show.mov")));
        EXPECT_FALSE(outcome.ok);
        EXPECT_TRUE(outcome.error.contains(QStringLiteral("missing-folder"))) << outcome.error.toStdString();
    }
    EXPECT_TRUE(outFolder().isEmpty());
}

} // namespace
