#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qvsim {

// One request as the simulator's log keeps it. Credentials are never kept: only whether an Authorization
// header came, and `headers` holds every other header.
struct LogEntry {
    quint64 id = 0;
    QByteArray method;
    QByteArray target; // path and query as sent
    QString path; // decoded
    QByteArray range;
    QByteArray ifRange;
    QByteArray ifNoneMatch;
    QByteArray ifModifiedSince;
    QByteArray userAgent;
    bool hasAuthorization = false;
    QList<QPair<QByteArray, QByteArray>> headers;

    int status = 0; // status line sent; 0 while none was (hang, refuse, or not yet)
    qint64 bodyBytesSent = 0; // bytes after the response head that reached the socket
    QString fault; // the fault applied, empty when none
    bool finished = false; // the connection is over
};

} // namespace qvsim
