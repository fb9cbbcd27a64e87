// The download and thumbnail delegates (and the downloader under them) against the loopback site simulator,
// run on worker threads as the download and thumbnail pools run them.

#include "kit/KitTestHarness.h"
#include "support/TestUtil.h"

#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVDownloadHelper.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVThumbnailDelegate.h"
#include "tools/sitesim/SiteSimulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

using kittest::Callback;
using kittest::RecordingResponder;
using kittest::WorkerThread;
using qvsim::Fault;
using qvsim::Response;
using qvsim::SiteSimulator;

namespace {

// At this size a body sent 32 KiB every 10 ms takes 64 pieces, about 640 ms, which gives the tests
// time to look at a transfer, pause it or cancel it midway.
constexpr qint64 kBigSize = qint64(2) * 1024 * 1024;
// Given both to the route that serves the body and to generatedBytes in the checks, so the
// expected content is computed again instead of being kept as a fixture.
constexpr quint64 kBigSeed = 42;

// A file that can't be opened reads as empty, just like a file without bytes, so a test that
// depends on real content checks for that first or compares with a known body.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test an empty destination folder, a running simulator and one worker. Requests under
// /media/ answer with fixture files, those under /gen/ with the generated body. The thumbnail
// tests build on the same fixture.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test writes to an
        // invalid folder or talks to a simulator that did not start.
        ASSERT_TRUE(folder.isValid());
        // Short enough that a hanging server fails well within the 15 seconds waitForDone allows
        // by default.
        QVKitTransport::setTransferTimeoutMs(2000);
        // The limit is static and outlasts a test: the size limit test leaves it at 1 MiB, which
        // would refuse the 2 MiB bodies of the tests after it if it were not set again here.
        QVKitTransport::setMaximumDownloadSize(QVKitTransport::DownloadKind::Video, -1);
        sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        // Any name below /gen/ gets the same body, so a test can choose the file name and
        // extension it needs without adding a route.
        sim.addPrefixRoute(
            QStringLiteral("/gen/"), [](const qvsim::Request&) { return Response::generated(kBigSize, kBigSeed); });
        ASSERT_TRUE(sim.start());
    }
    // The time-out is process-wide, so it must not stay at 2 seconds for other tests. GoogleTest
    // calls this after a failed test body too.
    void TearDown() override { QVKitTransport::setTransferTimeoutMs(60000); }

    QString fixture(const QString& name) const { return qvtest::fixturesDir() + QStringLiteral("/media/") + name; }
    QString dest(const QString& name) const { return folder.path() + QLatin1Char('/') + name; }
    // Hidden files are listed as well, so an empty or exact list also proves that no temporary
    // file with a leading dot was left behind. Sorting by name keeps comparisons stable.
    QStringList files() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Keeps the delegate, its responder and the dictionary alive together, so a test can read the
    // outcome after the transfer or queue the same objects again.
    struct Run {
        std::shared_ptr<QVDownloadDelegate> delegate;
        std::shared_ptr<RecordingResponder> responder;
        QVRequestInfoPtr info;
    };
    Run start(const QString& urlPath, const QString& location, WorkerThread* on = nullptr)
    {
        Run run { std::make_shared<QVDownloadDelegate>(), std::make_shared<RecordingResponder>(), nullptr };
        QVariantMap values { { QVContract::kDownloadLocationKey, location } };
        // A null string leaves the key out of the dictionary altogether, which is how the missing
        // address test gets its case. An empty but non-null string would still be inserted.
        if (!urlPath.isNull())
            values.insert(
                QVContract::kMediaUrlKey, urlPath.startsWith(QLatin1Char('/')) ? sim.url(urlPath).toString() : urlPath);
        run.info = kittest::makeRequestInfo(run.responder, values);
        kittest::execute(on ? *on : worker, run.delegate, run.info);
        return run;
    }
    // Waits for the end of the download, whether good or bad; the caller reads which from the
    // responder. EXPECT is used because ASSERT can't return from a function with a result, so a
    // time-out is recorded and the run is still handed back.
    Run download(const QString& urlPath, const QString& location)
    {
        Run run = start(urlPath, location);
        EXPECT_TRUE(kittest::waitForDone(run.delegate));
        return run;
    }

    // Members are destroyed in reverse order: the worker is joined first, then the simulator goes,
    // and the folder is deleted last, when the worker can no longer write into it.
    QTemporaryDir folder;
    SiteSimulator sim;
    WorkerThread worker;
};

// Covers the plain case from end to end: the location has no extension, the address supplies
// ".flv", and the responder gets exactly one Start followed by one End with the full path.
TEST_F(DownloadTest, aCompleteDownloadIsWrittenUnderTheTitleWithTheAddressExtension)
{
    const Run run = download(QStringLiteral("/media/clip.flv"), dest(QStringLiteral("Harbour at dusk")));
    ASSERT_EQ(run.responder->count(Callback::Error), 0)
        << run.responder->outcome().error.localizedDescription().toStdString();
    const QString written = dest(QStringLiteral("Harbour at dusk.flv"));
    const QList<Callback> callbacks = run.responder->callbacks();
    // Must be fatal, since the next lines index both entries.
    ASSERT_EQ(callbacks.size(), 2);
    EXPECT_EQ(callbacks[0].kind, Callback::Start);
    EXPECT_EQ(callbacks[1].kind, Callback::End);
    EXPECT_EQ(callbacks[1].data.toString(), written);
    EXPECT_EQ(callbacks[1].pendingData, 0);
    for (const Callback& c : callbacks) {
        EXPECT_EQ(c.requestType, QVContract::kRequestDownload);
        // Callbacks have to arrive on the thread that executed the request, not on the test's
        // thread.
        EXPECT_EQ(c.thread, worker.thread());
    }
    EXPECT_EQ(readFile(written), readFile(fixture(QStringLiteral("clip.flv"))));
    // An exact comparison is right here: 1.0 is the value that marks a request as done, and
    // waitForDone tests for precisely that.
    EXPECT_EQ(run.delegate->progressOfTheRequest(), 1.0);
    ASSERT_TRUE(sim.waitForRequests(1));
    EXPECT_EQ(sim.requests().first().userAgent, QByteArray("ZeRaruDadudAdu/0.1"));
}

TEST_F(DownloadTest, theDestinationTakesOnlyAPlainExtensionOfTheAddress)
{
    struct Case {
        const char* url;
        const char* location;
        const char* written;
    };
    // The address's extension is appended only when the location has none and the extension is
    // short and plain. "given.flv" keeps its own although the address says mp4; the 14-letter
    // extension and the one that decodes to "sh x" with a space are dropped, leaving the bare
    // title.
    const Case cases[] = {
        { "/gen/a.mov", "movie", "movie.mov" },
        { "/gen/noext", "bare", "bare" },
        { "/gen/a.mp4", "given.flv", "given.flv" },
        { "/gen/a.muchtoolongext", "long", "long" },
        { "/gen/a.sh%20x", "spaced", "spaced" },
    };
    for (const Case& c : cases) {
        const Run run = download(QString::fromLatin1(c.url), dest(QString::fromLatin1(c.location)));
        ASSERT_EQ(run.responder->outcome().kind, Callback::End)
            << c.url << ": " << run.responder->outcome().error.localizedDescription().toStdString();
        EXPECT_EQ(run.responder->outcome().data.toString(), dest(QString::fromLatin1(c.written))) << c.url;
    }
}

TEST_F(DownloadTest, siteProvidedTitlesNeverLeaveTheDownloadFolder)
{
    struct Case {
        QString title;
        QString written;
    };
    // The first and last titles would make paths that name the parent folder and the folder
    // itself; both become "untitled". In the middle one the control character and the line break
    // are removed and the rest is kept.
    const Case cases[] = {
        { QStringLiteral(".."), QStringLiteral("untitled.flv") },
        { QStringLiteral(u"bad\u0001\nname"), QStringLiteral("badname.flv") },
        { QString(), QStringLiteral("untitled.flv") },
    };
    for (const Case& c : cases) {
        const Run run = download(QStringLiteral("/media/clip.flv"), dest(c.title));
        ASSERT_EQ(run.responder->outcome().kind, Callback::End) << c.title.toStdString();
        EXPECT_EQ(run.responder->outcome().data.toString(), dest(c.written));
        // Two cases expect "untitled.flv". Were the first one's file still there, the last would
        // be numbered "untitled1.flv" instead.
        QFile::remove(dest(c.written));
    }
    // A relative or dotted destination is refused before anything is written.
    for (const QString& bad : { QStringLiteral("relative/clip"), folder.path() + QStringLiteral("/../escape") }) {
        const Run run = download(QStringLiteral("/media/clip.flv"), bad);
        EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorCannotOpenFile);
    }
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
    // files() looks only inside the folder, so the place the dotted path points to, one level up,
    // needs a check of its own.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.path()).dir().filePath(QStringLiteral("escape.flv"))));
}

TEST_F(DownloadTest, aNameInUseGivesTheFirstFreeNumberedNameNeverAPileOfDigits)
{
    // Opening for writing creates two empty files, which close at the end of each pass. They take
    // the plain name and number 1, so the first free name is "clip2.flv".
    for (const char* name : { "clip.flv", "clip1.flv" }) {
        QFile existing(dest(QString::fromLatin1(name)));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    }
    // Each finished download occupies its name for the next: 2, then 3, then 4. The number is
    // counted up from the original title, so "clip2.flv" is not followed by something like
    // "clip21.flv".
    const char* const expected[] = { "clip2.flv", "clip3.flv", "clip4.flv" };
    for (const char* name : expected) {
        const Run run = download(QStringLiteral("/media/clip.flv"), dest(QStringLiteral("clip")));
        EXPECT_EQ(run.responder->outcome().data.toString(), dest(QString::fromLatin1(name)));
        EXPECT_EQ(readFile(dest(QString::fromLatin1(name))), readFile(fixture(QStringLiteral("clip.flv"))));
    }
    EXPECT_EQ(readFile(dest(QStringLiteral("clip.flv"))), QByteArray()); // what was there stays untouched
    // The two files made beforehand plus three downloads, with no temporary file among them.
    EXPECT_EQ(files().size(), 5) << files().join(QLatin1Char(' ')).toStdString();
}

TEST_F(DownloadTest, aDownloadIsWrittenUnderAHiddenTemporaryNameUntilWhole)
{
    // Sending 32 KiB every 10 ms stretches the transfer to over half a second, long enough to see
    // the temporary file while it grows.
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::slow(qint64(32) * 1024, 10), SiteSimulator::kSticky);
    const QString path = dest(QStringLiteral("clip.bin"));
    const Run run = start(QStringLiteral("/gen/clip.bin"), dest(QStringLiteral("clip")));
    // QFileInfo gives size 0 for a file that does not exist, so this waits both for the temporary
    // file to appear and for its first bytes. Its name is derived from the final path, extension
    // included, although the location was given without one.
    ASSERT_TRUE(qvtest::waitUntil([&] { return QFileInfo(qvtest::partialDownloadOf(path)).size() > 0; }));
    // Under way, nothing is at the file's name: a kill now leaves only the temporary file, which the program
    // knows as its own.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(qvtest::partialDownloadOf(path)).fileName().startsWith(QLatin1Char('.')));
    ASSERT_TRUE(kittest::waitForDone(run.delegate, 20000));
    ASSERT_EQ(run.responder->outcome().kind, Callback::End);
    EXPECT_EQ(run.responder->outcome().data.toString(), path);
    EXPECT_EQ(readFile(path), SiteSimulator::generatedBytes(kBigSeed, 0, kBigSize));
    // The only entry is the finished file, so the temporary name is gone and not merely joined by
    // the final one.
    EXPECT_EQ(files(), QStringList { QStringLiteral("clip.bin") });
}

TEST_F(DownloadTest, aFolderThatVanishesDuringTheTransferFailsTheDownload)
{
    const QString inner = folder.path() + QStringLiteral("/Photos");
    ASSERT_TRUE(QDir().mkpath(inner));
    // 32 pieces at 10 ms each keep the transfer going for about 320 ms, so the folder can be
    // removed while data is still arriving.
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::slow(qint64(64) * 1024, 10), SiteSimulator::kSticky);
    const QString path = inner + QStringLiteral("/clip.bin");
    const Run run = start(QStringLiteral("/gen/clip.bin"), inner + QStringLiteral("/clip"));
    ASSERT_TRUE(qvtest::waitUntil([&] { return QFileInfo(qvtest::partialDownloadOf(path)).size() > 0; }));
    // On POSIX systems a file that is deleted while open still accepts writes, so the loss need
    // not show as a failed write. The download must end as an error all the same.
    ASSERT_TRUE(QDir(inner).removeRecursively());
    ASSERT_TRUE(kittest::waitForDone(run.delegate, 20000));
    EXPECT_EQ(run.responder->count(Callback::End), 0);
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorCannotWriteFile);
    // The failed download must not create the folder anew either.
    EXPECT_FALSE(QFileInfo::exists(inner));
}

// An existing file is adopted only if three things hold together: the library's check answers
// true, the size equals that of the download, and the content is a picture. Each case after the
// first breaks exactly one of them and must lead to the numbered name.
TEST_F(DownloadTest, AFileAlreadyAtTheDestinationThatTheLibraryDoesNotKnowIsTakenAsTheDownload)
{
    const QByteArray photo = readFile(fixture(QStringLiteral("photo-320x240.jpg")));
    ASSERT_FALSE(photo.isEmpty());
    struct Case {
        const char* what;
        QByteArray existing;
        bool unknown; // what the library's check answers
        const char* written;
    };
    const Case cases[] = {
        { "the same photo, unknown", photo, true, "Beach.jpg" },
        { "the same photo, but the library's", photo, false, "Beach1.jpg" },
        { "another size", photo.left(photo.size() - 1), true, "Beach1.jpg" },
        { "the same size, not a picture", QByteArray(photo.size(), 'x'), true, "Beach1.jpg" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, "Beach1.jpg" from an earlier case would still be there and the next
        // download would be numbered 2.
        for (const QString& name : files())
            QFile::remove(dest(name));
        QFile existing(dest(QStringLiteral("Beach.jpg")));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write(c.existing);
        // Closing flushes the content, so the size on disk is final before the delegate compares
        // it.
        existing.close();
        // Put together by hand because start() has no way to pass the additional key for the file
        // check.
        Run run { std::make_shared<QVDownloadDelegate>(), std::make_shared<RecordingResponder>(), nullptr };
        const bool unknown = c.unknown;
        // Declared with its full type so that fromValue stores a QVAdoptableFileCheck and not the
        // lambda's own type, which a lookup by the contract's type would not find. The answer is
        // captured by value, as the check may run on the worker.
        const QVAdoptableFileCheck check = [unknown](const QString&) { return unknown; };
        run.info = kittest::makeRequestInfo(run.responder,
            { { QVContract::kDownloadLocationKey, dest(QStringLiteral("Beach")) },
                { QVContract::kMediaUrlKey, sim.url(QStringLiteral("/media/photo-320x240.jpg")).toString() },
                { QVContract::kAdoptableFileCheckKey, QVariant::fromValue(check) } });
        kittest::execute(worker, run.delegate, run.info);
        ASSERT_TRUE(kittest::waitForDone(run.delegate));
        ASSERT_EQ(run.responder->outcome().kind, Callback::End);
        EXPECT_EQ(run.responder->outcome().data.toString(), dest(QString::fromLatin1(c.written)));
        EXPECT_EQ(readFile(dest(QStringLiteral("Beach.jpg"))), c.existing); // never written over
        const bool taken = QString::fromLatin1(c.written) == QLatin1String("Beach.jpg");
        EXPECT_EQ(readFile(dest(QString::fromLatin1(c.written))), taken ? c.existing : photo);
        // Taken, nothing was fetched beyond the answer's head.
        EXPECT_EQ(files().size(), taken ? 1 : 2);
    }
}

TEST_F(DownloadTest, concurrentDownloadsOfOneTitleNeverShareAFile)
{
    // Three downloads go to each worker: runs 0, 3 and 6 to the first, and so on. Choosing a free
    // name therefore has to hold up both between threads and between transfers that share one
    // event loop.
    WorkerThread workers[3];
    QList<Run> runs;
    for (int i = 0; i < 9; ++i)
        runs.append(start(QStringLiteral("/media/clip.mp4"), dest(QStringLiteral("Same title")), &workers[i % 3]));
    // A set drops duplicates, so nine entries at the end mean that no two downloads reported the
    // same path. Comparing each file with the fixture also rules out mixed content.
    QSet<QString> paths;
    const QByteArray expected = readFile(fixture(QStringLiteral("clip.mp4")));
    for (const Run& run : runs) {
        ASSERT_TRUE(kittest::waitForDone(run.delegate));
        ASSERT_EQ(run.responder->outcome().kind, Callback::End);
        const QString path = run.responder->outcome().data.toString();
        paths.insert(path);
        EXPECT_EQ(readFile(path), expected) << path.toStdString();
    }
    EXPECT_EQ(paths.size(), 9);
    EXPECT_EQ(files().size(), 9);
}

TEST_F(DownloadTest, everyFaultIsTheContractsTextAndLeavesNoFile)
{
    const QString fileDoesntExist = QStringLiteral(u"file doesn\u2019t exist");
    struct Case {
        const char* name;
        Fault fault;
        QString text;
    };
    // A body without an announced length is refused, and a body that stops early counts as timed
    // out, both after 100000 bytes and before the first. Statuses 404 and 410 have a text of their
    // own, while 500 shares the one for a missing length.
    const Case cases[] = {
        { "no length", Fault::withoutLength(), QVContract::kErrorDownloadFileNotFound },
        { "chunked", Fault::chunkedBody(), QVContract::kErrorDownloadFileNotFound },
        { "ends short", Fault::shortBodyAfter(100000), QVContract::kErrorTimedOut },
        { "ends short at once", Fault::shortBodyAfter(0), QVContract::kErrorTimedOut },
        { "not found", Fault::statusCode(404), fileDoesntExist },
        { "gone", Fault::statusCode(410), fileDoesntExist },
        { "server error", Fault::statusCode(500), QVContract::kErrorDownloadFileNotFound },
        { "reset before an answer", Fault::refuse(), QVContract::kErrorTimedOut },
        { "hangs", Fault::hang(), QVContract::kErrorTimedOut },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sticky: Qt sends a request again once when the connection drops before any answer.
        sim.setFault(QStringLiteral("/gen/clip.flv"), c.fault, SiteSimulator::kSticky);
        const Run run = download(QStringLiteral("/gen/clip.flv"), dest(QStringLiteral("clip")));
        ASSERT_TRUE(run.responder->hasOutcome());
        EXPECT_EQ(run.responder->outcome().kind, Callback::Error);
        EXPECT_EQ(run.responder->outcome().error.localizedDescription(), c.text);
        EXPECT_EQ(run.responder->count(Callback::End), 0);
        // Since hidden files are listed, this also proves that the temporary file of a transfer
        // cut off midway was removed.
        EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
        // A sticky fault would otherwise stay in force beyond its own case.
        sim.clearFaults();
    }
}

TEST_F(DownloadTest, aServerTricklingBelowTheMinimumRateTimesOut)
{
    // A byte every 50 ms never lets the transfer time-out (silence only) come; the average rate does.
    QVKitTransport::setMinimumDownloadRate(4096);
    // One byte every 50 ms is about 20 bytes a second, far below the minimum of 4096, and a short
    // window lets the test find that out quickly.
    QVKitTransport::setDownloadRateWindowMs(300);
    sim.setFault(QStringLiteral("/gen/clip.flv"), Fault::slow(1, 50), SiteSimulator::kSticky);
    const Run run = download(QStringLiteral("/gen/clip.flv"), dest(QStringLiteral("clip")));
    ASSERT_TRUE(run.responder->hasOutcome());
    EXPECT_EQ(run.responder->outcome().kind, Callback::Error);
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorTimedOut);
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();

    // A transfer faster than the minimum is left alone, however many windows it takes.
    sim.setFault(QStringLiteral("/gen/clip.flv"), Fault::slow(qint64(64) * 1024, 20), SiteSimulator::kSticky);
    // 32 pieces at 20 ms each take about 640 ms, more than two windows of 300 ms, at over 3 MB a
    // second. The rate check thus runs on a healthy transfer and must let it finish.
    const Run fast = download(QStringLiteral("/gen/clip.flv"), dest(QStringLiteral("clip")));
    EXPECT_EQ(fast.responder->outcome().kind, Callback::End);
    // SetUp and TearDown don't touch these two settings, so the test sets them again itself for
    // the tests that follow.
    QVKitTransport::setMinimumDownloadRate(-1);
    QVKitTransport::setDownloadRateWindowMs(0);
}

TEST_F(DownloadTest, transportFailuresAreTheContractsTexts)
{
    // Starting a second simulator yields a real loopback port; once it is stopped nothing listens
    // there, and a connection is refused at once.
    SiteSimulator closed;
    ASSERT_TRUE(closed.start());
    const QString refusedUrl = closed.url(QStringLiteral("/media/clip.flv")).toString();
    closed.stop();
    // The address redirects to itself, so following it can't come to an end. The fault must be
    // sticky, or a later hop would get the generated body and the download would succeed.
    sim.setFault(QStringLiteral("/gen/loop"), Fault::redirect(sim.url(QStringLiteral("/gen/loop")).toEncoded()),
        SiteSimulator::kSticky);
    // A web address that leads to another scheme must fail with the same text as that scheme asked
    // for directly, so the target of a redirect is checked too.
    sim.setFault(QStringLiteral("/gen/elsewhere"), Fault::redirect("ftp://127.0.0.1/clip.flv"), SiteSimulator::kSticky);
    struct Case {
        QString url;
        QString text;
    };
    const Case cases[] = {
        { refusedUrl, QStringLiteral(u"can\u2019t connect to host") },
        { sim.url(QStringLiteral("/gen/loop")).toString(), QStringLiteral(u"can\u2019t connect to host") },
        { sim.url(QStringLiteral("/gen/elsewhere")).toString(), QVContract::kErrorURLNotFound },
        { QStringLiteral("ftp://127.0.0.1/clip.flv"), QVContract::kErrorURLNotFound },
        { QStringLiteral("http://"), QVContract::kErrorURLNotFound },
    };
    // None of these addresses begins with a slash, so start() passes them on unchanged.
    for (const Case& c : cases) {
        const Run run = download(c.url, dest(QStringLiteral("clip")));
        EXPECT_EQ(run.responder->outcome().error.localizedDescription(), c.text) << c.url.toStdString();
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(DownloadTest, aFileOverTheSizeLimitIsRefused)
{
    // The generated body is 2 MiB, twice this limit. The refusal has the same text as a missing
    // file, and not even a temporary file may remain.
    QVKitTransport::setMaximumDownloadSize(QVKitTransport::DownloadKind::Video, qint64(1024) * 1024);
    const Run run = download(QStringLiteral("/gen/big.bin"), dest(QStringLiteral("big")));
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorDownloadFileNotFound);
    EXPECT_TRUE(files().isEmpty());
}

// Pauses a trickling transfer once some bytes are in the file; answers the file's size at the pause.
qint64 pauseMidway(const std::shared_ptr<QVDownloadDelegate>& delegate, const QString& path)
{
    // Waiting for more than 100000 bytes makes sure there is a position worth continuing from; at
    // 32 KiB a piece that is reached with the fourth, at 131072 bytes.
    EXPECT_TRUE(qvtest::waitUntil([&] { return QFileInfo(qvtest::partialDownloadOf(path)).size() > 100000; }));
    // Called from the test's thread while the transfer runs on the worker, as someone pressing
    // pause would do.
    delegate->pauseRequest();
    const double atPause = delegate->progressOfTheRequest();
    // The file stops growing: bytes still in flight are not written.
    qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    // Read only after the quiet period, so it is the settled size and can serve as the exact
    // offset the resumed request has to ask for.
    const qint64 size = QFileInfo(qvtest::partialDownloadOf(path)).size();
    EXPECT_EQ(delegate->progressOfTheRequest(), atPause);
    EXPECT_GT(atPause, 0.0);
    EXPECT_LT(atPause, 1.0);
    return size;
}

TEST_F(DownloadTest, pauseAndResumeContinueFromTheByteReached)
{
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::slow(qint64(32) * 1024, 10), SiteSimulator::kSticky);
    const QString path = dest(QStringLiteral("clip.bin"));
    const Run run = start(QStringLiteral("/gen/clip.bin"), dest(QStringLiteral("clip")));
    // The size on disk at the pause, against which the Range header of the second request is
    // compared below.
    const qint64 reached = pauseMidway(run.delegate, path);
    ASSERT_GT(reached, 0);
    ASSERT_LT(reached, kBigSize);
    const double atPause = run.delegate->progressOfTheRequest();

    run.delegate->pauseRequest(); // a second pause keeps the position
    run.delegate->resumeRequest();
    double last = atPause;
    bool backwards = false;
    // Polled here instead of with waitForDone so that each reading can be compared with the one
    // before: after a resume, progress must go on from the paused value and not drop towards zero.
    ASSERT_TRUE(qvtest::waitUntil(
        [&] {
            const double p = run.delegate->progressOfTheRequest();
            backwards = backwards || p < last;
            last = p;
            return p == 1.0;
        },
        std::chrono::seconds(20)));
    EXPECT_FALSE(backwards);

    ASSERT_EQ(run.responder->outcome().kind, Callback::End);
    EXPECT_EQ(run.responder->outcome().data.toString(), path);
    EXPECT_EQ(readFile(path), SiteSimulator::generatedBytes(kBigSeed, 0, kBigSize));
    EXPECT_EQ(files(), QStringList { QStringLiteral("clip.bin") });
    const QList<qvsim::LogEntry> log = sim.requestsFor(QStringLiteral("/gen/clip.bin"));
    // One request before the pause and one after it, so the second pause led to no additional one.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].range.isEmpty());
    // With 131072 bytes on disk this is "bytes=131072-", the first byte not yet written up to the
    // end. If-Range asks the server to send just the rest only if the file is still the same, and
    // status 206 confirms that it did.
    EXPECT_EQ(log[1].range, "bytes=" + QByteArray::number(reached) + '-');
    EXPECT_FALSE(log[1].ifRange.isEmpty());
    EXPECT_EQ(log[1].status, 206);
}

TEST_F(DownloadTest, aServerThatIgnoresTheRangeStartsTheFileOver)
{
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::slow(qint64(32) * 1024, 10), SiteSimulator::kSticky);
    const QString path = dest(QStringLiteral("clip.bin"));
    const Run run = start(QStringLiteral("/gen/clip.bin"), dest(QStringLiteral("clip")));
    pauseMidway(run.delegate, path);
    // Replaces the slow answer for a single request, the one the resume sends.
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::rangeIgnored(), 1);
    run.delegate->resumeRequest();
    ASSERT_TRUE(kittest::waitForDone(run.delegate, 20000));
    ASSERT_EQ(run.responder->outcome().kind, Callback::End);
    EXPECT_EQ(readFile(run.responder->outcome().data.toString()), SiteSimulator::generatedBytes(kBigSeed, 0, kBigSize));
    EXPECT_EQ(files().size(), 1);
    const QList<qvsim::LogEntry> log = sim.requestsFor(QStringLiteral("/gen/clip.bin"));
    // The resume asks for a range and gets status 200, a whole file that must not be appended to
    // the part already written. A third request without a range then fetches everything from the
    // start.
    ASSERT_EQ(log.size(), 3);
    EXPECT_FALSE(log[1].range.isEmpty());
    EXPECT_EQ(log[1].status, 200);
    EXPECT_TRUE(log[2].range.isEmpty());
}

TEST_F(DownloadTest, aPauseBeforeAnyByteResumesFromTheStart)
{
    const auto delegate = std::make_shared<QVDownloadDelegate>();
    const auto responder = std::make_shared<RecordingResponder>();
    const QVRequestInfoPtr info = kittest::makeRequestInfo(responder,
        { { QVContract::kMediaUrlKey, sim.url(QStringLiteral("/media/clip.flv")).toString() },
            { QVContract::kDownloadLocationKey, dest(QStringLiteral("clip")) } });
    // Executing and pausing within one function on the worker leaves its event loop no chance to
    // run in between, so no answer can have been handled when the pause comes.
    worker.runAndWait([delegate, info] {
        delegate->setRequestInfo(info);
        delegate->executeRequest();
        delegate->pauseRequest(); // before the server has answered: nothing is written, nothing to continue
        delegate->pauseRequest();
    });
    // A paused request is not a finished one, so it must not read 1.0, or a waiting pool would
    // take it as done.
    EXPECT_LT(delegate->progressOfTheRequest(), 1.0);
    delegate->resumeRequest();
    ASSERT_TRUE(kittest::waitForDone(delegate));
    ASSERT_EQ(responder->outcome().kind, Callback::End);
    EXPECT_EQ(readFile(dest(QStringLiteral("clip.flv"))), readFile(fixture(QStringLiteral("clip.flv"))));
    EXPECT_EQ(files().size(), 1);
    // Nothing was written, so no request may ask for a range. Their number is left open because
    // the pause may stop the first before it reaches the server.
    for (const qvsim::LogEntry& entry : sim.requests())
        EXPECT_TRUE(entry.range.isEmpty());
}

TEST_F(DownloadTest, cancelMidTransferLeavesNothingAndIsFinal)
{
    sim.setFault(QStringLiteral("/gen/clip.bin"), Fault::slow(qint64(32) * 1024, 10), SiteSimulator::kSticky);
    const QString path = dest(QStringLiteral("clip.bin"));
    const Run run = start(QStringLiteral("/gen/clip.bin"), dest(QStringLiteral("clip")));
    ASSERT_TRUE(qvtest::waitUntil([&] { return QFileInfo(qvtest::partialDownloadOf(path)).size() > 0; }));
    // Cancelling counts as done at once: progress reads 1.0 although the file is incomplete, and
    // the responder hears neither End nor Error. Progress alone therefore can't tell a cancel from
    // a success.
    run.delegate->cancelRequest();
    EXPECT_EQ(run.delegate->progressOfTheRequest(), 1.0);
    worker.runAndWait([d = run.delegate] { d->executeRequest(); }); // no new transfer without a new queueing
    // The condition is never true, so this is simply a fixed wait that gives a late callback or an
    // unwanted second request time to show up.
    qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(run.responder->count(Callback::End) + run.responder->count(Callback::Error), 0);
    EXPECT_TRUE(files().isEmpty());
    EXPECT_EQ(sim.requestCount(), 1);
}

TEST_F(DownloadTest, cancelBeforeExecutionStartsNoTransfer)
{
    auto delegate = std::make_shared<QVDownloadDelegate>();
    auto responder = std::make_shared<RecordingResponder>();
    const QVRequestInfoPtr info = kittest::makeRequestInfo(responder,
        { { QVContract::kMediaUrlKey, sim.url(QStringLiteral("/media/clip.flv")).toString() },
            { QVContract::kDownloadLocationKey, dest(QStringLiteral("clip")) } });
    delegate->setRequestInfo(info);
    // Cancelled while the request is still only queued. The later execution on the worker must
    // respect that and neither contact the server nor call the responder, not even with Start.
    delegate->cancelRequest();
    EXPECT_EQ(delegate->progressOfTheRequest(), 1.0);
    worker.runAndWait([delegate] { delegate->executeRequest(); });
    qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(sim.requestCount(), 0);
    EXPECT_TRUE(responder->callbacks().isEmpty());
}

TEST_F(DownloadTest, aMissingAddressIsURLNotFound)
{
    // The null address leaves the key out. The error needs no network, hence the short wait and
    // the check that the server saw nothing.
    const Run run = start(QString(), dest(QStringLiteral("clip")));
    ASSERT_TRUE(kittest::waitForDone(run.delegate, 2000));
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorURLNotFound);
    EXPECT_EQ(run.responder->outcome().error.code(), -1);
    EXPECT_EQ(sim.requestCount(), 0);
}

TEST_F(DownloadTest, aFailedDownloadQueuedAgainRunsANewTransfer)
{
    // Not sticky, so the fault is used up by the first transfer and the second one gets the whole
    // file.
    sim.setFault(QStringLiteral("/media/clip.flv"), Fault::shortBodyAfter(10));
    const Run run = download(QStringLiteral("/media/clip.flv"), dest(QStringLiteral("clip")));
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorTimedOut);
    kittest::execute(worker, run.delegate, run.info); // the same delegate and dictionary, queued again
    // Waits for the End callback first, because progress may still read 1.0 from the failed run
    // and waitForDone could return before the new transfer has begun.
    ASSERT_TRUE(qvtest::waitUntil([&] { return run.responder->count(Callback::End) == 1; }));
    EXPECT_TRUE(kittest::waitForDone(run.delegate));
    EXPECT_EQ(readFile(dest(QStringLiteral("clip.flv"))), readFile(fixture(QStringLiteral("clip.flv"))));
    EXPECT_EQ(sim.requestCount(), 2);
}

// Runs thumbnail delegates through the same Run structure, which works because they are download
// delegates too. They get no location, so their files are looked for in the private temporary
// folder and not in the test's own.
class ThumbnailTest : public DownloadTest {
protected:
    // Lists hidden files as well, so an empty result means that neither a finished thumbnail nor a
    // partial one remains.
    QStringList tempFiles() const
    {
        return QDir(AppPaths::privateTempDir()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    Run fetchThumbnail(const QString& urlPath, WorkerThread* on = nullptr)
    {
        Run run { std::make_shared<QVThumbnailDelegate>(), std::make_shared<RecordingResponder>(), nullptr };
        run.info
            = kittest::makeRequestInfo(run.responder, { { QVContract::kMediaUrlKey, sim.url(urlPath).toString() } });
        kittest::execute(on ? *on : worker, run.delegate, run.info);
        return run;
    }
};

TEST_F(ThumbnailTest, handsOverTheImageAndDeletesTheFile)
{
    const Run run = fetchThumbnail(QStringLiteral("/media/thumb-120x90.jpg"));
    ASSERT_TRUE(kittest::waitForDone(run.delegate));
    const Callback outcome = run.responder->outcome();
    ASSERT_EQ(outcome.kind, Callback::End) << outcome.error.localizedDescription().toStdString();
    EXPECT_EQ(outcome.requestType, QVContract::kRequestThumbnail);
    // A variant that holds something else gives a null image here, so the next check covers both a
    // wrong type and a failed load.
    const QImage image = outcome.data.value<QImage>();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 90));
    // Compares the pixels with the fixture decoded by Qt in the same way, so a damaged image of
    // the right size would still fail.
    EXPECT_EQ(image, QImage(fixture(QStringLiteral("thumb-120x90.jpg"))));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ThumbnailTest, anAddressWithItsEscapesUndoneIsStillFetched)
{
    // Some sites' feeds give thumbnail addresses decoded, spaces and all.
    sim.addRoute(QStringLiteral("/t/Beach day_t.jpg"),
        [this](const qvsim::Request&) { return Response::file(fixture(QStringLiteral("thumb-120x90.jpg"))); });
    // The address is joined as plain text so that its space stays a space; fetchThumbnail would
    // take it through a URL object first. The request the server logs must nevertheless carry it
    // as "%20".
    Run run { std::make_shared<QVThumbnailDelegate>(), std::make_shared<RecordingResponder>(), nullptr };
    run.info = kittest::makeRequestInfo(
        run.responder, { { QVContract::kMediaUrlKey, sim.baseUrl() + QStringLiteral("/t/Beach day_t.jpg") } });
    kittest::execute(worker, run.delegate, run.info);
    ASSERT_TRUE(kittest::waitForDone(run.delegate));
    ASSERT_EQ(run.responder->outcome().kind, Callback::End)
        << run.responder->outcome().error.localizedDescription().toStdString();
    EXPECT_EQ(run.responder->outcome().data.value<QImage>().size(), QSize(120, 90));
    EXPECT_EQ(sim.requests().first().target, QByteArray("/t/Beach%20day_t.jpg"));
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ThumbnailTest, anUnreadableImageIsAnErrorNotAnEmptyImage)
{
    // The transfer itself succeeds and only decoding fails, so the error has to come from the step
    // after the download. The file must be deleted on that path as well.
    const Run run = fetchThumbnail(QStringLiteral("/media/corrupt.jpg"));
    ASSERT_TRUE(kittest::waitForDone(run.delegate));
    EXPECT_EQ(run.responder->count(Callback::End), 0);
    EXPECT_EQ(run.responder->outcome().error.localizedDescription(), QVContract::kErrorDownloadFileNotFound);
    EXPECT_EQ(run.responder->outcome().requestType, QVContract::kRequestThumbnail);
    EXPECT_TRUE(tempFiles().isEmpty());
}

TEST_F(ThumbnailTest, sameNamedThumbnailsAtOnceReachTheirOwnResponders)
{
    // Both addresses end in the same file name but serve pictures of different size, so a mix-up
    // of the temporary files would show in the dimensions each responder receives.
    sim.addRoute(QStringLiteral("/a/thumb.jpg"),
        [this](const qvsim::Request&) { return Response::file(fixture(QStringLiteral("photo-320x240.jpg"))); });
    sim.addRoute(QStringLiteral("/b/thumb.jpg"),
        [this](const qvsim::Request&) { return Response::file(fixture(QStringLiteral("thumb-120x90.jpg"))); });
    sim.setFaultForAll(Fault::slow(2048, 5), SiteSimulator::kSticky); // both files exist at the same time
    WorkerThread other;
    const Run a = fetchThumbnail(QStringLiteral("/a/thumb.jpg"));
    const Run b = fetchThumbnail(QStringLiteral("/b/thumb.jpg"), &other);
    ASSERT_TRUE(kittest::waitForDone(a.delegate));
    ASSERT_TRUE(kittest::waitForDone(b.delegate));
    EXPECT_EQ(a.responder->outcome().data.value<QImage>().size(), QSize(320, 240));
    EXPECT_EQ(b.responder->outcome().data.value<QImage>().size(), QSize(120, 90));
    EXPECT_TRUE(tempFiles().isEmpty());
}

} // namespace
