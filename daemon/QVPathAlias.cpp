/*
 * Holds a descriptor on a folder and asks the kernel, through /proc, for the path it has now.
 */
#include "daemon/QVPathAlias.h"

#include <QFile>

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QVPathAlias::QVPathAlias(const QString& path)
{
    // O_PATH only refers to the folder, so no read permission on it is needed.
    if (!path.isEmpty())
        m_fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
}

QVPathAlias::~QVPathAlias()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString QVPathAlias::resolve() const
{
    if (m_fd < 0)
        return {};
    // A deleted folder has no links left; its name then carries a " (deleted)" the kernel added.
    struct stat info { };
    if (::fstat(m_fd, &info) != 0 || info.st_nlink == 0)
        return {};
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    char buffer[PATH_MAX + 1];
    const ssize_t length = ::readlink(link.constData(), buffer, PATH_MAX);
    if (length <= 0)
        return {};
    // readlink adds no terminating zero, so the length must be passed.
    return QFile::decodeName(QByteArray(buffer, int(length)));
}
