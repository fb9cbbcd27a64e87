/*
 * Decides the launch mode from the arguments first and the marker file second, falling back to a
 * normal launch.
 */
#include "app/Middleware/QVLaunchMode.h"

#include "core/QVScheduleDaemonProtocol.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace QVLaunch {

QVLaunchMode decideLaunchMode(const QString& markerFolder, const QStringList& arguments)
{
    // The first argument is the program's own path, so it is skipped.
    if (arguments.mid(1).contains(QVScheduleDaemonProtocol::kHiddenArgument))
        return QVLaunchMode::Scheduled;
    if (markerFolder.isEmpty())
        return QVLaunchMode::Normal;
    const QString marker = markerFolder + QLatin1Char('/') + QVScheduleDaemonProtocol::kMarkerFileName;
    struct stat info { };
    // Unlike stat, lstat describes a link itself, so S_ISREG turns links down.
    if (::lstat(QFile::encodeName(marker).constData(), &info) != 0)
        return QVLaunchMode::Normal;
    const bool ours = S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    return ours ? QVLaunchMode::Scheduled : QVLaunchMode::Normal;
}

} // namespace QVLaunch
