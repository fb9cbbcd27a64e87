#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

namespace qvsim {

// What a route handler answers. Exactly one body kind applies, checked in this order:
// filePath (served like a static file), generatedSize >= 0 (deterministic bytes made on the fly, see
// SiteSimulator::generatedBytes), then body. File, generated and "resource" bodies get Content-Length,
// Accept-Ranges, ETag and Last-Modified, answer 304 to matching If-None-Match / If-Modified-Since, and answer
// Range requests with 206 / 416; plain bodies are sent as they are, with Content-Length.
// The server adds Content-Length, Date, Server and "Connection: close" itself.
struct Response {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // extra headers, Content-Type among them
    QByteArray body;
    QString filePath;
    qint64 generatedSize = -1;
    quint64 generatedSeed = 0;
    bool resource = false; // body is a downloadable resource: validators and ranges as for a file
    QDateTime lastModified; // for resource and generated bodies; files use their own time

    Response& setHeader(const QByteArray& name, const QByteArray& value); // replaces one of that name
    QByteArray header(const QByteArray& name) const;

    static Response bytes(int status, const QByteArray& contentType, const QByteArray& body);
    static Response html(int status, const QByteArray& body);
    static Response xml(const QByteArray& body, const QByteArray& contentType = "application/xml");
    static Response file(const QString& path);
    static Response resourceBytes(const QByteArray& body, const QByteArray& contentType);
    static Response generated(qint64 size, quint64 seed, const QByteArray& contentType = "application/octet-stream");
    static Response redirect(const QByteArray& location, int status = 302);
    // A small HTML error page for status codes (404, 500, ...).
    static Response error(int status);

    static QByteArray reasonPhrase(int status);
    static QByteArray contentTypeForFile(const QString& path);
};

} // namespace qvsim
