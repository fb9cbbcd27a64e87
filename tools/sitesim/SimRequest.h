#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qvsim {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Header lookup by name, ignoring case: the first value of that name (empty when none), or whether one came.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);
bool containsHeader(const HeaderList& headers, const QByteArray& name);

// One HTTP request as the simulator received it. Handlers get it by const reference on the server's thread.
struct Request {
    QByteArray method; // "GET", "HEAD", ...
    QByteArray target; // request target as sent: path and query, still encoded
    QString path; // path, percent-decoded
    QList<QPair<QString, QString>> query; // query items, percent-decoded ("+" stays "+")
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    QString baseUrl; // "http://127.0.0.1:PORT", for absolute addresses in feeds

    // First header of that name (case-insensitive), or an empty array.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // First query item of that key, or an empty string.
    QString queryValue(const QString& key) const;
    bool hasQueryItem(const QString& key) const;
};

} // namespace qvsim
