#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "core/QVAggregateFactory.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVRegistryLookupInterface.h"

#include <QDateTime>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class QObject;
class QVItemHandler;
class QVMediaItem;
class QVSaveDataConversion;
class QVThumbnailsManager;
class QVUserDataStore;
struct QVNotification;

// Observed: posted by the source list when the user renames a collection; userInfo {"aggr_key", "aggr_name"}.
inline constexpr QLatin1String kQVAggregateTitleDidChangeNotification { "QVAggregateTitleDidChangeNotification" };
// Posted with the registry (QVAggregateController*) as object.
inline constexpr QLatin1String kQVSmartFolderIsEditedNotification { "QVSmartFolderIsEditedNotification" };
inline constexpr QLatin1String kQVAggregateIsDeletedNotification { "QVAggregateIsDeletedNotification" };
// Posted on the main thread when the preferences stored a changed site list ("SiteInformation": which sites are
// shown, in which order); object and userInfo empty.
inline constexpr QLatin1String kQVSiteInformationDidChangeNotification { "QVSiteInformationDidChangeNotification" };
inline constexpr QLatin1String kQVScheduleDidRemoveNotification { "QVScheduleDidRemoveNotification" };
inline constexpr QLatin1String kQVItemsDownloadErrorCrossedThresholdCountNotification {
    "QVItemsDownloadErrorCrossedThresholdCountNotification"
};
// No object; userInfo {"IsTrashEmpty": true when items stayed in the Trash}.
inline constexpr QLatin1String kQVItemsCouldNotBeDeletedDueToBurnNotification {
    "QVItemsCouldNotBeDeletedDueToBurnNotification"
};
inline const QString kIsTrashEmpty = QStringLiteral("IsTrashEmpty");

// The user data files, in the user-data folder.
inline const QString kSaveFileName = QStringLiteral("Save.xml");
inline const QString kAlternateSaveFileName = QStringLiteral(".~Save.xml");

// An aggregate-request dictionary. One shared mutable map: the factory writes the generated "aggr_key" into it,
// and the requester reads it from its own reference.
using QVAggregateRequest = std::shared_ptr<QVariantMap>;

// The one collection registry of the program. It owns every collection by key and is the one place where
// collections are asked for (requestForAggregateOfType, answered through aggregateDidCreate on the main thread),
// made (its factory) and deleted; it holds the item membership rules, the loaded sites' information and the names
// in use; it restores and empties the Trash, writes missing thumbnail files in the background and autosaves: a
// few seconds after the changes settle (at the latest kAutoSaveLongestWait after the first unsaved one), and at
// once after a finished download and after the person makes, renames or deletes a collection. The autosave takes what
// it writes on the main thread and writes it on a thread of its own, the main and the alternate file in turn.
//
// Threads: everything runs on the main thread except
// - aggregateForKey, aggregateList and the other read-only look-ups, which site collections and the membership
//   rules also use from worker threads (the map has its own reader-writer lock, never held while calling out);
// - controllerDidReceiveAggregate and didCreateAggregate, which move to the main thread when called elsewhere;
// - writeThumbnails, which runs on a thread of its own, one pass at a time (mThumbnailWritingRegion, try-locked);
// - incrementItemDownloadErrorCount, incrementAutoSaveCount and saveSoon (atomic counters; the save itself is
//   started on the main thread);
// - the autosave's write, on a thread of its own, one at a time.
// No lock is held while a collection, an item, a delegate or an observer is called.
class QVAggregateController : public QVAggregateRegistryInterface,
                              public QVRegistryLookupInterface,
                              public QVAggregateCreationResponse,
                              public std::enable_shared_from_this<QVAggregateController> {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // The option of updateNamesDictionaryForAggregateWithOption.
    enum NameListChange : int { kAddName = 0, kRemoveName = 1 };
    // The bits of a predefined-collection option: which of the four predefined collections exist already.
    enum PredefinedCollectionBit : int {
        kTrashBit = 1,
        kFavouritesBit = 2,
        kVideoLibraryBit = 4,
        kPhotoLibraryBit = 8
    };
    // The option of checkForOrCancelIncompleteDownloadedFilesWithOption.
    enum IncompleteDownloadsOption : int { kCheckOnly = 0, kCancelAndAnnounce = 1, kCancelQuietly = 2 };

    // What a registry is made with. Left empty, each part comes from the program: the loaded plug-ins' site list
    // (the shared plug-in manager), the site-order list in the plug-ins folder, the steady clock, no data store,
    // and the thumbnails folder below the downloads folder.
    struct Options {
        std::optional<QVariantMap> siteList; // site identifier -> site information
        std::optional<QVariantMap> siteOrder; // site identifier -> order number
        Clock clock;
        std::shared_ptr<QVUserDataStore> userDataStore;
        // Makes the user-data and thumbnail folders when missing and answers the thumbnail folder; called on the
        // thumbnail-writing thread.
        std::function<QString()> thumbnailsStoragePath;
        // How long changes must settle before the autosave writes them; kAutoSaveSettleDelay when unset.
        std::optional<std::chrono::milliseconds> autoSaveSettleDelay;
    };

    // The program's registry, made on first use (any thread; the first call makes the shared plug-in manager,
    // which loads the plug-ins) and installed as the registry the collections, items and membership rules reach.
    // It ends in the program's ordered teardown (platform/Teardown.h), never in static teardown; after that
    // the answer is nullptr.
    static std::shared_ptr<QVAggregateController> sharedAggregateController();
    // A registry of its own (tests), not installed.
    static std::shared_ptr<QVAggregateController> create(Options options = {});
    // Makes this registry the one that collections, items and the membership rules reach; uninstall() clears
    // those seams again when they still point here.
    void install();
    void uninstall();

    ~QVAggregateController() override;
    QVAggregateController(const QVAggregateController&) = delete;
    QVAggregateController& operator=(const QVAggregateController&) = delete;

    // ---- request dictionaries ----
    // The "delegate" value of a request: a requester held by shared pointer is kept weakly (a request stays
    // pending until the next one, and must not keep a closed view alive); a QObject requester that also
    // implements QVAggregateCreationResponse is kept as a QPointer.
    static QVariant requestDelegate(const std::shared_ptr<QVAggregateCreationResponse>& delegate);
    static QVariant requestDelegate(QObject* delegate);
    // The requester named by a request; nullptr when it is gone or there is none.
    static std::shared_ptr<QVAggregateCreationResponse> delegateOfRequest(const QVariantMap& request);

    // ---- creation and lookup ----
    // The registered collection under the request's "aggr_key" (a site listing that never got its items starts
    // fetching them with this request); otherwise a new collection is made and nullptr answered, the requester
    // hearing of the collection through aggregateDidCreate: types 2-10 before this call returns, site listings and
    // searches when their first results arrive and again with every later batch. The request stays pending.
    std::shared_ptr<QVAggregate> requestForAggregateOfType(const QVAggregateRequest& request);
    // Registration (the first time for a key) and the answer to the pending requester (every time).
    void controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate) override;
    // The same, always queued to the main thread (site collections call it from workers).
    void didCreateAggregate(const std::shared_ptr<QVAggregate>& aggregate);
    // Registers under the collection's key (nothing without one), records its role with the membership rules
    // and its name in its name list. No answer, no unsaved change (the loader uses it).
    void addAggregate(const std::shared_ptr<QVAggregate>& aggregate);
    void resetTheRequestDict();
    QVAggregateRequest pendingRequest() const;
    void createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items) override;
    std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const override;
    void removeAggregateForKey(const QString& key);
    QList<std::shared_ptr<QVAggregate>> aggregateList() const override; // key order
    QStringList getListOfAggregateKeys() const;
    // {"aggr_name", "aggr_type", "aggr_category", "delegate": the registry}
    QVAggregateRequest createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
        int type, int category, const QString& name);
    // The predefined collections, made through the factory with no request pending (no answer goes out).
    void initiateCreationOfTrashAggregate();
    void initiateCreationOfDefaultPhotoAggregate();
    void initiateCreationOfDefaultVideoAggregate();
    void initiateCreationOfFavoriteAggregate();
    QVAggregateFactory& aggregateFactory() { return mAggregateFactory; }
    // The registry's own requests (the predefined collections) need no answer.
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;

    // ---- site information ----
    QVariantMap searchCapabilitiesForSiteWithKey(const QString& siteId) const;
    QVariant mediaListingRequirementsForSiteWithKey(const QString& siteId) const;
    QVariant infoSupportedBySiteWithKey(const QString& siteId) const;
    QString siteTitleOfSiteWithKey(const QString& siteId) const override;
    // Every loaded site's "SiteCapability" (with "SiteOrder" when the order list has the site), sorted.
    void getDiscoveredSiteList(QVariantList& sites) const;
    // Re-reads "SiteInformation" from the user defaults; the "SiteCapability" of each checked, loaded site in
    // that order.
    void getSiteListForDisplay(QVariantList& sites);
    // {"SiteName", "SiteId", "SiteType", "SearchCapability"[, "SiteOrder"]} of each checked, loaded site of the
    // type, sorted.
    void getInfoOfSitesForType(QVariantList& sites, int siteType) const;
    // Ascending by "SiteOrder"; entries without one go last, in their order.
    static void sortArray(QVariantList& sites);
    bool shouldCreateSmartCollectionForMediaOfType(int siteType) const;
    bool shouldEditSmartCollectionForSiteOfType(const QString& siteId, int siteType) const;

    // ---- collections for views ----
    // createInfoDictionaryForAggregateWithKey of every collection but the downloading one, keys in
    // case-insensitive order.
    void getAggregateListWithInfo(QVariantList& list) const;
    // {"aggr_name", "aggr_type", "aggr_key", "aggr_category", "unviewed_item_count"}; empty for an unknown key.
    QVariantMap createInfoDictionaryForAggregateWithKey(const QString& key) const;
    // A fresh view state under every collection key and every loaded site identifier.
    void keysOfAggregates(QVariantMap& states) const;
    // The keys of the smart folders, user collections and default libraries.
    void aggregateKeyListForChannelMode(QStringList& keys) const;
    bool isBurnAggregatePresent() const { return burnAggregate() != nullptr; }
    // True when NO item of the collection is downloading (state 1): the source list warns before deleting a
    // collection when this answers false.
    bool areDownloadsInProgressForAggregateWithKey(const QString& key) const;

    // ---- names ----
    // A name not in use for a new slideshow (3), smart folder (2) or user collection (4); empty for other types.
    QString uniqueNameForAggregateOfTypeCategoryType(int type, int category) const;
    // The base when the list does not hold it, else the base followed by the first of 1, 2, 3... it does not hold.
    static QString generateNameByComparingWithEntriesInDictionary(
        const QString& base, const QHash<QString, int>& names);
    // Adds the collection's name to its list or removes it (NameListChange). Lists count each name's holders,
    // so a name two collections share stays in use until both are gone.
    void updateNamesDictionaryForAggregateWithOption(const std::shared_ptr<QVAggregate>& aggregate, int option);
    void renameAggregateTitle(const QVNotification& notification);

    // ---- editing, adding, deleting ----
    void aggregateIsEditedWithInfo(const QVariantMap& info);
    // dragged: the source collection's key followed by item identifiers.
    void addItemsToAggregateWithKey(const QStringList& dragged, const QString& key);
    // Not the libraries, the Trash, the downloading collection or the favourites folder. A site collection's data
    // request is cancelled first (a smart folder's run ends quietly too).
    void deleteAggregateForKey(const QString& key);
    void deleteMediaItemFromAggregateWithKey(const std::shared_ptr<QVMediaItem>& item, const QString& key);
    void deleteItemsFromAggregateWithKey(const QList<std::shared_ptr<QVMediaItem>>& items, const QString& key);
    void downloadedItemIsViewed(const std::shared_ptr<QVMediaItem>& item);
    void itemIsMarkedAsUnviewed(const std::shared_ptr<QVMediaItem>& item);
    void incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const std::shared_ptr<QVMediaItem>& item);
    std::shared_ptr<QVItemHandler> itemHandler() const override { return mItemHandler; }

    // ---- Trash ----
    void restoreFromTrash();
    // keepBurnItems: the Trash keeps the items the burn collection holds.
    void emptyTrashWithOption(bool keepBurnItems);
    bool isTrashEmpty() const;
    bool isItemPresentInTrash(const std::shared_ptr<QVMediaItem>& item) const;

    // ---- downloads ----
    // kCheckOnly: true when downloads are unfinished. The others end every download and answer false;
    // kCancelAndAnnounce also posts "QVItemIsRemovedNotification".
    bool checkForOrCancelIncompleteDownloadedFilesWithOption(int option);
    void incrementItemDownloadErrorCount() override;
    // "QVNewItemIsDownloadedNotification" with the collection's key and unviewed count.
    void postNotificationWithObject(const std::shared_ptr<QVAggregate>& aggregate);

    // ---- idle work and saving ----
    // Every 5th call: a thumbnail-writing pass on its own thread.
    void onIdleEvent();
    void writeThumbnails();
    // At most kMaxThumbnailsPerPass missing files of the type's default library.
    void saveThumbnailsToFolderOfType(int itemType);
    // Unsaved changes, those of an autosave still writing included.
    int autoSaveCount() const { return mAutoSaveCount.load() + mSavingCount.load(); }
    void incrementAutoSaveCount() override;
    void saveSoon() override;
    void resetAutoSaveCount();
    // Nothing is autosaved until the user's data is loaded (the program turns it on then), so that an empty
    // library never replaces the user's; the changes the load itself made wait for the next change or the quit.
    void setAutoSaveEnabled(bool enabled);
    bool isAutoSaveEnabled() const { return mAutoSaveEnabled.load(); }
    // The autosave's check (main thread; its timer calls it): saves when changes are unsaved and either a save
    // was asked for at once, or no change came for the settle delay, or the first unsaved change is
    // kAutoSaveLongestWait old; otherwise it looks again when that time has come.
    void autoSaveIfDue();
    // Starts an autosave of the main file (alternate false) or the alternate one: what it writes is taken now,
    // on the main thread, and written on a thread of its own. Nothing when one is still writing.
    void autoSaveToTemp(bool alternate);
    bool isAutoSaveWriting() const { return mSaveWriting.load(); }
    // Joins every autosave thread started so far (the quit save, tests; the destructor does it too).
    void waitForAutoSaves();
    // Smart folders saved while downloading go back to idle (the quit save).
    void resetSmartFoldersState();
    // Through the data store, on the calling thread once any autosave has written: 0 written, -1 not (also
    // without a store).
    int serializeWithObjectToTemp(QVSaveDataConversion& adapter, bool alternate);
    // Through the data store; without one only the predefined collections are made.
    void deserializeWithObject(QVSaveDataConversion& adapter);
    // The path of ".~Save.xml" (true) or "Save.xml" (false) when that file exists, else empty.
    static QString fileNameForReading(bool alternate);
    // Where the file is written.
    static QString saveFilePath(bool alternate);
    // Sets the PredefinedCollectionBit of the role a loaded collection fills, if any.
    static void createOptionForAggregateTypeCategoryType(int& option, int type, int category);
    // Makes, in this order, the Trash, the photo library, the video library and the favourites folder, each when
    // its bit is clear.
    void createPredefinedAggregatesWithOption(int option);
    // The same for whichever predefined collections are not registered.
    void createMissingPredefinedAggregates();
    void setUserDataStore(std::shared_ptr<QVUserDataStore> store);
    // Joins every thumbnail-writing thread started so far (tests; the destructor does it too).
    void waitForThumbnailPasses();

    // ---- other ----
    std::shared_ptr<QVThumbnailsManager> thumbnailsManager() const override { return mThumbnailsManager; }
    QString versionOfXMLFileUsedForReading() const override;
    void setVersionOfXMLFileUsedForReading(const QString& version);
    int itemDownloadErrorCount() const { return mItemDownloadErrorCount.load(); }

    // ---- QVRegistryLookupInterface ----
    int aggregateTypeForKey(const QString& key) const override;
    void decrementTotalItemCountOfAggregateWithKey(const QString& key) override;
    void setStateOfAggregateWithKey(const QString& key) override;

    static constexpr int kIdleCallsPerWork = 5;
    static constexpr std::chrono::milliseconds kAutoSaveSettleDelay { 3000 };
    static constexpr std::chrono::seconds kAutoSaveLongestWait { 30 };
    static constexpr std::chrono::seconds kAutoSaveRetryDelay { 30 }; // after a write that failed
    static constexpr int kMaxThumbnailsPerPass = 20; // per media type
    static constexpr int kThumbnailFolderSettleSeconds = 2;
    static constexpr int kDownloadErrorThreshold = 30; // more than this many

private:
    explicit QVAggregateController(Options options);
    void start(); // what needs the shared pointer: the membership rules, the rename observer

    void receiveAggregate(const std::shared_ptr<QVAggregate>& aggregate); // main thread
    std::shared_ptr<QVAggregate> createPredefined(int type, int category, const QString& nameKey);
    QVariant registryObject();
    void post(const QString& name, const QVariantMap& userInfo);
    void startThumbnailPass();
    // Has autoSaveIfDue run on the main thread after the delay (one check pending at a time).
    void scheduleSaveCheck(std::chrono::milliseconds delay);
    void autoSaveDidWrite(int result); // the autosave thread, at its end
    QString defaultThumbnailsStoragePath() const;
    QHash<QString, int>* namesListFor(int type, int category); // call with mNamesLock held
    QVariantMap siteCapability(const QString& siteId) const;

    // Declared before the collections so that it outlives them: an item's end still finds the cache it used.
    const std::shared_ptr<QVThumbnailsManager> mThumbnailsManager;

    // ---- guarded by mAggregateListLock ----
    mutable std::shared_mutex mAggregateListLock;
    QMap<QString, std::shared_ptr<QVAggregate>> mAggregateList;

    // ---- guarded by mRequestLock (main thread) ----
    mutable std::mutex mRequestLock;
    QVAggregateRequest mRequestDict;
    QVAggregateRequest mHelpPrev;

    QVAggregateFactory mAggregateFactory;
    const QVariantMap mSitesCapability; // immutable after construction
    const QVariantMap mSiteOrder; // immutable after construction
    std::shared_ptr<QVItemHandler> mItemHandler; // set by start(), then immutable
    std::atomic<int> mAutoSaveCount { 0 };

    // ---- guarded by mNamesLock (main thread) ----
    mutable std::mutex mNamesLock;
    QHash<QString, int> mSlideShowNamesDictionary;
    QHash<QString, int> mSmartFolderPhotoNamesDictionary;
    QHash<QString, int> mSmartFolderVideoNamesDictionary;
    QHash<QString, int> mNewFolderPhotoNamesDictionary;
    QHash<QString, int> mNewFolderVideoNamesDictionary;

    std::mutex mThumbnailWritingRegion; // one thumbnail-writing pass at a time
    // What the passes learned of one type's thumbnail folder: the items whose file is there, trusted while the
    // folder's modification time holds (taking a file away changes it), so an idle pass looks at no file.
    struct KnownThumbnailFiles {
        QString folder;
        QDateTime folderModified; // invalid: look at every file next time
        std::unordered_map<const QVMediaItem*, std::weak_ptr<QVMediaItem>> items;
    };
    KnownThumbnailFiles mKnownThumbnailFiles[2]; // by item type; guarded by mThumbnailWritingRegion
    mutable std::mutex mFieldsLock; // guards mVersionOfXMLFileUsedForReading, mSiteListFromPreferences, mUserDataStore
    QString mVersionOfXMLFileUsedForReading;
    QVariantList mSiteListFromPreferences;
    std::shared_ptr<QVUserDataStore> mUserDataStore;

    const Clock mClock;
    const std::function<QString()> mThumbnailsStoragePath;
    std::chrono::steady_clock::time_point mTimeOfSaving; // main thread
    const std::chrono::milliseconds mAutoSaveSettleDelay;
    std::atomic<std::int64_t> mLastChangeTime { 0 }; // mClock's ticks at the latest change
    std::atomic<std::int64_t> mFirstUnsavedTime { 0 }; // mClock's ticks at the first change not yet saved
    std::atomic<int> mSavingCount { 0 }; // the changes the autosave under way writes
    std::atomic<bool> mAutoSaveEnabled { false };
    std::atomic<bool> mSaveAtOnce { false };
    std::atomic<bool> mSaveCheckPending { false };
    std::atomic<bool> mSaveWriting { false };
    std::atomic<bool> mLastSaveFailed { false };
    std::mutex mSaveThreadsLock; // guards mSaveThreads
    std::vector<std::thread> mSaveThreads;
    std::atomic<int> mItemDownloadErrorCount { 0 };

    // Idle-work counter and the autosave's turn (main thread): calls since the last acting one, and autosaves since
    // the last alternate.
    int mIdleCallCount = 0;
    int mAutoSaveTurn = 0;

    struct ThumbnailPass {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex mThumbnailThreadsLock; // guards mThumbnailThreads
    std::vector<ThumbnailPass> mThumbnailThreads;

    std::uint64_t mRenameObserver = 0; // NotificationCenter token
};
