/*
 * Serves one HTTP/1.x request on an accepted socket, bending the answer when a fault is armed for
 * its path. onReadyRead collects bytes until head and body are whole; dispatch then logs the
 * request and picks a fault or a handler, and send turns the Response into a head, a byte source
 * and a count of bytes left. After that, bytesWritten signals, or timer ticks for a slow answer,
 * drive pump until the count is zero and the socket's buffer is empty. m_phase decides what a
 * signal may do. Endings meet in finish, which closes the log entry and schedules deletion.
 */
#include "tools/sitesim/SimConnection.h"

#include "tools/sitesim/SimHttp.h"
#include "tools/sitesim/SimState.h"
#include "tools/sitesim/SiteSimulator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <exception>

#include <sys/socket.h>

namespace qvsim {

namespace {

constexpr qsizetype kMaxHead = qsizetype(64) * 1024;
// A declared Content-Length above this, 8388608 bytes, makes parseHead fail, so the body is not
// waited for.
constexpr qint64 kMaxRequestBody = qint64(8) * 1024 * 1024;
constexpr qint64 kChunk = qint64(64) * 1024;
// pump adds kChunk pieces while less than this waits in the socket, so a large answer keeps about
// 256 + 64 = 320 KiB buffered at the peak instead of its whole body.
constexpr qint64 kHighWater = qint64(256) * 1024;
constexpr int kHeadDeadlineMs = 30000; // a client that never finishes its request is dropped
constexpr int kClosingGraceMs = 3000; // how long a finished answer waits for the client to hang up

// Validators of resources that have no file time of their own: fixed, so answers are reproducible.
const QDateTime kFixedModified = QDateTime(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC);

QByteArray htmlPageBody()
{
    // First line exactly "<html>", and well over 200 bytes.
    QByteArray page = "<html>\n<head><title>Service unavailable</title></head>\n<body>\n"
                      "<h1>Service unavailable</h1>\n";
    for (int i = 0; i < 4; ++i)
        page += "<p>The site is down for maintenance. Please come back later; we are sorry for the trouble.</p>\n";
    page += "</body>\n</html>\n";
    return page;
}

QByteArray doctypeBody()
{
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\"><title>Welcome</title></head>\n"
           "<body><main><h1>Welcome</h1><p>This page is not a feed.</p></main></body>\n</html>\n";
}

QByteArray hex(quint64 value)
{
    return QByteArray::number(value, 16);
}

// Statuses whose answer ends at the blank line after the head. send gives them neither a body nor
// chunked framing, since a client would not read such bytes as part of the answer.
bool bodyless(int status)
{
    return (status >= 100 && status < 200) || status == 204 || status == 304;
}

} // namespace

SimConnection::SimConnection(QTcpSocket* socket, std::shared_ptr<SimState> state, QObject* parent)
    : QObject(parent)
    , m_socket(socket)
    , m_state(std::move(state))
    , m_timer(new QTimer(this))
{
    // As a child the socket is deleted along with this object, but after the destructor's body,
    // which still uses it.
    m_socket->setParent(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &SimConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::bytesWritten, this, &SimConnection::onBytesWritten);
    connect(m_socket, &QTcpSocket::disconnected, this, &SimConnection::onDisconnected);
    m_timer->setSingleShot(true);
    // One timer has three jobs, told apart by the phase when it fires: the next slow portion while
    // answering, otherwise giving up on a client that is late with its request or late to hang up.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_phase == Phase::Answering && m_slowBytes > 0)
            onSlowTick();
        else if (m_phase == Phase::Head || m_phase == Phase::Body || m_phase == Phase::Closing) {
            m_socket->abort();
            finish();
        }
    });
    // Head and body share this one deadline: it is not restarted between them, and dispatch or
    // send stops it.
    m_timer->start(kHeadDeadlineMs);
    // Bytes that came in before the connects above raise no new readyRead, so they are picked up
    // here, from the event loop, once construction is over.
    if (m_socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &SimConnection::onReadyRead);
}

SimConnection::~SimConnection()
{
    // Cut the signals first: abort() emits disconnected, which would run finish and its
    // deleteLater on an object already being destroyed.
    m_socket->disconnect(this);
    m_socket->abort();
    // Still set only if finish has not run, for instance when the parent is deleted in the middle
    // of an answer.
    if (m_logId != 0) {
        m_state->updateLogEntry(m_logId, [](LogEntry& e) { e.finished = true; });
        m_logId = 0;
    }
}

void SimConnection::onReadyRead()
{
    if (m_phase != Phase::Head && m_phase != Phase::Body) {
        // One request per connection: whatever else a client sends (pipelined requests) is read and dropped,
        // so the close never turns into a reset over unread data.
        m_socket->readAll();
        return;
    }
    // A request may come in any number of pieces, so they are joined and the search for the blank
    // line is repeated until it is found.
    m_in += m_socket->readAll();
    if (m_phase == Phase::Head) {
        qsizetype end = m_in.indexOf("\r\n\r\n");
        // Length of the blank-line mark: 4 with CRLF line ends, 2 with bare LF. For "GET /
        // HTTP/1.0\n\n" end is 14, and 14 + 2 = 16 bytes are removed, leaving the start of the
        // body.
        qsizetype skip = 4;
        if (end < 0) {
            end = m_in.indexOf("\n\n");
            skip = 2;
        }
        if (end < 0) {
            if (m_in.size() > kMaxHead) {
                m_phase = Phase::Answering;
                // A request refused here, or for a bad head below, does not reach dispatch: it
                // gets no log entry, takes no armed fault, and m_logId stays 0.
                send(Response::error(431), Fault());
            }
            return;
        }
        if (!parseHead(end)) {
            m_phase = Phase::Answering;
            send(Response::error(400), Fault());
            return;
        }
        m_in.remove(0, end + skip);
        m_phase = Phase::Body;
    }
    // Without a Content-Length the expected size is 0, so the request goes on at once; otherwise
    // the next readyRead comes back to this test.
    if (m_in.size() < m_bodyExpected)
        return;
    m_request.body = m_in.left(m_bodyExpected);
    m_in.clear();
    dispatch();
}

// Fills m_request and m_bodyExpected from the first headEnd bytes of m_in, which it leaves in
// place. On false the caller answers 400, with m_request perhaps partly filled; send still reads
// the method from it.
bool SimConnection::parseHead(qsizetype headEnd)
{
    QList<QByteArray> lines = m_in.left(headEnd).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Exactly three parts are required, so a doubled space or a raw space inside the target is
    // refused.
    const QList<QByteArray> requestLine = lines.takeFirst().split(' ');
    if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.") || requestLine.at(0).isEmpty())
        return false;
    m_request.method = requestLine.at(0);
    QByteArray target = requestLine.at(1);
    // Absolute form, as a client sends through a proxy: keep the path and query only.
    if (target.startsWith("http://") || target.startsWith("https://")) {
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    if (!target.startsWith('/'))
        return false;
    m_request.target = target;
    // The query is split off before percent-decoding, so an encoded question mark stays in the
    // path: "/a%3Fb" gives the path "/a?b" and no query.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    const qsizetype hash = rawPath.indexOf('#');
    m_request.path = QUrl::fromPercentEncoding(hash < 0 ? rawPath : rawPath.left(hash));
    if (question >= 0) {
        const QUrlQuery query(QString::fromUtf8(target.mid(question + 1)));
        m_request.query = query.queryItems(QUrl::FullyDecoded);
    }
    for (const QByteArray& line : std::as_const(lines)) {
        if (line.isEmpty())
            continue;
        // -1 means no colon and 0 an empty name; both refuse the request.
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return false;
        m_request.headers.append({ line.left(colon).trimmed(), line.mid(colon + 1).trimmed() });
    }
    if (m_request.hasHeader("Transfer-Encoding"))
        return false; // request bodies come with a length here, or not at all
    const QByteArray length = m_request.header("Content-Length");
    if (!length.isEmpty()) {
        bool ok = false;
        m_bodyExpected = length.toLongLong(&ok);
        if (!ok || m_bodyExpected < 0 || m_bodyExpected > kMaxRequestBody)
            return false;
    }
    // The lambda keeps the lock for the copy alone, so it is free again before the handler runs.
    m_request.baseUrl = [this] {
        std::lock_guard lock(m_state->mutex);
        return m_state->baseUrl;
    }();
    return true;
}

void SimConnection::dispatch()
{
    m_phase = Phase::Answering;
    // The request is complete, so the deadline must not fire during the answer; send starts the
    // timer again if the answer is slow.
    m_timer->stop();

    LogEntry entry;
    entry.method = m_request.method;
    entry.target = m_request.target;
    entry.path = m_request.path;
    entry.range = m_request.header("Range");
    entry.ifRange = m_request.header("If-Range");
    entry.ifNoneMatch = m_request.header("If-None-Match");
    entry.ifModifiedSince = m_request.header("If-Modified-Since");
    entry.userAgent = m_request.header("User-Agent");
    for (const auto& item : std::as_const(m_request.headers)) {
        if (item.first.compare("Authorization", Qt::CaseInsensitive) == 0)
            entry.hasAuthorization = true; // never the credentials themselves
        else
            entry.headers.append(item);
    }
    // Taken before the entry is added, so that the log can describe it, and taken once per
    // request.
    const std::optional<Fault> fault = m_state->takeFault(m_request.path);
    if (fault)
        entry.fault = fault->describe();
    m_logId = m_state->addLogEntry(std::move(entry));

    // No answer and no running timer: the connection stays open until the client hangs up or this
    // object is destroyed. Bytes that arrive meanwhile are read and dropped.
    if (fault && fault->kind == Fault::Kind::Hang) {
        m_phase = Phase::Hanging;
        return;
    }
    if (fault && fault->kind == Fault::Kind::Refuse) {
        reset();
        return;
    }
    // Without a fault a default one is passed, so send can test its fields without a null check.
    send(answerFor(fault ? &*fault : nullptr), fault.value_or(Fault()));
}

// A fault kind that names an answer replaces the handler, which is then not called. Kind None
// falls through to the handler, and send applies the fault's other fields to what it returns.
Response SimConnection::answerFor(const Fault* fault)
{
    if (fault) {
        switch (fault->kind) {
        case Fault::Kind::Status:
            return Response::error(fault->status);
        case Fault::Kind::HtmlPage:
            return Response::html(200, htmlPageBody());
        case Fault::Kind::ShortHtml:
            return Response::html(200, "<HTML><BODY>down</BODY></HTML>");
        case Fault::Kind::DoctypeHtml:
            return Response::html(200, doctypeBody());
        case Fault::Kind::Redirect:
            return Response::redirect(fault->location, fault->status);
        case Fault::Kind::HugeBody:
            return Response::generated(fault->hugeSize, 0);
        case Fault::Kind::None:
        case Fault::Kind::Hang:
        case Fault::Kind::Refuse:
            break;
        }
    }
    const Handler handler = m_state->findHandler(m_request.path);
    if (!handler)
        return Response::error(404);
    // A throwing handler becomes a 500, so the exception does not travel up into the event loop.
    try {
        return handler(m_request);
    } catch (const std::exception&) {
        return Response::error(500);
    } catch (...) {
        return Response::error(500);
    }
}

// Chooses where the body comes from, in the order file, generated, bytes in memory, and works out
// size and validators. It may change the response: a file that cannot be opened turns it into a
// 404, and a missing Content-Type is filled in for a file.
SimConnection::Validators SimConnection::takeSource(Response& response)
{
    Validators v;
    if (!response.filePath.isEmpty()) {
        const QFileInfo info(response.filePath);
        auto file = std::make_unique<QFile>(response.filePath);
        if (info.isFile() && file->open(QIODevice::ReadOnly)) {
            m_source = Source::File;
            m_file = std::move(file);
            v.total = m_file->size();
            v.resource = true;
            v.modified = info.lastModified().toUTC();
            // Size and modification time in hex, so a change to either gives a new tag without
            // reading the content. A file of 255 bytes has a tag starting with "ff-.
            v.etag = '"' + hex(quint64(v.total)) + '-' + hex(quint64(v.modified.toMSecsSinceEpoch())) + '"';
            if (response.header("Content-Type").isEmpty())
                response.setHeader("Content-Type", Response::contentTypeForFile(response.filePath));
        } else {
            response = Response::error(404);
        }
    } else if (response.generatedSize >= 0) {
        m_source = Source::Generated;
        m_seed = response.generatedSeed;
        m_bytes = response.body; // the body's start
        v.total = response.generatedSize;
        v.resource = true;
        // Made from the seed, the total size and the length of the given start, as hashing would
        // mean generating the whole body. Seed 1 and 255 bytes without a start give "g1-ff".
        v.etag = "\"g" + hex(m_seed) + '-' + hex(quint64(v.total))
            + (m_bytes.isEmpty() ? QByteArray() : '-' + hex(quint64(m_bytes.size()))) + '"';
    } else if (response.resource) {
        v.resource = true;
        v.etag = '"' + QCryptographicHash::hash(response.body, QCryptographicHash::Sha1).toHex().left(20) + '"';
    }
    // Plain bodies end up here, and so does the 404 that replaced an unreadable file.
    if (m_source == Source::None) {
        m_source = Source::Bytes;
        m_bytes = response.body;
        v.total = m_bytes.size();
    }
    if (v.resource && !v.modified.isValid())
        v.modified = response.lastModified.isValid() ? response.lastModified.toUTC() : kFixedModified;
    return v;
}

SimConnection::Headers SimConnection::handlerHeaders(const Response& response)
{
    // The framing headers are the server's business: what a handler put there is dropped.
    Headers headers;
    for (const auto& item : std::as_const(response.headers)) {
        const QByteArray& name = item.first;
        if (name.compare("Connection", Qt::CaseInsensitive) != 0
            && name.compare("Content-Length", Qt::CaseInsensitive) != 0
            && name.compare("Transfer-Encoding", Qt::CaseInsensitive) != 0)
            headers.append(item);
    }
    return headers;
}

bool SimConnection::notModifiedSince(const Validators& v) const
{
    // If-None-Match decides alone when present: a tag that does not match means a full answer,
    // even if If-Modified-Since would have allowed a 304.
    if (m_request.hasHeader("If-None-Match"))
        return http::etagListMatches(m_request.header("If-None-Match"), v.etag);
    if (m_request.hasHeader("If-Modified-Since")) {
        const QDateTime since = http::parseDate(m_request.header("If-Modified-Since"));
        // Compared in whole seconds because HTTP dates have no fraction. A file changed at
        // 12:00:00.700 is announced as 12:00:00, and comparing milliseconds would make it look
        // newer each time.
        return since.isValid() && v.modified.toSecsSinceEpoch() <= since.toSecsSinceEpoch();
    }
    return false;
}

bool SimConnection::rangeStillApplies(const Validators& v) const
{
    if (!m_request.hasHeader("If-Range"))
        return true;
    // Only a strong, exact validator keeps the range; anything else means "send it all".
    const QByteArray ifRange = m_request.header("If-Range").trimmed();
    if (ifRange.startsWith('"'))
        return ifRange == v.etag;
    const QDateTime date = http::parseDate(ifRange);
    return date.isValid() && date.toSecsSinceEpoch() == v.modified.toSecsSinceEpoch();
}

// Adds the validators, then may turn the 200 into a 304, 206 or 416. The 304 test comes first, so
// a client whose copy is current gets no range.
void SimConnection::answerConditions(const Validators& v, const Fault& fault, Answer& answer)
{
    const auto add = [&answer](const QByteArray& name, const QByteArray& value) {
        answer.headers.append({ name, value });
    };
    add("Accept-Ranges", "bytes");
    add("ETag", v.etag);
    add("Last-Modified", http::formatDate(v.modified));
    const bool getOrHead = m_request.method == "GET" || m_request.method == "HEAD";
    if (getOrHead && notModifiedSince(v)) {
        answer.status = 304;
        answer.length = 0;
        return;
    }
    const QByteArray rangeHeader = m_request.header("Range");
    if (!getOrHead || rangeHeader.isEmpty() || fault.ignoreRange || !rangeStillApplies(v))
        return;
    http::ByteRange range;
    switch (http::parseRange(rangeHeader, v.total, &range)) {
    case http::RangeResult::None:
        break;
    case http::RangeResult::Satisfiable:
        answer.status = 206;
        // The source is read from here on. A range starting at 100 with length 50 of 1000 bytes is
        // announced as "bytes 100-149/1000", the last position being inclusive.
        m_pos = range.first;
        answer.length = range.length;
        add("Content-Range",
            "bytes " + QByteArray::number(range.first) + '-' + QByteArray::number(range.first + range.length - 1) + '/'
                + QByteArray::number(v.total));
        break;
    case http::RangeResult::Unsatisfiable:
        answer.status = 416;
        answer.length = 0;
        add("Content-Range", "bytes */" + QByteArray::number(v.total));
        break;
    }
}

// Sets up all sending state, writes the head and starts the body. Used for refused requests as
// well as dispatched ones.
void SimConnection::send(Response response, const Fault& fault)
{
    m_phase = Phase::Answering;
    m_timer->stop();

    // Must come before the status and headers are read, since it can replace the response.
    const Validators validators = takeSource(response);
    Answer answer { response.status, validators.total, handlerHeaders(response) };
    // An empty type in the fault removes the header without putting another in its place.
    if (fault.contentType) {
        answer.headers.removeIf(
            [](const auto& item) { return item.first.compare("Content-Type", Qt::CaseInsensitive) == 0; });
        if (!fault.contentType->isEmpty())
            answer.headers.append({ QByteArray("Content-Type"), *fault.contentType });
    }
    // Reset before answerConditions, which moves it to the start of a range; afterwards it would
    // undo that.
    m_pos = 0;
    // Errors and redirects skip this, so they carry no validators and are not cut into ranges.
    if (validators.resource && answer.status == 200)
        answerConditions(validators, fault, answer);

    const bool noBody = bodyless(answer.status);
    if (noBody)
        answer.length = 0;
    // HEAD announces the same length or chunked framing as GET would, but m_left is 0 and no body
    // follows.
    const bool head = m_request.method == "HEAD";
    if (fault.chunked && !noBody)
        answer.headers.append(qMakePair(QByteArray("Transfer-Encoding"), QByteArray("chunked")));
    else if (!fault.noLength && answer.status != 304)
        answer.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray::number(answer.length)));
    m_chunked = fault.chunked && !noBody && !head;
    m_left = head ? 0 : answer.length;
    // Cut after the length header was made: a body of 1000 bytes with shortBody 300 announces 1000
    // and sends 300. Clearing m_complete also holds back the closing chunk of a chunked answer.
    if (fault.shortBody >= 0 && fault.shortBody < m_left) {
        m_left = fault.shortBody;
        m_complete = false;
    }
    if (m_file && m_pos > 0)
        m_file->seek(m_pos);

    writeHead(answer);
    m_slowBytes = fault.slowBytes;
    // Repeating ticks send the body, the first portion after one interval. With nothing to send
    // the timer stays off, and pump ends the answer as usual.
    if (m_slowBytes > 0 && m_left > 0) {
        m_timer->setSingleShot(false);
        m_timer->start(fault.slowIntervalMs);
    }
    pump();
}

void SimConnection::writeHead(const Answer& answer)
{
    const int status = answer.status;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Response::reasonPhrase(status) + "\r\n";
    out += "Date: " + http::formatDate(QDateTime::currentDateTimeUtc()) + "\r\n";
    out += "Server: quorvel-sitesim\r\n";
    out += "Connection: close\r\n";
    for (const auto& [name, value] : std::as_const(answer.headers))
        out += name + ": " + value + "\r\n";
    out += "\r\n";
    // Remembered so that onBytesWritten can subtract the head from the bytes written.
    m_headSize = out.size();
    m_state->updateLogEntry(m_logId, [status](LogEntry& e) { e.status = status; });
    m_socket->write(out);
}

void SimConnection::onSlowTick()
{
    // A tick is skipped while the client reads too slowly, so the buffer does not keep growing.
    if (m_left > 0 && m_socket->bytesToWrite() < kHighWater)
        writeBodyChunk(m_slowBytes);
    if (m_left == 0)
        m_timer->stop();
    pump();
}

void SimConnection::writeBodyChunk(qint64 max)
{
    const qint64 want = qMin(max, m_left);
    QByteArray chunk;
    switch (m_source) {
    case Source::None:
        break;
    case Source::Bytes:
        chunk = m_bytes.mid(m_pos, want);
        break;
    case Source::File:
        chunk = m_file->read(want);
        break;
    case Source::Generated:
        // The given start is used up first, then generation takes over at the same absolute
        // position. With a start of 10 bytes the first chunk is 10 bytes long and the next begins
        // at 10.
        chunk = m_pos < m_bytes.size() ? m_bytes.mid(m_pos, want) : SiteSimulator::generatedBytes(m_seed, m_pos, want);
        break;
    }
    if (chunk.isEmpty()) {
        // The file shrank under us: end the answer short rather than loop.
        m_left = 0;
        m_complete = false;
        return;
    }
    m_pos += chunk.size();
    m_left -= chunk.size();
    // Chunk sizes are in hex: a full 65536-byte piece is preceded by "10000".
    if (m_chunked)
        m_socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
    else
        m_socket->write(chunk);
}

// Safe to call repeatedly: it tops up the buffer, and once no body is left adds the closing chunk
// and waits for the buffer to drain. It runs again from onBytesWritten.
void SimConnection::pump()
{
    if (m_phase != Phase::Answering)
        return;
    if (m_slowBytes <= 0) {
        while (m_left > 0 && m_socket->bytesToWrite() < kHighWater)
            writeBodyChunk(kChunk);
    }
    if (m_left > 0)
        return;
    if (m_chunked && m_complete) {
        m_socket->write("0\r\n\r\n");
        // Cleared so that later calls do not write the closing chunk a second time.
        m_chunked = false;
    }
    // Ending earlier would shut the sending side while bytes still wait in the socket's own
    // buffer.
    if (m_socket->bytesToWrite() == 0)
        finishSending();
}

void SimConnection::onBytesWritten(qint64 count)
{
    m_written += count;
    // Clamped because the head may go out in parts: with a head of 200 bytes, 150 written counts
    // as 0 and 1224 as 1024.
    const qint64 body = qMax<qint64>(0, m_written - m_headSize);
    m_state->updateLogEntry(m_logId, [body](LogEntry& e) { e.bodyBytesSent = body; });
    pump();
}

void SimConnection::finishSending()
{
    // Half-close: the client reads the end of the answer, then hangs up itself. Closing at once could reset
    // the connection over bytes the client sent meanwhile and lose the answer's tail.
    m_phase = Phase::Closing;
    m_timer->stop();
    // A slow answer left the timer repeating; the grace period must fire once, and its handler
    // then aborts the socket.
    m_timer->setSingleShot(true);
    m_timer->start(kClosingGraceMs);
    m_socket->flush();
    ::shutdown(int(m_socket->socketDescriptor()), SHUT_WR);
}

void SimConnection::reset()
{
    // A reset rather than an orderly close: SO_LINGER with a zero time makes close() send RST.
    const qintptr fd = m_socket->socketDescriptor();
    // A socket already closed has descriptor -1; the option is skipped, but the connection is
    // still finished.
    if (fd >= 0) {
        const struct linger lingerOption = { 1, 0 };
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &lingerOption, sizeof lingerOption);
    }
    // The linger option takes effect at the close, so it has to be set before this.
    m_socket->abort();
    finish();
}

void SimConnection::onDisconnected()
{
    finish();
}

void SimConnection::finish()
{
    // abort() can emit disconnected, so finish may run inside that call and again right after it;
    // the second run stops here.
    if (m_phase == Phase::Done)
        return;
    m_phase = Phase::Done;
    m_timer->stop();
    if (m_file)
        m_file->close();
    if (m_logId != 0) {
        const qint64 body = qMax<qint64>(0, m_written - m_headSize);
        m_state->updateLogEntry(m_logId, [body](LogEntry& e) {
            e.bodyBytesSent = body;
            e.finished = true;
        });
        // Zero tells the destructor that the entry is already closed.
        m_logId = 0;
    }
    // Deferred because finish is often called from a signal of the socket, which is a child of
    // this object and must outlive the emission.
    deleteLater();
}

} // namespace qvsim
