/*
 * Keeps its own list of the matching items, rebuilt by mediaItemsWithTitle() and shortened in
 * place by removals. Between rebuilds it does not follow the collection, which is why indexes are
 * mapped back by looking up the item itself. The shared pointers keep a listed item alive even
 * after the collection drops it.
 */
#include "mainwindow/QVLiveFilter.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

#include <algorithm>

void QVLiveFilter::mediaItemsWithTitle(const QString& text, const QList<ItemPtr>& collectionItems)
{
    mItmArray.clear();
    mLSDownLoadingCount = 0;
    for (const ItemPtr& item : collectionItems) {
        // Null entries are skipped; an empty text matches all the others.
        if (!item || !item->titleForDisplay().contains(text, Qt::CaseInsensitive))
            continue;
        mItmArray << item;
        if (item->state() == QVMediaItem::kDownloading)
            ++mLSDownLoadingCount;
    }
}

void QVLiveFilter::clear()
{
    mItmArray.clear();
    mLSDownLoadingCount = 0;
}

bool QVLiveFilter::removeItem(const ItemPtr& item)
{
    if (!item || !mItmArray.contains(item))
        return false;
    mItmArray.removeAll(item);
    // The count may already be zero after resetDownloadingCount(), and must not go below it.
    if (mLSDownLoadingCount > 0)
        --mLSDownLoadingCount;
    return true;
}

QList<int> QVLiveFilter::collectionIndexesForIndexes(
    const QList<int>& filteredIndexes, const QVAggregate& collection) const
{
    QList<int> indexes;
    for (const int index : filteredIndexes) {
        if (index < 0 || index >= mItmArray.size())
            continue;
        const int inCollection = collection.indexOfObject(mItmArray.at(index));
        if (inCollection >= 0 && !indexes.contains(inCollection))
            indexes << inCollection;
    }
    // Filtered indexes 2 and 0, whose items stand at 9 and 4 in the collection, come back as 4, 9.
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void QVLiveFilter::deleteIndexes(const QList<int>& filteredIndexes, QVAggregate& collection)
{
    // Mapped before anything is taken out, since the mapping reads mItmArray at these same
    // indexes.
    const QList<int> inCollection = collectionIndexesForIndexes(filteredIndexes, collection);
    QList<int> sorted = filteredIndexes;
    std::sort(sorted.begin(), sorted.end());
    // A repeated index would otherwise also take out the item that moved into its place: 3, 1, 3
    // becomes 1, 3.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // Taken out from the back so the indexes still to go keep naming the same items.
    for (auto it = sorted.crbegin(); it != sorted.crend(); ++it) {
        if (*it >= 0 && *it < mItmArray.size())
            mItmArray.removeAt(*it);
    }
    if (!inCollection.isEmpty())
        collection.deleteItemsWithIndexes(inCollection);
}
