/*
 * Turns generated photos and clips into thumbnails and checks size, orientation, colour and
 * failure results, then compares in-process video reading with what the ffmpeg and ffprobe
 * programs give. Media is written to a temporary folder at run time, so a working ffmpeg is needed
 * to make the clips. Failures are recognised by the shared not-available picture, which has the
 * size of a video thumbnail. The program paths are static settings of QVExternalTool: tests that
 * redirect them use the fixture, whose teardown sets empty paths, while the plain ExternalTool
 * tests run programs directly.
 */
#include "core/QVExternalTool.h"
#include "core/QVThumbnailCreator.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoFileReader.h"
#include "core/QVVideoThumbanilCreator.h"

#include "support/OrientedPhoto.h"
#include "support/StandInProgram.h"
#include "thumbnails/TestMedia.h"

#include <gtest/gtest.h>

#include <QImageWriter>
#include <QTemporaryDir>

namespace {

// GoogleTest builds a new fixture for each test, so files of one test cannot be picked up by
// another and names may repeat between tests.
class ThumbnailCreators : public ::testing::Test {
protected:
    void TearDown() override
    {
        QVExternalTool::setFfmpegPath({});
        QVExternalTool::setFfprobePath({});
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Returns the full path even when writing fails: EXPECT_TRUE records the failure without
    // leaving the method. With a width of 1000, columns 0 to 499 are red and 500 to 999 blue.
    QString writeImage(const QString& name, QSize size, const char* format)
    {
        QImage image(size, QImage::Format_RGB32);
        // Left half red, right half blue, so a wrong orientation shows.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, x < size.width() / 2 ? qRgb(220, 20, 20) : qRgb(20, 20, 220));
        // The format is given explicitly, so the encoding does not depend on the suffix of the
        // name.
        QImageWriter writer(path(name), format);
        EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
        return path(name);
    }

    // Compares identity rather than pixels. QImage copies that share data have the same cache key,
    // while a repainted or converted copy gets a new one, so this works as long as the creators
    // hand the picture on untouched.
    static bool isNotAvailable(const QImage& image)
    {
        return image.cacheKey() == QVThumbnailsManager::notAvailableImage().cacheKey();
    }

    // The limits are wide because lossy encoding shifts colours: a pixel painted 220, 20, 20 may
    // drift by dozens of steps and still count as red.
    static bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
    static bool bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

    QTemporaryDir mDir;
};

} // namespace

// The limit applies to the longer side and the other side follows by the same factor: 1200x900
// with a limit of 300 is scaled by 1/4 to 300x225.
TEST_F(ThumbnailCreators, PhotosAreScaledToTheirLongerSideKeepingTheAspect)
{
    // A maxSize of 0 means no limit, as the nolimit case shows by keeping 1000x500.
    struct Case {
        const char* name;
        QSize size;
        const char* format;
        int maxSize;
        QSize expected;
    };
    // For the sliver the factor is 1/10, which would make the 2-pixel side 0.2; the expected
    // height of 1 shows that it is raised to a whole pixel.
    const Case cases[] = {
        { "wide.jpg", { 1000, 500 }, "jpeg", 300, { 300, 150 } },
        { "tall.jpg", { 500, 1000 }, "jpeg", 300, { 150, 300 } },
        { "big.png", { 1200, 900 }, "png", 300, { 300, 225 } },
        { "small.png", { 200, 100 }, "png", 300, { 200, 100 } }, // never enlarged
        { "exact.jpg", { 300, 300 }, "jpeg", 300, { 300, 300 } },
        { "nolimit.jpg", { 1000, 500 }, "jpeg", 0, { 1000, 500 } },
        { "tiny.jpg", { 1000, 500 }, "jpeg", 50, { 50, 25 } },
        { "sliver.png", { 3000, 2 }, "png", 300, { 300, 1 } }, // never 0 pixels
    };
    for (const Case& c : cases) {
        const QString file = writeImage(QString::fromLatin1(c.name), c.size, c.format);
        const QImage image = QVThumbnailCreator::thumbnailCreator()->NSImageForFileMaxSize(file, c.maxSize);
        EXPECT_EQ(image.size(), c.expected) << c.name;
    }
}

TEST_F(ThumbnailCreators, PhotosStandUprightAsTheirOrientationTagSays)
{
    // Not square, so that a quarter turn changes the size as well as the content.
    const QSize stored(80, 40);
    for (const qvtest::Orientation& o : qvtest::allOrientations()) {
        SCOPED_TRACE(o.tag);
        const QString file = path(QStringLiteral("o%1.jpg").arg(o.tag));
        ASSERT_TRUE(qvtest::writeOrientedJpeg(file, stored, o.tag));
        const QVThumbnailCreator* creator = QVThumbnailCreator::thumbnailCreator();
        EXPECT_TRUE(qvtest::standsUpright(creator->thumbnailForPhotoFile(file), o, qvtest::uprightSize(o, stored)));
        // With a limit of 20 the stored 80x40 shrinks by 1/4 to 20x10, which uprightSize then
        // arranges for the tag. The limit counts for the longer side whichever way the photo is
        // turned.
        EXPECT_TRUE(
            qvtest::standsUpright(creator->NSImageForFileMaxSize(file, 20), o, qvtest::uprightSize(o, { 20, 10 })));
    }
}

// The two calls report the same failure differently: NSImageForFileMaxSize gives a null image,
// while thumbnailForPhotoFile gives the not-available picture, so its callers have something to
// show.
TEST_F(ThumbnailCreators, UnreadablePhotosGiveNoImageAndTheNotAvailablePicture)
{
    const QString good = writeImage(QStringLiteral("good.jpg"), { 640, 480 }, "jpeg");
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // One valid JPEG is the source of both damaged ones: its first 20 bytes here and its first
    // half further down.
    const QByteArray jpeg = in.readAll();

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The 20-byte prefix still begins like a JPEG but holds no picture data, so recognising the
    // format must not be taken for success.
    const Case cases[] = {
        { "noise.jpg", testmedia::noise(4000) },
        { "empty.jpg", QByteArray() },
        { "text.png", QByteArrayLiteral("not a picture\n") },
        { "header-only.jpg", jpeg.left(20) },
    };
    for (const Case& c : cases) {
        const QString file = path(QString::fromLatin1(c.name));
        ASSERT_TRUE(testmedia::writeBytes(file, c.bytes));
        EXPECT_TRUE(QVThumbnailCreator::thumbnailCreator()->NSImageForFileMaxSize(file, 300).isNull()) << c.name;
        EXPECT_TRUE(isNotAvailable(QVThumbnailCreator::thumbnailCreator()->thumbnailForPhotoFile(file))) << c.name;
    }
    EXPECT_TRUE(isNotAvailable(
        QVThumbnailCreator::thumbnailCreator()->thumbnailForPhotoFile(path(QStringLiteral("missing.jpg")))));

    // A photo cut off half way decodes as far as it goes or not at all, never crashes.
    const QString truncated = path(QStringLiteral("truncated.jpg"));
    ASSERT_TRUE(testmedia::writeBytes(truncated, jpeg.left(jpeg.size() / 2)));
    const QImage partial = QVThumbnailCreator::thumbnailCreator()->thumbnailForPhotoFile(truncated);
    // Either result is accepted. A decoded one must have the full thumbnail size: 640x480 limited
    // to 300 gives 300 by 480 * 300 / 640 = 225.
    EXPECT_TRUE(isNotAvailable(partial) || partial.size() == QSize(300, 225));
}

// Restriction decides first: a restricted item is sampled at 11 s whatever its length. Otherwise
// the tested lengths below one second give 2 s and those from 1 s on give 1 s. The negative length
// also gives 1 s, so it does not count as short.
TEST_F(ThumbnailCreators, FrameTimeFollowsLengthAndRestriction)
{
    struct Case {
        double duration;
        bool restricted;
        double at;
    };
    const Case cases[] = { { 0.5, false, 2.0 }, { 0.999, false, 2.0 }, { 1.0, false, 1.0 }, { 120.0, false, 1.0 },
        { -1.0, false, 1.0 }, { 0.5, true, 11.0 }, { 120.0, true, 11.0 } };
    for (const Case& c : cases)
        EXPECT_EQ(QVVideoThumbanilCreator::frameTimeForDuration(c.duration, c.restricted), c.at)
            << c.duration << (c.restricted ? " restricted" : "");
}

TEST_F(ThumbnailCreators, VideoThumbnailsAreOpaque172x134FramesAtTheirTime)
{
    // 1.5 s of red, then 1.5 s of blue: 1 s samples red; a restricted item (11 s, past the end) gets the last,
    // blue frame.
    const QString clip = path(QStringLiteral("redblue.mp4"));
    QString error;
    // Two generated colour sources at 10 frames per second are joined into one stream of 15 red
    // and then 15 blue frames.
    ASSERT_TRUE(testmedia::ffmpeg(
        { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=red:s=320x240:r=10:d=1.5"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("color=c=blue:s=320x240:r=10:d=1.5"),
            QStringLiteral("-filter_complex"), QStringLiteral("[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p"), clip },
        &error))
        << error.toStdString();

    QVVideoThumbanilCreator creator;
    const QImage normal = creator.createThumbnailForGivenVideoIsRestricted(clip, false);
    // ASSERT rather than EXPECT, because the pixel read below needs an image of this size. The
    // 320x240 source has other proportions than 172x134, so the size does not follow from the
    // clip.
    ASSERT_EQ(normal.size(), QSize(172, 134));
    EXPECT_EQ(normal.format(), QImage::Format_RGB32);
    EXPECT_FALSE(normal.hasAlphaChannel());
    // The middle pixel, at 172 / 2 and 134 / 2, is compared by range because encoding shifts the
    // red.
    EXPECT_TRUE(reddish(normal.pixel(86, 67)));

    const QImage restricted = creator.createThumbnailForGivenVideoIsRestricted(clip, true);
    ASSERT_EQ(restricted.size(), QSize(172, 134));
    // The not-available picture is 172x134 too, so the size alone would not show that a frame was
    // found.
    EXPECT_FALSE(isNotAvailable(restricted));
    EXPECT_TRUE(bluish(restricted.pixel(86, 67)));
}

// At 0.5 s the first clip counts as short and its frame time of 2 s lies past its end, so the
// creator has to fall back to a frame that exists. The second clip has no suffix, so its format
// must be found from its content.
TEST_F(ThumbnailCreators, ShortAndExtensionlessVideosStillGiveAFrame)
{
    const QString shortClip = path(QStringLiteral("half-second.mp4"));
    const QString flv = path(QStringLiteral("clip")); // FLV without extension, as some sites deliver
    QString error;
    ASSERT_TRUE(testmedia::makeVideo(shortClip, 0.5, { QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") },
        QStringLiteral("testsrc=size=320x240:rate=10"), &error))
        << error.toStdString();
    ASSERT_TRUE(testmedia::makeFlv(flv, 2.0, &error)) << error.toStdString();

    QVVideoThumbanilCreator creator;
    for (const QString& file : { shortClip, flv }) {
        const QImage image = creator.createThumbnailForGivenVideoIsRestricted(file, false);
        EXPECT_EQ(image.size(), QSize(172, 134)) << file.toStdString();
        EXPECT_FALSE(isNotAvailable(image)) << file.toStdString();
    }
}

// The inputs fail for different reasons (random bytes, no bytes, a cut container, no file, a
// folder), yet the caller gets one and the same picture.
TEST_F(ThumbnailCreators, BrokenVideosAndAMissingFfmpegGiveTheNotAvailablePicture)
{
    const QString noise = path(QStringLiteral("noise.flv"));
    const QString empty = path(QStringLiteral("empty.mp4"));
    const QString photo = writeImage(QStringLiteral("photo.jpg"), { 64, 48 }, "jpeg");
    ASSERT_TRUE(testmedia::writeBytes(noise, testmedia::noise(20000)));
    ASSERT_TRUE(testmedia::writeBytes(empty, {}));
    const QString good = path(QStringLiteral("good.mp4"));
    QString error;
    ASSERT_TRUE(testmedia::makeVideo(good, 2.0, { QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") },
        QStringLiteral("testsrc=size=160x120:rate=10"), &error))
        << error.toStdString();
    // The first half of a real video: the container is cut off mid-stream.
    QFile in(good);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString cut = path(QStringLiteral("cut.mp4"));
    // Keeps the first 300 bytes of the clip, too little to give a frame.
    ASSERT_TRUE(testmedia::writeBytes(cut, in.readAll().left(300)));

    QVVideoThumbanilCreator creator;
    for (const QString& file : { noise, empty, cut, path(QStringLiteral("missing.mp4")), mDir.path() })
        EXPECT_TRUE(isNotAvailable(creator.createThumbnailForGivenVideoIsRestricted(file, false)))
            << file.toStdString();
    // A still picture is a one-frame "video": it gives a thumbnail, not a failure.
    EXPECT_FALSE(isNotAvailable(creator.createThumbnailForGivenVideoIsRestricted(photo, false)));

    // Without the programs, a file the libraries read still gives its frame; one they cannot open gives none.
    QVExternalTool::setFfmpegPath(path(QStringLiteral("no-such-ffmpeg")));
    // With both paths leading to files that do not exist, the good clip's frame can come only from
    // the libraries, and the noise file has nothing left to fall back on.
    QVExternalTool::setFfprobePath(path(QStringLiteral("no-such-ffprobe")));
    EXPECT_FALSE(isNotAvailable(creator.createThumbnailForGivenVideoIsRestricted(good, false)));
    EXPECT_TRUE(isNotAvailable(creator.createThumbnailForGivenVideoIsRestricted(noise, false)));
}

// The process reads what the programs read: the same duration to the microsecond ffprobe prints, the same frame
// ffmpeg gives for a time (testsrc draws a moving picture and a frame counter, so a neighbouring frame differs),
// and the same last frame, in each of the formats sites serve.
TEST_F(ThumbnailCreators, TheProcessReadsTheDurationAndFramesTheProgramsGive)
{
    struct Case {
        const char* name;
        double seconds;
        QStringList encoding;
    };
    const QStringList h264
        = { QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p") };
    const QStringList aac = { QStringLiteral("-c:a"), QStringLiteral("aac") };
    // The -bf 2 option allows B-frames, which are stored in another order than they are shown, so
    // a reader that ignored timestamps could pick a neighbouring frame.
    const Case cases[] = {
        { "h264.mp4", 2.37, h264 + aac },
        { "short.mp4", 0.6, h264 + aac },
        { "clip.flv", 2.1,
            { QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame") } },
        { "mpeg4.mov", 1.9,
            { QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-bf"), QStringLiteral("2"),
                QStringLiteral("-c:a"), QStringLiteral("aac") } },
        { "clip.webm", 2.2,
            { QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-c:a"), QStringLiteral("libvorbis") } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name));
        QString error;
        QStringList args = { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=176x144:rate=15"), QStringLiteral("-f"), QStringLiteral("lavfi"),
            QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=44100"), QStringLiteral("-t"),
            QString::number(c.seconds, 'f', 3) };
        // The generated picture and tone have no end. The -t option comes after both inputs and so
        // limits the output, for instance to 2.370 seconds; the codec options follow it and apply
        // to the output too.
        ASSERT_TRUE(testmedia::ffmpeg(args + c.encoding + QStringList { file }, &error)) << error.toStdString();

        QVVideoFileReader reader(file);
        ASSERT_TRUE(reader.isOpen());
        const std::optional<double> programs = QVExternalTool::duration(file);
        ASSERT_TRUE(programs.has_value());
        ASSERT_TRUE(reader.duration().has_value());
        // The tolerance is half a microsecond, the most that rounding to ffprobe's six decimals
        // can add.
        EXPECT_NEAR(*reader.duration(), *programs, 0.0000005);
        // At 15 frames per second, 0.5 and 1.3 s fall between frames (7.5 and 19.5), so the choice
        // of frame must agree there too. For the 0.6 s clip, 1.0 and 1.3 lie past the end.
        for (const double at : { 0.0, 0.5, 1.0, 1.3 }) {
            const QImage expected = QVExternalTool::frameAt(file, at);
            const QImage actual = reader.frameAt(at);
            // Where the program gives no frame, the reader must give a null image as well, and
            // there are no pixels to compare.
            EXPECT_EQ(actual.isNull(), expected.isNull()) << at;
            if (!expected.isNull()) {
                // QImage equality takes the format into account, so the program's image is first
                // converted to the reader's RGB32.
                EXPECT_EQ(actual, expected.convertToFormat(QImage::Format_RGB32)) << at;
            }
        }
        const QImage last = QVExternalTool::lastFrame(file);
        ASSERT_FALSE(last.isNull());
        EXPECT_EQ(reader.lastFrame(), last.convertToFormat(QImage::Format_RGB32));
        // Guards against a lastFrame that returns the first frame: the test picture moves, so the
        // two must differ.
        EXPECT_NE(reader.lastFrame(), reader.frameAt(0.0));
    }
}

// A file the libraries cannot open goes to the programs: here stand-ins, which answer with a green picture and
// note that they ran.
TEST_F(ThumbnailCreators, AFileTheLibrariesCannotOpenGoesToThePrograms)
{
    const QString noise = path(QStringLiteral("noise.flv"));
    ASSERT_TRUE(testmedia::writeBytes(noise, testmedia::noise(20000)));
    // The premise of the test: if the libraries could open this file, a result would not show that
    // the programs were asked.
    ASSERT_FALSE(QVVideoFileReader(noise).isOpen());
    // One flat colour survives scaling unchanged and PNG is lossless, so the result can be
    // compared exactly instead of by range.
    QImage green(64, 48, QImage::Format_RGB32);
    green.fill(qRgb(20, 200, 20));
    ASSERT_TRUE(green.save(path(QStringLiteral("green.png")), "PNG"));
    // Prints a fixed JSON reply with a duration of 4.5 s and one video stream, whatever file it is
    // asked about.
    const QString prober = qvtest::writeStandIn(path(QStringLiteral("ffprobe")),
        QStringLiteral("printf '{\"format\":{\"duration\":\"4.5\"},\"streams\":[{\"codec_type\":\"video\"}]}'"));
    const QString encoder = qvtest::writeStandIn(
        path(QStringLiteral("ffmpeg")), QStringLiteral("cat '%1'").arg(path(QStringLiteral("green.png"))));
    QVExternalTool::setFfprobePath(prober);
    QVExternalTool::setFfmpegPath(encoder);

    const QImage image = QVVideoThumbanilCreator().createThumbnailForGivenVideoIsRestricted(noise, false);
    ASSERT_EQ(image.size(), QSize(172, 134));
    EXPECT_FALSE(isNotAvailable(image));
    EXPECT_EQ(image.pixel(86, 67), qRgb(20, 200, 20));
    EXPECT_GT(qvtest::standInPid(prober), 0);
    EXPECT_GT(qvtest::standInPid(encoder), 0);
}

TEST(ExternalTool, ProbeReadsDurationAndStreamsAsJson)
{
    QTemporaryDir dir;
    const QString flv = dir.filePath(QStringLiteral("clip.flv"));
    QString error;
    ASSERT_TRUE(testmedia::makeFlv(flv, 2.0, &error)) << error.toStdString();

    const std::optional<QVExternalTool::MediaInfo> info = QVExternalTool::probe(flv);
    ASSERT_TRUE(info.has_value());
    ASSERT_TRUE(info->duration.has_value());
    // The tolerance leaves room for the container's length being made of whole frames and audio
    // packets.
    EXPECT_NEAR(*info->duration, 2.0, 0.2);
    EXPECT_TRUE(info->hasVideo);
    EXPECT_TRUE(info->hasAudio);

    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(testmedia::writeBytes(text, QByteArrayLiteral("hello\n")));
    // A file that is not media gives an empty optional rather than a duration of 0.
    EXPECT_FALSE(QVExternalTool::duration(text).has_value());

    // A name that looks like an option or another protocol is still just a file.
    const QString odd = dir.filePath(QStringLiteral("-i http:x.flv"));
    // The name has a dash in front, a space and a colon; the space also checks that the path
    // reaches the program as one argument.
    ASSERT_TRUE(QFile::copy(flv, odd));
    EXPECT_TRUE(QVExternalTool::duration(odd).has_value());
}

// RunResult keeps the causes apart: a hang sets timedOut, a flood sets outputTooLarge, a failing
// program leaves its exit code and a missing one leaves started false.
TEST(ExternalTool, TheWatchdogStopsRunsThatHangOrFloodAndMissingProgramsAreReported)
{
    const QVExternalTool::RunResult hung
        = QVExternalTool::run(QStringLiteral("/bin/sleep"), { QStringLiteral("30") }, 200);
    EXPECT_TRUE(hung.started);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.ok());

    // The yes program prints without end. The time limit is left generous so that the output limit
    // of 1024 * 1024 is what stops it.
    const QVExternalTool::RunResult flood
        = QVExternalTool::run(QStringLiteral("/usr/bin/yes"), {}, 30000, qint64(1024) * 1024);
    EXPECT_TRUE(flood.outputTooLarge);
    EXPECT_FALSE(flood.ok());

    // Input is closed: a program that reads it ends at once instead of waiting.
    const QVExternalTool::RunResult reader = QVExternalTool::run(QStringLiteral("/bin/cat"), {}, 30000);
    EXPECT_TRUE(reader.ok()) << reader.errorText.toStdString();
    EXPECT_TRUE(reader.standardOutput.isEmpty());

    // The shell itself starts and then fails, so started is true while the exit code and the text
    // from standard error are kept.
    const QVExternalTool::RunResult failing = QVExternalTool::run(
        QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3") });
    EXPECT_TRUE(failing.started);
    EXPECT_EQ(failing.exitCode, 3);
    EXPECT_TRUE(failing.errorText.contains(QStringLiteral("oops")));

    const QVExternalTool::RunResult missing = QVExternalTool::run(QStringLiteral("/nonexistent/ffmpeg"), {});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.errorText.isEmpty());
    EXPECT_FALSE(QVExternalTool::run(QString(), {}).started);
}

TEST(ExternalTool, ProgramsAreFoundByAbsolutePath)
{
    EXPECT_TRUE(QVExternalTool::ffmpegPath().startsWith(QLatin1Char('/')));
    EXPECT_TRUE(QVExternalTool::ffprobePath().startsWith(QLatin1Char('/')));
    // With the file: prefix ffmpeg takes the rest as a local path, so a colon in the name is not
    // read as a protocol and the argument cannot begin with a dash.
    EXPECT_EQ(QVExternalTool::fileArgument(QStringLiteral("/a/-b.flv")), QStringLiteral("file:/a/-b.flv"));
}
