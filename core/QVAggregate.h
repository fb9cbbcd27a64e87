#pragma once

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class QVMediaItem;
using QVMediaItemPtr = std::shared_ptr<QVMediaItem>;

// Posted by the downloading counters, with the collection (std::shared_ptr<QVAggregate>) as object.
inline constexpr QLatin1String kQVDownloadingIsInProgressNotification { "QVDownloadingIsInProgressNotification" };
inline constexpr QLatin1String kQVDownloadingIsCompletedNotification { "QVDownloadingIsCompletedNotification" };

// Keys of the aggregate-request dictionary and of the collection details ("SiteId" and "ResultCountKey" are
// the contract's).
inline const QString kAggrName = QStringLiteral("aggr_name");
inline const QString kAggrType = QStringLiteral("aggr_type");
inline const QString kAggrCategory = QStringLiteral("aggr_category");
inline const QString kAggrKey = QStringLiteral("aggr_key");
inline const QString kAggrDelegate = QStringLiteral("delegate");
inline const QString kAggrItemList = QStringLiteral("item_list");

// Per-item attributes of a slideshow, and its music file.
inline const QString kItemTransition = QStringLiteral("Item_Transition");
inline const QString kItemTimeDelay = QStringLiteral("Item_TimeDelay");
inline const QString kSlideShowAudioFilePath = QStringLiteral("SlideShow_Audio_File_Path");

// A collection: a keyed, named and ordered set of shared media items, with a type, a media category, a site,
// free-form attributes and counters. The items are kept twice, in a map from identifier to item and in the
// order of identifiers; one item object may be listed by several collections, each of which it knows by key.
//
// Threads: site collections add items on worker threads while the views read on the main thread, so every
// operation on the items, the order, the attributes and the text fields takes mCriticalRegion (recursive: the
// bulk operations call the single ones). Readers get snapshots, never the live map or order. No item is called
// while the lock is held (items call the collections back through the membership rules), so the work on an
// item happens before the lock is taken or after it is let go. The counters are atomics.
//
// Always held by std::shared_ptr. A collection made by the registry's factory is constructed and then given
// initWithInfo(), which registers it; one filled by the user-data loader is constructed only.
class QVAggregate : public std::enable_shared_from_this<QVAggregate> {
public:
    enum AggregateType : int {
        kSiteListingAggregate = 0,
        kSiteSearchAggregate = 1,
        kSmartAggregate = 2,
        kSlideShowAggregate = 3,
        kUserAggregate = 4,
        kDefaultAggregate = 5,
        kTrashAggregate = 6,
        kBurnAggregate = 7,
        kDownloadingAggregate = 8,
        kFavoriteAggregate = 9,
        kSearchInAggregate = 10,
    };
    enum CategoryType : int { kVideoCategory = 0, kPhotoCategory = 1, kMixedCategory = 2 };
    static constexpr int kNotFound = -1;

    QVAggregate();
    virtual ~QVAggregate();
    QVAggregate(const QVAggregate&) = delete;
    QVAggregate& operator=(const QVAggregate&) = delete;

    // Applies the request dictionary (setInfo) and hands the collection to the registry, which registers it and
    // answers the requester. Call it on a collection already held by a std::shared_ptr.
    virtual void initWithInfo(const QVariantMap& info);
    // Name, type, category, key, site, the "item_list" items (each gets the collection as parent) and the
    // results per page, in that order.
    void setInfo(const QVariantMap& info);

    // ---- fields (any thread) ----
    QString aggregateKey() const { return lockedValue(mAggregateKey); }
    void setAggregateKey(const QString& key) { setLockedValue(mAggregateKey, key); }
    QString aggregateName() const { return lockedValue(mAggregateName); }
    void setAggregateName(const QString& name) { setLockedValue(mAggregateName, name); }
    int aggregateType() const { return mAggregateType.load(); }
    void setAggregateType(int type) { mAggregateType.store(type); }
    int aggregateCategoryType() const { return mAggregateCategoryType.load(); }
    void setAggregateCategoryType(int category) { mAggregateCategoryType.store(category); }
    QString siteKey() const { return lockedValue(mSiteKey); }
    void setSiteKey(const QString& siteKey) { setLockedValue(mSiteKey, siteKey); }
    int numberOfResultsPerPage() const { return mResultsCountPerPage.load(); }
    void setNumberOfResultsPerPage(int count) { mResultsCountPerPage.store(count); }
    QVariantMap aggregateAttributes() const; // a copy
    void setAggregateAttributes(const QVariantMap& attributes);

    // ---- items ----
    // Ignored when the item or its identifier is missing or the identifier is already held (even by another
    // item object). The item's parents are not touched.
    void addItem(const QVMediaItemPtr& item);
    // addItem, then the item gets the collection's key as parent; for each item in turn.
    void setItemList(const QList<QVMediaItemPtr>& items);
    // Inserts at the position (clamped to the order). An identifier already held is left where it is.
    void insertObjectAtIndex(const QVMediaItemPtr& item, int index);
    // Makes room for that many more items, so that a large collection read from a file grows in one step.
    void reserveItems(int count);
    QVMediaItemPtr itemForKey(const QString& itemID) const;
    // Drops the identifier from the map and the order; the item's parents are not touched.
    void removeItemForKey(const QString& itemID);
    void removeObjectAtIndex(int index);
    QVMediaItemPtr objectAtIndex(int index) const; // nullptr out of range
    int indexOfObject(const QVMediaItemPtr& item) const; // by identifier; kNotFound when absent
    int indexOfObjectIdenticalTo(const QVMediaItemPtr& item) const; // the same item object; kNotFound else
    int count() const;
    QHash<QString, QVMediaItemPtr> itemList() const; // a snapshot of the map
    QList<QVMediaItemPtr> allValues() const; // the items, map order
    void getItems(QList<QVMediaItemPtr>& items) const; // appends the items in collection order
    QList<QVMediaItemPtr> items() const; // the items in collection order
    // Goes up with every change of which items the collection holds or of their order (any thread): a reader
    // that saw the same count has the items as they stand.
    quint64 itemsChangeCount() const { return mItemsChanges.load(); }
    QStringList keyArray() const; // the order of identifiers
    // Positions out of range are skipped; the result follows the positions in ascending order.
    QList<QVMediaItemPtr> objectsAtIndexes(const QList<int>& indexes) const;
    QStringList keysAtIndexes(const QList<int>& indexes) const;
    QList<int> indexesOfKeys(const QStringList& itemIDs) const; // ascending; identifiers not held are skipped
    QList<QVMediaItemPtr> objectsForKeys(const QStringList& itemIDs) const; // identifiers not held are skipped
    bool containsObject(const QVMediaItemPtr& item) const;
    bool isItemPresent(const QVMediaItemPtr& item) const;
    // Hands the items at the positions to the membership rules, which decide what deleting them here means.
    void deleteItemsWithIndexes(const QList<int>& indexes);
    // Cancels the download of every item at the positions (all positions when none are given) that is
    // downloading or paused, from the highest position down.
    void cancelDownloadItemsWithIndexes(const std::optional<QList<int>>& indexes = std::nullopt);
    // Permanent removal: the items leave the collection and lose it as parent, and their cached thumbnails go
    // (in a site search only for items never downloaded). From the Trash an item leaves the program: it loses its
    // library, returns to state 0, loses its file (unless a slideshow still shows it), its thumbnail file and a
    // video's restricted mark, and leaves the burn collection through the membership rules.
    void removeItems(const QList<QVMediaItemPtr>& items);
    void removeAllItems();

    // ---- attributes ----
    void addAggregateAttributeForKey(const QVariant& value, const QString& key);
    QVariant aggregateAttributeForKey(const QString& key) const;
    // The per-item attribute map of the item at the position (made when missing); ignored out of range.
    void setAttributeForObjectAtIndexForKey(const QVariant& value, int index, const QString& key);
    QVariant attributeForObjectAtIndexForKey(int index, const QString& key) const;
    // For every identifier in collection order, the item's "Item_Transition" when the key is "Item_Transition",
    // else its "Item_TimeDelay"; an invalid QVariant for an item without per-item attributes.
    QVariantList attributesForKey(const QString& key) const;
    // The per-item attribute map stored under an identifier (empty when none).
    QVariantMap attributesOfItemWithKey(const QString& itemID) const;
    void setAttributesOfItemWithKey(const QVariantMap& attributes, const QString& itemID);

    // ---- counters (main thread; readable anywhere) ----
    int unviewedItemsCount() const { return mUnviewedItemsCount.load(); }
    void setUnviewedItemsCount(int count) { mUnviewedItemsCount.store(count); }
    void incrementUnviewedItemsCount();
    void decrementUnviewedItemsCount(); // not below 0
    int itemsDownloadingCount() const { return mItemsDownloadingCount.load(); }
    int initialItemsDownloadingCount() const { return mInitialItemsDownloadingCount.load(); }
    int totalItemCount() const { return mTotalItemCount.load(); }
    // +1; posts "QVDownloadingIsInProgressNotification" when the count has become 1.
    void incrementItemsDownloadingCount();
    // −1 on both counts (not below 0); posts "QVDownloadingIsCompletedNotification" whenever the count is 0.
    void decrementItemsDownloadingCount();
    void incrementInitialItemsDownloadingCount();
    void decrementInitialItemsDownloadingCount(); // not below 0
    void resetItemsDownloadingCount(); // no notification

    // {"aggr_key", "aggr_name", "aggr_type", "aggr_category"}
    QVariantMap aggregateDetailsOfAggregate() const;

    // ---- sorting (main thread) ----
    // Sorts the order by the column whose localized title is the parameter: "Name", "Rating", "Size",
    // "Downloaded On", "Format", "Rank", "Site Information". An unknown title keeps the order. Stable.
    void sortForTheParameterInOrder(const QString& columnTitle, bool ascending);
    // The same over the positions first..last (both included, clamped to the order); the rest stays in place.
    void sortForTheParameterInOrderStartIndexEndIndex(const QString& columnTitle, bool ascending, int first, int last);

    // ---- hooks of the collections that keep a download schedule (nothing here) ----
    // The favourites folder recomputes its state from its items.
    virtual void setState() { }
    // An item was deleted from the favourites folder.
    virtual void itemDeletedFromAggregate() { }
    // One item of a smart folder's run is done.
    virtual void decrementTotalItemCount() { }

    // ---- property-list forms ----
    static QVariant variantFromItems(const QList<QVMediaItemPtr>& items);
    static QList<QVMediaItemPtr> itemsFromVariant(const QVariant& value); // entries that are no items skipped
    // The collection as a notification object or dictionary value (std::shared_ptr<QVAggregate>).
    QVariant selfVariant() const;

protected:
    // Hands the collection to the registry (controllerDidReceiveAggregate), which registers it and answers the
    // requester.
    void registerWithRegistry();
    // Replaces the order of identifiers. Identifiers not in the map and repeated ones are dropped, and items
    // of the map that the new order leaves out keep their place after it, so the map and the order still
    // name the same items.
    void setKeyArray(const QStringList& order);

    mutable std::recursive_mutex mCriticalRegion; // guards the fields from here to mKeyArray
    QHash<QString, QVMediaItemPtr> mItemList;
    QString mAggregateKey;
    QString mAggregateName;
    QString mSiteKey;
    QVariantMap mAggregateAttributes;
    QStringList mKeyArray;
    std::atomic<quint64> mItemsChanges { 0 }; // bumped under mCriticalRegion with every change of the two above

    std::atomic<int> mAggregateType { 0 };
    std::atomic<int> mAggregateCategoryType { 0 };
    std::atomic<int> mUnviewedItemsCount { 0 };
    std::atomic<int> mItemsDownloadingCount { 0 };
    std::atomic<int> mResultsCountPerPage { 0 };
    std::atomic<int> mInitialItemsDownloadingCount { 0 };
    std::atomic<int> mTotalItemCount { 0 };

private:
    template <class T> T lockedValue(const T& field) const
    {
        std::lock_guard lock(mCriticalRegion);
        return field;
    }
    template <class T> void setLockedValue(T& field, const T& value)
    {
        std::lock_guard lock(mCriticalRegion);
        field = value;
    }
    void leaveForGood(const QVMediaItemPtr& item);
};
