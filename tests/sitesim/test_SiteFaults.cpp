// The simulator's faults, each by what a client can observe of it.

#include "SimClient.h"

#include "support/TestUtil.h"

#include <QTcpSocket>

using namespace simtest;
using qvsim::Fault;
using qvsim::LogEntry;
using qvsim::Request;
using qvsim::Response;
using qvsim::SiteSimulator;

namespace {

const QString kJpeg = QStringLiteral("/media/photo-320x240.jpg");

class SiteFaultsTest : public SimFixture {
protected:
    QByteArray jpeg() const { return readFixture(QStringLiteral("media/photo-320x240.jpg")); }
    // Extra header lines must each end with their own line break, because the blank line that
    // closes the head is added right after them.
    QByteArray rawGet(const QString& path, const QByteArray& extra = {})
    {
        return "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: x\r\n" + extra + "\r\n";
    }
};

// Each case swaps the photo for an HTML answer, checks it on the wire and in the log, then fetches
// again to show that the fault is used up.
TEST_F(SiteFaultsTest, ReplacedAnswers)
{
    const struct {
        const char* what;
        Fault fault;
        int status;
        QByteArray bodyStart;
        // The sizes keep the two page kinds apart: the normal page has at least 201 bytes, the
        // short one at most 200.
        qsizetype minSize;
        qsizetype maxSize;
    } cases[] = {
        { "html page", Fault::htmlPage(), 200, "<html>\n", 201, 100000 },
        { "short html", Fault::shortHtml(), 200, "<HTML><BODY>down</BODY></HTML>", 1, 200 },
        { "doctype", Fault::doctypeHtml(), 200, "<!DOCTYPE html>", 1, 100000 },
        { "404", Fault::statusCode(404), 404, "<html>", 1, 100000 },
        { "500", Fault::statusCode(500), 500, "<html>", 1, 100000 },
        { "503", Fault::statusCode(503), 503, "<html>", 1, 100000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty log makes first() below the entry of this case. The clean fetch at the end of
        // the previous round would otherwise still be in it.
        sim->clearRequests();
        sim->setFault(kJpeg, c.fault);
        const RawExchange raw = exchange(sim->port(), rawGet(kJpeg));
        EXPECT_EQ(raw.status(), c.status);
        EXPECT_TRUE(raw.body().startsWith(c.bodyStart)) << raw.body().left(40).constData();
        EXPECT_GE(raw.body().size(), c.minSize);
        EXPECT_LE(raw.body().size(), c.maxSize);
        // These answers announce their own length, not that of the photo they replace.
        EXPECT_EQ(raw.header("Content-Length"), QByteArray::number(raw.body().size()));
        EXPECT_TRUE(raw.header("Content-Type").startsWith("text/html"));
        ASSERT_TRUE(sim->waitForRequests(1));
        EXPECT_EQ(sim->requests().first().fault, c.fault.describe());
        EXPECT_EQ(sim->requests().first().status, c.status);
        // One-shot: the next request gets the file again.
        EXPECT_TRUE(exchange(sim->port(), rawGet(kJpeg)).body() == jpeg());
    }
}

// Content and declared type are set apart from each other, in both directions: a page that claims
// to be a photo, and a photo that claims to be a page.
TEST_F(SiteFaultsTest, AReplacedContentTypeDisguisesAWebPageOrAFile)
{
    const struct {
        const char* what;
        Fault fault;
        QByteArray bodyStart;
        QByteArray type; // empty: no Content-Type at all
    } cases[] = {
        { "page as a photo", Fault::doctypeHtml(), "<!DOCTYPE html>", "image/jpeg" },
        { "page without a type", Fault::shortHtml(), "<HTML>", "" },
        { "file as a page", Fault(), "\xff\xd8", "text/html" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearRequests();
        Fault fault = c.fault;
        // The type is laid over the case's fault, so it combines with a replaced body as well as
        // with a plain Fault that leaves the file's bytes alone.
        fault.contentType = c.type;
        sim->setFault(kJpeg, fault);
        const RawExchange raw = exchange(sim->port(), rawGet(kJpeg));
        EXPECT_EQ(raw.status(), 200);
        EXPECT_TRUE(raw.body().startsWith(c.bodyStart)) << raw.body().left(40).constData();
        EXPECT_EQ(raw.hasHeader("Content-Type"), !c.type.isEmpty());
        EXPECT_EQ(raw.header("Content-Type"), c.type);
        // Counting the name in the head shows that the new type replaces the usual header. A
        // second header added beside the first would give 2.
        EXPECT_EQ(raw.head().count("Content-Type"), c.type.isEmpty() ? 0 : 1);
        ASSERT_TRUE(sim->waitForRequests(1));
        EXPECT_EQ(sim->requests().first().fault, fault.describe());
        EXPECT_TRUE(sim->requests().first().fault.contains(QStringLiteral("type ")));
    }
}

TEST_F(SiteFaultsTest, ShortBodyAnnouncesTheWholeLengthAndCloses)
{
    sim->setFault(kJpeg, Fault::shortBodyAfter(100));
    const RawExchange raw = exchange(sim->port(), rawGet(kJpeg));
    EXPECT_TRUE(raw.closedByPeer);
    EXPECT_EQ(raw.status(), 200);
    // The header promises the full file while 100 bytes follow. That mismatch is what lets a
    // client tell a broken transfer from a small file.
    EXPECT_EQ(raw.header("Content-Length"), QByteArray::number(jpeg().size()));
    EXPECT_EQ(raw.body(), jpeg().left(100));
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requests().first().bodyBytesSent, 100);

    // The first exchange used up the fault, so it is armed again for the second client. The
    // network manager reports the early close as an error, where the raw socket just sees fewer
    // bytes.
    sim->setFault(kJpeg, Fault::shortBodyAfter(100));
    const Fetched got = get(kJpeg);
    EXPECT_EQ(got.error, QNetworkReply::RemoteHostClosedError);
}

TEST_F(SiteFaultsTest, NoLengthAndChunkedBodiesEndWithoutContentLength)
{
    sim->setFault(kJpeg, Fault::withoutLength());
    // With neither a length nor chunking, the close of the connection is the sole sign that the
    // body is over.
    const RawExchange closeDelimited = exchange(sim->port(), rawGet(kJpeg));
    EXPECT_FALSE(closeDelimited.hasHeader("Content-Length"));
    EXPECT_FALSE(closeDelimited.hasHeader("Transfer-Encoding"));
    EXPECT_TRUE(closeDelimited.body() == jpeg());

    sim->setFault(kJpeg, Fault::chunkedBody());
    const RawExchange chunked = exchange(sim->port(), rawGet(kJpeg));
    EXPECT_FALSE(chunked.hasHeader("Content-Length"));
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");
    // The raw socket does not decode chunks, so the body still ends with the zero-sized chunk and
    // the empty line that finish the coding.
    EXPECT_TRUE(chunked.body().endsWith("\r\n0\r\n\r\n"));

    // The same two faults seen through a full HTTP client: it takes both endings as normal and
    // hands over the decoded file.
    for (const Fault& fault : { Fault::withoutLength(), Fault::chunkedBody() }) {
        SCOPED_TRACE(qPrintable(fault.describe()));
        sim->setFault(kJpeg, fault);
        const Fetched got = get(kJpeg);
        EXPECT_EQ(got.error, QNetworkReply::NoError);
        EXPECT_FALSE(got.hasHeader("Content-Length"));
        EXPECT_TRUE(got.body == jpeg());
    }
}

TEST_F(SiteFaultsTest, IgnoredRangeSendsTheWholeFile)
{
    sim->setFault(kJpeg, Fault::rangeIgnored());
    // The fault lasts for one request. The identical second request gets 206 and the file from
    // offset 100 on, which shows that the range itself was valid.
    const Fetched ignored = get(kJpeg, { { "Range", "bytes=100-" } });
    EXPECT_EQ(ignored.status, 200);
    EXPECT_FALSE(ignored.hasHeader("Content-Range"));
    EXPECT_TRUE(ignored.body == jpeg());
    const Fetched honoured = get(kJpeg, { { "Range", "bytes=100-" } });
    EXPECT_EQ(honoured.status, 206);
    EXPECT_TRUE(honoured.body == jpeg().mid(100));
}

TEST_F(SiteFaultsTest, HugeBodyIsGeneratedWithItsLength)
{
    // This is 3145735 bytes. The odd 7 at the end means a body rounded to a whole block size would
    // not match.
    const qint64 size = 3 * 1024 * 1024 + 7;
    sim->setFault(QStringLiteral("/anything"), Fault::hugeBody(size));
    const Fetched got = get(QStringLiteral("/anything"));
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.header("Content-Length"), QByteArray::number(size));
    EXPECT_EQ(got.body.size(), size);
    // The generated content can be worked out again from its seed, offset and length, so the whole
    // body is compared without a fixture of that size.
    EXPECT_TRUE(got.body == SiteSimulator::generatedBytes(0, 0, size));
}

TEST_F(SiteFaultsTest, SlowTrickleLetsAClientSeeAPartialBody)
{
    sim->addRoute(QStringLiteral("/slow"), [](const Request&) { return Response::generated(4000, 5); });
    // 4000 bytes in pieces of 200, 20 ms apart, make 20 pieces and roughly 400 ms, long enough to
    // look at the transfer while it runs.
    sim->setFault(QStringLiteral("/slow"), Fault::slow(200, 20));
    QNetworkReply* reply = nam->get(request(QStringLiteral("/slow")));
    qint64 seenPartial = -1;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        // Keeps the first progress report that is neither empty nor complete. The last one, with
        // received equal to total, would not prove a partial body.
        if (received > 0 && received < total && seenPartial < 0)
            seenPartial = received;
    });
    ASSERT_TRUE(qvtest::waitUntil([&] { return seenPartial > 0; }));
    EXPECT_FALSE(reply->isFinished());
    // Taken while the reply is still running, so the log has to show an open entry with fewer than
    // 4000 bytes sent. The same entry is read again after the end, when it must show all of them.
    const LogEntry during = sim->requests().first();
    EXPECT_FALSE(during.finished);
    EXPECT_LT(during.bodyBytesSent, 4000);
    ASSERT_TRUE(qvtest::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_TRUE(reply->readAll() == SiteSimulator::generatedBytes(5, 0, 4000));
    delete reply;
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requests().first().bodyBytesSent, 4000);
}

TEST_F(SiteFaultsTest, PauseMidTrickleThenResumeWithRange)
{
    // The client side of a paused download: drop the connection, then ask for the rest.
    sim->addRoute(QStringLiteral("/media.flv"), [](const Request&) { return Response::generated(6000, 9); });
    // 6000 bytes in pieces of 500 every 20 ms take about 240 ms, which leaves time to stop after
    // the first 1000.
    sim->setFault(QStringLiteral("/media.flv"), Fault::slow(500, 20));
    QNetworkReply* reply = nam->get(request(QStringLiteral("/media.flv")));
    QByteArray part;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { part += reply->readAll(); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return part.size() >= 1000; }));
    // The tag has to be read before the reply is aborted and deleted. It is needed to resume the
    // same content.
    const QByteArray etag = reply->rawHeader("ETag");
    reply->abort();
    delete reply;
    ASSERT_TRUE(sim->waitForRequests(1));

    // The range starts at the number of bytes already held. With 1000 received it is "bytes=1000-"
    // and 5000 should follow. The tag in If-Range asks for that part on condition that the content
    // is unchanged; otherwise the whole body would come with 200.
    const Fetched rest = get(QStringLiteral("/media.flv"),
        { { "Range", "bytes=" + QByteArray::number(part.size()) + '-' }, { "If-Range", etag } });
    EXPECT_EQ(rest.status, 206);
    // Joining both parts exposes a gap or an overlap at the seam, which a check of sizes alone
    // could miss.
    EXPECT_TRUE(part + rest.body == SiteSimulator::generatedBytes(9, 0, 6000));
    const QList<LogEntry> log = sim->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1].range, "bytes=" + QByteArray::number(part.size()) + '-');
}

TEST_F(SiteFaultsTest, HangNeverAnswersUntilTheClientGivesUp)
{
    sim->setFault(kJpeg, Fault::hang());
    QNetworkRequest r = request(kJpeg);
    // Far shorter than the ten seconds that fetch waits, so the reply ends by its own timeout and
    // finished comes back true. Status 0 then means that no status line arrived.
    r.setTransferTimeout(300);
    const Fetched got = fetch(*nam, r);
    EXPECT_TRUE(got.finished);
    EXPECT_NE(got.error, QNetworkReply::NoError);
    EXPECT_EQ(got.status, 0);
    ASSERT_TRUE(sim->waitForRequests(1));
    const LogEntry entry = sim->requests().first();
    EXPECT_EQ(entry.status, 0);
    EXPECT_EQ(entry.fault, QStringLiteral("hang"));
}

TEST_F(SiteFaultsTest, StopEndsHangingConnections)
{
    sim->setFault(QString(), Fault::hang(), SiteSimulator::kSticky);
    QNetworkReply* reply = nam->get(request(kJpeg));
    // The last argument lets the wait accept a request that is still open. A hanging one does not
    // end by itself, so waiting for it to finish would use up the ten seconds.
    ASSERT_TRUE(sim->waitForRequests(1, std::chrono::seconds(10), false));
    sim->stop();
    ASSERT_TRUE(qvtest::waitUntil([&] { return reply->isFinished(); }));
    EXPECT_NE(reply->error(), QNetworkReply::NoError);
    delete reply;
    // Stopping also closes the log entry, and the log can still be read afterwards.
    EXPECT_TRUE(sim->requests().first().finished);
}

TEST_F(SiteFaultsTest, RefusedRequestAndClosedPort)
{
    sim->setFault(kJpeg, Fault::refuse());
    const RawExchange raw = exchange(sim->port(), rawGet(kJpeg));
    // The request is accepted and logged, but the connection ends without a single byte. That
    // differs from the closed port further down, where no connection comes about at all.
    EXPECT_TRUE(raw.data.isEmpty());
    EXPECT_EQ(raw.error, QAbstractSocket::RemoteHostClosedError);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requests().first().status, 0);
    EXPECT_EQ(sim->requests().first().fault, QStringLiteral("refuse"));

    // A client may send a GET again once after a reset without an answer, so a sticky fault for it.
    sim->setFault(kJpeg, Fault::refuse(), SiteSimulator::kSticky);
    EXPECT_EQ(get(kJpeg).error, QNetworkReply::RemoteHostClosedError);
    sim->clearFault(kJpeg);

    // With the simulator no longer accepting, the client's error changes from a closed connection
    // to a refused one. Accepting again must bring the file back at the same address without a
    // restart.
    ASSERT_TRUE(sim->setAcceptingConnections(false));
    EXPECT_EQ(get(kJpeg).error, QNetworkReply::ConnectionRefusedError);
    ASSERT_TRUE(sim->setAcceptingConnections(true));
    EXPECT_EQ(get(kJpeg).status, 200);
}

TEST_F(SiteFaultsTest, RedirectIsFollowed)
{
    // The client follows the redirect by itself, so the status and body are those of the photo.
    // The 302 can be seen in the log alone, as the first of two entries.
    sim->setFault(QStringLiteral("/old"), Fault::redirect(sim->url(kJpeg).toEncoded()));
    const Fetched got = get(QStringLiteral("/old"));
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(got.body == jpeg());
    const QList<LogEntry> log = sim->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].status, 302);
    EXPECT_EQ(log[1].path, kJpeg);
}

TEST_F(SiteFaultsTest, FaultsArmByCountKeyAndPrecedence)
{
    const QString png = QStringLiteral("/media/photo-320x240.png");
    // Fetches a path n times in a row and lists the statuses, which makes the moment when a fault
    // runs out visible.
    const auto statuses = [&](const QString& path, int n) {
        QList<int> got;
        for (int i = 0; i < n; ++i)
            got.append(get(path).status);
        return got;
    };

    // Armed for two requests, so the third gets the file: 503, 503, 200.
    sim->setFault(kJpeg, Fault::statusCode(503), 2);
    EXPECT_EQ(statuses(kJpeg, 3), (QList<int> { 503, 503, 200 }));

    sim->setFault(kJpeg, Fault::statusCode(500), SiteSimulator::kSticky);
    EXPECT_EQ(statuses(kJpeg, 3), (QList<int> { 500, 500, 500 }));
    // A fault set for one exact path leaves its neighbour in the same directory alone.
    EXPECT_EQ(statuses(png, 1), QList<int> { 200 });
    sim->clearFault(kJpeg);
    EXPECT_EQ(statuses(kJpeg, 1), QList<int> { 200 });

    // Exact beats prefix beats every path.
    sim->setFaultForAll(Fault::statusCode(502), SiteSimulator::kSticky);
    sim->setFault(QStringLiteral("/media/*"), Fault::statusCode(404), SiteSimulator::kSticky);
    // Three sticky faults now overlap. The JPEG matches all of them and gets 410 from its exact
    // path, the PNG gets 404 from the prefix, and a path outside the directory gets 502 from the
    // general one.
    sim->setFault(kJpeg, Fault::statusCode(410), SiteSimulator::kSticky);
    EXPECT_EQ(statuses(kJpeg, 1), QList<int> { 410 });
    EXPECT_EQ(statuses(png, 1), QList<int> { 404 });
    EXPECT_EQ(statuses(QStringLiteral("/elsewhere"), 1), QList<int> { 502 });

    sim->clearFaults();
    EXPECT_EQ(statuses(kJpeg, 1), QList<int> { 200 });
    EXPECT_EQ(statuses(png, 1), QList<int> { 200 });
}

TEST_F(SiteFaultsTest, TransportFaultsCombine)
{
    Fault fault = Fault::slow(2000, 5);
    // The range is dropped first, so the status is 200, the announced length is that of the whole
    // file, and the 3000 bytes count from its start and not from offset 50. The photo has to be
    // longer than 3000 bytes for the cut to show.
    fault.ignoreRange = true;
    fault.shortBody = 3000;
    sim->setFault(kJpeg, fault);
    const RawExchange raw = exchange(sim->port(), rawGet(kJpeg, "Range: bytes=50-\r\n"));
    EXPECT_EQ(raw.status(), 200);
    EXPECT_EQ(raw.header("Content-Length"), QByteArray::number(jpeg().size()));
    EXPECT_TRUE(raw.body() == jpeg().left(3000));
    ASSERT_TRUE(sim->waitForRequests(1));
    // The description has a fixed order, short body first and pacing last, although the pacing was
    // set first here. Tests that compare the log text depend on that order.
    EXPECT_EQ(sim->requests().first().fault, QStringLiteral("short 3000 ignore-range slow 2000/5ms"));
}

} // namespace
