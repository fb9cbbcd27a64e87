#include "AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

namespace {

QString fromEnvironment(const char* name)
{
    return qEnvironmentVariable(name);
}

} // namespace

QString binDir()
{
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // Before the application object exists (tools, early start-up) the kernel still knows the executable.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

QString programDir()
{
    return programDirOf(binDir());
}

QString programDirOf(const QString& binFolder)
{
    QString parent = QDir::cleanPath(binFolder + QStringLiteral("/.."));
    const QString marker = QLatin1Char('/') + QLatin1String(kProgramFolderMarker);
    if (QFileInfo::exists(parent + marker))
        return parent;
    QString beside = parent + QStringLiteral("/lib/quorvel");
    if (QFileInfo::exists(beside + marker))
        return beside;
    return parent;
}

QString pluginsDir()
{
    return programDir() + QStringLiteral("/plugins");
}

QString resourcesDir()
{
    const QString overridden = fromEnvironment("QUORVEL_RESOURCES_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    return programDir() + QStringLiteral("/share");
}

bool isPrivateDirectory(const QString& path, unsigned int ownerUid)
{
    if (path.isEmpty())
        return false;
    struct stat info { };
    // lstat: a symbolic link is refused even when it points at a good folder, since its target can change.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ownerUid && (info.st_mode & 077) == 0;
}

QString privateTempDir()
{
    const uid_t uid = ::geteuid();
    const QString runtime = fromEnvironment("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDirectory(runtime, uid))
        return QDir::cleanPath(runtime);

    const QString fallback = QDir::cleanPath(QDir::tempPath() + QStringLiteral("/quorvel-%1").arg(uid));
    const QByteArray encoded = QFile::encodeName(fallback);
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // Check what is there through a descriptor opened without following links, so that the folder checked is
    // the folder tightened: someone else may have made the name first.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info { };
    bool safe = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
    // Ours and never writable by others: only we can have put anything in it, so closing it to reading is safe.
    if (safe && (info.st_mode & 077) != 0)
        safe = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return safe ? fallback : QString();
}

QString userDataDir()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return {};
    QString path = documents + QStringLiteral("/Quorvel User Data");
    if (!QDir().mkpath(path))
        return {};
    return path;
}

QString userFolder(QStandardPaths::StandardLocation kind)
{
    const QString folder = QStandardPaths::writableLocation(kind);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

} // namespace AppPaths
