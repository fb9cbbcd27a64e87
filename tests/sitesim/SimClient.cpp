/*
 * Fetches pages from a local site simulator in two ways and records what came back. The first way
 * goes through QNetworkAccessManager, which parses the answer and follows HTTP rules; the second
 * writes bytes to a plain socket and keeps the reply undecoded, for checks on exact headers and
 * framing. Both wait by running the event loop until a condition holds or time runs out, so they
 * belong on a thread that has one. The fixture owns a simulator and a client manager for each
 * test, with the simulator started first and ended last.
 */
#include "SimClient.h"

#include "support/TestUtil.h"

#include <QFile>
#include <QTcpSocket>

namespace simtest {

namespace {

QByteArray findHeader(const QByteArray& head, const QByteArray& name, bool* found)
{
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            *found = true;
            return line.mid(colon + 1).trimmed();
        }
    }
    *found = false;
    return {};
}

} // namespace

QByteArray Fetched::header(const QByteArray& name) const
{
    return qvsim::headerValue(headers, name);
}

bool Fetched::hasHeader(const QByteArray& name) const
{
    return qvsim::containsHeader(headers, name);
}

Fetched fetch(QNetworkAccessManager& nam, QNetworkRequest request, const QByteArray& method, const QByteArray& body,
    std::chrono::milliseconds timeout)
{
    Fetched result;
    QNetworkReply* reply = nam.sendCustomRequest(request, method, body);
    // The body is collected as it arrives, so a transfer that is given up still leaves its part in
    // the result. The lambda refers to a local, which is sound because the reply is deleted before
    // this function returns.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&result, reply] { result.body += reply->readAll(); });
    const bool done = qvtest::waitUntil([reply] { return reply->isFinished(); }, timeout);
    if (!done)
        reply->abort();
    // Holds the outcome from before the abort. A transfer stopped by our timeout is therefore
    // reported as unfinished, although aborting makes the reply finish.
    result.finished = done;
    if (reply->isOpen())
        result.body += reply->readAll();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.headers = reply->rawHeaderPairs();
    delete reply;
    return result;
}

// Without a blank line everything received counts as head, and the body is then empty.
QByteArray RawExchange::head() const
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    return end < 0 ? data : data.left(end);
}

QByteArray RawExchange::body() const
{
    const qsizetype end = data.indexOf("\r\n\r\n");
    // The 4 skips the two line ends that close the head. Transfer coding is left in place, so a
    // chunked body still has its chunk sizes.
    return end < 0 ? QByteArray() : data.mid(end + 4);
}

QByteArray RawExchange::header(const QByteArray& name) const
{
    bool found = false;
    return findHeader(head(), name, &found);
}

bool RawExchange::hasHeader(const QByteArray& name) const
{
    bool found = false;
    findHeader(head(), name, &found);
    return found;
}

int RawExchange::status() const
{
    // "HTTP/1.1 404 Not Found" splits into parts whose second is 404. An empty or malformed reply
    // gives 0.
    const QList<QByteArray> parts = head().split(' ');
    return parts.size() > 1 ? parts.at(1).toInt() : 0;
}

RawExchange exchange(quint16 port, const QByteArray& request, const std::function<void(QTcpSocket&)>& writer,
    std::chrono::milliseconds timeout)
{
    RawExchange result;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    result.connected
        = qvtest::waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, std::chrono::seconds(5));
    if (!result.connected) {
        result.error = socket.error();
        return result;
    }
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { result.data += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket,
        [&](QAbstractSocket::SocketError error) { result.error = error; });
    // A writer replaces the request bytes altogether, for callers that need to control how and
    // when they are sent.
    if (writer)
        writer(socket);
    else
        socket.write(request);
    result.closedByPeer
        = qvtest::waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
    // Picks up bytes still buffered when the wait ends, whether the peer closed or the time ran
    // out.
    result.data += socket.readAll();
    return result;
}

QString mediaDir()
{
    return qvtest::fixturesDir() + QStringLiteral("/media");
}

QByteArray readFixture(const QString& relativePath)
{
    QFile file(qvtest::fixturesDir() + QLatin1Char('/') + relativePath);
    // A file that cannot be opened gives an empty array, not a failure, so a wrong path shows up
    // in the caller's comparison.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void SimFixture::SetUp()
{
    sim = std::make_unique<qvsim::SiteSimulator>();
    sim->serveDirectory(QStringLiteral("/media/"), mediaDir());
    ASSERT_TRUE(sim->start());
    nam = std::make_unique<QNetworkAccessManager>();
}

void SimFixture::TearDown()
{
    // The client goes first, so its connections are dropped while the simulator is still there.
    nam.reset();
    sim.reset();
}

QNetworkRequest SimFixture::request(const QString& pathAndQuery) const
{
    QNetworkRequest r(sim->url(pathAndQuery));
    r.setTransferTimeout(10000);
    return r;
}

Fetched SimFixture::get(const QString& pathAndQuery, const QList<QPair<QByteArray, QByteArray>>& headers)
{
    QNetworkRequest r = request(pathAndQuery);
    for (const auto& [name, value] : headers)
        r.setRawHeader(name, value);
    return fetch(*nam, r);
}

} // namespace simtest
