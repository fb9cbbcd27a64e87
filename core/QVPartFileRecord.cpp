/*
 * Keeps two lists of paths under one mutex, one read from the record file at construction and one
 * filled by this run, and writes both back as one text. Because each rewrite starts with the
 * earlier run's entries, they stay on disk until removeLeftoverPartFiles has dealt with them.
 * Paths are stored absolute and cleaned, the one form that both the reader and the list lookups
 * accept.
 */
#include "core/QVPartFileRecord.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <unistd.h>

namespace {
Q_LOGGING_CATEGORY(lcPartFiles, "quorvel.partfiles")

QString recordPathInUserData()
{
    const QString folder = AppPaths::userDataDir();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QVPartFileRecord::kRecordFileName;
}

QStringList readRecord(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    // The newline that ends the last entry yields an empty final piece, which the check below
    // drops.
    for (const QByteArray& line : file.readAll().split('\n')) {
        // A name with a line break in it comes back as two lines that name nothing: left, never wrongly removed.
        const QString entry = QFile::decodeName(line);
        // Only absolute paths are believed: the record is ours, but a damaged line must remove nothing.
        if (!entry.isEmpty() && QDir::isAbsolutePath(entry) && QDir::cleanPath(entry) == entry)
            paths.append(entry);
    }
    return paths;
}

} // namespace

QVPartFileRecord& QVPartFileRecord::sharedPartFileRecord()
{
    static QVPartFileRecord record(recordPathInUserData());
    return record;
}

QVPartFileRecord::QVPartFileRecord(const QString& recordPath)
    : mRecordPath(recordPath)
    , mLeftovers(readRecord(recordPath))
{
}

// With keepExtension, "/v/clip.mp4" becomes "/v/.clip.mp4.UNIQUE.part.mp4", where UNIQUE is a
// random 64-bit number in base 36; nothing checks the disk for an existing file.
QString QVPartFileRecord::partFilePath(const QString& finishedPath, bool keepExtension)
{
    const QFileInfo finished(finishedPath);
    const QString unique = QString::number(QRandomGenerator::global()->generate64(), 36);
    const QString extension
        = keepExtension && !finished.suffix().isEmpty() ? QLatin1Char('.') + finished.suffix() : QString();
    return QDir(finished.absolutePath())
        .filePath(
            QLatin1Char('.') + finished.fileName() + QLatin1Char('.') + unique + QStringLiteral(".part") + extension);
}

// The extension after ".part" may have one to five ASCII letters or digits, so ".a.x1.part.mp4"
// matches and ".a.x1.part.torrent" does not.
bool QVPartFileRecord::isPartFileName(const QString& fileName)
{
    static const QRegularExpression partName(QStringLiteral("^\\.[^/]+\\.part(\\.[A-Za-z0-9]{1,5})?$"));
    return partName.match(fileName).hasMatch();
}

void QVPartFileRecord::add(const QString& partPath)
{
    const QString path = QDir::cleanPath(QFileInfo(partPath).absoluteFilePath());
    std::lock_guard guard(mLock);
    mActive.append(path);
    write();
}

void QVPartFileRecord::remove(const QString& partPath)
{
    // Must be normalised exactly as in add, or removeOne finds no match and the entry stays
    // listed.
    const QString path = QDir::cleanPath(QFileInfo(partPath).absoluteFilePath());
    std::lock_guard guard(mLock);
    if (mActive.removeOne(path))
        write();
}

int QVPartFileRecord::removeLeftoverPartFiles()
{
    std::lock_guard guard(mLock);
    int removed = 0;
    for (const QString& path : std::as_const(mLeftovers)) {
        if (mActive.contains(path))
            continue; // this run's own write
        const QFileInfo entry(path);
        // lstat: a link, a folder or someone else's file at that path now is not what was written there.
        if (!isPartFileName(entry.fileName()) || entry.isSymLink() || !entry.isFile() || entry.ownerId() != ::getuid())
            continue;
        if (QFile::remove(path))
            ++removed;
        else
            qCWarning(lcPartFiles).noquote() << "cannot remove the part file" << path;
    }
    // Entries that were skipped or could not be deleted are forgotten too, so the next start does
    // not try them again.
    mLeftovers.clear();
    write();
    return removed;
}

QStringList QVPartFileRecord::entries() const
{
    std::lock_guard guard(mLock);
    return mLeftovers + mActive;
}

bool QVPartFileRecord::write()
{
    if (mRecordPath.isEmpty())
        return true;
    // With nothing to list the file itself goes; one that is already absent counts as success.
    if (mLeftovers.isEmpty() && mActive.isEmpty())
        return QFile::remove(mRecordPath) || !QFileInfo::exists(mRecordPath);
    // QSaveFile replaces the old record only at commit, so a kill midway leaves the previous list
    // intact.
    QSaveFile file(mRecordPath);
    QByteArray text;
    for (const QString& path : std::as_const(mLeftovers) + mActive)
        text += QFile::encodeName(path) + '\n';
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    if (!ok)
        qCWarning(lcPartFiles).noquote() << "cannot write" << mRecordPath << ":" << file.errorString();
    return ok;
}
