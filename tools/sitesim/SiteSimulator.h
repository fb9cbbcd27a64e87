#pragma once

// The loopback site simulator: a small HTTP/1.1 server on 127.0.0.1 that stands in for the media sites in
// tests and the demo. It is our own server on QTcpServer because the faults it plays (short bodies, missing
// lengths, hangs, resets) need control over every byte.
//
//   qvsim::SiteSimulator sim;
//   sim.serveDirectory(QStringLiteral("/media/"), qvtest::fixturesDir() + QStringLiteral("/media"));
//   sim.addRoute(QStringLiteral("/feed"), [](const qvsim::Request& r) {
//       return qvsim::Response::xml("<rss>...</rss>");
//   });
//   sim.start();                                       // own thread; or listen() on this thread's event loop
//   QUrl u = sim.url(QStringLiteral("/feed"));         // http://127.0.0.1:PORT/feed
//   sim.setFault(QStringLiteral("/media/clip.flv"), qvsim::Fault::shortBodyAfter(100));
//   sim.waitForRequests(1);
//   sim.requests().first().status ...
//
// Every answer carries "Connection: close"; one request per connection (bytes a client pipelines after its
// first request are read and dropped). All members may be called from any thread, except that after listen()
// stop() belongs to the listening thread. Handlers run on the server's thread without any simulator lock held,
// so they may call the simulator too (but not stop() or setAcceptingConnections(), which wait for that thread).

#include "tools/sitesim/SimFault.h"
#include "tools/sitesim/SimLogEntry.h"
#include "tools/sitesim/SimRequest.h"
#include "tools/sitesim/SimResponse.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

class QThread;
class QObject;

namespace qvsim {

class SimServer;
struct SimState;

using Handler = std::function<Response(const Request&)>;

class SiteSimulator {
public:
    static constexpr int kSticky = -1; // a fault armed with this many times stays until cleared

    SiteSimulator();
    ~SiteSimulator(); // stops the server
    SiteSimulator(const SiteSimulator&) = delete;
    SiteSimulator& operator=(const SiteSimulator&) = delete;

    // Serve on an internal thread, so the caller's thread may block or spin freely. Port 0: a free one.
    bool start(quint16 port = 0);
    // Serve on the calling thread's event loop instead (which the caller must then run).
    bool listen(quint16 port = 0);
    // Closes the port and every connection (hanging ones too). Safe to call twice.
    void stop();
    bool isRunning() const;

    quint16 port() const;
    QString baseUrl() const; // "http://127.0.0.1:PORT"
    QUrl url(const QString& pathAndQuery) const; // baseUrl() + pathAndQuery (which starts with "/")

    // Routes. Exact paths win over prefixes; of the prefixes the longest that matches wins. Paths are compared
    // decoded, without the query. Adding a route again replaces it.
    void addRoute(const QString& path, Handler handler);
    void addPrefixRoute(const QString& prefix, Handler handler);
    void removeRoute(const QString& pathOrPrefix);
    void clearRoutes();
    // Static files below `dir` under the URL prefix (say "/media/"); names are confined to `dir`.
    void serveDirectory(const QString& prefix, const QString& dir);
    // A handler that answers 401 (with WWW-Authenticate: Basic) unless the request carries these credentials.
    static Handler requireBasicAuth(
        const QString& user, const QString& password, Handler inner, const QString& realm = QStringLiteral("sitesim"));

    // Faults. `path` is an exact decoded path, a prefix when it ends in "*" ("/media/*"), or empty for every
    // path. Exact beats prefix beats every-path; one fault per key (arming again replaces). `times` answers
    // get it, then it disarms itself; kSticky keeps it.
    void setFault(const QString& path, const Fault& fault, int times = 1);
    void setFaultForAll(const Fault& fault, int times = 1);
    void clearFault(const QString& path);
    void clearFaults();
    // false closes the listening port, so new connections are refused by the system; true opens the same port
    // again. Connections already accepted go on.
    bool setAcceptingConnections(bool accepting);

    // The request log, oldest first.
    QList<LogEntry> requests() const;
    QList<LogEntry> requestsFor(const QString& path) const;
    int requestCount() const;
    void clearRequests();
    // Spin the calling thread's event loop until `count` logged requests are finished (their connection is
    // over), or received when `finishedOnly` is false. Answers whether that happened in time.
    bool waitForRequests(
        int count, std::chrono::milliseconds timeout = std::chrono::seconds(10), bool finishedOnly = true) const;

    // The deterministic bytes of Response::generated and Fault::hugeBody: byte i depends only on seed and i.
    static QByteArray generatedBytes(quint64 seed, qint64 offset, qint64 length);

private:
    void runOnServer(const std::function<void()>& fn) const;
    bool startServer(quint16 port, bool ownThread);

    std::shared_ptr<SimState> m_state;
    SimServer* m_server = nullptr; // lives on m_thread (or on the thread that called listen)
    QThread* m_thread = nullptr; // owned; null when serving on the caller's thread
    QObject* m_context = nullptr; // on m_thread while it runs; tears the server down there
};

} // namespace qvsim
