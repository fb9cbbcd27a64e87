#pragma once

#include <QString>

// Follows a folder by identity rather than by name: a descriptor held open on it gives its current path after
// it has been renamed or moved within its file system. Not copyable; one thread at a time.
class QVPathAlias {
public:
    explicit QVPathAlias(const QString& path);
    ~QVPathAlias();
    QVPathAlias(const QVPathAlias&) = delete;
    QVPathAlias& operator=(const QVPathAlias&) = delete;

    bool isValid() const { return m_fd >= 0; }
    // Where the folder is now; empty when it has been deleted (a move to another file system is a copy and a
    // delete) or nothing could be opened.
    QString resolve() const;

private:
    int m_fd = -1;
};
