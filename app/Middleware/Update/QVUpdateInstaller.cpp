/*
 * Puts new copies in place of installed plug-ins or the whole program folder, and puts the old
 * ones back when a step fails. planPluginReplacement only lists moves; install carries them out in
 * order, first moving aside what stands at a destination. replaceProgramFolder checks the folders
 * and then hands install a single move. mError and mBackups describe the latest run and are
 * cleared when one starts.
 */
#include "app/Middleware/Update/QVUpdateInstaller.h"

#include "app/Middleware/Update/QVProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies a tree, keeping modes and symbolic links as they are (never followed).
bool copyTree(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    // Links are tested first because isDir follows them, and a link to a folder would otherwise be
    // copied as the folder's contents.
    if (info.isSymLink()) {
        char target[4096];
        const ssize_t length = ::readlink(QFile::encodeName(from).constData(), target, sizeof target - 1);
        if (length < 0)
            return false;
        // readlink does not terminate what it writes; the buffer keeps one byte free for this.
        target[length] = '\0';
        return ::symlink(target, QFile::encodeName(to).constData()) == 0;
    }
    if (!info.isDir())
        return QFile::copy(from, to);
    if (!QDir().mkdir(to))
        return false;
    QFile::setPermissions(to, info.permissions());
    const QStringList entries
        = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!copyTree(from + QLatin1Char('/') + entry, to + QLatin1Char('/') + entry))
            return false;
    }
    return true;
}

bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link, leaving the folder it points to alone.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

bool exists(const QString& path)
{
    struct stat st { };
    // lstat also finds a dangling link, which still occupies the name.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

QVUpdateInstaller::QVUpdateInstaller()
    : mRename(&QVUpdateInstaller::moveItem)
{
}

QVUpdateInstaller::QVUpdateInstaller(Rename rename)
    : mRename(std::move(rename))
{
}

QString QVUpdateInstaller::backupPath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString folder = info.path() + QLatin1Char('/');
    // The suffix goes before the last extension: "a.b.so" becomes "a.b.old.so". A name without a
    // dot, or with only a leading one, gets it at the end: ".conf" becomes ".conf.old".
    if (dot <= 0)
        return folder + name + QStringLiteral(".old");
    return folder + name.left(dot) + QStringLiteral(".old") + name.mid(dot);
}

QList<QVUpdateInstaller::Move> QVUpdateInstaller::planPluginReplacement(
    const QString& newCopy, const QString& pluginsFolder, const QString& type)
{
    const QFileInfo source(newCopy);
    const QString destination = pluginsFolder + QLatin1Char('/') + source.fileName();
    const QFileInfo standing(destination);
    if (type != QStringLiteral("folder"))
        return { { newCopy, destination, standing.exists() ? backupPath(destination) : QString() } };
    // Two real folders are merged entry by entry, so installed entries that the new copy lacks
    // stay untouched. Here ".old" follows the whole entry name, "a.so" giving "a.so.old".
    if (source.isDir() && standing.isDir() && !standing.isSymLink()) {
        QList<Move> moves;
        const QStringList entries = QDir(newCopy).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries) {
            const QString target = destination + QLatin1Char('/') + entry;
            moves.append({ newCopy + QLatin1Char('/') + entry, target,
                exists(target) ? target + QStringLiteral(".old") : QString() });
        }
        return moves;
    }
    // A new folder meeting a file or a link gets no backup path, which makes install refuse the
    // move instead of replacing what stands there.
    if (source.isDir() || !standing.exists())
        return { { newCopy, destination, QString() } };
    // Here a single file meets something standing. A standing folder gets no backup path, so
    // install refuses that too.
    return { { newCopy, destination, standing.isFile() ? backupPath(destination) : QString() } };
}

bool QVUpdateInstaller::install(const QList<Move>& moves)
{
    mError.clear();
    mBackups.clear();
    QList<Move> done;
    for (const Move& move : moves) {
        const bool standing = exists(move.destination);
        if (standing && !move.backup.isEmpty()) {
            // A backup left from an earlier update must go first, since a rename cannot replace a
            // folder that has contents.
            if (exists(move.backup) && !removeItem(move.backup)) {
                mError = QStringLiteral("cannot remove the old backup %1").arg(move.backup);
                undo(done, false);
                return false;
            }
            if (!mRename(move.destination, move.backup)) {
                mError = QStringLiteral("cannot move %1 aside").arg(move.destination);
                // The current move is not in the list yet, so every listed move has its new copy
                // in place.
                undo(done, false);
                return false;
            }
        } else if (standing) {
            // Nothing is kept of it: the new copy takes its place only once it is out of the way.
            mError = QStringLiteral("%1 stands where the new copy goes").arg(move.destination);
            undo(done, false);
            return false;
        }
        // Listed before the new copy is moved, so that if this fails undo also brings back what
        // was just moved aside.
        done.append(move);
        if (!mRename(move.source, move.destination)) {
            mError = QStringLiteral("cannot move the new copy to %1").arg(move.destination);
            undo(done, true);
            return false;
        }
    }
    // Backups are reported only after every move has succeeded, and only those that are on disk.
    for (const Move& move : done) {
        if (!move.backup.isEmpty() && exists(move.backup))
            mBackups.append(move.backup);
    }
    return true;
}

bool QVUpdateInstaller::undo(const QList<Move>& done, bool lastOnlyMovedAside)
{
    bool whole = true;
    // Newest first, the reverse of install. If the third of three moves failed at its new copy,
    // index 2 only gets its backup back, while 1 and 0 first return the new copy to its source.
    for (qsizetype i = done.size() - 1; i >= 0; --i) {
        const Move& move = done.at(i);
        const bool newCopyInPlace = i < done.size() - 1 || !lastOnlyMovedAside;
        // The move comes before "&& whole", so one failure does not stop the remaining steps.
        // moveItem is called directly, whatever rename function the constructor was given.
        if (newCopyInPlace && exists(move.destination))
            whole = moveItem(move.destination, move.source) && whole;
        if (!move.backup.isEmpty() && exists(move.backup))
            whole = moveItem(move.backup, move.destination) && whole;
    }
    if (!whole)
        mError += QStringLiteral("; not everything could be put back");
    return whole;
}

bool QVUpdateInstaller::moveItem(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::rename(source.constData(), target.constData()) == 0)
        return true;
    // Only a move across file systems is worth copying for; any other error would not be cured by
    // it.
    if (errno != EXDEV)
        return false;
    // Another file system: a copy beside the destination, renamed into place whole.
    const QString scratch = to + QStringLiteral(".incoming");
    // Remains of an interrupted copy would make mkdir or QFile::copy fail, as neither overwrites.
    removeItem(scratch);
    if (!copyTree(from, scratch)) {
        removeItem(scratch);
        return false;
    }
    if (::rename(QFile::encodeName(scratch).constData(), target.constData()) != 0) {
        removeItem(scratch);
        return false;
    }
    // The destination is complete by now, so a source that cannot be removed does not fail the
    // move.
    removeItem(from);
    return true;
}

QString QVUpdateInstaller::makeScratchBeside(const QString& folder)
{
    QByteArray pattern
        = QFile::encodeName(QFileInfo(folder).absolutePath() + QStringLiteral("/.quorvel-update-XXXXXX"));
    // mkdtemp fills in the X's in the buffer itself and creates the folder open to its owner only.
    // The empty result on failure is refused by replaceProgramFolder.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return QFile::decodeName(pattern);
}

bool QVUpdateInstaller::replaceProgramFolder(const QString& newCopy, const QString& target, const QString& scratch)
{
    mError.clear();
    mBackups.clear();
    if (!QVProgramFolder::isMarked(target)) {
        mError = QVProgramFolder::notMarkedReason(target);
        return false;
    }
    if (!QVProgramFolder::isMarked(newCopy)) {
        mError = QStringLiteral("the new copy %1 is not a program folder of Quorvel").arg(newCopy);
        return false;
    }
    // With the same parent, moving the target aside and the new copy in can normally be plain
    // renames, not long copies.
    if (scratch.isEmpty() || QFileInfo(scratch).absolutePath() != QFileInfo(target).absolutePath()) {
        mError = QStringLiteral("no scratch folder beside %1").arg(target);
        return false;
    }
    QString incoming = newCopy;
    // A new copy already lying directly in the scratch folder is used where it is.
    if (QFileInfo(newCopy).absolutePath() != scratch) {
        incoming = scratch + QStringLiteral("/new");
        if (!mRename(newCopy, incoming)) {
            mError = QStringLiteral("cannot bring the new copy beside %1").arg(target);
            return false;
        }
    }
    // The old program ends up as "previous" in the scratch folder and is listed in mBackups; if
    // the new copy cannot take its place, undo moves it back.
    return install({ { incoming, target, scratch + QStringLiteral("/previous") } });
}
