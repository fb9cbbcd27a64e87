/*
 * Runs QVConversionProxy on a worker thread with its own event loop and checks the single report
 * its delegate gets, the thread it comes on and the files left behind. The usual path is
 * convert(), which posts executeRequest to the worker and polls until progress reaches 1.0; only
 * then are the delegate and the folder read. Most tests replace the encoder with a shell script
 * whose body decides the outcome, while a few run the real one on generated clips or noise. Tool
 * paths, stall limit and name counter are program-wide, so tests restore the first two and measure
 * the counter from its value at the start.
 */
#include "core/QVConversionProxy.h"
#include "core/QVExternalTool.h"

#include "conversion/ConversionTestKit.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "thumbnails/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using convkit::RecordingDelegate;

namespace {

class ConversionProxy : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A path left set would send the next test to a script in a folder that has been deleted
        // with this fixture.
        QVExternalTool::setFfmpegPath({});
        QVExternalTool::setFfprobePath({});
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Builds a proxy for (source -> dest) and runs it on the worker; answers it once it has reported.
    std::shared_ptr<QVConversionProxy> convert(
        const QString& source, const QString& dest, int quality = 0, bool wait = true)
    {
        auto proxy = std::make_shared<QVConversionProxy>();
        proxy->setRequestInfo(convkit::conversionInfo(source, dest, quality, mDelegate));
        // The posted function holds its own reference, so the proxy lives until the call has run
        // even if the caller drops the returned pointer.
        mWorker.run([proxy] { proxy->executeRequest(); });
        if (wait) {
            // ASSERT cannot be used in a function that returns a value, so a timeout is recorded
            // as a failure and the caller still gets the proxy.
            EXPECT_TRUE(finished(proxy)) << "the conversion never reported";
        }
        return proxy;
    }

    // clip.flv with an encoder that writes part of its output and then never ends; answers the proxy once the
    // encoder runs (null when it never started).
    std::shared_ptr<QVConversionProxy> startStuckConversion()
    {
        const QString started = path(QStringLiteral("started"));
        // The partial output is written before the marker, so once the marker exists there is
        // something to clean up. exec turns the shell into the sleep, so stopping the started
        // process leaves no child behind.
        QVExternalTool::setFfmpegPath(convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")),
            QStringLiteral("printf partial > \"$3\"; : > '%1'; exec sleep 30").arg(started)));
        const QString flv = path(QStringLiteral("clip.flv"));
        if (!testmedia::writeBytes(flv, QByteArrayLiteral("flv")))
            return nullptr;
        auto proxy = convert(flv, flv, 0, false);
        // Callers assert the result, because without a running encoder their checks would prove
        // nothing.
        return qvtest::waitUntil([&] { return QFileInfo::exists(started); }) ? proxy : nullptr;
    }

    static bool finished(const std::shared_ptr<QVConversionProxy>& proxy)
    {
        // The tests read the delegate as soon as this answers true, so a proxy has to make its
        // report before its progress becomes exactly 1.0. The 60 seconds are a ceiling for the
        // real encoder, not a delay.
        return qvtest::waitUntil([&] { return proxy->progressOfTheRequest() == 1.0; }, std::chrono::seconds(60));
    }

    QString makeFlv(const QString& name)
    {
        QString error;
        EXPECT_TRUE(testmedia::makeFlv(path(name), 2.0, &error)) << error.toStdString();
        return path(name);
    }

    // Files left in the test folder (the fake encoders and their logs aside).
    QStringList filesLeft() const
    {
        // Hidden is needed because the part file's name starts with a dot; without it a leftover
        // would go unnoticed. Sorting by name gives the list a fixed order to compare with.
        QStringList files = QDir(mDir.path()).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        // The prefix also covers the logs, which are named after their script, so every fake
        // encoder must have a name starting with "enc" and no clip may.
        files.removeIf([](const QString& f) { return f.startsWith(QLatin1String("enc")); });
        return files;
    }

    void expectCannotConvert(const QString& fileName)
    {
        // Guards the front() calls below. A failed ASSERT leaves only this helper, and the calling
        // test goes on.
        ASSERT_EQ(mDelegate->errors().size(), 1u);
        EXPECT_TRUE(mDelegate->ended().empty());
        const QVError error = mDelegate->errors().front();
        EXPECT_EQ(error.domain(), QStringLiteral("Cannot Convert"));
        EXPECT_EQ(error.code(), -1);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Cannot Convert"));
        // The name is reported without folder or extension: video.flv gives "video".
        EXPECT_EQ(error.userInfo().value(QStringLiteral("kFileName")).toString(), fileName);
        EXPECT_EQ(mDelegate->threads().front(), mWorker.thread()) << "told on the worker";
    }

    QTemporaryDir mDir;
    // Tests that loop over several cases put a new delegate here for each one, so that every case
    // counts its reports from zero.
    std::shared_ptr<RecordingDelegate> mDelegate = std::make_shared<RecordingDelegate>();
    // Declared last and so destroyed first: its destructor stops and joins the thread while the
    // delegate and the folder still exist.
    convkit::EventLoopThread mWorker;
};

} // namespace

TEST_F(ConversionProxy, RequestInfoAndConversionRules)
{
    // Source and destination are judged apart. The source's last extension decides whether to
    // convert, and the destination loses its last extension: "/d/clip.flv.mp4" counts as mp4 and
    // needs nothing, while "/d/out.x" is kept as "/d/out". Quality picks the new extension by
    // itself, and 9, which has no entry of its own, gives mp4 like 0.
    struct Case {
        const char* source;
        const char* dest;
        int quality;
        const char* keptDest;
        bool required;
        const char* extension;
    };
    const Case cases[] = {
        { "/d/clip.flv", "/d/clip.flv", 0, "/d/clip", true, "mp4" },
        { "/d/clip", "/d/clip", 1, "/d/clip", true, "mp4" },
        { "/d/clip.mp4", "/d/clip.mp4", 2, "/d/clip", false, "mov" },
        { "/d/clip.FLV", "/d/clip.FLV", 3, "/d/clip", false, "mov" }, // exactly "flv"
        { "/d/clip.flv.mp4", "/d/out.x", 4, "/d/out", false, "avi" },
        { "/d.x/clip", "/d.x/clip", 5, "/d.x/clip", true, "mpeg" }, // a dot in the folder is no extension
        { "/d/a", "/d/a", 6, "/d/a", true, "m4a" },
        { "/d/a.flv", "/d/a.flv", 9, "/d/a", true, "mp4" },
    };
    for (const Case& c : cases) {
        QVConversionProxy proxy;
        // No delegate is given, since the proxy is only asked about its rules and is not run.
        proxy.setRequestInfo(
            convkit::conversionInfo(QString::fromUtf8(c.source), QString::fromUtf8(c.dest), c.quality, nullptr));
        EXPECT_EQ(proxy.destPath(), QString::fromUtf8(c.keptDest)) << c.source;
        EXPECT_EQ(proxy.isConversionRequired(), c.required) << c.source;
        EXPECT_EQ(QVConversionProxy::extensionForQuality(c.quality), QString::fromUtf8(c.extension)) << c.quality;
        EXPECT_EQ(proxy.progressOfTheRequest(), 0.0);
    }
}

TEST_F(ConversionProxy, AFileThatNeedsNoConversionIsReportedUnchangedWithoutAnyProcess)
{
    // The script logs its arguments on every start, and a log that was never made reads as an
    // empty list, which is how the test sees that nothing was started.
    const QString encoder = convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")), QStringLiteral("exit 0"));
    QVExternalTool::setFfmpegPath(encoder);
    const QString clip = path(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(testmedia::writeBytes(clip, QByteArrayLiteral("an mp4 stand-in")));

    convert(clip, clip);

    EXPECT_EQ(mDelegate->ended(), std::vector<QString> { clip });
    EXPECT_TRUE(mDelegate->errors().empty());
    EXPECT_TRUE(convkit::fakeEncoderLog(encoder).isEmpty()) << "no process started";
    EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("clip.mp4") });
}

TEST_F(ConversionProxy, ARealFlvConvertsToAPlayableMp4)
{
    const QString flv = makeFlv(QStringLiteral("clip.flv"));

    convert(flv, flv);

    const QString mp4 = path(QStringLiteral("clip.mp4"));
    ASSERT_EQ(mDelegate->ended(), std::vector<QString> { mp4 });
    EXPECT_EQ(mDelegate->threads().front(), mWorker.thread());
    const std::optional<QVExternalTool::MediaInfo> info = QVExternalTool::probe(mp4);
    // Both the probe result and the duration inside it are optional, and the next lines read
    // through both.
    ASSERT_TRUE(info && info->duration);
    EXPECT_NEAR(*info->duration, 2.0, 0.25);
    EXPECT_TRUE(info->hasVideo);
    EXPECT_TRUE(QFileInfo::exists(flv)) << "the source is the media item's to keep or delete";
}

TEST_F(ConversionProxy, AnFlvWithoutExtensionConverts)
{
    // The content is FLV though the name does not say so; a name with no extension also counts as
    // needing conversion, and the output is the same name with .mp4 added.
    const QString source = makeFlv(QStringLiteral("clip"));

    convert(source, source);

    ASSERT_EQ(mDelegate->ended(), std::vector<QString> { path(QStringLiteral("clip.mp4")) });
    EXPECT_TRUE(QVExternalTool::duration(path(QStringLiteral("clip.mp4"))).has_value());
}

TEST_F(ConversionProxy, ATakenOutputNameUsesTheProgramWideCounter)
{
    const QString encoder
        = convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")), QStringLiteral("cp \"$2\" \"$3\""));
    QVExternalTool::setFfmpegPath(encoder);
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));
    ASSERT_TRUE(testmedia::writeBytes(path(QStringLiteral("clip.mp4")), QByteArrayLiteral("already here")));

    // Peeking does not use up a number. With a counter of 7, clip.mp4 is taken, so the first run
    // writes clip7.mp4; the second finds clip.mp4 taken and clip8.mp4 a link, so it writes
    // clip9.mp4 and leaves the counter at 10, which is n + 3.
    const int n = QVConversionProxy::peekNameCounter();
    const QString first = path(QStringLiteral("clip%1.mp4").arg(n));
    // A dangling link at the next name counts as taken: the encoder must never write through it.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("nowhere")), path(QStringLiteral("clip%1.mp4").arg(n + 1))));
    convert(flv, flv);
    convert(flv, flv);

    EXPECT_EQ(mDelegate->ended(), (std::vector<QString> { first, path(QStringLiteral("clip%1.mp4").arg(n + 2)) }));
    EXPECT_EQ(QVConversionProxy::peekNameCounter(), n + 3) << "never reset, shared by every proxy";
    // Writing through the dangling link would have created its target, so the missing file shows
    // that the link was left alone.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("nowhere"))));

    // The command line, exactly: the output is the hidden part file of the chosen name, with its extension.
    const QStringList log = convkit::fakeEncoderLog(encoder);
    // The script appends to one log for both runs, so the first five lines are the arguments of
    // the first run.
    ASSERT_GE(log.size(), 5);
    const QFileInfo output(log.at(2));
    EXPECT_EQ(output.absolutePath(), QFileInfo(first).absolutePath());
    // With a counter of 7 the name reads .clip7.mp4. then a part the test cannot predict, then
    // .part.mp4. That is why the third argument is taken from the log below and its form checked
    // here.
    EXPECT_TRUE(output.fileName().startsWith(QLatin1Char('.') + QFileInfo(first).fileName() + QLatin1Char('.')))
        << log.at(2).toStdString();
    EXPECT_TRUE(output.fileName().endsWith(QStringLiteral(".part.mp4"))) << log.at(2).toStdString();
    EXPECT_EQ(log.mid(0, 5),
        (QStringList { QStringLiteral("-i"), flv, log.at(2), QStringLiteral("-v"), QStringLiteral("0") }));
}

TEST_F(ConversionProxy, EncoderFailuresAreReportedAndLeaveNoOutput)
{
    // The cases show that exit status 0 is not enough for success: the output must also exist and
    // hold something. The other two fail by status and by signal, which a process reports in
    // different ways.
    struct Case {
        const char* name;
        const char* body;
    };
    // Each writes part of its output first, as an encoder that dies mid-way does.
    const Case cases[] = {
        { "exit status 1", "printf partial > \"$3\"; exit 1" },
        { "crash", "printf partial > \"$3\"; kill -SEGV $$" },
        { "success without output", "exit 0" },
        { "success with an empty output", ": > \"$3\"; exit 0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // convert() passes on whichever delegate is current, and the helper expects exactly one
        // error, so each case needs a fresh one.
        mDelegate = std::make_shared<RecordingDelegate>();
        const QString encoder = convkit::writeFakeEncoder(
            path(
                QStringLiteral("enc-%1.sh").arg(QString::fromUtf8(c.name).replace(QLatin1Char(' '), QLatin1Char('-')))),
            QString::fromUtf8(c.body));
        QVExternalTool::setFfmpegPath(encoder);
        const QString flv = path(QStringLiteral("video.flv"));
        ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));

        const auto proxy = convert(flv, flv);

        expectCannotConvert(QStringLiteral("video"));
        EXPECT_EQ(proxy->progressOfTheRequest(), 1.0);
        // The list includes hidden files, so it rules out a leftover part file as well as a
        // video.mp4.
        EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("video.flv") }) << "the half-written output is removed";
    }
}

TEST_F(ConversionProxy, AMissingEncoderIsAConversionErrorNotAStuckItem)
{
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));
    const QString notExecutable = path(QStringLiteral("enc-not-executable"));
    ASSERT_TRUE(testmedia::writeBytes(notExecutable, QByteArrayLiteral("#!/bin/sh\nexit 0\n")));

    // One path names no file and the other a file without execute permission. In neither case does
    // a process start, so there is no exit to wait for and the failed start itself has to produce
    // the report.
    for (const QString& encoder : { path(QStringLiteral("enc-missing")), notExecutable }) {
        SCOPED_TRACE(encoder.toStdString());
        mDelegate = std::make_shared<RecordingDelegate>();
        QVExternalTool::setFfmpegPath(encoder);

        convert(flv, flv);

        expectCannotConvert(QStringLiteral("clip"));
        EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("clip.flv") });
    }
}

TEST_F(ConversionProxy, CorruptInputFailsWithTheRealEncoder)
{
    const QString flv = path(QStringLiteral("broken.flv"));
    // Whether to convert is decided by the name alone, so the noise does reach the encoder and the
    // failure comes from there.
    ASSERT_TRUE(testmedia::writeBytes(flv, testmedia::noise(30000)));

    convert(flv, flv);

    expectCannotConvert(QStringLiteral("broken"));
    EXPECT_EQ(filesLeft(), QStringList { QStringLiteral("broken.flv") });
}

TEST_F(ConversionProxy, TheEncoderCannotHangOnItsInputOrOutput)
{
    // Reads its input to the end and floods both outputs before it writes the result.
    const QString encoder = convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")),
        QStringLiteral("cat > /dev/null\nhead -c 8000000 /dev/zero\nhead -c 8000000 /dev/zero >&2\ncp \"$2\" \"$3\""));
    // cat returns only at the end of its input, so the encoder must not be left with an input that
    // stays open. Eight million bytes on each output are far more than a pipe holds, so if either
    // were left unread the script would block before it reached cp.
    QVExternalTool::setFfmpegPath(encoder);
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));

    convert(flv, flv);

    EXPECT_EQ(mDelegate->ended(), std::vector<QString> { path(QStringLiteral("clip.mp4")) });
}

TEST_F(ConversionProxy, UnexecuteStopsTheEncoderAndReportsFailure)
{
    const auto proxy = startStuckConversion();
    ASSERT_TRUE(proxy);
    EXPECT_LT(proxy->progressOfTheRequest(), 1.0);
    // Posted to the worker, because the conversion was started there and its process belongs to
    // that thread.
    mWorker.run([proxy] { proxy->unexecuteRequest(); });

    ASSERT_TRUE(finished(proxy));
    expectCannotConvert(QStringLiteral("clip"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("clip.mp4"))));
}

TEST_F(ConversionProxy, DroppingAProxyMidConversionLeavesNoOutput)
{
    {
        auto proxy = startStuckConversion();
        ASSERT_TRUE(proxy);
    } // the last reference goes here, on another thread than the worker

    // Polled, since the clean-up may finish only after the reference has gone.
    EXPECT_TRUE(qvtest::waitUntil([&] { return !QFileInfo::exists(path(QStringLiteral("clip.mp4"))); }));
    EXPECT_EQ(mDelegate->calls(), 0) << "a dropped proxy tells nobody";
}

// A conversion that stops making progress is ended and reported as failed: the downloaded original stays, the
// half-written output and the encoder go.
TEST_F(ConversionProxy, AConversionThatStopsMakingProgressFailsAndKeepsTheOriginal)
{
    // The script writes for about 0.8 seconds, longer than this limit, and then hangs. If each
    // write restarts the count, the failure comes about 1.4 seconds after the start, long before
    // the sleep would end by itself.
    QVConversionProxy::setStallMs(600);
    // Writes its output for a while (that is progress), then hangs.
    const QString encoder = convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")),
        QStringLiteral(
            "echo $$ > '%1'\nfor i in 1 2 3 4 5 6 7 8; do printf x >> \"$3\"; sleep 0.1; done\nexec sleep 30")
            .arg(path(QStringLiteral("enc.pid"))));
    QVExternalTool::setFfmpegPath(encoder);
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("the downloaded original")));

    const auto proxy = convert(flv, flv);
    // The limit is shared by all proxies, so it is restored before the checks, where a failed
    // ASSERT would leave the test early.
    QVConversionProxy::setStallMs(QVConversionProxy::kDefaultStallMs);

    expectCannotConvert(QStringLiteral("clip"));
    QFile original(flv);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), QByteArrayLiteral("the downloaded original"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("clip.mp4"))));
    // The script noted its process id before exec, which keeps the id, so the process looked for
    // here is the sleeping one.
    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(path(QStringLiteral("enc")))));
}
