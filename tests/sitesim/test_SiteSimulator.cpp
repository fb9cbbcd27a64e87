// The simulator's ordinary answers: static files with validators and ranges, routes, authentication, the log.

#include "SimClient.h"

#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

using namespace simtest;
using qvsim::LogEntry;
using qvsim::Request;
using qvsim::Response;
using qvsim::SiteSimulator;

namespace {

// Asks a running site simulator for files and routes over real loopback connections, then checks
// the answer the client got and often the entry the simulator logged. Tests on the fixture share
// its sim and nam; get() and fetch() go through Qt's network classes, while exchange() sends
// hand-written bytes where the exact request or the raw answer matters. Routes, folders and faults
// are set up before the request that needs them, and the log is read only after waitForRequests(),
// with clearRequests() between cases that look at its first entry. The closing tests build their
// own simulator, or run the program, to check threads and start-up.
class SiteSimulatorTest : public SimFixture { };

// The port is compared with 0 because 0 only means "pick one" when binding, so it can't be the
// port in use. The last check keeps url() from treating its argument as a bare path: the question
// mark would then come out escaped as %3F and "b=c" would no longer be a query.
TEST_F(SiteSimulatorTest, BaseUrlIsLoopbackWithItsPort)
{
    EXPECT_NE(sim->port(), 0);
    EXPECT_EQ(sim->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(sim->port()));
    EXPECT_EQ(sim->url(QStringLiteral("/a?b=c")).toString(), sim->baseUrl() + QStringLiteral("/a?b=c"));
}

TEST_F(SiteSimulatorTest, ServesFixturesWithLengthTypeAndValidators)
{
    const struct {
        const char* name;
        QByteArray type;
    } cases[] = {
        { "photo-320x240.jpg", "image/jpeg" },
        { "photo-640x480.png", "image/png" },
        { "clip.flv", "video/x-flv" },
        { "clip.mp4", "video/mp4" },
        { "clip-noext", "application/octet-stream" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = readFixture(QStringLiteral("media/") + QLatin1String(c.name));
        // Without this, a fixture that could not be read would be compared as an empty array, and
        // an empty answer would pass as correct.
        ASSERT_FALSE(expected.isEmpty());
        const Fetched got = get(QStringLiteral("/media/") + QLatin1String(c.name));
        EXPECT_EQ(got.status, 200);
        EXPECT_EQ(got.error, QNetworkReply::NoError);
        EXPECT_EQ(got.body, expected);
        EXPECT_EQ(got.header("Content-Length"), QByteArray::number(expected.size()));
        EXPECT_EQ(got.header("Content-Type"), c.type);
        EXPECT_EQ(got.header("Accept-Ranges"), "bytes");
        EXPECT_TRUE(got.header("ETag").startsWith('"'));
        // HTTP dates use English day and month names, so they are parsed with the C locale; the
        // machine's own locale could reject a correct header. The quoted 'GMT' is matched as
        // literal text, which is enough here because only the validity of the date is checked.
        const QDateTime modified = QLocale::c().toDateTime(
            QString::fromLatin1(got.header("Last-Modified")), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
        EXPECT_TRUE(modified.isValid()) << got.header("Last-Modified").constData();
    }
}

// A plain request supplies the file's current tag and date, and the cases send them back in
// altered forms. Nothing about the fixture's real date is written down here, except that it must
// be later than February 2008 for the "older date" case to get 200.
TEST_F(SiteSimulatorTest, ConditionalRequestsAnswerNotModified)
{
    const Fetched first = get(QStringLiteral("/media/photo-320x240.jpg"));
    ASSERT_EQ(first.status, 200);
    const QByteArray etag = first.header("ETag");
    const QByteArray modified = first.header("Last-Modified");
    // The list case puts W/ before the real tag, so it passes only if the list is split and the
    // weak mark is ignored. 1 January 2200 is a Wednesday: the "Mon" case shows that a wrong
    // weekday does not spoil a date, and "+0000" that the mail style of zone is read too. A value
    // that is no date at all counts as no condition, so the whole file comes back.
    const struct {
        const char* what;
        QByteArray header;
        QByteArray value;
        int status;
    } cases[] = {
        { "same tag", "If-None-Match", etag, 304 },
        { "tag in a list", "If-None-Match", "\"other\", W/" + etag, 304 },
        { "any tag", "If-None-Match", "*", 304 },
        { "other tag", "If-None-Match", "\"other\"", 200 },
        { "same date", "If-Modified-Since", modified, 304 },
        { "later date", "If-Modified-Since", "Wed, 01 Jan 2200 00:00:00 GMT", 304 },
        { "wrong weekday", "If-Modified-Since", "Mon, 01 Jan 2200 00:00:00 GMT", 304 },
        { "mail form", "If-Modified-Since", "Wed, 01 Jan 2200 00:00:00 +0000", 304 },
        { "older date", "If-Modified-Since", "Tue, 05 Feb 2008 10:20:30 GMT", 200 },
        { "unreadable date", "If-Modified-Since", "yesterday", 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fetched got = get(QStringLiteral("/media/photo-320x240.jpg"), { { c.header, c.value } });
        EXPECT_EQ(got.status, c.status);
        if (c.status == 304) {
            EXPECT_TRUE(got.body.isEmpty());
            // A 304 has no body but still has to name the version it confirms, so the tag is
            // expected here as well.
            EXPECT_EQ(got.header("ETag"), etag);
        } else {
            EXPECT_EQ(got.body, first.body);
        }
    }
}

TEST_F(SiteSimulatorTest, RangesAnswerPartialContentOrNotSatisfiable)
{
    const QByteArray file = readFixture(QStringLiteral("media/clip.flv"));
    // Byte positions start at 0, so the last one is n - 1. The fixture must be longer than 100
    // bytes, or "bytes=100-" would start past its end and get 416 in place of 206.
    const qint64 n = file.size();
    const QByteArray total = QByteArray::number(n);
    const Fetched plain = get(QStringLiteral("/media/clip.flv"));
    const QByteArray etag = plain.header("ETag");
    // Both ends of a range are included: "bytes=0-9" is ten bytes, hence left(10), and "bytes=-5"
    // means the last five, from n - 5 to n - 1. An end past the file is cut to n - 1, but a start
    // at n has nothing to send and gets 416 with the total size. Ranges that are backwards,
    // multiple or in another unit are ignored, giving 200 and the whole file. If-Range with an
    // outdated tag does the same, so a client never joins parts of two versions.
    const struct {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
        QByteArray contentRange;
        QByteArray body;
    } cases[] = {
        { "open end", { { "Range", "bytes=100-" } }, 206, "bytes 100-" + QByteArray::number(n - 1) + '/' + total,
            file.mid(100) },
        { "closed", { { "Range", "bytes=0-9" } }, 206, "bytes 0-9/" + total, file.left(10) },
        { "end past the size", { { "Range", "bytes=10-99999999" } }, 206,
            "bytes 10-" + QByteArray::number(n - 1) + '/' + total, file.mid(10) },
        { "suffix", { { "Range", "bytes=-5" } }, 206,
            "bytes " + QByteArray::number(n - 5) + '-' + QByteArray::number(n - 1) + '/' + total, file.right(5) },
        { "start at the size", { { "Range", "bytes=" + total + '-' } }, 416, "bytes */" + total, {} },
        { "backwards is ignored", { { "Range", "bytes=9-2" } }, 200, {}, file },
        { "several ranges are not served", { { "Range", "bytes=0-1,5-6" } }, 200, {}, file },
        { "other unit", { { "Range", "items=0-1" } }, 200, {}, file },
        { "If-Range with the tag", { { "Range", "bytes=100-" }, { "If-Range", etag } }, 206,
            "bytes 100-" + QByteArray::number(n - 1) + '/' + total, file.mid(100) },
        { "If-Range with the date", { { "Range", "bytes=100-" }, { "If-Range", plain.header("Last-Modified") } }, 206,
            "bytes 100-" + QByteArray::number(n - 1) + '/' + total, file.mid(100) },
        { "If-Range stale", { { "Range", "bytes=100-" }, { "If-Range", "\"stale\"" } }, 200, {}, file },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Fetched got = get(QStringLiteral("/media/clip.flv"), c.headers);
        EXPECT_EQ(got.status, c.status);
        // For the 200 cases the expected value is empty, which stands for the header being absent.
        EXPECT_EQ(got.header("Content-Range"), c.contentRange);
        EXPECT_EQ(got.body.size(), c.body.size());
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the whole video; the size
        // check before it already gives a readable hint.
        EXPECT_TRUE(got.body == c.body);
        // The length is that of the part sent, not of the file: 10 for "bytes=0-9", and 0 for the
        // 416 answer.
        EXPECT_EQ(got.header("Content-Length"), QByteArray::number(c.body.size()));
    }
}

TEST_F(SiteSimulatorTest, HeadSendsTheHeadersOnly)
{
    const QByteArray file = readFixture(QStringLiteral("media/clip.mp4"));
    // HEAD announces what GET would send. With a body that is chunked or sent without a length
    // there is no number to announce, so the empty value expects Content-Length to be missing, not
    // to be "0".
    const struct {
        const char* what;
        qvsim::Fault fault;
        QByteArray length;
    } cases[] = {
        { "plain", {}, QByteArray::number(file.size()) },
        { "chunked", qvsim::Fault::chunkedBody(), {} },
        { "no length", qvsim::Fault::withoutLength(), {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearRequests();
        sim->setFault(QStringLiteral("/media/clip.mp4"), c.fault);
        // The exchange is raw so that body bytes sent after the head by mistake show up in
        // raw.body().
        const RawExchange raw = exchange(sim->port(), "HEAD /media/clip.mp4 HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_TRUE(raw.closedByPeer);
        EXPECT_EQ(raw.status(), 200);
        EXPECT_EQ(raw.header("Content-Length"), c.length);
        EXPECT_EQ(raw.header("Connection"), "close");
        EXPECT_TRUE(raw.body().isEmpty());
        // The client can see the connection close before the log entry is there, so first() must
        // not be called until the wait has succeeded; on an empty list it has nothing to return.
        ASSERT_TRUE(sim->waitForRequests(1));
        EXPECT_EQ(sim->requests().first().bodyBytesSent, 0);
    }
}

TEST_F(SiteSimulatorTest, FileNamesStayInsideTheServedFolder)
{
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    QFile secret(outside.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret");
    secret.close();
    QTemporaryDir served;
    // The link lies inside the served folder but its target lies outside, so checking the
    // requested name alone would let it through; the place it resolves to has to count.
    ASSERT_TRUE(QFile::link(secret.fileName(), served.filePath(QStringLiteral("link.txt"))));
    ASSERT_TRUE(QDir(served.path()).mkpath(QStringLiteral("sub")));
    QFile inside(served.filePath(QStringLiteral("sub/ok.txt")));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.write("fine");
    inside.close();
    sim->serveDirectory(QStringLiteral("/files/"), served.path());

    // Computed from the two temporary folders, so the path really leads to the existing file, by
    // way of "..". A 404 then means the simulator refused it, not that the path was wrong.
    const QByteArray relative = QDir(served.path()).relativeFilePath(secret.fileName()).toUtf8();
    // Dot-dot segments are refused even when they lead back inside, as in sub/../sub/ok.txt, and
    // also when written as %2e%2e, so the check has to work on the decoded path. Folders get 404
    // and no listing, and an encoded zero byte is refused and must not cut the name short.
    const struct {
        QByteArray target;
        int status;
    } cases[] = {
        { "/files/sub/ok.txt", 200 },
        { "/files/sub/../sub/ok.txt", 404 },
        { "/files/%2e%2e/" + QDir(served.path()).dirName().toUtf8() + "/sub/ok.txt", 404 },
        { "/files/" + relative, 404 },
        { "/files/link.txt", 404 },
        { "/files/sub", 404 },
        { "/files/", 404 },
        { "/files/sub%00/ok.txt", 404 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.constData());
        const RawExchange raw = exchange(sim->port(), "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(raw.status(), c.status);
        // This covers error pages too. One target contains "secret.txt", so a 404 page that
        // repeated the requested path would fail here.
        EXPECT_FALSE(raw.body().contains("secret"));
    }
    // The file exists and GET would serve it, so 405 shows that the method is what is refused.
    EXPECT_EQ(exchange(sim->port(), "POST /files/sub/ok.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n").status(), 405);
}

TEST_F(SiteSimulatorTest, RoutesPassTheRequestAndAnswerTheHandlersResponse)
{
    // The handler keeps a reference to this local while the simulator belongs to the fixture, so
    // "/feed/posts/" must not be requested again after the test body ends.
    Request seen;
    sim->addRoute(QStringLiteral("/feed/posts/"), [&seen](const Request& r) {
        seen = r; // the test thread only reads it after the answer arrived
        return Response::xml("<rss/>").setHeader("X-Route", "exact");
    });
    sim->addPrefixRoute(
        QStringLiteral("/feed/"), [](const Request&) { return Response::bytes(200, "text/plain", "short prefix"); });
    // "/feed/thumbs/a%20b.jpg" fits this prefix and the shorter "/feed/" added before it. The
    // different status, 201, tells which handler answered: the longest prefix wins, not the first
    // one added.
    sim->addPrefixRoute(QStringLiteral("/feed/thumbs/"),
        [](const Request& r) { return Response::bytes(201, "text/plain", r.path.toUtf8()); });
    // The return type has to be spelled out: with no return statement the lambda would be deduced
    // as void and would not fit a handler. The exception must end as a 500 for this request
    // without taking the simulator down.
    sim->addRoute(QStringLiteral("/boom"), [](const Request&) -> Response { throw std::runtime_error("boom"); });

    QNetworkRequest r = request(QStringLiteral("/feed/posts/?page=2&search=caf%C3%A9+bar&skin=rss"));
    r.setRawHeader("User-Agent", "ZeRaruDadudAdu/0.1");
    const Fetched got = fetch(*nam, r, "POST", "payload");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "<rss/>");
    EXPECT_EQ(got.header("X-Route"), "exact");
    EXPECT_EQ(got.header("Content-Type"), "application/xml");
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, QStringLiteral("/feed/posts/"));
    EXPECT_EQ(seen.target, "/feed/posts/?page=2&search=caf%C3%A9+bar&skin=rss");
    EXPECT_EQ(seen.queryValue(QStringLiteral("page")), QStringLiteral("2"));
    // Percent escapes are decoded, %C3%A9 to é, but a plus sign stays a plus and does not become a
    // space. A handler that expects form encoding has to convert it itself.
    EXPECT_EQ(seen.queryValue(QStringLiteral("search")), QStringLiteral("caf\u00e9+bar"));
    EXPECT_TRUE(seen.hasQueryItem(QStringLiteral("skin")));
    EXPECT_EQ(seen.header("user-agent"), "ZeRaruDadudAdu/0.1");
    EXPECT_EQ(seen.body, "payload");
    EXPECT_EQ(seen.baseUrl, sim->baseUrl());

    const Fetched longest = get(QStringLiteral("/feed/thumbs/a%20b.jpg"));
    EXPECT_EQ(longest.status, 201);
    EXPECT_EQ(longest.body, "/feed/thumbs/a b.jpg");
    EXPECT_EQ(get(QStringLiteral("/feed/other")).body, "short prefix");
    EXPECT_EQ(get(QStringLiteral("/nothing-here")).status, 404);
    EXPECT_EQ(get(QStringLiteral("/boom")).status, 500);

    // A prefix route is removed by the same text it was added with. With "/feed/" gone, nothing
    // matches "/feed/other", so it falls through to 404.
    sim->removeRoute(QStringLiteral("/feed/"));
    EXPECT_EQ(get(QStringLiteral("/feed/other")).status, 404);
}

TEST_F(SiteSimulatorTest, GeneratedResourcesAreDeterministicAndRangeable)
{
    sim->addRoute(
        QStringLiteral("/gen"), [](const Request&) { return Response::generated(100000, 42, "video/x-flv"); });
    const QByteArray whole = SiteSimulator::generatedBytes(42, 0, 100000);
    // Each byte depends only on the seed and its position, so a piece starting at 12345 equals the
    // same piece cut from the whole. That is what lets a range be produced without generating what
    // comes before it.
    EXPECT_EQ(SiteSimulator::generatedBytes(42, 12345, 77), whole.mid(12345, 77));
    EXPECT_NE(SiteSimulator::generatedBytes(43, 0, 64), whole.left(64));

    const Fetched all = get(QStringLiteral("/gen"));
    EXPECT_EQ(all.status, 200);
    EXPECT_TRUE(all.body == whole);
    // The handler builds a new Response for each request, so the tag has to come out the same both
    // times; otherwise If-Range would fail and the answer would be 200 with 100000 bytes. From
    // 99990 to the end is ten bytes.
    const Fetched tail
        = get(QStringLiteral("/gen"), { { "Range", "bytes=99990-" }, { "If-Range", all.header("ETag") } });
    EXPECT_EQ(tail.status, 206);
    EXPECT_EQ(tail.body, whole.right(10));

    sim->addRoute(
        QStringLiteral("/blob"), [](const Request&) { return Response::resourceBytes("0123456789", "text/plain"); });
    const Fetched blob = get(QStringLiteral("/blob"), { { "Range", "bytes=3-5" } });
    EXPECT_EQ(blob.status, 206);
    EXPECT_EQ(blob.body, "345");
    // The tag was taken from a partial answer, yet it names the whole resource, so it also matches
    // in a request without a range.
    EXPECT_EQ(get(QStringLiteral("/blob"), { { "If-None-Match", blob.header("ETag") } }).status, 304);
}

// A generated body may begin with given bytes (a real file's start): those come first, then the generated bytes at
// their own positions, ranges across the seam included.
TEST_F(SiteSimulatorTest, AGeneratedBodyCanStartWithGivenBytes)
{
    // The space after \x01 is needed: a hex escape takes as many hex digits as follow, and the "a"
    // would otherwise become part of it.
    const QByteArray head = "FLV\x01 a head of 21 bytes";
    sim->addRoute(QStringLiteral("/headed"),
        [head](const Request&) { return Response::generatedAfter(head, 300000, 42, "video/x-flv"); });
    QByteArray whole = SiteSimulator::generatedBytes(42, 0, 300000);
    // The given bytes replace the generated ones at the start and do not push them back, so the
    // total stays 300000 and position p after the head still holds generated byte p.
    whole.replace(0, head.size(), head);
    // Long runs at every alignment come out as their bytes one by one.
    for (const qint64 offset : { 0, 3, 8, 21, 4099 })
        EXPECT_EQ(SiteSimulator::generatedBytes(42, offset, 70000),
            SiteSimulator::generatedBytes(42, 0, 300000).mid(offset, 70000))
            << offset;

    const Fetched all = get(QStringLiteral("/headed"));
    EXPECT_EQ(all.status, 200);
    EXPECT_TRUE(all.body == whole);
    // Positions 10 to 99 are 90 bytes that begin inside the given head and end in the generated
    // part, so one answer has to draw on both sources.
    const Fetched seam = get(QStringLiteral("/headed"), { { "Range", "bytes=10-99" } });
    EXPECT_EQ(seam.status, 206);
    EXPECT_EQ(seam.body, whole.mid(10, 90));
}

TEST_F(SiteSimulatorTest, BasicAuthenticationGuardsARoute)
{
    sim->addRoute(QStringLiteral("/private"),
        SiteSimulator::requireBasicAuth(QStringLiteral("ann@albumora.test"), QStringLiteral("pw-ann"),
            [](const Request&) { return Response::xml("<feed/>"); }));
    const auto basic = [](const QByteArray& credentials) { return "Basic " + credentials.toBase64(); };
    // "pw-an" is the right password less its last letter and catches a comparison that stops at
    // the shorter text. The Bearer case carries the correct password under the wrong scheme, and
    // "***" is not valid base64; both must end as an ordinary 401.
    const struct {
        const char* what;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
    } cases[] = {
        { "none", {}, 401 },
        { "wrong password", { { "Authorization", basic("ann@albumora.test:nope") } }, 401 },
        { "password prefix", { { "Authorization", basic("ann@albumora.test:pw-an") } }, 401 },
        { "other scheme", { { "Authorization", "Bearer pw-ann" } }, 401 },
        { "not base64", { { "Authorization", "Basic ***" } }, 401 },
        { "right", { { "Authorization", basic("ann@albumora.test:pw-ann") } }, 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sim->clearRequests();
        // The lambda is called on the spot to build the request. With no headers it adds only the
        // blank line, which gives the request without credentials.
        const RawExchange raw = exchange(sim->port(), [&] {
            QByteArray req = "GET /private HTTP/1.1\r\nHost: x\r\n";
            for (const auto& [name, value] : c.headers)
                req += name + ": " + value + "\r\n";
            return req + "\r\n";
        }());
        EXPECT_EQ(raw.status(), c.status);
        EXPECT_EQ(raw.hasHeader("WWW-Authenticate"), c.status == 401);
        if (c.status == 401)
            EXPECT_TRUE(raw.header("WWW-Authenticate").startsWith("Basic realm="));
        else
            EXPECT_EQ(raw.body(), "<feed/>");
        ASSERT_TRUE(sim->waitForRequests(1));
        const LogEntry entry = sim->requests().first();
        // The flag records that the header was sent, whether or not it was accepted, so it is true
        // for wrong passwords as well. The loop below then checks that the header itself was left
        // out of the logged list.
        EXPECT_EQ(entry.hasAuthorization, !c.headers.isEmpty());
        for (const auto& header : entry.headers)
            EXPECT_NE(header.first.toLower(), "authorization") << "credentials must not be logged";
    }
}

TEST_F(SiteSimulatorTest, LogRecordsEachRequestAndCanBeCleared)
{
    const QByteArray file = readFixture(QStringLiteral("media/photo-640x480.jpg"));
    QNetworkRequest r = request(QStringLiteral("/media/photo-640x480.jpg?x=a%20b"));
    r.setRawHeader("User-Agent", "ZeRaruDadudAdu/0.1");
    r.setRawHeader("Range", "bytes=1000-");
    // This tag cannot match, so the Range above is ignored and the whole file is sent. That is why
    // the log is expected to show status 200 and file.size() bytes, while still recording both
    // headers as they came.
    r.setRawHeader("If-Range", "\"nope\"");
    ASSERT_EQ(fetch(*nam, r).status, 200);
    ASSERT_EQ(get(QStringLiteral("/missing")).status, 404);
    // Both entries must have arrived before the list is copied and, further down, cleared; a late
    // one would turn up in the new count.
    ASSERT_TRUE(sim->waitForRequests(2));

    const QList<LogEntry> log = sim->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].method, "GET");
    EXPECT_EQ(log[0].target, "/media/photo-640x480.jpg?x=a%20b");
    EXPECT_EQ(log[0].path, QStringLiteral("/media/photo-640x480.jpg"));
    EXPECT_EQ(log[0].range, "bytes=1000-");
    EXPECT_EQ(log[0].ifRange, "\"nope\"");
    EXPECT_EQ(log[0].userAgent, "ZeRaruDadudAdu/0.1");
    EXPECT_FALSE(log[0].hasAuthorization);
    EXPECT_EQ(log[0].status, 200);
    EXPECT_EQ(log[0].bodyBytesSent, file.size());
    EXPECT_TRUE(log[0].fault.isEmpty());
    EXPECT_TRUE(log[0].finished);
    EXPECT_EQ(log[1].status, 404);
    EXPECT_LT(log[0].id, log[1].id);
    EXPECT_EQ(sim->requestsFor(QStringLiteral("/missing")).size(), 1);

    sim->clearRequests();
    EXPECT_EQ(sim->requestCount(), 0);
    ASSERT_EQ(get(QStringLiteral("/missing")).status, 404);
    ASSERT_TRUE(sim->waitForRequests(1));
    EXPECT_EQ(sim->requestCount(), 1);
}

TEST_F(SiteSimulatorTest, SlowAndPipelinedClientsGetOneCompleteAnswer)
{
    const QByteArray file = readFixture(QStringLiteral("media/thumb-120x90.jpg"));
    // The request arrives a few bytes at a time.
    const RawExchange slow = exchange(sim->port(), {}, [](QTcpSocket& socket) {
        const QByteArray req = "GET /media/thumb-120x90.jpg HTTP/1.1\r\nHost: x\r\nUser-Agent: slow\r\n\r\n";
        // The 67 bytes go out as nine pieces of seven and a last one of four, which is the final
        // line end and the blank line. The simulator has to collect them and answer only when the
        // head is complete.
        for (qsizetype i = 0; i < req.size(); i += 7) {
            socket.write(req.mid(i, 7));
            socket.flush();
            // The condition is never true, so this is simply a pause of about 5 ms that keeps the
            // pieces from being joined into one write.
            qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(5));
        }
    });
    EXPECT_EQ(slow.status(), 200);
    EXPECT_TRUE(slow.body() == file);

    // Two requests in one write: the first is answered in full, the rest is dropped with the connection.
    const RawExchange piped = exchange(sim->port(),
        "GET /media/thumb-120x90.jpg HTTP/1.1\r\nHost: x\r\n\r\n"
        "GET /media/clip.flv HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(piped.closedByPeer);
    EXPECT_EQ(piped.status(), 200);
    EXPECT_TRUE(piped.body() == file);
    // Counts status lines, recognised by the space after the version; a second answer on this
    // connection would make it 2.
    EXPECT_EQ(piped.data.count("HTTP/1.1 "), 1);

    // These are refused while the request is being read, before a route is looked up, hence 400
    // where an unknown path would give 404. The last case never sends the blank line that ends a
    // head, so the simulator must give up on size alone and not wait for more.
    const struct {
        const char* what;
        QByteArray request;
        int status;
    } bad[] = {
        { "no version", "GET /\r\n\r\n", 400 },
        { "relative target", "GET media HTTP/1.1\r\n\r\n", 400 },
        { "header without colon", "GET / HTTP/1.1\r\nbroken\r\n\r\n", 400 },
        { "chunked request body", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400 },
        { "huge head", "GET / HTTP/1.1\r\nX: " + QByteArray(70000, 'a'), 431 },
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(sim->port(), c.request).status(), c.status);
    }
}

TEST_F(SiteSimulatorTest, AbsoluteFormTargetsAreServedByPath)
{
    // This is the form a client sends to a proxy. Only the path selects the file; the host name in
    // the target needs no registration and is never looked up.
    const RawExchange raw = exchange(sim->port(),
        "GET http://www.clipwell.example/media/thumb-120x90.jpg HTTP/1.1\r\n"
        "Host: www.clipwell.example\r\n\r\n");
    EXPECT_EQ(raw.status(), 200);
    EXPECT_TRUE(raw.body() == readFixture(QStringLiteral("media/thumb-120x90.jpg")));
}

TEST(SiteSimulatorThreads, ServesOnTheCallersThreadAfterListen)
{
    SiteSimulator sim;
    sim.serveDirectory(QStringLiteral("/media/"), mediaDir());
    // Unlike start(), listen() leaves the work on this thread, so requests are answered only while
    // this thread processes events, as it does during fetch().
    ASSERT_TRUE(sim.listen());
    QNetworkAccessManager nam;
    const Fetched got = fetch(nam, QNetworkRequest(sim.url(QStringLiteral("/media/thumb-120x90.jpg"))));
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(got.body == readFixture(QStringLiteral("media/thumb-120x90.jpg")));
    EXPECT_TRUE(sim.waitForRequests(1));
    sim.stop();
    EXPECT_FALSE(sim.isRunning());
    // Stopping a simulator that has already stopped must do nothing.
    sim.stop();
}

TEST(SiteSimulatorThreads, HandlersRunOffTheTestThread)
{
    SiteSimulator sim;
    QThread* handlerThread = nullptr;
    sim.addRoute(QStringLiteral("/where"), [&handlerThread](const Request&) {
        handlerThread = QThread::currentThread();
        return Response::bytes(200, "text/plain", "here");
    });
    ASSERT_TRUE(sim.start());
    QNetworkAccessManager nam;
    EXPECT_EQ(fetch(nam, QNetworkRequest(sim.url(QStringLiteral("/where")))).body, "here");
    // Needed beside the next check: had the handler never run, the pointer would still be null,
    // and null also differs from the current thread.
    EXPECT_NE(handlerThread, nullptr);
    EXPECT_NE(handlerThread, QThread::currentThread());
}

TEST(SiteSimulatorProgram, PrintsItsBaseUrlAndServesTheFixtures)
{
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-sitesim"),
        { QStringLiteral("--fixtures"), qvtest::fixturesDir() });
    ASSERT_TRUE(program.waitForStarted());
    // The address is the first line printed, and its port is not known beforehand, so no request
    // can be made until a complete line is there.
    ASSERT_TRUE(qvtest::waitUntil([&] { return program.canReadLine(); }));
    const QString base = QString::fromUtf8(program.readLine()).trimmed();
    EXPECT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << qPrintable(base);
    QNetworkAccessManager nam;
    const Fetched got = fetch(nam, QNetworkRequest(QUrl(base + QStringLiteral("/media/clip-noext"))));
    EXPECT_EQ(got.status, 200);
    EXPECT_TRUE(got.body == readFixture(QStringLiteral("media/clip-noext")));
    // The program serves until it is ended from outside; waiting afterwards lets the process
    // finish before its QProcess is destroyed.
    program.kill();
    program.waitForFinished();
}

} // namespace
