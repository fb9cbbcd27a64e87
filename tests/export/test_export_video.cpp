// Exporting a downloaded video with ffmpeg: the formats offered, where the copy goes, the panel, real exports
// checked with ffprobe, a stopped export, and bad input (odd names, a missing source, a full disk, a missing or
// silent encoder) ending in a clear alert with nothing left behind and nothing overwritten.

#include "core/QVAppStatus.h"
#include "core/QVExternalTool.h"
#include "export/QVExportTarget.h"
#include "export/QVVideoExport.h"
#include "export/QVVideoExportFormat.h"
#include "export/QVVideoExportPanel.h"
#include "export/QVVideoExporter.h"
#include "platform/AlertPresenter.h"
#include "platform/UserDefaults.h"
#include "support/StandInProgram.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "views/Controls/QVProgressIndicatorController.h"
#include "views/Controls/QVProgressIndicatorView.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Controller = QVProgressIndicatorController;

// Records alerts (answered with their first button) and keeps the last dialog for the test to answer.
class PanelScript : public AlertPresenter {
public:
    // Button 0 is answered before this returns, so code waiting on an alert carries on inside the
    // call and a test can read the alert as soon as the export has ended.
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        alerts.append(alert);
        if (answer)
            answer(0);
    }
    // The dialog is neither shown nor run here. Its finished signal is tied to the answer, so a
    // later accept() or reject() from the test delivers the result just as a user's click would.
    void openDialog(QDialog* dialog, Answer answer) override
    {
        QObject::connect(dialog, &QDialog::finished, dialog, [answer](int result) {
            if (answer)
                answer(result);
        });
        // The cast gives null for any other kind of dialog, so a panel that is not null proves
        // that an export panel was asked for.
        panel = qobject_cast<QVVideoExportPanel*>(dialog);
    }

    QList<Alert> alerts;
    // Turns null by itself once the dialog is deleted, so a test never holds a dangling panel.
    QPointer<QVVideoExportPanel> panel;
};

// A file that cannot be opened reads as empty, so a vanished file fails a comparison with its
// expected content instead of passing unnoticed.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of the folder, hidden ones too.
QStringList entries(const QString& folder)
{
    // Subfolders are not listed, because the filter has no QDir::Dirs. Tests can therefore keep an
    // "out" folder here and still expect an empty list. Hidden files count, so a leftover
    // temporary file with a leading dot would show.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What ffprobe says of the streams and the container brand.
struct Probe {
    // Stays empty when there is no such stream, and so do all three fields when ffprobe could not
    // read the file at all.
    QString videoCodec;
    QString audioCodec;
    QString brand;
};

// Asks ffprobe for JSON and picks out three values. A failed run is not reported separately: its
// output parses to an empty object and the caller's comparison with a codec or brand name fails.
Probe probe(const QString& path)
{
    const auto run = QVExternalTool::run(QVExternalTool::ffprobePath(),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
            QStringLiteral("stream=codec_type,codec_name:format_tags=major_brand"), QStringLiteral("-of"),
            QStringLiteral("json"), QVExternalTool::fileArgument(path) });
    Probe result;
    const QJsonObject root = QJsonDocument::fromJson(run.standardOutput).object();
    for (const auto& stream : root.value(QStringLiteral("streams")).toArray()) {
        // The conditional picks the field to assign: video goes to videoCodec and every other
        // stream type to audioCodec. With several streams of one kind the last one wins, which is
        // enough for files with one of each.
        const QJsonObject s = stream.toObject();
        (s.value(QStringLiteral("codec_type")).toString() == QStringLiteral("video") ? result.videoCodec
                                                                                     : result.audioCodec)
            = s.value(QStringLiteral("codec_name")).toString();
    }
    // A major brand is four characters padded with spaces, so QuickTime's arrives as "qt" and two
    // spaces. Trimming lets the tests compare with the plain "qt" and "M4V".
    result.brand = root.value(QStringLiteral("format"))
                       .toObject()
                       .value(QStringLiteral("tags"))
                       .toObject()
                       .value(QStringLiteral("major_brand"))
                       .toString()
                       .trimmed();
    return result;
}

// A stand-in for ffmpeg: a shell script that gets the same arguments.
QString writeFakeEncoder(const QString& folder, const QByteArray& body)
{
    // The name is fixed, so a second script written to the same folder replaces the first.
    QString path = QDir(folder).filePath(QStringLiteral("fake-ffmpeg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The empty loop leaves the last argument in $last, and the expansion then cuts the "file:"
    // prefix: "file:/tmp/out/a.mov" becomes "/tmp/out/a.mov" in $out. This relies on the output
    // being ffmpeg's last argument, which filesReachFfmpegOnlyAsAbsoluteFileNames checks.
    file.write("#!/bin/sh\nfor last; do :; done\nout=\"${last#file:}\"\n" + body);
    file.close();
    // Without the execute bit the script could not be started, and each fake encoder would look
    // like a missing one.
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    return path;
}

class VideoExportTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the download is shared by the tests and none of them may
    // change sSource. A test that needs a different file makes its own in its own folder.
    static void SetUpTestSuite()
    {
        // A real video as a user has it: downloaded from the site.
        sSimulator = new qvsim::SiteSimulator;
        sSimulator->serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
        sDownloads = new QTemporaryDir;
        QNetworkAccessManager network;
        // Declared after the manager so that it is destroyed first. The reply is a child of the
        // manager, which would otherwise delete it before the unique_ptr does so again.
        std::unique_ptr<QNetworkReply> reply(
            network.get(QNetworkRequest(sSimulator->url(QStringLiteral("/media/clip.flv")))));
        ASSERT_TRUE(qvtest::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->error(), QNetworkReply::NoError);
        // The space in the name is carried through the real exports, so a path split at blanks
        // would fail there.
        sSource = QDir(sDownloads->path()).filePath(QStringLiteral("My Clip.flv"));
        QFile file(sSource);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reply->readAll());
    }
    static void TearDownTestSuite()
    {
        // Either pointer may still be null when the set-up stopped early, and deleting null does
        // nothing.
        delete sSimulator;
        delete sDownloads;
    }

    // The alert recorder has to be in place before anything is exported. The remembered folder is
    // dropped because a successful export in an earlier test leaves its own folder there, which
    // would change where the next panel starts.
    void SetUp() override
    {
        ASSERT_FALSE(QVExternalTool::ffmpegPath().isEmpty()) << "ffmpeg is needed";
        ASSERT_TRUE(folder.isValid());
        AlertPresenter::setShared(script);
        UserDefaults::standardUserDefaults().removeValue(QVVideoExportPanel::kExportLocationKey);
    }
    // Runs even when a test stopped at a failed assertion, so a fake encoder set by one test does
    // not reach the next. An empty path brings back the real ffmpeg.
    void TearDown() override
    {
        AlertPresenter::setShared(nullptr);
        QVExternalTool::setFfmpegPath(QString());
    }

    // Starts the export of the source as the panel's OK does and waits for its end.
    int exportTo(const QString& chosenPath, const QString& format, const QString& source = sSource)
    {
        // The spy exists before the start so that no signal is missed. Its wait() counts just the
        // signals that arrive while it waits, so the exporter has to report its end from the event
        // loop, even when the encoder does not exist.
        QSignalSpy completed(&exporter, &QVVideoExport::exportCompleted);
        // The title is dereferenced unchecked, so it has to be one that QVVideoExportFormat knows:
        // "MOV", "M4V" or "3GP" here.
        exporter.startExport(source, chosenPath, *QVVideoExportFormat::withTitle(format));
        // The flag, the application status and the progress controller must all be set as soon as
        // startExport returns, and all be cleared again after the end, whether the export
        // succeeded or failed.
        EXPECT_TRUE(exporter.isExportVideo());
        EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
        EXPECT_EQ(Controller::sharedProgressIndicatorController()->exportState(), Controller::kRunning);
        // No end within 60 seconds. The checks below are left out then, since the export may still
        // be running.
        if (!completed.wait(60000))
            return -1;
        EXPECT_FALSE(exporter.isExportVideo());
        EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
        EXPECT_EQ(Controller::sharedProgressIndicatorController()->exportState(), Controller::kIdle);
        // The signal's first argument is the result code; the second is the path of the written
        // copy.
        return completed.constFirst().at(0).toInt();
    }
    QString inFolder(const QString& name) const { return QDir(folder.path()).filePath(name); }

    static inline qvsim::SiteSimulator* sSimulator = nullptr;
    static inline QTemporaryDir* sDownloads = nullptr;
    static inline QString sSource;

    // A new fixture object is made for each test, so each one starts with an empty folder and its
    // files go away with it.
    QTemporaryDir folder;
    std::shared_ptr<PanelScript> script = std::make_shared<PanelScript>();
    // Declared last and so destroyed first, while the folder and the alert recorder it may still
    // use exist.
    QVVideoExport exporter;
};

// The source's extension decides, without regard to case: "clip.MOV" loses MOV just as "clip.mov"
// does. An extension that is not among the three, or none at all, leaves the full list. The order
// is checked too, because the titles are joined before the comparison.
TEST(VideoExportFormatTest, formatsOfferedLeaveOutTheSourcesOwn)
{
    const struct {
        const char* source;
        const char* offered; // titles joined by spaces
    } rows[] = {
        { "/v/clip.mov", "M4V 3GP" },
        { "/v/clip.MOV", "M4V 3GP" },
        { "/v/clip.3gp", "MOV M4V" },
        { "/v/clip.flv", "MOV M4V 3GP" },
        { "/v/clip.mp4", "MOV M4V 3GP" },
        { "/v/clip", "MOV M4V 3GP" },
    };
    for (const auto& row : rows) {
        QStringList titles;
        for (const QVVideoExportFormat& format : QVVideoExportFormat::offeredFor(QString::fromLatin1(row.source)))
            titles.append(format.title);
        EXPECT_EQ(titles.join(QLatin1Char(' ')), QString::fromLatin1(row.offered)) << row.source;
    }
}

// "-i.flv" could pass for an option and "http:x.mov" for a network address. The "file:" prefix
// with the full path makes ffmpeg take both as plain file names.
TEST(VideoExportFormatTest, filesReachFfmpegOnlyAsAbsoluteFileNames)
{
    const QStringList arguments = QVVideoExportFormat::withTitle(QStringLiteral("MOV"))
                                      ->ffmpegArguments(QStringLiteral("/v/-i.flv"), QStringLiteral("/out/http:x.mov"));
    EXPECT_TRUE(arguments.contains(QStringLiteral("file:/v/-i.flv")));
    // The output has to stay last: ffmpeg applies options to the file that follows them, and the
    // fake encoders find their output there.
    EXPECT_EQ(arguments.last(), QStringLiteral("file:/out/http:x.mov"));
    EXPECT_TRUE(arguments.contains(QStringLiteral("-n"))); // never over an existing file
    // Without this ffmpeg reads its standard input for keyboard commands while it runs.
    EXPECT_TRUE(arguments.contains(QStringLiteral("-nostdin")));
}

// Slashes and control characters each become one dash, so "\r\t" gives two. A name that is only
// dots or blanks becomes "Untitled". Quotes and a leading dash stay as typed. In
// "../../etc/passwd" the three slashes turn into dashes, and what is left is a single
// harmless-looking file name with no folder part.
TEST(ExportTargetTest, namesAreMadeSafe)
{
    const struct {
        QString typed;
        QString safe;
    } rows[] = {
        { QStringLiteral("clip"), QStringLiteral("clip") },
        { QStringLiteral("AC/DC live"), QStringLiteral("AC-DC live") },
        { QStringLiteral(".."), QStringLiteral("Untitled") },
        { QStringLiteral("."), QStringLiteral("Untitled") },
        { QStringLiteral("   "), QStringLiteral("Untitled") },
        { QStringLiteral("say \"hi\" 'there'"), QStringLiteral("say \"hi\" 'there'") },
        { QStringLiteral("two\nlines\r\tend"), QStringLiteral("two-lines--end") },
        { QStringLiteral("-rf"), QStringLiteral("-rf") },
        { QStringLiteral("../../etc/passwd"), QStringLiteral("..-..-etc-passwd") },
    };
    for (const auto& row : rows)
        EXPECT_EQ(QVExportTarget::safeFileName(row.typed), row.safe) << row.typed.toStdString();
    // The limit is in UTF-8 bytes, not characters. This letter takes two bytes, so 400 of them
    // make 800, and at most 90 can remain within 180. That leaves room for a counter and an
    // extension below the usual limit of 255 bytes for a file name.
    const QString longName = QVExportTarget::safeFileName(QString(400, QChar(0x00e9)));
    EXPECT_LE(longName.toUtf8().size(), 180);
    EXPECT_FALSE(longName.isEmpty());
}

TEST(ExportTargetTest, existingFilesAreNumberedWithACounterThatGoesOn)
{
    QTemporaryDir folder;
    // The assertion makes the lambda return void, and a failure leaves only the lambda, not the
    // test around it.
    const auto touch = [&folder](const QString& name) {
        QFile file(QDir(folder.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // A target of its own instead of the shared one, so the counter starts fresh whatever other
    // tests have exported.
    QVExportTarget target;
    const QString chosen = QDir(folder.path()).filePath(QStringLiteral("clip.avi"));
    // A free name gets no number; only the extension changes, from .avi to .m4v.
    EXPECT_EQ(
        target.targetPath(chosen, QStringLiteral(".m4v")), QDir(folder.path()).filePath(QStringLiteral("clip.m4v")));
    touch(QStringLiteral("clip.m4v"));
    touch(QStringLiteral("clip1.m4v"));
    // "clip.m4v" and "clip1.m4v" are both taken, so the search stops at 2 and the next number to
    // try is 3.
    EXPECT_EQ(
        target.targetPath(chosen, QStringLiteral(".m4v")), QDir(folder.path()).filePath(QStringLiteral("clip2.m4v")));
    touch(QStringLiteral("clip2.m4v"));
    // A later collision in the same run goes on from where the count stopped.
    EXPECT_EQ(target.targetPath(QDir(folder.path()).filePath(QStringLiteral("clip.mov")), QStringLiteral(".m4v")),
        QDir(folder.path()).filePath(QStringLiteral("clip3.m4v")));
    // The counter holds the next number to try. The last call gave out 3, so it now stands at 4.
    EXPECT_EQ(target.counter(), 4);
    // A name that is no name stays in the chosen folder.
    EXPECT_EQ(target.targetPath(folder.path() + QStringLiteral("/.."), QStringLiteral(".mov")),
        QDir(folder.path()).filePath(QStringLiteral("Untitled.mov")));
}

// The same exporter object runs three exports in a row, so it has to be ready for a new start
// after each end. The chosen path keeps the source's .flv extension to show that the format, not
// the typed name, decides the extension of the copy.
TEST_F(VideoExportTest, aDownloadedVideoExportsToEachFormat)
{
    const struct {
        QString format;
        QString file;
        QString brand;
    } rows[] = {
        { QStringLiteral("MOV"), QStringLiteral("My Clip.mov"), QStringLiteral("qt") },
        { QStringLiteral("M4V"), QStringLiteral("My Clip.m4v"), QStringLiteral("M4V") },
        { QStringLiteral("3GP"), QStringLiteral("My Clip.3gp"), QStringLiteral("3gp6") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.format.toStdString());
        // Cleared in each round, since the check below wants exactly one alert per export.
        script->alerts.clear();
        ASSERT_EQ(exportTo(inFolder(QStringLiteral("My Clip.flv")), row.format), QVVideoExporter::kExported);
        const Probe written = probe(inFolder(row.file));
        EXPECT_EQ(written.videoCodec, QStringLiteral("h264"));
        EXPECT_EQ(written.audioCodec, QStringLiteral("aac"));
        EXPECT_EQ(written.brand, row.brand);
        // The end is told as news, naming where the copy went.
        ASSERT_EQ(script->alerts.size(), 1);
        EXPECT_EQ(script->alerts.constFirst().title, QStringLiteral("Export Finished"));
        EXPECT_EQ(script->alerts.constFirst().tone, Alert::Tone::Information);
        EXPECT_TRUE(script->alerts.constFirst().message.contains(inFolder(row.file)))
            << script->alerts.constFirst().message.toStdString();
    }
    // Exactly the three copies, in name order. A temporary file left over from any round would
    // show up here.
    EXPECT_EQ(entries(folder.path()),
        QStringList({ QStringLiteral("My Clip.3gp"), QStringLiteral("My Clip.m4v"), QStringLiteral("My Clip.mov") }));
    // No panel was opened in this test, so it is the export itself that remembers the folder.
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringValue(QVVideoExportPanel::kExportLocationKey),
        QDir(folder.path()).absolutePath());
}

TEST_F(VideoExportTest, aVideoWithoutSoundExportsWithoutSound)
{
    // This source has neither an audio stream nor a file extension, so the encoder has to tell its
    // type from the content, and a missing audio stream must not count as an error.
    const QString silent = qvtest::fixturesDir() + QStringLiteral("/media/clip-noext");
    ASSERT_EQ(exportTo(inFolder(QStringLiteral("silent")), QStringLiteral("M4V"), silent), QVVideoExporter::kExported);
    const Probe written = probe(inFolder(QStringLiteral("silent.m4v")));
    EXPECT_EQ(written.videoCodec, QStringLiteral("h264"));
    EXPECT_TRUE(written.audioCodec.isEmpty());
}

TEST_F(VideoExportTest, aStoppedExportLeavesNothing)
{
    // Long enough that the stop comes while ffmpeg is writing.
    const QString longSource = inFolder(QStringLiteral("long.avi"));
    // Makes 120 seconds at 25 frames a second, that is 3000 frames, from ffmpeg's own test
    // picture. The coarsest quality, 31, keeps the file small and quick to make. The last argument
    // allows this blocking run two minutes.
    const auto made = QVExternalTool::run(QVExternalTool::ffmpegPath(),
        { QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=size=320x240:rate=25"),
            QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
            QStringLiteral("-q:v"), QStringLiteral("31"), QVExternalTool::fileArgument(longSource) },
        120000);
    ASSERT_TRUE(made.ok()) << made.errorText.toStdString();
    // The copy goes to a folder of its own, because the long source already lies in the test's
    // folder and would spoil the check for emptiness.
    const QString outFolder = inFolder(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outFolder));

    QSignalSpy completed(&exporter, &QVVideoExport::exportCompleted);
    QSignalSpy progress(&exporter.exporter(), &QVVideoExporter::progressChanged);
    exporter.startExport(
        longSource, outFolder + QStringLiteral("/long.mov"), *QVVideoExportFormat::withTitle(QStringLiteral("MOV")));
    // A progress report shows that ffmpeg is at work, so the stop meets a running encoder and not
    // one still starting.
    ASSERT_TRUE(progress.wait(60000));
    ASSERT_FALSE(entries(outFolder).isEmpty()); // the temporary file is being written
    Controller::sharedProgressIndicatorController()->setExportStopper({}); // the stop button's path is below
    exporter.cancelExport();
    // The end arrives after cancelExport has returned, through the event loop; the spy would not
    // count a signal sent inside that call.
    ASSERT_TRUE(completed.wait(30000));
    EXPECT_EQ(completed.constFirst().at(0).toInt(), QVVideoExporter::kCancelled);
    EXPECT_TRUE(entries(outFolder).isEmpty());
    EXPECT_TRUE(script->alerts.isEmpty()); // the user asked for it: no alert
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
}

TEST_F(VideoExportTest, theSpinnersStopButtonEndsTheExport)
{
    // The partial output comes first, so its appearance tells that the script has got going. exec
    // puts sleep in the shell's place, so ending the started process ends the sleep too, with no
    // child left running.
    QVExternalTool::setFfmpegPath(writeFakeEncoder(folder.path(), "printf partial > \"$out\"\nexec sleep 30\n"));
    const QString outFolder = inFolder(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outFolder));
    QSignalSpy completed(&exporter, &QVVideoExport::exportCompleted);
    exporter.startExport(
        sSource, outFolder + QStringLiteral("/clip.mov"), *QVVideoExportFormat::withTitle(QStringLiteral("MOV")));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !entries(outFolder).isEmpty(); }));
    // The view is created after the start and given nothing, so it has to learn of the running
    // export, and reach it on a click, through the shared progress controller.
    QVProgressIndicatorView view;
    // The view is never shown, so isVisible() would be false in any case. isHidden() tells whether
    // the button itself was hidden.
    ASSERT_FALSE(view.stopButton()->isHidden());
    view.stopButton()->click();
    ASSERT_TRUE(completed.wait(30000));
    EXPECT_EQ(completed.constFirst().at(0).toInt(), QVVideoExporter::kCancelled);
    EXPECT_TRUE(entries(outFolder).isEmpty());
}

// Follows typed names through real exports: ".." ends as "Untitled.m4v" inside the folder, the
// .flv of the quoted name is replaced, and "-y", which ffmpeg knows as its overwrite option,
// arrives as an ordinary name.
TEST_F(VideoExportTest, oddNamesStayInTheChosenFolder)
{
    const struct {
        QString typed;
        QString written;
    } rows[] = {
        { QStringLiteral(".."), QStringLiteral("Untitled.m4v") },
        { QStringLiteral("say \"hi\" 'you'.flv"), QStringLiteral("say \"hi\" 'you'.m4v") },
        { QStringLiteral("two\nlines"), QStringLiteral("two-lines.m4v") },
        { QStringLiteral("-y"), QStringLiteral("-y.m4v") },
    };
    const QString outFolder = inFolder(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(outFolder));
    QStringList expected;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed.toStdString());
        ASSERT_EQ(
            exportTo(outFolder + QLatin1Char('/') + row.typed, QStringLiteral("M4V")), QVVideoExporter::kExported);
        expected.append(row.written);
    }
    // The folder listing comes in name order while the rows do not, so the expected names are
    // sorted before the comparison.
    expected.sort();
    EXPECT_EQ(entries(outFolder), expected);
    EXPECT_EQ(entries(folder.path()), QStringList()); // nothing beside the chosen folder
}

TEST_F(VideoExportTest, badInputEndsInAClearAlertAndLeavesNothing)
{
    // The file sits exactly where "clip" as MOV would be written, so each row also checks that the
    // user's movie is neither overwritten nor deleted when the export fails.
    QFile existing(inFolder(QStringLiteral("clip.mov")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own movie");
    existing.close();
    // A damaged JPEG under a video's name, so the real ffmpeg has to refuse it by its content.
    QFile::copy(qvtest::fixturesDir() + QStringLiteral("/media/corrupt.jpg"), inFolder(QStringLiteral("bad.flv")));

    // The first two encoders end with exit code 0, so success cannot be judged by the exit code
    // alone: the error output must be read and the copy read back. The last one dies from a signal
    // after it has written part of its output.
    const struct {
        const char* name;
        QByteArray fakeEncoder; // empty: the real ffmpeg
        QString encoderPath; // set: this encoder path
        QString source;
        // Part of the reason the alert has to give: ffmpeg's own words where it printed some, the
        // exporter's wording otherwise.
        QString reasonContains;
    } rows[] = {
        // As ffmpeg 5 does: it says so, yet ends with success.
        { "a full disk",
            "printf partial > \"$out\"\necho 'Error writing trailer of file:x.mov: No space left on device' >&2\n"
            "exit 0\n",
            {}, sSource, QStringLiteral("No space left on device") },
        { "an encoder that writes nothing readable", "printf partial > \"$out\"\n", {}, sSource,
            QStringLiteral("could not be read back") },
        { "an unreadable source", {}, {}, inFolder(QStringLiteral("bad.flv")), QStringLiteral("Invalid data found") },
        { "no encoder", {}, QStringLiteral("/nonexistent/ffmpeg"), sSource, QStringLiteral("not installed") },
        { "a crashing encoder", "printf partial > \"$out\"\nkill -SEGV $$\n", {}, sSource, QStringLiteral("code") },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        script->alerts.clear();
        // The script goes to the downloads folder, not the test's own, so that the listing below
        // holds the two known files and nothing else.
        QVExternalTool::setFfmpegPath(
            row.fakeEncoder.isEmpty() ? row.encoderPath : writeFakeEncoder(sDownloads->path(), row.fakeEncoder));
        ASSERT_EQ(
            exportTo(inFolder(QStringLiteral("clip")), QStringLiteral("MOV"), row.source), QVVideoExporter::kFailed);
        ASSERT_EQ(script->alerts.size(), 1);
        EXPECT_EQ(script->alerts.constFirst().title, QStringLiteral("Export Failed"));
        EXPECT_EQ(script->alerts.constFirst().tone, Alert::Tone::Warning);
        // The user sees the name as chosen, not the numbered or temporary name that the exporter
        // works with.
        EXPECT_TRUE(script->alerts.constFirst().message.contains(QStringLiteral("“clip”")));
        EXPECT_TRUE(script->alerts.constFirst().message.contains(row.reasonContains))
            << script->alerts.constFirst().message.toStdString();
        EXPECT_EQ(entries(folder.path()), QStringList({ QStringLiteral("bad.flv"), QStringLiteral("clip.mov") }));
        EXPECT_EQ(readAll(inFolder(QStringLiteral("clip.mov"))), QByteArray("the user's own movie"));
        QVExternalTool::setFfmpegPath(QString());
    }
}

// On a real full disk: a folder on a tiny file system that someone made for it (a 64 KiB tmpfs, say) and named
// in QUORVEL_FULL_DISK_DIR. Skipped without one: the fake encoder above stands in for it.
TEST_F(VideoExportTest, aRealFullDiskEndsInAnAlertAndLeavesNothing)
{
    const QString full = qEnvironmentVariable("QUORVEL_FULL_DISK_DIR");
    if (full.isEmpty())
        GTEST_SKIP() << "no small file system given";
    // The given folder need not be empty. What counts is that the export adds and removes nothing.
    const QStringList before = entries(full);
    ASSERT_EQ(exportTo(full + QStringLiteral("/clip"), QStringLiteral("MOV")), QVVideoExporter::kFailed);
    ASSERT_EQ(script->alerts.size(), 1);
    EXPECT_TRUE(script->alerts.constFirst().message.contains(QStringLiteral("No space left on device")))
        << script->alerts.constFirst().message.toStdString();
    EXPECT_EQ(entries(full), before);
}

TEST_F(VideoExportTest, aSilentEncoderIsStoppedByTheWatchdog)
{
    QVExternalTool::setFfmpegPath(writeFakeEncoder(sDownloads->path(), "printf partial > \"$out\"\nexec sleep 30\n"));
    // The encoder sleeps for 30 seconds without a report, so a limit of 300 ms ends it long before
    // it would finish by itself.
    exporter.exporter().setStallTimeout(300);
    ASSERT_EQ(exportTo(inFolder(QStringLiteral("clip")), QStringLiteral("MOV")), QVVideoExporter::kFailed);
    exporter.exporter().setStallTimeout(QVVideoExporter::kDefaultStallMs);
    ASSERT_EQ(script->alerts.size(), 1);
    EXPECT_TRUE(script->alerts.constFirst().message.contains(QStringLiteral("stopped responding")));
    EXPECT_TRUE(entries(folder.path()).isEmpty());
}

// ffprobe and ffmpeg run without holding the window: the length is read while the copy is written, and a stop
// or the watchdog leaves neither a program nor a partial file.
TEST_F(VideoExportTest, theExportNeverHoldsTheWindow)
{
    // The first round is ended by the user's stop, the second by the watchdog. Both have to clean
    // up in the same way but report different results.
    for (const bool byStop : { true, false }) {
        SCOPED_TRACE(byStop ? "stopped" : "stalled");
        const QString encoder = qvtest::writeStandIn(inFolder(QStringLiteral("ffmpeg")),
            QStringLiteral("for last; do :; done\nprintf partial > \"${last#file:}\"\nexec sleep 30"));
        // This ffprobe never answers within the test, so the copy can only appear if the encoder
        // is started without waiting for the video's length.
        const QString prober
            = qvtest::writeStandIn(inFolder(QStringLiteral("ffprobe")), QStringLiteral("exec sleep 30"));
        QVExternalTool::setFfmpegPath(encoder);
        QVExternalTool::setFfprobePath(prober);
        // The long default in the first round keeps the watchdog from ending the export before the
        // stop does.
        exporter.exporter().setStallTimeout(byStop ? QVVideoExporter::kDefaultStallMs : 800);
        const QString outFolder = inFolder(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(outFolder));
        // Made before startExport, so that a pause inside that call is measured as well.
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(150, [&fired] { fired = true; });
        QSignalSpy completed(&exporter, &QVVideoExport::exportCompleted);

        exporter.startExport(
            sSource, outFolder + QStringLiteral("/clip.mov"), *QVVideoExportFormat::withTitle(QStringLiteral("MOV")));
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)));
        ASSERT_TRUE(qvtest::waitUntil([&] { return !entries(outFolder).isEmpty(); }));
        if (byStop)
            exporter.cancelExport();
        // The watchdog may have fired during the waits above, after 800 ms. wait() counts new
        // signals only and would then run out, so the count is looked at first.
        ASSERT_TRUE(completed.count() > 0 || completed.wait(30000));

        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
        EXPECT_EQ(
            completed.constFirst().at(0).toInt(), byStop ? QVVideoExporter::kCancelled : QVVideoExporter::kFailed);
        EXPECT_TRUE(entries(outFolder).isEmpty());
        // Both programs have to be gone, including the ffprobe whose answer was never used.
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(encoder)));
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(prober)));
        script->alerts.clear();
    }
    exporter.exporter().setStallTimeout(QVVideoExporter::kDefaultStallMs);
    // TearDown puts back the ffmpeg path but not this one, so it is reset here before the next
    // test probes a real file.
    QVExternalTool::setFfprobePath(QString());
}

TEST_F(VideoExportTest, aMissingSourceIsRefusedBeforeThePanel)
{
    QVExportTarget::shared(); // nothing counted
    // The file was never made. The refusal comes within the call, so the checks need no wait.
    exporter.exportVideo(inFolder(QStringLiteral("gone.flv")), nullptr);
    EXPECT_TRUE(script->panel.isNull());
    ASSERT_EQ(script->alerts.size(), 1);
    EXPECT_TRUE(script->alerts.constFirst().message.contains(QStringLiteral("cannot be found")));
    EXPECT_FALSE(exporter.isExportVideo());
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
}

TEST_F(VideoExportTest, thePanelOffersTheOtherFormatsAndStartsTheExport)
{
    const QString movSource = inFolder(QStringLiteral("Holiday.mov"));
    // Only the name says MOV; the content is still that of the FLV. The list of formats goes by
    // the extension, while the export below reads the content.
    ASSERT_TRUE(QFile::copy(sSource, movSource));
    // Returns with the panel open and unanswered. The rest of the test plays the user.
    exporter.exportVideo(movSource, nullptr);
    ASSERT_FALSE(script->panel.isNull());
    QVVideoExportPanel& panel = *script->panel;
    EXPECT_EQ(panel.windowTitle(), QStringLiteral("Save As"));
    // MOV is missing as the source's own format, so M4V moves to the front and becomes the
    // preselected one.
    EXPECT_EQ(panel.nameFilters(), QStringList({ QStringLiteral("M4V (*.m4v)"), QStringLiteral("3GP (*.3gp)") }));
    EXPECT_EQ(panel.chosenFormat().title, QStringLiteral("M4V"));
    EXPECT_TRUE(panel.chosenPath().endsWith(QStringLiteral("/Holiday")));
    EXPECT_EQ(QDir(panel.directory()).absolutePath(), QDir::homePath()); // no videos folder, no last location
    // Saves a picture of the panel only when the variable names a folder; otherwise the panel is
    // never shown.
    const QString folderShot = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folderShot.isEmpty()) {
        panel.resize(720, 460);
        panel.show();
        qvtest::waitUntil([&panel] { return panel.isVisible(); });
        panel.grab().save(QDir(folderShot).filePath(QStringLiteral("export-panel.png")));
    }

    QSignalSpy completed(&exporter, &QVVideoExport::exportCompleted);
    panel.setDirectory(folder.path());
    panel.selectFile(inFolder(QStringLiteral("Holiday small")));
    ASSERT_TRUE(panel.selectFormat(QStringLiteral("3GP")));
    // accept() is protected in QFileDialog but public in QDialog. It is virtual, so the call
    // through the base class still runs the panel's own version.
    static_cast<QDialog&>(panel).accept(); // as the panel's Save button does
    ASSERT_TRUE(completed.wait(60000));
    EXPECT_EQ(completed.constFirst().at(0).toInt(), QVVideoExporter::kExported);
    // The panel gave "Holiday small" without an extension; the signal carries the full path of the
    // file really written.
    EXPECT_EQ(completed.constFirst().at(1).toString(), inFolder(QStringLiteral("Holiday small.3gp")));
    EXPECT_EQ(probe(inFolder(QStringLiteral("Holiday small.3gp"))).brand, QStringLiteral("3gp6"));
    // The next panel starts where this export went.
    EXPECT_EQ(QVVideoExportPanel::startFolder(), QDir(folder.path()).absolutePath());
}

TEST_F(VideoExportTest, cancellingThePanelChangesNothing)
{
    exporter.exportVideo(sSource, nullptr);
    ASSERT_FALSE(script->panel.isNull());
    // Emits finished with the rejected result, which reaches the exporter through the answer
    // stored in openDialog.
    script->panel->reject();
    EXPECT_FALSE(exporter.isExportVideo());
    EXPECT_FALSE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
    EXPECT_EQ(Controller::sharedProgressIndicatorController()->exportState(), Controller::kIdle);
    EXPECT_FALSE(Controller::sharedProgressIndicatorController()->isWheelShown());
    // SetUp removed the key, so its presence would mean that a cancelled panel had remembered a
    // folder.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(QVVideoExportPanel::kExportLocationKey));
}

TEST_F(VideoExportTest, thePanelStartsInTheVideosFolderWhenThereIsOne)
{
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // writableLocation() gives a path whether or not the folder exists, so it is created first.
    ASSERT_TRUE(QDir().mkpath(videos));
    EXPECT_EQ(QVVideoExportPanel::startFolder(), videos);
    // A remembered folder that is gone no longer counts.
    UserDefaults::standardUserDefaults().setValue(
        QVVideoExportPanel::kExportLocationKey, inFolder(QStringLiteral("gone")));
    EXPECT_EQ(QVVideoExportPanel::startFolder(), videos);
    // Removed again because the panel test expects the home folder, which holds only while there
    // is no videos folder.
    QDir(videos).removeRecursively();
}

} // namespace
