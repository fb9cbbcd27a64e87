#pragma once

#include <QList>

#include <memory>

class QVAggregate;
class QVMediaItem;

// The list an item is played from: either the items a view shows, in display order, or a collection. The
// players find the neighbours of the playing item in it.
class QVPlayList {
public:
    QVPlayList() = default;
    explicit QVPlayList(QList<std::shared_ptr<QVMediaItem>> items);
    explicit QVPlayList(std::shared_ptr<QVAggregate> collection);

    qsizetype count() const;
    std::shared_ptr<QVMediaItem> objectAtIndex(qsizetype index) const; // nullptr out of range
    // The item's place; -1 when it is not in the list (or is null).
    qsizetype indexOfObject(const std::shared_ptr<QVMediaItem>& item) const;
    // The collection, or nullptr when the list is a plain list of items.
    std::shared_ptr<QVAggregate> aggregate() const { return mCollection; }
    bool isEmpty() const { return count() == 0; }

private:
    QList<std::shared_ptr<QVMediaItem>> mItems;
    std::shared_ptr<QVAggregate> mCollection;
};
