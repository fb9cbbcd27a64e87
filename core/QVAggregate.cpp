/*
 * Keeps a collection of media items as a hash from identifier to item and a list of identifiers
 * that gives the order. Both change together under mCriticalRegion, so they hold the same
 * identifiers, and each change of either raises mItemsChanges. Readers get lists and copies made
 * under the lock, and can go through them while other threads change the collection. Removal takes
 * an item out under the lock and then runs the item's own steps outside it, while sorting works on
 * a copied run and puts it back only if nothing moved. The download and unviewed counters are
 * atomics beside the lock.
 */
#include "core/QVAggregate.h"

#include "core/QVAggregateRegistryInterface.h"
#include "core/QVItemHandler.h"
#include "core/QVItemSortOrder.h"
#include "core/QVMediaItem.h"
#include "core/QVNaturalCompare.h"
#include "core/contract/QVPluginContract.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/TextValue.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Positions sorted, without repeats, inside 0..count-1.
QList<int> normalizedIndexes(const QList<int>& indexes, int count)
{
    QList<int> result;
    result.reserve(indexes.size());
    for (const int index : indexes) {
        // Positions outside the range are dropped here, so callers can index the order without a
        // check: {3, 1, -1, 3, 9} with a count of 4 becomes {1, 3}.
        if (index >= 0 && index < count)
            result.append(index);
    }
    std::sort(result.begin(), result.end());
    // std::unique drops only neighbouring repeats, so the sort has to come first.
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

// A copy that shares no data with the collection's own container. Qt's implicitly shared containers decide
// whether to change their data in place with a relaxed look at the reference count, so a snapshot that a reader
// drops on another thread while a writer changes the original would race; an unshared copy never does.
template <class Container> Container unsharedCopy(const Container& container)
{
    Container copy = container;
    // The copy alone only raises a reference count. Detaching makes the separate buffer now, while
    // the caller still holds the lock.
    copy.detach();
    return copy;
}

// The same for an attribute value: maps, lists and texts are rebuilt, so that nothing a reader keeps is shared
// with the attributes map (a writer's detach check would otherwise race with the reader's release).
QVariant unsharedValue(const QVariant& value)
{
    // Containers are rebuilt level by level through recursion, so a map inside a list inside a map
    // is also separated from the original.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap copy;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            copy.insert(QString(it.key().constData(), it.key().size()), unsharedValue(it.value()));
        return copy;
    }
    case QMetaType::QVariantList: {
        QVariantList copy;
        const QVariantList list = value.toList();
        for (const QVariant& entry : list)
            copy.append(unsharedValue(entry));
        return copy;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        // A null text is kept null, as building it from its characters and size would turn it into
        // an empty but non-null one.
        return text.isNull() ? QVariant(QString()) : QVariant(QString(text.constData(), text.size()));
    }
    default:
        // Built from the type and the content because a plain QVariant copy may share its storage
        // with the original. An invalid value stays invalid.
        return value.isValid() ? QVariant(value.metaType(), value.constData()) : QVariant();
    }
}

// Lowers a counter by one unless it is at 0 already.
void decrementNotBelowZero(std::atomic<int>& counter)
{
    int value = counter.load();
    // A failed exchange loads the current number into value, so the test against 0 is made again
    // before the next try. If two threads both read 1, one stores 0 and the other then sees 0 and
    // stops.
    while (value > 0 && !counter.compare_exchange_weak(value, value - 1)) { }
}

// Pairs an identifier with its sort value, which is worked out once per item before the sort
// instead of at each comparison.
struct SortEntry {
    QString itemID;
    QVItemSortOrder::Value value;
};

// A worker may add items while the main thread sorts; the sorted run is put back only when the run is still
// as it was read, else read again.
constexpr int kSortAttempts = 8;

} // namespace

QVAggregate::QVAggregate() = default;

QVAggregate::~QVAggregate() = default;

void QVAggregate::initWithInfo(const QVariantMap& info)
{
    setInfo(info);
    // Registered last, so the registry receives a collection that already has its key and items.
    registerWithRegistry();
}

void QVAggregate::registerWithRegistry()
{
    // Empty while no shared pointer owns the object, as in a constructor or for an object on the
    // stack. shared_from_this() would throw in that case.
    const std::shared_ptr<QVAggregate> self = weak_from_this().lock();
    if (!self) {
        qWarning("QVAggregate: initWithInfo on a collection that no shared pointer holds; not registered");
        return;
    }
    if (const std::shared_ptr<QVAggregateRegistryInterface> registry
        = QVAggregateRegistryInterface::aggregateRegistry())
        registry->controllerDidReceiveAggregate(self);
}

void QVAggregate::setInfo(const QVariantMap& info)
{
    setAggregateName(info.value(kAggrName).toString());
    setAggregateType(static_cast<int>(TextValue::intValue(info.value(kAggrType))));
    setAggregateCategoryType(static_cast<int>(TextValue::intValue(info.value(kAggrCategory))));
    // The key must be set before the items below, because setItemList reads it and gives it to
    // each item as its parent's key.
    setAggregateKey(info.value(kAggrKey).toString());
    setSiteKey(info.value(QVContract::kSiteId).toString());
    // Without a list in the info the items stay as they are. With one, its items are added to
    // those already held.
    if (info.contains(kAggrItemList))
        setItemList(itemsFromVariant(info.value(kAggrItemList)));
    setNumberOfResultsPerPage(static_cast<int>(TextValue::intValue(info.value(QVContract::kResultCountKey))));
}

// ---- fields ----

QVariantMap QVAggregate::aggregateAttributes() const
{
    std::lock_guard lock(mCriticalRegion);
    return unsharedValue(mAggregateAttributes).toMap();
}

void QVAggregate::setAggregateAttributes(const QVariantMap& attributes)
{
    std::lock_guard lock(mCriticalRegion);
    mAggregateAttributes = attributes;
}

// ---- items ----

void QVAggregate::addItem(const QVMediaItemPtr& item)
{
    insertObjectAtIndex(item, std::numeric_limits<int>::max()); // the position is cut to the end
}

// Adds at the end and removes nothing. An identifier already held keeps its first item and its
// place. addItem releases the lock before the item is told of its new parent.
void QVAggregate::setItemList(const QList<QVMediaItemPtr>& items)
{
    const QString key = aggregateKey();
    for (const QVMediaItemPtr& item : items) {
        if (!item)
            continue;
        addItem(item);
        item->addParentAggregateWithKey(key);
    }
}

void QVAggregate::insertObjectAtIndex(const QVMediaItemPtr& item, int index)
{
    if (!item)
        return;
    const QString itemID = item->itemID();
    if (itemID.isEmpty())
        return;
    std::lock_guard lock(mCriticalRegion);
    // A second entry of one identifier in the order would break the map/order pairing. One lookup finds the
    // place or the entry already there.
    const qsizetype held = mItemList.size();
    // operator[] creates an empty slot for an unknown identifier, so the map grows exactly when
    // the item is new. An unchanged size means a duplicate, and the item already held stays.
    QVMediaItemPtr& slot = mItemList[itemID];
    if (mItemList.size() == held)
        return;
    slot = item;
    // The position is cut to the valid range: with 5 items, -3 inserts at 0 and the largest int at
    // 5, the end.
    mKeyArray.insert(std::clamp(index, 0, static_cast<int>(mKeyArray.size())), itemID);
    ++mItemsChanges;
}

void QVAggregate::reserveItems(int count)
{
    if (count <= 0)
        return;
    std::lock_guard lock(mCriticalRegion);
    // The count is room on top of what is held: 20 items and a count of 50 reserve 70 places.
    mItemList.reserve(mItemList.size() + count);
    mKeyArray.reserve(mKeyArray.size() + count);
}

QVMediaItemPtr QVAggregate::itemForKey(const QString& itemID) const
{
    std::lock_guard lock(mCriticalRegion);
    return mItemList.value(itemID);
}

void QVAggregate::removeItemForKey(const QString& itemID)
{
    std::lock_guard lock(mCriticalRegion);
    // An unknown identifier ends here, without the linear search through the order. One removal
    // from the order is enough, as an identifier stands there once. The item's attributes are not
    // touched.
    if (mItemList.remove(itemID)) {
        mKeyArray.removeOne(itemID);
        ++mItemsChanges;
    }
}

void QVAggregate::removeObjectAtIndex(int index)
{
    std::lock_guard lock(mCriticalRegion);
    if (index < 0 || index >= mKeyArray.size())
        return;
    // removeItemForKey takes the lock again on this thread, so mCriticalRegion has to be
    // recursive. Holding it across both steps keeps the position valid until the removal.
    removeItemForKey(mKeyArray.at(index));
}

QVMediaItemPtr QVAggregate::objectAtIndex(int index) const
{
    std::lock_guard lock(mCriticalRegion);
    if (index < 0 || index >= mKeyArray.size())
        return nullptr;
    return mItemList.value(mKeyArray.at(index));
}

// Compares identifiers, so a different object with the same identifier is found too;
// indexOfObjectIdenticalTo asks for the very same object.
int QVAggregate::indexOfObject(const QVMediaItemPtr& item) const
{
    if (!item)
        return kNotFound;
    const QString itemID = item->itemID();
    std::lock_guard lock(mCriticalRegion);
    return static_cast<int>(mKeyArray.indexOf(itemID));
}

int QVAggregate::indexOfObjectIdenticalTo(const QVMediaItemPtr& item) const
{
    if (!item)
        return kNotFound;
    const QString itemID = item->itemID();
    std::lock_guard lock(mCriticalRegion);
    // Another object held under the same identifier does not count as a match, nor does an
    // identifier that is not held, for which value() gives null.
    if (mItemList.value(itemID) != item)
        return kNotFound;
    return static_cast<int>(mKeyArray.indexOf(itemID));
}

int QVAggregate::count() const
{
    std::lock_guard lock(mCriticalRegion);
    return static_cast<int>(mItemList.size());
}

QHash<QString, QVMediaItemPtr> QVAggregate::itemList() const
{
    std::lock_guard lock(mCriticalRegion);
    return unsharedCopy(mItemList);
}

// Comes in the hash's order, which is arbitrary; items() gives the collection's own order.
QList<QVMediaItemPtr> QVAggregate::allValues() const
{
    std::lock_guard lock(mCriticalRegion);
    return mItemList.values();
}

void QVAggregate::getItems(QList<QVMediaItemPtr>& items) const
{
    // Appends and does not clear the caller's list. The this-> is needed because the parameter
    // hides the method of the same name.
    items.append(this->items());
}

QList<QVMediaItemPtr> QVAggregate::items() const
{
    std::lock_guard lock(mCriticalRegion);
    QList<QVMediaItemPtr> result;
    result.reserve(mKeyArray.size());
    for (const QString& itemID : mKeyArray)
        result.append(mItemList.value(itemID));
    return result;
}

QStringList QVAggregate::keyArray() const
{
    std::lock_guard lock(mCriticalRegion);
    return unsharedCopy(mKeyArray);
}

// Answers in ascending position whatever order was asked for: with a, b, c, d held, {3, 1, 1}
// gives b and d.
QList<QVMediaItemPtr> QVAggregate::objectsAtIndexes(const QList<int>& indexes) const
{
    std::lock_guard lock(mCriticalRegion);
    QList<QVMediaItemPtr> result;
    for (const int index : normalizedIndexes(indexes, static_cast<int>(mKeyArray.size())))
        result.append(mItemList.value(mKeyArray.at(index)));
    return result;
}

QStringList QVAggregate::keysAtIndexes(const QList<int>& indexes) const
{
    std::lock_guard lock(mCriticalRegion);
    QStringList result;
    for (const int index : normalizedIndexes(indexes, static_cast<int>(mKeyArray.size())))
        result.append(mKeyArray.at(index));
    return result;
}

QList<int> QVAggregate::indexesOfKeys(const QStringList& itemIDs) const
{
    std::lock_guard lock(mCriticalRegion);
    QList<int> result;
    for (const QString& itemID : itemIDs) {
        const qsizetype index = mKeyArray.indexOf(itemID);
        if (index >= 0)
            result.append(static_cast<int>(index));
    }
    // Unknown identifiers are already left out. This puts the positions in ascending order and
    // merges repeats, so the result does not line up with itemIDs entry by entry.
    return normalizedIndexes(result, static_cast<int>(mKeyArray.size()));
}

// Keeps the order and the repeats of the request, unlike the lookups by position, and skips
// unknown identifiers.
QList<QVMediaItemPtr> QVAggregate::objectsForKeys(const QStringList& itemIDs) const
{
    std::lock_guard lock(mCriticalRegion);
    QList<QVMediaItemPtr> result;
    for (const QString& itemID : itemIDs) {
        const QVMediaItemPtr item = mItemList.value(itemID);
        if (item)
            result.append(item);
    }
    return result;
}

bool QVAggregate::containsObject(const QVMediaItemPtr& item) const
{
    return isItemPresent(item);
}

bool QVAggregate::isItemPresent(const QVMediaItemPtr& item) const
{
    if (!item)
        return false;
    // Membership goes by identifier, so another object with the same identifier counts as present.
    const QString itemID = item->itemID();
    std::lock_guard lock(mCriticalRegion);
    return mItemList.contains(itemID);
}

void QVAggregate::deleteItemsWithIndexes(const QList<int>& indexes)
{
    // Positions are turned into items at once, since they may shift as soon as the lock is
    // released. The deletion itself is the handler's; without a registry or a handler nothing
    // happens.
    const QList<QVMediaItemPtr> doomed = objectsAtIndexes(indexes);
    const std::shared_ptr<QVAggregateRegistryInterface> registry = QVAggregateRegistryInterface::aggregateRegistry();
    const std::shared_ptr<QVItemHandler> handler = registry ? registry->itemHandler() : nullptr;
    if (handler)
        handler->deleteItemsFromAggregateWithKey(doomed, aggregateKey());
}

void QVAggregate::cancelDownloadItemsWithIndexes(const std::optional<QList<int>>& indexes)
{
    // Taken under the lock, cancelled after it: a cancel calls the membership rules, which lock collections.
    QList<QVMediaItemPtr> chosen;
    // No value means the whole collection, while an empty list chooses nothing.
    if (indexes)
        chosen = objectsAtIndexes(*indexes);
    else
        chosen = items();
    // The walk, from last to first, goes over a list of its own, so a cancel that changes the
    // collection does not disturb it.
    for (auto it = chosen.crbegin(); it != chosen.crend(); ++it) {
        const QVMediaItemPtr& item = *it;
        if (!item)
            continue;
        const int state = item->state();
        if (state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused)
            item->cancelDownload();
    }
}

// Membership is not checked: an item that is not listed here still goes through the later steps,
// which for the Trash include removing its file. Pass only items of this collection.
void QVAggregate::removeItems(const QList<QVMediaItemPtr>& items)
{
    // The lock is taken per item for the map and the order only: the item's own steps and the Trash's
    // bookkeeping call other collections, which must never wait on this one's lock.
    const QString key = aggregateKey();
    const int type = aggregateType();
    for (const QVMediaItemPtr& item : items) {
        if (!item)
            continue;
        // Out of the map and the order first, so that no item listed here ever lacks the key as parent.
        removeItemForKey(item->itemID());
        item->removeParentAggregateWithKey(key);
        // A search result not downloaded keeps nothing worth a cached thumbnail; elsewhere the item leaves
        // the views of this collection, so its thumbnail goes.
        if (type != kSiteSearchAggregate || item->state() == QVMediaItem::kNotDownloaded)
            item->deleteThumbnailImage();
        // Only the Trash goes on to the file and the download state; leaving any other collection
        // keeps both.
        if (type == kTrashAggregate)
            leaveForGood(item);
    }
}

void QVAggregate::leaveForGood(const QVMediaItemPtr& item)
{
    const std::shared_ptr<QVAggregateRegistryInterface> registry = QVAggregateRegistryInterface::aggregateRegistry();
    const std::shared_ptr<QVItemHandler> handler = registry ? registry->itemHandler() : nullptr;
    if (handler) {
        // The library collection for this item type stops being a parent as well, so that leaving
        // the Trash does not leave the item tied to it.
        if (const std::shared_ptr<QVAggregate> library = handler->defaultAggregateOfTheItemOfType(item->itemType()))
            item->removeParentAggregateWithKey(library->aggregateKey());
    }
    item->setState(QVMediaItem::kNotDownloaded);
    // A slideshow still shows the file; otherwise nothing refers to it any more.
    if (!registry || !registry->isSlideShowOneOfTheParentAggregatesForItem(item)) {
        // Without a registry no slideshow can be asked about, and the file is removed as well.
        const QString path = item->filePath();
        if (!path.isEmpty())
            QFile::remove(path);
        item->setFilePath(QString());
    }
    // The generated thumbnail goes even when a slideshow keeps the media file.
    const QString thumbnailPath = item->generatedThumbnailPath();
    if (!thumbnailPath.isEmpty())
        QFile::remove(thumbnailPath);
    if (item->itemType() == QVMediaItem::kVideoItem && item->isRestricted())
        item->setIsRestricted(false);
    if (handler) {
        // A handler is only ever obtained from a registry, so registry is not null here. Without a
        // burn collection the handler gets an empty key.
        const std::shared_ptr<QVAggregate> burn = registry->burnAggregate();
        handler->deleteMediaItemFromAggregateWithKey(item, burn ? burn->aggregateKey() : QString());
    }
}

void QVAggregate::removeAllItems()
{
    // Works on the items held at this moment; one added by another thread meanwhile stays.
    removeItems(items());
}

// Takes the order as a wish and keeps the map and the order paired. Unknown identifiers and
// repeats are dropped, and held ones not mentioned follow in their old order: with a, b, c, d
// held, {c, x, a, c} gives c, a, b, d.
void QVAggregate::setKeyArray(const QStringList& order)
{
    std::lock_guard lock(mCriticalRegion);
    QStringList result;
    result.reserve(mItemList.size());
    QSet<QString> seen;
    for (const QString& itemID : order) {
        if (mItemList.contains(itemID) && !seen.contains(itemID)) {
            seen.insert(itemID);
            result.append(itemID);
        }
    }
    for (const QString& itemID : std::as_const(mKeyArray)) {
        if (!seen.contains(itemID))
            result.append(itemID);
    }
    mKeyArray = result;
    ++mItemsChanges;
}

// ---- attributes ----

void QVAggregate::addAggregateAttributeForKey(const QVariant& value, const QString& key)
{
    // One map serves both the collection's own attributes, under their names, and each item's
    // attributes, as a nested map under its identifier. A name equal to an item's identifier would
    // replace that item's attributes.
    std::lock_guard lock(mCriticalRegion);
    mAggregateAttributes.insert(key, value);
}

QVariant QVAggregate::aggregateAttributeForKey(const QString& key) const
{
    std::lock_guard lock(mCriticalRegion);
    return unsharedValue(mAggregateAttributes.value(key));
}

void QVAggregate::setAttributeForObjectAtIndexForKey(const QVariant& value, int index, const QString& key)
{
    std::lock_guard lock(mCriticalRegion);
    if (index < 0 || index >= mKeyArray.size())
        return;
    const QString& itemID = mKeyArray.at(index);
    // The nested map comes out of the QVariant as a copy, so it has to be stored back after the
    // change. An item without attributes starts from an empty map, and its other attributes
    // survive the insert.
    QVariantMap attributes = mAggregateAttributes.value(itemID).toMap();
    attributes.insert(key, value);
    mAggregateAttributes.insert(itemID, attributes);
}

QVariant QVAggregate::attributeForObjectAtIndexForKey(int index, const QString& key) const
{
    std::lock_guard lock(mCriticalRegion);
    if (index < 0 || index >= mKeyArray.size())
        return {};
    return unsharedValue(mAggregateAttributes.value(mKeyArray.at(index)).toMap().value(key));
}

QVariantList QVAggregate::attributesForKey(const QString& key) const
{
    // Every key other than kItemTransition is answered with the time delays.
    const QString& attribute = key == kItemTransition ? kItemTransition : kItemTimeDelay;
    std::lock_guard lock(mCriticalRegion);
    QVariantList result;
    result.reserve(mKeyArray.size());
    // Each item gets an entry, invalid where the attribute is not set, so the result lines up with
    // the positions in the order.
    for (const QString& itemID : mKeyArray)
        result.append(unsharedValue(mAggregateAttributes.value(itemID).toMap().value(attribute)));
    return result;
}

QVariantMap QVAggregate::attributesOfItemWithKey(const QString& itemID) const
{
    std::lock_guard lock(mCriticalRegion);
    return unsharedValue(mAggregateAttributes.value(itemID)).toMap();
}

void QVAggregate::setAttributesOfItemWithKey(const QVariantMap& attributes, const QString& itemID)
{
    std::lock_guard lock(mCriticalRegion);
    // Replaces all attributes of the identifier, where setAttributeForObjectAtIndexForKey changes
    // one. The identifier need not be in the collection.
    mAggregateAttributes.insert(itemID, attributes);
}

// ---- counters ----

void QVAggregate::incrementUnviewedItemsCount()
{
    ++mUnviewedItemsCount;
}

void QVAggregate::decrementUnviewedItemsCount()
{
    decrementNotBelowZero(mUnviewedItemsCount);
}

void QVAggregate::incrementItemsDownloadingCount()
{
    // The increment returns the new value in one atomic step, so only the call that goes from 0 to
    // 1 announces the start; a second download adds no notification.
    if (++mItemsDownloadingCount == 1)
        NotificationCenter::defaultCenter().post(kQVDownloadingIsInProgressNotification, selfVariant());
}

void QVAggregate::decrementItemsDownloadingCount()
{
    decrementNotBelowZero(mItemsDownloadingCount);
    decrementNotBelowZero(mInitialItemsDownloadingCount);
    // Posted whenever the count reads 0 after the step, even if it was 0 before, so receivers have
    // to accept repeats. With two downloads, the first call leaves 1 and stays silent and the
    // second posts.
    if (mItemsDownloadingCount.load() == 0)
        NotificationCenter::defaultCenter().post(kQVDownloadingIsCompletedNotification, selfVariant());
}

void QVAggregate::incrementInitialItemsDownloadingCount()
{
    ++mInitialItemsDownloadingCount;
}

void QVAggregate::decrementInitialItemsDownloadingCount()
{
    decrementNotBelowZero(mInitialItemsDownloadingCount);
}

void QVAggregate::resetItemsDownloadingCount()
{
    // Sets both counters back without posting a completion.
    mItemsDownloadingCount.store(0);
    mInitialItemsDownloadingCount.store(0);
}

QVariantMap QVAggregate::aggregateDetailsOfAggregate() const
{
    // Uses the same keys that setInfo reads, but leaves out the items, the site key and the page
    // size.
    return {
        { kAggrKey, aggregateKey() },
        { kAggrName, aggregateName() },
        { kAggrType, aggregateType() },
        { kAggrCategory, aggregateCategoryType() },
    };
}

// ---- sorting ----

void QVAggregate::sortForTheParameterInOrder(const QString& columnTitle, bool ascending)
{
    // An empty collection gives a last position of -1, which the range check in the sort turns
    // into nothing to do.
    sortForTheParameterInOrderStartIndexEndIndex(columnTitle, ascending, 0, count() - 1);
}

// Both ends are inclusive. Each attempt copies the run under the lock, sorts it without the lock,
// and takes the lock again to put it back.
void QVAggregate::sortForTheParameterInOrderStartIndexEndIndex(
    const QString& columnTitle, bool ascending, int first, int last)
{
    const QVItemSortOrder order(columnTitle, ascending, aggregateType());
    if (!order.isValid())
        return;
    for (int attempt = 0; attempt < kSortAttempts; ++attempt) {
        QStringList run;
        QList<QVMediaItemPtr> runItems;
        int start = 0;
        {
            std::lock_guard lock(mCriticalRegion);
            start = std::max(first, 0);
            const int end = std::min(last, static_cast<int>(mKeyArray.size()) - 1);
            // The range has been cut to the order first: with 5 items, -2 to 99 becomes 0 to 4. A
            // run of one item or none needs no sorting.
            if (start >= end)
                return;
            run = unsharedCopy(mKeyArray.mid(start, end - start + 1));
            for (const QString& itemID : std::as_const(run))
                runItems.append(mItemList.value(itemID));
        }

        std::vector<SortEntry> entries;
        entries.reserve(run.size());
        // The sort values are read without this collection's lock, so work done on the items does
        // not hold up other threads here.
        for (qsizetype i = 0; i < run.size(); ++i)
            entries.push_back({ run.at(i), order.valueOf(runItems.at(i)) });
        // Stable, so items with equal values keep their present order among themselves.
        std::stable_sort(entries.begin(), entries.end(),
            [&order](const SortEntry& a, const SortEntry& b) { return order.before(a.value, b.value); });

        std::lock_guard lock(mCriticalRegion);
        // The size is tested first, as the comparison would otherwise read past a shortened order.
        // An item appended behind the run does no harm, but one inserted before it shifts a, b, c
        // to x, a, b and causes another attempt.
        if (mKeyArray.size() >= start + run.size()
            && std::equal(run.cbegin(), run.cend(), mKeyArray.cbegin() + start)) {
            // The same identifiers are written back in a new order, so the map needs no change.
            for (qsizetype i = 0; i < run.size(); ++i)
                mKeyArray[start + i] = entries[static_cast<size_t>(i)].itemID;
            ++mItemsChanges;
            return;
        }
    }
    qWarning("QVAggregate: the order kept changing while it was sorted; left unsorted");
}

// ---- property-list forms ----

QVariant QVAggregate::variantFromItems(const QList<QVMediaItemPtr>& items)
{
    QVariantList list;
    list.reserve(items.size());
    for (const QVMediaItemPtr& item : items)
        list.append(QVariant::fromValue(item));
    return list;
}

QList<QVMediaItemPtr> QVAggregate::itemsFromVariant(const QVariant& value)
{
    QList<QVMediaItemPtr> items;
    const QVariantList list = value.toList();
    for (const QVariant& entry : list) {
        // Entries that hold no item, and null items, are dropped; a value that is not a list gives
        // an empty result.
        if (entry.canConvert<QVMediaItemPtr>()) {
            if (QVMediaItemPtr item = entry.value<QVMediaItemPtr>())
                items.append(std::move(item));
        }
    }
    return items;
}

QVariant QVAggregate::selfVariant() const
{
    // Empty for a collection no shared pointer holds; the notifications then carry an invalid
    // QVariant.
    const std::shared_ptr<const QVAggregate> self = weak_from_this().lock();
    if (!self)
        return {};
    // The const is cast away because the variant holds a pointer to a non-const collection, while
    // this method is const.
    return QVariant::fromValue(std::const_pointer_cast<QVAggregate>(self));
}
