#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "core/QVItemHandlerInterface.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

class QVAggregate;
class QVAggregateRegistryInterface;
class QVMediaItem;
using QVMediaItemPtr = std::shared_ptr<QVMediaItem>;

// Notifications of the membership rules. The object is the item handler (QVItemHandler*) unless said otherwise.
inline constexpr QLatin1String kQVDownloadsAggregateAddNotification { "QVDownloadsAggregateAddNotification" };
inline constexpr QLatin1String kQVDownloadsAggregateRemoveNotification { "QVDownloadsAggregateRemoveNotification" };
inline constexpr QLatin1String kQVNewItemIsAddedNotification { "QVNewItemIsAddedNotification" };
inline constexpr QLatin1String kQVItemIsRemovedNotification { "QVItemIsRemovedNotification" };
inline constexpr QLatin1String kQVItemIsAddedToTrashNotification { "QVItemIsAddedToTrashNotification" };
// No object.
inline constexpr QLatin1String kQVNewItemIsDownloadedNotification { "QVNewItemIsDownloadedNotification" };
inline constexpr QLatin1String kQVNewItemIsViewedNotification { "QVNewItemIsViewedNotification" };
// The item (QVMediaItemPtr) as object.
inline constexpr QLatin1String kQVItemIsDeletedNotification { "QVItemIsDeletedNotification" };
inline constexpr QLatin1String kQVItemsAreDeletedFromBurnCollectionNotification {
    "QVItemsAreDeletedFromBurnCollectionNotification"
};

// userInfo keys of those notifications ("aggr_key" and "aggr_type" are the collection details' keys).
inline const QString kAggregateInfoKey = QStringLiteral("Aggregate");
inline const QString kDownloadOrFavoriteDownlodedState = QStringLiteral("DownloadOrFavoriteDownlodedState");
inline const QString kUnviewedItemCount = QStringLiteral("unviewed_item_count");
inline const QString kBurnItems = QStringLiteral("kBurnItems");

// Role keys of the predefined collections.
inline const QString kPhotoAggregateRole = QStringLiteral("photo");
inline const QString kVideoAggregateRole = QStringLiteral("video");
inline const QString kTrashAggregateRole = QStringLiteral("trash");
inline const QString kDownloadingAggregateRole = QStringLiteral("downloading");
inline const QString kFavoriteAggregateRole = QStringLiteral("Favorite");

// The item membership rules: which collection plays which predefined role (the photo and video libraries, the
// Trash, the downloading collection, the favourites folder), how items move between them as downloads start,
// pause, resume and end, how the libraries' unviewed counts follow viewing, and what deleting an item from a
// collection means. It owns nothing but the role map; collections are looked up in the registry by key each time.
//
// Threads: the main thread, except itemExistsForKeyItemType() and the role lookups, which site collections also
// use from worker threads (the role map has its own lock; the collections lock themselves).
//
// Downloading counts change only through the keys the item hands out (claimDownloadingCount and
// releaseDownloadingCount), so each parent counts an item at most once per download whatever the order of
// events (a pause before a cancel, a failure before the transfer began).
class QVItemHandler : public QVItemHandlerInterface,
                      public QVAggregateCreationResponse,
                      public std::enable_shared_from_this<QVItemHandler> {
public:
    // registry: not owned, outlives the handler; nullptr means the program's registry
    // (QVAggregateRegistryInterface::aggregateRegistry()).
    explicit QVItemHandler(QVAggregateRegistryInterface* registry = nullptr);
    ~QVItemHandler() override;
    QVItemHandler(const QVItemHandler&) = delete;
    QVItemHandler& operator=(const QVItemHandler&) = delete;

    // ---- roles ----
    // The role a predefined collection fills (libraries, Trash, downloading, favourites); empty for the others.
    static QString roleKeyForAggregate(const QVAggregate& aggregate);
    void addAggregateKeyForKey(const QString& aggregateKey, const QString& roleKey);
    QString aggregateKeyForRole(const QString& roleKey) const; // empty when the role is not filled
    std::shared_ptr<QVAggregate> aggregateForRole(const QString& roleKey) const;
    std::shared_ptr<QVAggregate> getDownloadingAggregate() const;
    QString trashAggregateKey() const;
    // The photo library for type 1, the video library for any other type.
    std::shared_ptr<QVAggregate> defaultAggregateOfTheItemOfType(int itemType) const;
    bool isTrashEmpty() const;
    bool isDownloadAggShown() const { return mDownloadShown.load(); }
    // The item with this identifier held by the first collection (registry order) that holds one. The type is
    // not looked at: one identifier names one item across the program.
    QVMediaItemPtr itemExistsForKeyItemType(const QString& itemID, int itemType) const;
    // The same lookup for a batch of identifiers: the registry's collections are taken once, as they are when the
    // finder is made. Used on one thread at a time.
    class ItemFinder {
    public:
        QVMediaItemPtr find(const QString& itemID) const;

    private:
        friend class QVItemHandler;
        QList<std::shared_ptr<QVAggregate>> mAggregates;
    };
    // `passOver`, when given, is left out: a collection the caller looks in itself.
    ItemFinder itemFinder(const QVAggregate* passOver = nullptr) const;

    // ---- download events (QVItemHandlerInterface) ----
    void addItemToDownloading(const QVMediaItemPtr& item) override;
    void itemDidFinishDownload(const QVMediaItemPtr& item) override;
    void removeItemFromDefaults(const QVMediaItemPtr& item) override;
    void downloadOfTheItemIsPaused(const QVMediaItemPtr& item) override;
    void downloadOfTheItemIsResumed(const QVMediaItemPtr& item) override;
    void downloadedItemIsViewed(const QVMediaItemPtr& item) override;
    void itemIsMarkedAsUnviewed(const QVMediaItemPtr& item) override;

    void addItemToDefaults(const QVMediaItemPtr& item);
    void removeItemFromFavoriteIfpresent(const QVMediaItemPtr& item);
    // Counts the item up in the parents that do not count it yet, or down in those that do.
    void updateDownloadingCountOfAllTheParentAggregatesOfItem(bool up, const QVMediaItemPtr& item);
    void incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const QVMediaItemPtr& item);
    // The answer for the downloading collection that addItemToDownloading() asked for.
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override;

    // ---- deleting ----
    // From a library: to the Trash (the item keeps its parent keys so that it can be restored); from any other
    // collection: that membership only.
    void deleteMediaItemFromAggregateWithKey(const QVMediaItemPtr& item, const QString& aggregateKey);
    void deleteItemsFromAggregateWithKey(const QList<QVMediaItemPtr>& items, const QString& aggregateKey);

private:
    QVAggregateRegistryInterface* registry() const;
    std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const;
    void post(const QString& name, const QVariantMap& userInfo = {});
    // {"aggr_key", "unviewed_item_count"} of the collection.
    void postUnviewedCount(const QString& name, const QVAggregate& library);
    void incrementAutoSaveCount();

    QVAggregateRegistryInterface* const mRegistry;
    mutable std::mutex mRoleLock; // guards mKeyToDefaultAggregates
    QHash<QString, QString> mKeyToDefaultAggregates; // role key -> collection key
    std::atomic<bool> mDownloadShown { false };
};
