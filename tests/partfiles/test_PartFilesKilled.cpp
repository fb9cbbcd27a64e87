// A writer killed while its part file exists leaves nothing half-made after the next start: a real process
// writes a slideshow movie (with the real encoder) or converts a video (with an encoder that writes part of its
// output and hangs), is killed with SIGKILL once its part file is there, and the start-up clean-up then removes
// the part file and leaves the finished files and the originals as they were.

#include "core/QVExternalTool.h"
#include "core/QVPartFileRecord.h"
#include "platform/AppPaths.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "thumbnails/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>

namespace {

using namespace std::chrono_literals;

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file the writer has put data in, beside what the folder held before: the part file, if the write makes one.
QString writtenFileIn(const QString& folder, const QStringList& before)
{
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!before.contains(entry.fileName()) && entry.size() > 0)
            return entry.absoluteFilePath();
    }
    return {};
}

TEST(PartFilesKilledTest, TheNextStartRemovesWhatAKilledWriterLeft)
{
    ASSERT_FALSE(QVExternalTool::ffmpegPath().isEmpty()) << "ffmpeg is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString originals = dir.filePath(QStringLiteral("originals"));
    ASSERT_TRUE(QDir().mkpath(originals));
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        QImage image(800, 450, QImage::Format_RGB32);
        image.fill(qRgb(40 * i, 200, 90));
        photos << originals + QStringLiteral("/%1.jpg").arg(i);
        ASSERT_TRUE(image.save(photos.last()));
    }
    const QString encoder = qvtest::writeStandIn(
        dir.filePath(QStringLiteral("encoder.sh")), QStringLiteral("printf partial > \"$3\"\nexec sleep 60"));

    struct Case {
        const char* name;
        QString folder; // where the part file and the finished file go
        QStringList arguments;
    };
    const QString movies = dir.filePath(QStringLiteral("movies"));
    const QString videos = dir.filePath(QStringLiteral("videos"));
    const QString flv = videos + QStringLiteral("/clip.flv");
    ASSERT_TRUE(QDir().mkpath(movies));
    ASSERT_TRUE(QDir().mkpath(videos));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("the downloaded original")));
    const Case cases[] = {
        { "slideshow movie", movies,
            QStringList { QStringLiteral("slideshow"), movies + QStringLiteral("/show.mov") } + photos },
        { "conversion", videos, { QStringLiteral("convert"), flv, encoder } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A finished file beside it, from an earlier write.
        const QString finished = c.folder + QStringLiteral("/earlier.mov");
        ASSERT_TRUE(testmedia::writeBytes(finished, QByteArrayLiteral("finished")));
        const QStringList before = filesIn(c.folder);

        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QStringLiteral(QUORVEL_PARTFILE_WRITER), c.arguments);
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        QString part;
        ASSERT_TRUE(qvtest::waitUntil([&] { return !(part = writtenFileIn(c.folder, before)).isEmpty(); }, 60s))
            << "nothing was written; the writer said: " << writer.readAllStandardOutput().toStdString();
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit);
        // The stand-in encoder outlives the killed writer (the real one ends when its input does).
        if (const qint64 hanging = qvtest::standInPid(encoder); hanging > 0 && c.folder == videos) {
            ::kill(static_cast<pid_t>(hanging), SIGKILL);
            EXPECT_TRUE(qvtest::processGone(hanging));
        }
        ASSERT_TRUE(QFileInfo::exists(part)) << "the kill left the part file";

        // The next start's clean-up, as the program runs it.
        const QString recordPath = AppPaths::userDataDir() + QLatin1Char('/') + QVPartFileRecord::kRecordFileName;
        EXPECT_EQ(QVPartFileRecord(recordPath).removeLeftoverPartFiles(), 1);

        EXPECT_FALSE(QFileInfo::exists(part));
        EXPECT_EQ(filesIn(c.folder).join(u' ').toStdString(), before.join(u' ').toStdString())
            << "only the part file was removed";
        EXPECT_FALSE(QFileInfo::exists(recordPath)) << "the record is cleared";
        for (const QString& original : photos)
            EXPECT_TRUE(QFileInfo(original).size() > 0) << original.toStdString();
        EXPECT_EQ(contents(flv), QByteArrayLiteral("the downloaded original"));
    }
}

} // namespace
