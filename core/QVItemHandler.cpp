/*
 * Moves media items between the downloading collection, the photo and video libraries, the
 * favourites and the Trash, and posts notifications about those moves. Collections are found in
 * two steps: a role gives a key from mKeyToDefaultAggregates, and the registry gives the
 * collection for that key. Download events pass through one counting method that raises or lowers
 * the counts of an item's parent collections. mDownloadShown remembers whether the downloading
 * collection has been announced, so it is announced again after it empties. The roles must be
 * recorded before the methods that use them can find their collections.
 */
#include "core/QVItemHandler.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVMediaItem.h"
#include "platform/NotificationCenter.h"

QVItemHandler::QVItemHandler(QVAggregateRegistryInterface* registry)
    : mRegistry(registry)
{
}

QVItemHandler::~QVItemHandler() = default;

QVAggregateRegistryInterface* QVItemHandler::registry() const
{
    if (mRegistry)
        return mRegistry;
    // The program's registry lives until the end of the process.
    return QVAggregateRegistryInterface::aggregateRegistry().get();
}

// Null for an empty key or when there is no registry, which is why callers here test the result
// before using it.
std::shared_ptr<QVAggregate> QVItemHandler::aggregateForKey(const QString& key) const
{
    QVAggregateRegistryInterface* const directory = registry();
    if (!directory || key.isEmpty())
        return nullptr;
    return directory->aggregateForKey(key);
}

void QVItemHandler::post(const QString& name, const QVariantMap& userInfo)
{
    NotificationCenter::defaultCenter().post(name, QVariant::fromValue(this), userInfo);
}

void QVItemHandler::postUnviewedCount(const QString& name, const QVAggregate& library)
{
    // No object: the source list matches these by key.
    NotificationCenter::defaultCenter().post(
        name, {}, { { kAggrKey, library.aggregateKey() }, { kUnviewedItemCount, library.unviewedItemsCount() } });
}

void QVItemHandler::incrementAutoSaveCount()
{
    if (QVAggregateRegistryInterface* const directory = registry())
        directory->incrementAutoSaveCount();
}

// ---- roles ----

QString QVItemHandler::roleKeyForAggregate(const QVAggregate& aggregate)
{
    switch (aggregate.aggregateType()) {
    case QVAggregate::kDefaultAggregate:
        return aggregate.aggregateCategoryType() == QVAggregate::kPhotoCategory ? kPhotoAggregateRole
                                                                                : kVideoAggregateRole;
    case QVAggregate::kTrashAggregate:
        return kTrashAggregateRole;
    case QVAggregate::kDownloadingAggregate:
        return kDownloadingAggregateRole;
    case QVAggregate::kFavoriteAggregate:
        return kFavoriteAggregateRole;
    default:
        return {};
    }
}

void QVItemHandler::addAggregateKeyForKey(const QString& aggregateKey, const QString& roleKey)
{
    std::lock_guard lock(mRoleLock);
    // A later call for the same role replaces the earlier key.
    mKeyToDefaultAggregates.insert(roleKey, aggregateKey);
}

QString QVItemHandler::aggregateKeyForRole(const QString& roleKey) const
{
    std::lock_guard lock(mRoleLock);
    return mKeyToDefaultAggregates.value(roleKey);
}

std::shared_ptr<QVAggregate> QVItemHandler::aggregateForRole(const QString& roleKey) const
{
    // The role lock is already released when the registry is asked, so it is not held across that
    // call. An unrecorded role gives an empty key and so a null collection.
    return aggregateForKey(aggregateKeyForRole(roleKey));
}

std::shared_ptr<QVAggregate> QVItemHandler::getDownloadingAggregate() const
{
    return aggregateForRole(kDownloadingAggregateRole);
}

QString QVItemHandler::trashAggregateKey() const
{
    return aggregateKeyForRole(kTrashAggregateRole);
}

std::shared_ptr<QVAggregate> QVItemHandler::defaultAggregateOfTheItemOfType(int itemType) const
{
    // Item types other than photo belong to the video library.
    return aggregateForRole(itemType == QVMediaItem::kPhotoItem ? kPhotoAggregateRole : kVideoAggregateRole);
}

bool QVItemHandler::isTrashEmpty() const
{
    const std::shared_ptr<QVAggregate> trash = aggregateForRole(kTrashAggregateRole);
    // A missing Trash counts as empty.
    return !trash || trash->count() < 1;
}

// The type plays no part: the ID alone decides the match.
QVMediaItemPtr QVItemHandler::itemExistsForKeyItemType(const QString& itemID, int /*itemType*/) const
{
    return itemFinder().find(itemID);
}

// Takes the list of collections once, so one finder can serve many lookups without asking the
// registry again. The shared pointers keep those collections alive as long as the finder;
// collections created later are not in it. A collection to pass over is matched by address.
QVItemHandler::ItemFinder QVItemHandler::itemFinder(const QVAggregate* passOver) const
{
    ItemFinder finder;
    if (QVAggregateRegistryInterface* const directory = registry())
        finder.mAggregates = directory->aggregateList();
    if (passOver)
        finder.mAggregates.removeIf(
            [passOver](const std::shared_ptr<QVAggregate>& aggregate) { return aggregate.get() == passOver; });
    return finder;
}

QVMediaItemPtr QVItemHandler::ItemFinder::find(const QString& itemID) const
{
    if (itemID.isEmpty())
        return nullptr;
    // The first collection holding the ID wins, in the registry's list order.
    for (const std::shared_ptr<QVAggregate>& aggregate : mAggregates) {
        if (!aggregate)
            continue;
        if (QVMediaItemPtr item = aggregate->itemForKey(itemID))
            return item;
    }
    return nullptr;
}

// ---- download events ----

void QVItemHandler::addItemToDownloading(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregate> downloading = getDownloadingAggregate();
    QVariantMap userInfo;
    // Only the change from hidden to shown announces the collection. If it exists, it is announced
    // here and the item is added further down; if not, it is created with the item already inside.
    if (!mDownloadShown.load()) {
        if (downloading) {
            userInfo.insert(kAggregateInfoKey, downloading->selfVariant());
            post(kQVDownloadsAggregateAddNotification, userInfo);
        } else if (QVAggregateRegistryInterface* const directory = registry()) {
            // The registry answers at once through aggregateDidCreate(), which counts the item.
            directory->createDownloadingAggregateWithItem({ item });
        }
        mDownloadShown.store(true);
    }
    // The local pointer was read before any creation, so it is still null when the collection was
    // just created. That skips this block, and the item is not added or counted a second time
    // after aggregateDidCreate().
    if (downloading && !downloading->isItemPresent(item)) {
        const QString key = downloading->aggregateKey();
        item->addParentAggregateWithKey(key);
        downloading->addItem(item);
        updateDownloadingCountOfAllTheParentAggregatesOfItem(true, item);
        userInfo.insert(kAggrKey, key);
        // The map is shared with the announcement above, so for the first item this notification
        // also carries the collection's info.
        post(kQVNewItemIsAddedNotification, userInfo);
    }
}

void QVItemHandler::aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate)
{
    if (!aggregate || aggregate->aggregateType() != QVAggregate::kDownloadingAggregate)
        return;
    // The role is recorded before the notification goes out, so a receiver that asks for the
    // downloading collection finds it.
    addAggregateKeyForKey(aggregate->aggregateKey(), kDownloadingAggregateRole);
    post(kQVDownloadsAggregateAddNotification, { { kAggregateInfoKey, aggregate->selfVariant() } });
    if (const QVMediaItemPtr first = aggregate->objectAtIndex(0))
        updateDownloadingCountOfAllTheParentAggregatesOfItem(true, first);
}

// Moves the item from downloading to its library, drops it from the favourites and raises the
// library's unviewed count. The item's state must already be kDownloaded on entry, because
// removeItemFromDefaults() reports it in its notification.
void QVItemHandler::itemDidFinishDownload(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    removeItemFromDefaults(item);
    addItemToDefaults(item);
    removeItemFromFavoriteIfpresent(item);
    if (const std::shared_ptr<QVAggregate> library = defaultAggregateOfTheItemOfType(item->itemType())) {
        library->incrementUnviewedItemsCount();
        postUnviewedCount(kQVNewItemIsDownloadedNotification, *library);
    }
    incrementAutoSaveCount();
    // A finished download is saved at once: its file is on disk, and a crash must not leave it unknown.
    if (QVAggregateRegistryInterface* const directory = registry())
        directory->saveSoon();
}

void QVItemHandler::removeItemFromDefaults(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    // The counts are given back before the early returns, so this also happens while the
    // downloading collection is hidden or does not exist.
    updateDownloadingCountOfAllTheParentAggregatesOfItem(false, item);
    if (!mDownloadShown.load())
        return;
    const std::shared_ptr<QVAggregate> downloading = getDownloadingAggregate();
    if (!downloading)
        return;
    const QString key = downloading->aggregateKey();
    if (downloading->isItemPresent(item)) {
        downloading->removeItemForKey(item->itemID());
        const int downloaded = item->state() == QVMediaItem::kDownloaded ? 1 : 0;
        post(kQVItemIsRemovedNotification, { { kAggrKey, key }, { kDownloadOrFavoriteDownlodedState, downloaded } });
        item->removeParentAggregateWithKey(key);
        item->deleteThumbnailImage();
    }
    // Emptied: hidden, but kept (and saved), so that the next download shows the same collection again.
    if (downloading->count() == 0) {
        mDownloadShown.store(false);
        post(kQVDownloadsAggregateRemoveNotification,
            { { kAggrKey, key }, { kAggrType, downloading->aggregateType() } });
    }
}

void QVItemHandler::addItemToDefaults(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregate> library = defaultAggregateOfTheItemOfType(item->itemType());
    // An item already in its library is left alone and nothing is posted.
    if (!library || library->isItemPresent(item))
        return;
    const QString key = library->aggregateKey();
    item->addParentAggregateWithKey(key);
    library->addItem(item);
    post(kQVNewItemIsAddedNotification, { { kAggrKey, key } });
}

void QVItemHandler::removeItemFromFavoriteIfpresent(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregate> favorites = aggregateForRole(kFavoriteAggregateRole);
    if (!favorites || !favorites->isItemPresent(item))
        return;
    const QString key = favorites->aggregateKey();
    favorites->removeItemForKey(item->itemID());
    // Sends 2 where removal from the downloading collection sends 0 or 1, so receivers can tell
    // the two apart.
    post(kQVItemIsRemovedNotification, { { kAggrKey, key }, { kDownloadOrFavoriteDownlodedState, 2 } });
    item->removeParentAggregateWithKey(key);
    item->deleteThumbnailImage();
}

// The item stays in the downloading collection while paused; only its share of the counts is
// released, and resuming claims it again.
void QVItemHandler::downloadOfTheItemIsPaused(const QVMediaItemPtr& item)
{
    updateDownloadingCountOfAllTheParentAggregatesOfItem(false, item);
}

void QVItemHandler::downloadOfTheItemIsResumed(const QVMediaItemPtr& item)
{
    updateDownloadingCountOfAllTheParentAggregatesOfItem(true, item);
}

void QVItemHandler::updateDownloadingCountOfAllTheParentAggregatesOfItem(bool up, const QVMediaItemPtr& item)
{
    if (!item)
        return;
    // The item itself hands out the keys to update, so the same parents that were claimed can be
    // released even if its memberships have changed.
    const QStringList keys = up ? item->claimDownloadingCount() : item->releaseDownloadingCount();
    for (const QString& key : keys) {
        const std::shared_ptr<QVAggregate> parent = aggregateForKey(key);
        if (!parent)
            continue;
        if (up)
            parent->incrementItemsDownloadingCount();
        else
            parent->decrementItemsDownloadingCount();
    }
    if (up)
        return;
    // A download that ended or paused before its transfer began was counted as asked for, never as downloading:
    // that count is taken back here (a parent counted as downloading took both back above).
    QStringList takenBack = keys;
    // Each key in takenBack cancels one requested entry. With keys A and B released as downloading
    // and A, B and C as requested, A and B are skipped and only C's initial count is lowered here.
    for (const QString& key : item->releaseRequestedCount()) {
        if (takenBack.removeOne(key))
            continue;
        if (const std::shared_ptr<QVAggregate> parent = aggregateForKey(key))
            parent->decrementInitialItemsDownloadingCount();
    }
}

void QVItemHandler::incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const QStringList keys = item->parentAggregates();
    QStringList counted;
    for (const QString& key : keys) {
        if (const std::shared_ptr<QVAggregate> parent = aggregateForKey(key)) {
            parent->incrementInitialItemsDownloadingCount();
            counted.append(key);
        }
    }
    // Only parents that were found and raised are noted, so the later release lowers no count that
    // was not raised here.
    item->noteRequestedCount(counted);
}

// ---- viewing ----

void QVItemHandler::downloadedItemIsViewed(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregate> library = defaultAggregateOfTheItemOfType(item->itemType());
    if (!library)
        return;
    // The item's state is not checked, so call this once for an item that becomes viewed; a
    // repeated call lowers the count again.
    library->decrementUnviewedItemsCount();
    postUnviewedCount(kQVNewItemIsViewedNotification, *library);
    incrementAutoSaveCount();
}

void QVItemHandler::itemIsMarkedAsUnviewed(const QVMediaItemPtr& item)
{
    if (!item)
        return;
    const std::shared_ptr<QVAggregate> library = defaultAggregateOfTheItemOfType(item->itemType());
    if (!library)
        return;
    library->incrementUnviewedItemsCount();
    // Shares its notification with a finished download, since both raise the library's unviewed
    // count.
    postUnviewedCount(kQVNewItemIsDownloadedNotification, *library);
    incrementAutoSaveCount();
}

// ---- deleting ----

void QVItemHandler::deleteMediaItemFromAggregateWithKey(const QVMediaItemPtr& item, const QString& aggregateKey)
{
    if (!item)
        return;
    const QString itemID = item->itemID();
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(aggregateKey);
    const bool fromLibrary = !aggregateKey.isEmpty()
        && (aggregateKey == aggregateKeyForRole(kPhotoAggregateRole)
            || aggregateKey == aggregateKeyForRole(kVideoAggregateRole));
    // Stays null for a collection other than the two libraries, which sends those deletions to the
    // branch that ends a single membership.
    const std::shared_ptr<QVAggregate> trash = fromLibrary ? aggregateForRole(kTrashAggregateRole) : nullptr;

    if (trash) {
        // To the Trash. The item keeps the keys of the collections it leaves, so that a restore puts it back;
        // slideshows, burn collections and site collections keep it.
        const QStringList parentsBefore = item->parentAggregates();
        // Read before the item is added, so that deleting something already in the Trash is not
        // taken for a new arrival.
        const bool added = !trash->isItemPresent(item);
        trash->addItem(item);
        item->addParentAggregateWithKey(trash->aggregateKey());
        if (item->state() == QVMediaItem::kDownloaded && aggregate)
            aggregate->decrementUnviewedItemsCount();
        // Runs over the list taken before the Trash became a parent. An item in the photo library,
        // a user collection and a slideshow leaves the first two and stays in the slideshow.
        for (const QString& key : parentsBefore) {
            const std::shared_ptr<QVAggregate> parent = aggregateForKey(key);
            if (!parent)
                continue;
            const int type = parent->aggregateType();
            if (type == QVAggregate::kSmartAggregate || type == QVAggregate::kUserAggregate
                || type == QVAggregate::kDefaultAggregate)
                parent->removeItemForKey(itemID);
        }
        // Posted only when the Trash goes from empty to one item; further arrivals are silent.
        if (added && trash->count() == 1)
            post(kQVItemIsAddedToTrashNotification);
    } else {
        // Any other collection (or a library while no Trash exists): only this membership ends.
        if (aggregate)
            aggregate->removeItemForKey(itemID);
        // Done even when no collection answers to the key, so the item does not keep a stale
        // parent.
        if (!aggregateKey.isEmpty())
            item->removeParentAggregateWithKey(aggregateKey);
    }

    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (aggregate && aggregate->aggregateType() == QVAggregate::kBurnAggregate)
        center.post(kQVItemsAreDeletedFromBurnCollectionNotification, QVariant::fromValue(item),
            { { kBurnItems, aggregate->count() } });
    else
        center.post(kQVItemIsDeletedNotification, QVariant::fromValue(item));

    // Comes after the removal because the favourites folder works out its state from the items
    // that remain.
    if (aggregate && aggregate->aggregateType() == QVAggregate::kFavoriteAggregate)
        aggregate->itemDeletedFromAggregate();
}

void QVItemHandler::deleteItemsFromAggregateWithKey(const QList<QVMediaItemPtr>& items, const QString& aggregateKey)
{
    const std::shared_ptr<QVAggregate> aggregate = aggregateForKey(aggregateKey);
    // Deleting single items posts no unviewed count, so the value is kept here and compared after
    // the loop. If three deletions take a library from 5 to 2, one notification with 2 goes out.
    const int unviewedBefore = aggregate && aggregate->aggregateType() == QVAggregate::kDefaultAggregate
        ? aggregate->unviewedItemsCount()
        : 0;
    for (const QVMediaItemPtr& item : items)
        deleteMediaItemFromAggregateWithKey(item, aggregateKey);
    if (aggregate && aggregate->unviewedItemsCount() != unviewedBefore)
        postUnviewedCount(kQVNewItemIsViewedNotification, *aggregate);
    // Counted once for the whole batch, however many items it holds.
    incrementAutoSaveCount();
}
