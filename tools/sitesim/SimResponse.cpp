/*
 * Builds the responses that route handlers return. The factories fill in the fields that select a
 * body kind; those with a literal body pass through bytes(), while file() and generated() start
 * from a default Response with status 200. Because setHeader returns the object itself, a handler
 * can chain it onto a factory call. Two lookups, from status to reason phrase and from file suffix
 * to media type, fall back to a general answer for unknown input.
 */
#include "tools/sitesim/SimResponse.h"

#include "tools/sitesim/SimRequest.h"

#include <QFileInfo>

namespace qvsim {

Response& Response::setHeader(const QByteArray& name, const QByteArray& value)
{
    // A match is overwritten in place, keeping its position and the spelling of its name, so
    // headers set only through here hold one entry per name whatever the case.
    for (auto& item : headers) {
        if (item.first.compare(name, Qt::CaseInsensitive) == 0) {
            item.second = value;
            return *this;
        }
    }
    headers.append({ name, value });
    return *this;
}

QByteArray Response::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

Response Response::bytes(int status, const QByteArray& contentType, const QByteArray& body)
{
    Response r;
    r.status = status;
    r.body = body;
    // An empty type leaves the header out instead of sending it blank.
    if (!contentType.isEmpty())
        r.setHeader("Content-Type", contentType);
    return r;
}

Response Response::html(int status, const QByteArray& body)
{
    return bytes(status, "text/html; charset=utf-8", body);
}

Response Response::xml(const QByteArray& body, const QByteArray& contentType)
{
    return bytes(200, contentType, body);
}

Response Response::file(const QString& path)
{
    Response r;
    // Only the path is recorded: the file is not opened or checked here, and no Content-Type is
    // set.
    r.filePath = path;
    return r;
}

Response Response::resourceBytes(const QByteArray& body, const QByteArray& contentType)
{
    Response r = bytes(200, contentType, body);
    r.resource = true;
    return r;
}

Response Response::generated(qint64 size, quint64 seed, const QByteArray& contentType)
{
    Response r;
    // A negative size would read as "not generated", the meaning of the default -1, so it becomes
    // an empty generated body.
    r.generatedSize = qMax<qint64>(0, size);
    r.generatedSeed = seed;
    r.setHeader("Content-Type", contentType);
    return r;
}

Response Response::generatedAfter(const QByteArray& head, qint64 size, quint64 seed, const QByteArray& contentType)
{
    Response r = generated(size, seed, contentType);
    // Here body and generatedSize are both set. The size still selects the generated kind, and the
    // head is cut to fit it: a 16-byte head with size 10 keeps its first 10 bytes.
    r.body = head.left(r.generatedSize);
    return r;
}

Response Response::redirect(const QByteArray& location, int status)
{
    Response r = html(status, "<html><body>Moved</body></html>\n");
    r.setHeader("Location", location);
    return r;
}

Response Response::error(int status)
{
    // For 404 this gives "404 Not Found"; a status without a phrase of its own, such as 599, gives
    // "599 Status".
    const QByteArray text = QByteArray::number(status) + ' ' + reasonPhrase(status);
    return html(status, "<html><head><title>" + text + "</title></head><body><h1>" + text + "</h1></body></html>\n");
}

QByteArray Response::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 416:
        return "Range Not Satisfiable";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray Response::contentTypeForFile(const QString& path)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        { "jpg", "image/jpeg" },
        { "jpeg", "image/jpeg" },
        { "png", "image/png" },
        { "gif", "image/gif" },
        { "flv", "video/x-flv" },
        { "mp4", "video/mp4" },
        { "m4v", "video/x-m4v" },
        { "mov", "video/quicktime" },
        { "mpg", "video/mpeg" },
        { "mpeg", "video/mpeg" },
        { "mp3", "audio/mpeg" },
        { "xml", "application/xml" },
        { "rss", "application/rss+xml" },
        { "atom", "application/atom+xml" },
        { "plist", "application/xml" },
        { "html", "text/html; charset=utf-8" },
        { "htm", "text/html; charset=utf-8" },
        { "txt", "text/plain; charset=utf-8" },
        { "json", "application/json" },
        { "zip", "application/zip" },
    };
    // Only the part after the last dot counts, in lower case: "Clip.MP4" gives "mp4" and so
    // video/mp4, while "a.tar.gz" gives "gz", which has no entry and falls through to the general
    // binary type.
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const auto& [ext, type] : kTypes) {
        if (suffix == QLatin1String(ext))
            return type;
    }
    return "application/octet-stream";
}

} // namespace qvsim
