#pragma once

#include <QString>

// Unpacks an update archive (zip) into a folder, refusing anything that could reach outside it or smuggle in
// more than files: the archive must hold exactly one top-level entry, of the expected name; no absolute path, no
// ".." component, no device, pipe or socket, no hard link, no set-user-id or set-group-id bit, no symbolic link
// that is absolute or climbs with "..". Every entry is checked before the first byte is written; the tree is then
// unpacked into a scratch folder beside the destination and moved into place whole. On failure nothing is left.
class QVArchiveUnpacker {
public:
    enum Status {
        kUnpacked = 0,
        kUnreadable = 1, // not a zip archive, or cut short
        kRefusedEntry = 2, // an entry of a kind or name listed above
        kTooLarge = 3, // more bytes or entries than allowed
        kWriteFailed = 4, // the destination could not be written (or the expected entry stands there already)
    };

    QVArchiveUnpacker(qint64 maximumUnpackedSize, int maximumEntries = 100000);

    // Unpacks `archive` so that `folder`/`expectedName` is what it held. Answers kUnpacked or the reason.
    Status unpack(const QString& archive, const QString& folder, const QString& expectedName);
    // What went wrong, for the log.
    const QString& errorString() const { return mError; }

private:
    Status check(const QString& archive, const QString& expectedName);
    Status extract(const QString& archive, const QString& scratch);
    Status fail(Status status, const QString& text);

    qint64 mMaximumUnpackedSize;
    int mMaximumEntries;
    QString mError;
};
