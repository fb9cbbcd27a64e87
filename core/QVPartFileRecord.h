#pragma once

#include <QString>
#include <QStringList>

#include <mutex>

// The part files of the writes under way outside the download folders (video and slideshow exports, transfers
// to the libraries, conversions), kept in a small file in the user-data folder so that a run that is killed
// leaves nothing half-made for good: the next start removes what the record still lists.
//
// A writer adds its part file before the file is created and removes it once the file is renamed into place or
// removed. One entry per line, an absolute path. Thread-safe: exports and conversions run on threads of their
// own. The file is rewritten at each change (a few lines, a few times per export).
class QVPartFileRecord {
public:
    // The record of the user-data folder, made on first use; it reads what a killed run left in the file.
    static QVPartFileRecord& sharedPartFileRecord();

    // A record kept in the file at `recordPath` (empty: kept in memory only).
    explicit QVPartFileRecord(const QString& recordPath);
    QVPartFileRecord(const QVPartFileRecord&) = delete;
    QVPartFileRecord& operator=(const QVPartFileRecord&) = delete;

    // A free name for the part file of `finishedPath`, in the same folder (so that the finished file only has to
    // be renamed): ".NAME.UNIQUE.part", hidden, never taken for a finished file. With keepExtension the
    // finished file's extension follows (".NAME.UNIQUE.part.EXT"), for a writer that picks the format by the
    // name's ending, as ffmpeg does.
    static QString partFilePath(const QString& finishedPath, bool keepExtension = false);
    // A hidden name ending in ".part", or in ".part" and a short extension: the only names the start-up
    // clean-up removes.
    static bool isPartFileName(const QString& fileName);

    // A record that cannot be written is logged and the write goes on: a part file a kill leaves is a smaller
    // harm than an export refused.
    void add(const QString& partPath);
    void remove(const QString& partPath);
    // At start-up, before any export can begin: removes the part files a killed run left (each only when it is
    // still a regular file of the user's with a part-file name at the recorded path) and forgets them. Returns how
    // many files were removed.
    int removeLeftoverPartFiles();

    QStringList entries() const;

    inline static const QString kRecordFileName = QStringLiteral(".PartFiles");

private:
    bool write(); // needs mLock

    const QString mRecordPath;
    mutable std::mutex mLock;
    QStringList mLeftovers; // guarded by mLock: read from the file, written by an earlier run
    QStringList mActive; // guarded by mLock: this run's writes under way
};
