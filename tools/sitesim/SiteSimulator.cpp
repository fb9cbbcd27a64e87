/*
 * Starts and stops the simulator's server and gives callers access to the routes, faults and log
 * it works from. The server runs either on a thread of its own, after start(), or on the caller's
 * thread, after listen(), and then depends on that thread's event loop. The server object is
 * created, switched and deleted on the thread that serves, through blocking queued calls where
 * that is another thread. The rest passes through SimState under its mutex, so routes and faults
 * can change while requests are served. The state belongs to the simulator and not to the server,
 * so it outlives a stop().
 */
#include "tools/sitesim/SiteSimulator.h"

#include "platform/QueuedCall.h"
#include "tools/sitesim/SimServer.h"
#include "tools/sitesim/SimState.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace qvsim {

namespace {

// Each step can be undone, so different inputs never give the same output.
quint64 mix(quint64 x)
{
    // splitmix64: cheap, well spread, and addressable by position.
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

bool sameSecret(const QByteArray& a, const QByteArray& b)
{
    // Length-independent comparison time is not needed on loopback, but costs nothing.
    unsigned diff = unsigned(a.size() ^ b.size());
    // The sizes are already mixed into diff, so comparing the shared length is enough: "ab"
    // against "abc" starts from 2 ^ 3 = 1 and stays unequal although both shared bytes match.
    for (qsizetype i = 0; i < qMin(a.size(), b.size()); ++i)
        diff |= unsigned(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

SiteSimulator::SiteSimulator()
    : m_state(std::make_shared<SimState>())
{
}

SiteSimulator::~SiteSimulator()
{
    stop();
}

bool SiteSimulator::start(quint16 port)
{
    return startServer(port, true);
}

bool SiteSimulator::listen(quint16 port)
{
    return startServer(port, false);
}

bool SiteSimulator::startServer(quint16 port, bool ownThread)
{
    // A second start is refused and leaves the running server as it is.
    if (m_server)
        return false;
    bool ok = false;
    if (!ownThread) {
        m_server = new SimServer(m_state);
        ok = m_server->listenOnLoopback(port);
    } else {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("sitesim"));
        // This object lives on the new thread and serves as the address for calls that must run
        // there.
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        m_thread->start();
        // The server is built inside the call so that it and the connections parented to it belong
        // to the serving thread. Waiting matters because the lambda writes to the local ok by
        // reference.
        QueuedCall::invokeAndWait(m_context, [this, port, &ok] {
            m_server = new SimServer(m_state);
            ok = m_server->listenOnLoopback(port);
        });
    }
    if (!ok) {
        // A failed listen still leaves a server, and perhaps a thread, behind. stop() removes them
        // and clears m_server, so another start can be tried.
        stop();
        return false;
    }
    std::lock_guard lock(m_state->mutex);
    // Read back from the server because port 0 asks the system to choose a free one.
    m_state->port = m_server->serverPort();
    m_state->baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(m_state->port);
    return true;
}

void SiteSimulator::stop()
{
    if (m_thread) {
        QThread* caller = QThread::currentThread();
        // The order matters. The server is deleted on its own thread while that thread's event
        // loop still runs, and only then is the thread told to quit. An object can be moved away
        // only from the thread it lives on, so the context is handed to the caller here, to be
        // deleted once the thread is gone.
        QueuedCall::invokeAndWait(m_context, [this, caller] {
            delete m_server;
            m_server = nullptr;
            m_context->moveToThread(caller);
        });
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        delete m_context;
        m_context = nullptr;
    } else {
        delete m_server;
        m_server = nullptr;
    }
}

bool SiteSimulator::isRunning() const
{
    return m_server != nullptr;
}

quint16 SiteSimulator::port() const
{
    std::lock_guard lock(m_state->mutex);
    // stop() does not reset this or the base address, so both keep the values of the last
    // successful start.
    return m_state->port;
}

QString SiteSimulator::baseUrl() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->baseUrl;
}

QUrl SiteSimulator::url(const QString& pathAndQuery) const
{
    return QUrl(baseUrl() + pathAndQuery);
}

void SiteSimulator::addRoute(const QString& path, Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->exactRoutes[path] = std::move(handler);
}

void SiteSimulator::addPrefixRoute(const QString& prefix, Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    m_state->prefixRoutes[prefix] = std::move(handler);
}

void SiteSimulator::removeRoute(const QString& pathOrPrefix)
{
    std::lock_guard lock(m_state->mutex);
    // The same text may be registered as an exact path and as a prefix; both go.
    m_state->exactRoutes.erase(pathOrPrefix);
    m_state->prefixRoutes.erase(pathOrPrefix);
}

void SiteSimulator::clearRoutes()
{
    std::lock_guard lock(m_state->mutex);
    m_state->exactRoutes.clear();
    m_state->prefixRoutes.clear();
}

void SiteSimulator::serveDirectory(const QString& prefix, const QString& dir)
{
    // Resolved once, at registration. A folder that does not exist then gives an empty root, and
    // the route answers 404 even if the folder appears later.
    const QString root = QFileInfo(dir).canonicalFilePath();
    addPrefixRoute(prefix, [prefix, root](const Request& request) {
        if (request.method != "GET" && request.method != "HEAD")
            return Response::error(405).setHeader("Allow", "GET, HEAD");
        if (root.isEmpty())
            return Response::error(404);
        // The decoded path comes from the client: no dot segments, no NUL, and after resolving links the file
        // must still lie inside the folder.
        const QStringList segments = request.path.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (const QString& segment : segments) {
            if (segment == QLatin1String(".") || segment == QLatin1String("..") || segment.contains(QChar(0)))
                return Response::error(404);
        }
        if (segments.isEmpty())
            return Response::error(404);
        const QFileInfo info(root + QLatin1Char('/') + segments.join(QLatin1Char('/')));
        const QString resolved = info.canonicalFilePath();
        // The added slash keeps a sibling out: with root "/srv/media", the file "/srv/media2/x"
        // would pass a bare prefix test. A missing file resolves to an empty path.
        if (resolved.isEmpty() || !resolved.startsWith(root + QLatin1Char('/')) || !QFileInfo(resolved).isFile())
            return Response::error(404);
        return Response::file(resolved);
    });
}

Handler SiteSimulator::requireBasicAuth(
    const QString& user, const QString& password, Handler inner, const QString& realm)
{
    // The pair is compared as one string, so a password containing a colon needs no special
    // handling.
    const QByteArray expected = (user + QLatin1Char(':') + password).toUtf8();
    const QByteArray challenge = "Basic realm=\"" + realm.toUtf8() + "\", charset=\"UTF-8\"";
    return [expected, challenge, inner = std::move(inner)](const Request& request) {
        const QByteArray auth = request.header("Authorization").trimmed();
        // Six characters cover the scheme name and its space; something must follow them.
        if (auth.size() > 6 && auth.left(6).compare("Basic ", Qt::CaseInsensitive) == 0) {
            // Malformed Base64 makes the result test false, so it ends in the same 401 challenge
            // as a missing header or a wrong password.
            const auto decoded
                = QByteArray::fromBase64Encoding(auth.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded && sameSecret(*decoded, expected))
                return inner(request);
        }
        return Response::error(401).setHeader("WWW-Authenticate", challenge);
    };
}

void SiteSimulator::setFault(const QString& path, const Fault& fault, int times)
{
    std::lock_guard lock(m_state->mutex);
    // Zero disarms the path, a negative count stays armed until cleared, and a positive one is
    // counted down by takeFault. Setting a fault again replaces the old one and its remaining
    // count.
    if (times == 0)
        m_state->faults.erase(path);
    else
        m_state->faults[path] = SimState::ArmedFault { fault, times < 0 ? kSticky : times };
}

void SiteSimulator::setFaultForAll(const Fault& fault, int times)
{
    // The empty key is the one takeFault tries last, so a fault armed for a path or prefix goes
    // before this one.
    setFault(QString(), fault, times);
}

void SiteSimulator::clearFault(const QString& path)
{
    std::lock_guard lock(m_state->mutex);
    m_state->faults.erase(path);
}

void SiteSimulator::clearFaults()
{
    std::lock_guard lock(m_state->mutex);
    m_state->faults.clear();
}

bool SiteSimulator::setAcceptingConnections(bool accepting)
{
    bool ok = false;
    // When no server exists runOnServer skips the call, and ok stays false.
    runOnServer([this, accepting, &ok] { ok = m_server && m_server->setAccepting(accepting); });
    return ok;
}

QList<LogEntry> SiteSimulator::requests() const
{
    std::lock_guard lock(m_state->mutex);
    // A snapshot: entries still in progress do not change in the returned list.
    return QList<LogEntry>(m_state->log.begin(), m_state->log.end());
}

QList<LogEntry> SiteSimulator::requestsFor(const QString& path) const
{
    std::lock_guard lock(m_state->mutex);
    QList<LogEntry> found;
    for (const LogEntry& entry : m_state->log) {
        if (entry.path == path)
            found.append(entry);
    }
    return found;
}

int SiteSimulator::requestCount() const
{
    std::lock_guard lock(m_state->mutex);
    return int(m_state->log.size());
}

void SiteSimulator::clearRequests()
{
    std::lock_guard lock(m_state->mutex);
    m_state->log.clear();
}

bool SiteSimulator::waitForRequests(int count, std::chrono::milliseconds timeout, bool finishedOnly) const
{
    // The lock is taken for one count and released again. Held across the wait, it would block the
    // server from logging the very requests awaited.
    const auto reached = [&] {
        std::lock_guard lock(m_state->mutex);
        int n = 0;
        for (const LogEntry& entry : m_state->log) {
            if (!finishedOnly || entry.finished)
                ++n;
        }
        return n >= count;
    };
    QDeadlineTimer deadline(timeout);
    while (!reached()) {
        // One last count catches a request logged between the previous check and the deadline.
        if (deadline.hasExpired())
            return reached();
        // The client under test (and, with listen(), the server itself) runs on this thread's event loop.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QByteArray SiteSimulator::generatedBytes(quint64 seed, qint64 offset, qint64 length)
{
    QByteArray out;
    if (offset < 0 || length <= 0)
        return out;
    out.resize(length);
    // Each byte depends only on the seed and its absolute position, so a range request gets
    // exactly the matching slice of the full body, however the body is cut into chunks.
    const quint64 key = mix(seed);
    // A word at a time: huge bodies are made while sending, as fast as a client can take them.
    char* data = out.data();
    for (qint64 i = 0; i < length;) {
        const quint64 position = quint64(offset + i);
        // For offset 6 and length 20, the first pass copies 2 bytes from the tail of word 0.
        // Position 8 is then aligned with 18 bytes left, so words 1 and 2 are written whole, and
        // the last pass takes 2 bytes from the start of word 3.
        if (position % 8 == 0 && length - i >= 8) {
            // Whole words, as every chunk after a body's first is.
            const qint64 words = (length - i) / 8;
            const quint64 first = position / 8;
            for (qint64 w = 0; w < words; ++w) {
                // The fixed byte order makes the body the same on every host; memcpy is used
                // because the target need not be aligned.
                const quint64 word = qToLittleEndian(mix(key ^ (first + quint64(w))));
                std::memcpy(data + i + 8 * w, &word, sizeof word);
            }
            i += 8 * words;
            continue;
        }
        const quint64 word = qToLittleEndian(mix(key ^ (position / 8)));
        const qint64 skip = qint64(position % 8);
        const qint64 n = std::min<qint64>(8 - skip, length - i);
        std::memcpy(data + i, reinterpret_cast<const char*>(&word) + skip, size_t(n));
        i += n;
    }
    return out;
}

void SiteSimulator::runOnServer(const std::function<void()>& fn) const
{
    if (!m_server)
        return;
    // Called directly when the server has no thread of its own or this already is that thread.
    // Otherwise the caller blocks until fn has run, which lets fn capture locals by reference as
    // setAcceptingConnections does.
    if (!m_thread || QThread::currentThread() == m_thread)
        fn();
    else
        QueuedCall::invokeAndWait(m_context, fn);
}

} // namespace qvsim
