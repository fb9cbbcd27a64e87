#pragma once

#include <QList>
#include <QString>

#include <memory>

class QVAggregate;
class QVMediaItem;

// The live filter of the shown collection: the items whose display title holds a text (without regard to case),
// in the collection's order, and how many of them are downloading. Indexes the views give while it is on are
// indexes into its items; deleteIndexes() maps them back to the collection. Main thread.
class QVLiveFilter {
public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;

    // mItmArray made anew from the collection's items.
    void mediaItemsWithTitle(const QString& text, const QList<ItemPtr>& collectionItems);
    void clear();
    const QList<ItemPtr>& items() const { return mItmArray; }
    int downloadingCount() const { return mLSDownLoadingCount; }
    void resetDownloadingCount() { mLSDownLoadingCount = 0; }

    // An item that left (a cancelled download): out of the filtered items; true when it was among them.
    bool removeItem(const ItemPtr& item);
    // The collection's indexes of the filtered items at these indexes, ascending; indexes out of range and items
    // the collection no longer holds are skipped.
    QList<int> collectionIndexesForIndexes(const QList<int>& filteredIndexes, const QVAggregate& collection) const;
    // Deletes the filtered items at these indexes from the collection and from the filtered items; the others
    // stay, in their order.
    void deleteIndexes(const QList<int>& filteredIndexes, QVAggregate& collection);

private:
    QList<ItemPtr> mItmArray;
    int mLSDownLoadingCount = 0;
};
