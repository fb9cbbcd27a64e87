// Servers that answer a media or thumbnail request with something else than the file: a web page (a captive
// portal, a login wall, a rate limit) or a body too large for the kind of file or for the disk. The kit's
// delegates run on a worker thread against the loopback site simulator, as the download pools run them.

#include "kit/KitTestHarness.h"
#include "support/TestUtil.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVThumbnailDelegate.h"
#include "tools/sitesim/SiteSimulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <limits>

using kittest::Callback;
using kittest::RecordingResponder;
using kittest::WorkerThread;
using qvsim::Fault;
using qvsim::SiteSimulator;
using Kind = QVKitTransport::DownloadKind;

namespace {

// Runs downloads of the three kinds against a local simulator that misbehaves on purpose, then
// checks the error reported, the files left in a temporary folder and how much body was sent. A
// test sets a fault or a route on the simulator, calls download(), which returns only after
// waiting for the delegate, and passes the result to expectRefused() or reads the outcome itself.
// Two further tests call the transport's page detection and size limits directly. The transfer
// timeout and the limits live outside the fixture, so TearDown puts them back for the next test.
const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Video:
        return "video";
    case Kind::Photo:
        return "photo";
    case Kind::Thumbnail:
        return "thumbnail";
    }
    return "?";
}

class HostileAnswerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        QVKitTransport::setTransferTimeoutMs(5000);
        sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sim.start());
    }
    void TearDown() override
    {
        QVKitTransport::setTransferTimeoutMs(60000);
        // The test of the default limits may run after this one in the same process, so -1 has to
        // bring the built-in limit back.
        for (const Kind kind : { Kind::Video, Kind::Photo, Kind::Thumbnail })
            QVKitTransport::setMaximumDownloadSize(kind, -1);
    }

    // Hidden and system entries are listed as well, so a leftover part file shows up even if its
    // name hides it.
    QStringList files() const
    {
        return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    struct Run {
        std::shared_ptr<QVDownloadDelegate> delegate;
        std::shared_ptr<RecordingResponder> responder;
    };
    // A download of `kind` from `urlPath`, run to its end.
    Run download(Kind kind, const QString& urlPath)
    {
        // The kind is set by hand only on the plain delegate; the thumbnail delegate is left with
        // the kind it has by itself.
        Run run { kind == Kind::Thumbnail ? std::make_shared<QVThumbnailDelegate>()
                                          : std::make_shared<QVDownloadDelegate>(),
            std::make_shared<RecordingResponder>() };
        if (kind != Kind::Thumbnail)
            run.delegate->setDownloadKind(kind);
        const QVariantMap values { { QVContract::kMediaUrlKey, sim.url(urlPath).toString() },
            { QVContract::kDownloadLocationKey, folder.path() + QStringLiteral("/Item") } };
        kittest::execute(worker, run.delegate, kittest::makeRequestInfo(run.responder, values));
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value. After a timeout the run is still returned, and the caller's look at the
        // outcome decides.
        EXPECT_TRUE(kittest::waitForDone(run.delegate));
        return run;
    }
    // The outcome is the error `text`, and no file or part file is left.
    void expectRefused(const Run& run, const QString& text)
    {
        // Stops before outcome() is read when nothing was reported. It leaves only this helper, so
        // a caller's loop goes on with its next case.
        ASSERT_TRUE(run.responder->hasOutcome());
        EXPECT_EQ(run.responder->outcome().kind, Callback::Error);
        EXPECT_EQ(run.responder->outcome().error.localizedDescription(), text);
        EXPECT_EQ(run.responder->count(Callback::End), 0);
        EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(' ')).toStdString();
    }
    // Bytes of the body the simulator got into the socket for the last request, once its connection is over.
    qint64 bodyBytesSent()
    {
        // The log entry is read only after the wait, since the count of a connection still open
        // could grow. An empty log gives -1, which differs from a request that sent no body.
        EXPECT_TRUE(sim.waitForRequests(sim.requestCount()));
        const QList<qvsim::LogEntry> log = sim.requests();
        return log.isEmpty() ? -1 : log.last().bodyBytesSent;
    }

    // Members are destroyed in reverse order: the worker goes first, then the simulator, and the
    // folder is removed last, when neither can use it any more.
    QTemporaryDir folder;
    SiteSimulator sim;
    WorkerThread worker;
};

struct MediaPath {
    Kind kind;
    const char* path;
};
const MediaPath kMediaPaths[] = {
    { Kind::Photo, "/media/photo-320x240.jpg" },
    { Kind::Video, "/media/clip.flv" },
    { Kind::Thumbnail, "/media/thumb-120x90.jpg" },
};

// The fault is taken by value, so a factory's result can be changed right inside a case table.
Fault withType(Fault fault, const QByteArray& type)
{
    fault.contentType = type;
    return fault;
}

TEST_F(HostileAnswerTest, aWebPageIsNeverKeptAsAPhotoAVideoOrAThumbnail)
{
    struct Case {
        const char* what;
        Fault fault;
    };
    // Two clues are tested apart. Pages sent under a media type or none must be caught by their
    // first bytes, while the real files sent as HTML or XHTML must be refused for the declared
    // type alone, though their bytes are good.
    const Case cases[] = {
        { "a page as a page", Fault::doctypeHtml() },
        { "a page without a type", withType(Fault::htmlPage(), "") },
        { "a page sent as a photo", withType(Fault::shortHtml(), "image/jpeg") },
        { "a page sent as a video", withType(Fault::doctypeHtml(), "video/x-flv") },
        { "a page in pieces", Fault::slow(3, 5) },
        { "the real file sent as a page", withType(Fault(), "text/html; charset=utf-8") },
        { "the real file sent as XHTML", withType(Fault(), "application/xhtml+xml") },
    };
    // "a page in pieces" trickles the maintenance page three bytes at a time, as a slow portal would.
    sim.addRoute(QStringLiteral("/media/pieces"), [](const qvsim::Request&) {
        // The byte order mark and the blanks take 7 bytes, so "<HtMl" is complete only at byte 12.
        // In pieces of three that is the fourth piece; a decision taken on the first piece would
        // see nothing but the mark.
        return qvsim::Response::bytes(
            200, "image/jpeg", "\xEF\xBB\xBF \r\n <HtMl lang=\"en\"><body>Sign in</body></html>");
    });
    for (const MediaPath& media : kMediaPaths) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kindName(media.kind)) + ": " + c.what);
            const bool pieces = QByteArray(c.what) == "a page in pieces";
            const QString path = pieces ? QStringLiteral("/media/pieces") : QString::fromLatin1(media.path);
            // The kinds and cases reuse the same paths, so the fault must be set anew before each
            // download starts.
            sim.setFault(path, c.fault);
            expectRefused(download(media.kind, path), QVContract::kErrorDownloadFileNotFound);
        }
    }
}

TEST_F(HostileAnswerTest, filesThatMerelyMentionAPageAreStillDownloaded)
{
    // Only the start of the body counts: a text file or a video whose later bytes hold "<html" is what it is.
    sim.addRoute(QStringLiteral("/media/notes.txt"), [](const qvsim::Request&) {
        return qvsim::Response::bytes(200, "text/plain", "  notes: see <html> for the page\n");
    });
    // A body of blanks alone never gets past NeedMore, so its end has to settle the matter in
    // favour of keeping the file.
    sim.addRoute(QStringLiteral("/media/blank"),
        [](const qvsim::Request&) { return qvsim::Response::bytes(200, "application/octet-stream", "   \n\t"); });
    for (const char* path : { "/media/notes.txt", "/media/blank", "/media/clip.flv" }) {
        SCOPED_TRACE(path);
        const Run run = download(Kind::Video, QString::fromLatin1(path));
        EXPECT_EQ(run.responder->outcome().kind, Callback::End)
            << run.responder->outcome().error.localizedDescription().toStdString();
    }
}

TEST_F(HostileAnswerTest, theFirstBytesTellAWebPage)
{
    using QVKitTransport::WebPageSniff;
    struct Case {
        QByteArray head;
        WebPageSniff sniff;
    };
    // A byte order mark, leading blanks and letter case do not count. NeedMore is the answer while
    // the bytes could still grow into a page, as "<htm" can; the first byte that rules it out
    // gives NotWebPage, as the "p" of "plist" does after "<!DOCTYPE ".
    const Case cases[] = {
        { "<!DOCTYPE html>\n<html>", WebPageSniff::WebPage },
        { "<!doctype HTML><title>x", WebPageSniff::WebPage },
        { "\xEF\xBB\xBF<html>", WebPageSniff::WebPage },
        { " \t\r\n\f\v<HTML lang=en>", WebPageSniff::WebPage },
        { "<htm", WebPageSniff::NeedMore },
        { "  <!DOC", WebPageSniff::NeedMore },
        { "\xEF\xBB\xBF   ", WebPageSniff::NeedMore },
        { "", WebPageSniff::NeedMore },
        { "<!DOCTYPE plist>", WebPageSniff::NotWebPage },
        { "<?xml version=\"1.0\"?><html>", WebPageSniff::NotWebPage },
        { "\xff\xd8\xff\xe0", WebPageSniff::NotWebPage },
        { "FLV\x01", WebPageSniff::NotWebPage },
        { "x<html>", WebPageSniff::NotWebPage },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVKitTransport::sniffWebPage(c.head), c.sniff) << c.head.toStdString();
    for (const char* type : { "text/html", "TEXT/HTML; charset=utf-8", " application/xhtml+xml " })
        EXPECT_TRUE(QVKitTransport::isWebPageType(QString::fromLatin1(type))) << type;
    // "text/htmlx" shows that the whole type is compared and not just its beginning.
    for (const char* type : { "", "image/jpeg", "text/plain", "text/htmlx", "application/xml" })
        EXPECT_FALSE(QVKitTransport::isWebPageType(QString::fromLatin1(type))) << type;
}

TEST_F(HostileAnswerTest, eachKindHasItsOwnLimit)
{
    // The cast comes before the shift because 16 << 30 does not fit in an int.
    EXPECT_EQ(QVKitTransport::maximumDownloadSize(Kind::Video), qint64(16) << 30);
    EXPECT_EQ(QVKitTransport::maximumDownloadSize(Kind::Photo), qint64(256) << 20);
    EXPECT_EQ(QVKitTransport::maximumDownloadSize(Kind::Thumbnail), qint64(8) << 20);
    // A site's downloads are of the kind its site information gives.
    const auto info = [](int siteType) {
        return QVariantMap { { QVContract::kSiteCapability, QVariantMap { { QVContract::kSiteType, siteType } } } };
    };
    EXPECT_EQ(downloadKindOfSite(info(QVContract::kPhotoSite)), Kind::Photo);
    EXPECT_EQ(downloadKindOfSite(info(QVContract::kVideoSite)), Kind::Video);
    // Site information that lacks the capability entry falls back to video.
    EXPECT_EQ(downloadKindOfSite(QVariantMap()), Kind::Video);
}

TEST_F(HostileAnswerTest, aBodyBeyondTheKindsLimitIsRefusedBeforeAByteIsWritten)
{
    // Trickled, so that a body that were accepted would show in the simulator's count of bytes sent.
    const auto huge = [](qint64 size, bool noLength = false, bool chunked = false) {
        Fault f = Fault::hugeBody(size);
        f.noLength = noLength;
        f.chunked = chunked;
        // 16 KiB every 5 ms reaches 1 MiB after 64 pieces, about a third of a second, so a
        // transfer that was let run soon breaks the bound checked below.
        f.slowBytes = qint64(16) * 1024;
        f.slowIntervalMs = 5;
        return f;
    };
    struct Case {
        Kind kind;
        const char* what;
        Fault fault;
    };
    // The announced sizes are one byte over the limit, for a thumbnail 8388609 bytes. The video
    // without a length is 8 GiB, under the 16 GiB limit, so its refusal cannot come from comparing
    // sizes.
    const Case cases[] = {
        { Kind::Thumbnail, "announced", huge((qint64(8) << 20) + 1) },
        { Kind::Photo, "announced", huge((qint64(256) << 20) + 1) },
        { Kind::Video, "announced", huge((qint64(16) << 30) + 1) },
        { Kind::Video, "without a length", huge(qint64(8) << 30, true) },
        { Kind::Photo, "chunked", huge(qint64(8) << 30, false, true) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(kindName(c.kind)) + ", " + c.what);
        sim.setFault(QStringLiteral("/media/huge"), c.fault);
        expectRefused(download(c.kind, QStringLiteral("/media/huge")), QVContract::kErrorDownloadFileNotFound);
        EXPECT_LT(bodyBytesSent(), 1024 * 1024);
    }
}

TEST_F(HostileAnswerTest, aLengthBeyondTheFreeSpaceOfTheDiskIsRefusedAsAFullDisk)
{
    const qint64 free = QStorageInfo(folder.path()).bytesAvailable();
    ASSERT_GT(free, 0);
    // With the kind's limit out of the way, only the free space can refuse the body. The error
    // expected below differs from the one for a body over the limit, which tells the two refusals
    // apart.
    QVKitTransport::setMaximumDownloadSize(Kind::Video, std::numeric_limits<qint64>::max());
    // With 100 GiB free this announces 201 GiB.
    Fault f = Fault::hugeBody(2 * free + (qint64(1) << 30)); // room that other programs free meanwhile aside
    f.slowBytes = qint64(16) * 1024;
    f.slowIntervalMs = 5;
    sim.setFault(QStringLiteral("/media/huge"), f);
    expectRefused(download(Kind::Video, QStringLiteral("/media/huge")), QVContract::kErrorCannotWriteFile);
    EXPECT_LT(bodyBytesSent(), 1024 * 1024);
}

} // namespace
