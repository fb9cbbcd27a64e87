#pragma once

#include "core/QVUserDataStore.h"
#include "platform/XmlDocument.h"

#include <QHash>
#include <QLatin1String>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QList>

#include <memory>
#include <mutex>

class QVAggregate;
class QVMediaItem;

// Posted when the loaded file was written by a newer version of the program; the registry is the object. Nothing
// was loaded, and the store writes neither file from then on (the newer program's data stays as it was).
inline constexpr QLatin1String kQVLowerVersionOfApplication { "QVLowerVersionOfApplication" };
// Posted once per user data file that could not be used at start-up and was moved aside (so that no later save
// overwrites it); the registry is the object. userInfo {"FilePath": where it was, "MovedAsidePath": where it is
// now}. When it could not be moved, "MovedAsidePath" is empty and the store never writes over it.
inline constexpr QLatin1String kQVUserDataFileUnreadableNotification { "QVUserDataFileUnreadableNotification" };
inline const QString kUserDataFilePathKey = QStringLiteral("FilePath");
inline const QString kUserDataMovedAsidePathKey = QStringLiteral("MovedAsidePath");

// The user's data file: every kept collection and the items in it, in "Save.xml" and in ".~Save.xml" (which
// the autosave writes in turn with it) in the user-data folder. The registry hands it its saves and the one load
// at start-up. Every value is a string attribute, through one QVSaveDataConversion per save or load.
//
// Every save writes a counter one higher than any seen before into the file's first element ("Save_Counter").
// Loading takes the most recent whole file: the higher counter, or the later modification time when a file has
// none (files of earlier versions). Whole means well-formed and, for files of version 3.0 and later, complete
// (ending with its "End" element). Only when neither file is whole is a repaired reading of a damaged one used,
// and that file is then moved aside as well. A file that exists but cannot be used is renamed aside and the user
// told (kQVUserDataFileUnreadableNotification), so the next autosave cannot destroy what might still be recovered
// by hand. Temporary files left by a save that was killed are removed first. Collections are found as the root's
// "Aggregate_Node" children one after the other and items as the "MediaItem_Node" children of their collection, so an
// unknown collection type or a miscounted element never shifts what is read after it. An item listed by several
// collections is read once and shared by all of them.
//
// Saving writes the whole file atomically (a temporary file that then replaces the target): a crash or a full
// disk leaves the previous file whole. Site-account passwords are never written; they stay in the keychain.
//
// Main thread, but for the write of a save job, which runs on a worker (one at a time) from what prepareSave took.
class QVUserDataFile : public QVUserDataStore {
public:
    inline static const QString kFileVersion = QStringLiteral("3.0");
    inline static const QString kKeyCountDefaultsKey = QStringLiteral("Aggregate_Key_Count");
    // Beside the files while one is read: a start that ends during the read leaves it, naming the file to keep
    // aside at the next start.
    inline static const QString kLoadingNoteFileName = QStringLiteral(".Loading");
    // Up to this many items in all, prepareSave takes every collection's item list on the main thread (a few
    // milliseconds); a larger library is read by the write itself, so that the window never waits for it.
    static constexpr qsizetype kMaxItemsTakenAtOnce = 20000;

    // folder: where the two files live; empty for the user-data folder (made when missing).
    explicit QVUserDataFile(QString folder = {});
    ~QVUserDataFile() override;

    // Makes a store for the user-data folder and gives it to the registry.
    static std::shared_ptr<QVUserDataFile> installIn(QVAggregateController& registry);

    // ---- QVUserDataStore ----
    // 0 written, -1 not: the write failed, the folder cannot be made, a newer file was refused at load time, or
    // the target is a file that could not be read and could not be moved aside.
    int serializeWithObjectToTemp(
        QVAggregateController& registry, QVSaveDataConversion& adapter, bool alternate) override;
    void deserializeWithObject(QVAggregateController& registry, QVSaveDataConversion& adapter) override;
    // Takes the kept collections and, up to kMaxItemsTakenAtOnce items, their item lists (and stores the accounts'
    // passwords in the keychain); the job writes them, reading each collection's own fields and each item through
    // their locks.
    SaveJob prepareSave(QVAggregateController& registry, bool alternate) override;

    // ---- the files ----
    // Where ".~Save.xml" (true) or "Save.xml" (false) is written; empty when the folder cannot be made.
    QString filePath(bool alternate) const;
    // The same when that file exists, else empty.
    QString fileNameForReading(bool alternate) const;
    // True when the alternate file can NOT be used: missing, unparsable or incomplete. Otherwise the adapter's
    // reader is on the alternate file, its cursor on the file's first element.
    bool canTemporaryFileBeReadWithObject(QVSaveDataConversion& adapter) const;
    // The file last loaded ("Save.xml" or ".~Save.xml"); empty when nothing was.
    QString loadedFilePath() const { return mLoadedFilePath; }
    bool refusedNewerFile() const { return mRefusedNewerFile; }

    // ---- what is kept ----
    // Site listings only with an account, site searches only when the user saved them, every other type always.
    static bool isAggregateSaved(const QVAggregate& aggregate);
    // Slideshows, saved searches and the favourites keep every item; other collections their downloaded ones.
    static bool isItemSavedInAggregateOfType(const QVMediaItem& item, int aggregateType);

    // ---- one collection's element ----
    // Writes the "Aggregate_Node" of the collection with its kept items and its type's own part.
    static void serializeAggregateWithObject(QVAggregate& aggregate, QVSaveDataConversion& adapter);
    // The same with the item list taken before; storePasswords: the account's password goes to the keychain too.
    static void serializeAggregateWithObject(QVAggregate& aggregate, QList<std::shared_ptr<QVMediaItem>> items,
        QVSaveDataConversion& adapter, bool storePasswords);
    // Reads the collection from the element under the adapter's cursor (its "Aggregate_Node"). An item whose
    // identifier is in `items` is reused, not read again; every new item joins `items`. version: the file's.
    static void deserializeAggregateWithObject(QVAggregate& aggregate, QVSaveDataConversion& adapter,
        const QString& version, QHash<QString, std::shared_ptr<QVMediaItem>>& items);

private:
    struct Choice;
    class StreamLoader;
    struct AggregateReading;
    Choice chooseFile(QVAggregateController& registry, QVSaveDataConversion& adapter);
    // The file's collections, read but not registered; null when it does not parse or is not complete.
    static std::unique_ptr<StreamLoader> loadWholeFile(
        QVAggregateController& registry, QVSaveDataConversion& adapter, const QString& path, bool recover);
    // The three parts of reading a collection's element: its attributes (cursor on the element), each item
    // element, and the rest of the element once its items are read.
    static AggregateReading beginAggregate(QVAggregate& aggregate, QVSaveDataConversion& adapter);
    static void readItemElement(QVAggregate& aggregate, const XmlNode& element, QVSaveDataConversion& adapter,
        QHash<QString, std::shared_ptr<QVMediaItem>>& items);
    static void finishAggregate(QVAggregate& aggregate, const XmlNode& element, const AggregateReading& reading,
        const QString& version, QVSaveDataConversion& adapter);
    void moveAside(QVAggregateController& registry, const QString& path);
    void removeLeftovers() const;

    const QString mFolder;
    QString mLoadedFilePath;
    bool mRefusedNewerFile = false;
    std::mutex mSaveLock; // held by a save's write from start to end; guards mSaveCounter
    qint64 mSaveCounter = 0; // of the most recent save written or seen in the folder
    QSet<QString> mProtectedPaths; // unusable files that could not be moved aside: never written over
};
