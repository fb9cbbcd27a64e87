/*
 * Answers size, lookup and position from the collection when one is set and otherwise from the
 * plain item list; the collection is asked afresh on each call, so no size is cached here.
 */
#include "playback/Handler/QVPlayList.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

#include <climits>

QVPlayList::QVPlayList(QList<std::shared_ptr<QVMediaItem>> items)
    : mItems(std::move(items))
{
}

QVPlayList::QVPlayList(std::shared_ptr<QVAggregate> collection)
    : mCollection(std::move(collection))
{
}

qsizetype QVPlayList::count() const
{
    return mCollection ? mCollection->count() : mItems.size();
}

std::shared_ptr<QVMediaItem> QVPlayList::objectAtIndex(qsizetype index) const
{
    // The collection takes an int, so an index above INT_MAX is refused before the cast could
    // change its value.
    if (mCollection)
        return index >= 0 && index <= INT_MAX ? mCollection->objectAtIndex(static_cast<int>(index)) : nullptr;
    return index >= 0 && index < mItems.size() ? mItems.at(index) : nullptr;
}

qsizetype QVPlayList::indexOfObject(const std::shared_ptr<QVMediaItem>& item) const
{
    if (!item)
        return -1;
    if (mCollection) {
        const int index = mCollection->indexOfObject(item);
        // Callers test for -1, so the collection's own marker is translated.
        return index == QVAggregate::kNotFound ? -1 : index;
    }
    return mItems.indexOf(item);
}
