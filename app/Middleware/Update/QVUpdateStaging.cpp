/*
 * Builds a folder for one run in steps that each end in an empty string on failure: the parent
 * path, the root with owner-only rights, a check of that root, then a uniquely named folder in it.
 */
#include "app/Middleware/Update/QVUpdateStaging.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace QVUpdateStaging {

QString makeRunFolder(const QString& root)
{
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        return {};
    const QString parent = QFileInfo(root).absolutePath();
    if (!QDir().mkpath(parent))
        return {};
    const QByteArray encoded = QFile::encodeName(root);
    // A root that already exists passes here whoever made it; the directory check that follows
    // decides whether it may be used.
    if (::mkdir(encoded.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!AppPaths::isPrivateDirectory(root, ::getuid()))
        return {};
    // mkdtemp writes the chosen name over the X's in this buffer, which is why the result is read
    // back from it.
    QByteArray pattern = QFile::encodeName(root + QStringLiteral("/run-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

void removeRunFolder(const QString& folder)
{
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

} // namespace QVUpdateStaging
