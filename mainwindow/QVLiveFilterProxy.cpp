#include "mainwindow/QVLiveFilterProxy.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "views/QVShownItemsModel.h"

#include <QSignalBlocker>

#include <algorithm>

QVLiveFilterProxy::QVLiveFilterProxy(QVShownItemsModel& items, QObject* parent)
    : QSortFilterProxyModel(parent)
    , mItems(items)
{
    // Rows are filtered when the text changes and when they arrive, not again when an item's values change.
    setDynamicSortFilter(false);
    setSourceModel(&items);
    connect(&items, &QAbstractItemModel::rowsInserted, this, &QVLiveFilterProxy::forgetMatches);
    connect(&items, &QAbstractItemModel::rowsRemoved, this, &QVLiveFilterProxy::forgetMatches);
    connect(&items, &QAbstractItemModel::rowsMoved, this, &QVLiveFilterProxy::forgetMatches);
    connect(&items, &QAbstractItemModel::modelReset, this, &QVLiveFilterProxy::forgetMatches);
    connect(&items, &QAbstractItemModel::layoutChanged, this, &QVLiveFilterProxy::forgetMatches);
    connect(&items, &QAbstractItemModel::dataChanged, this, &QVLiveFilterProxy::recheckRows);
}

void QVLiveFilterProxy::mediaItemsWithTitle(const QString& text)
{
    if (text == mText)
        return;
    // Every row is filtered once below; its rows exist first, so that the pass is this one and not a later one.
    rowCount();
    const auto rows = static_cast<std::size_t>(mItems.count());
    mNarrowing
        = mMatchesValid && mMatches.size() == rows && !mText.isEmpty() && text.contains(mText, Qt::CaseInsensitive);
    if (!mNarrowing)
        mMatches.assign(rows, 0);
    mText = text;
    mLeft.clear();
    // One change of layout for the views, not one removal or insertion per run of rows: a letter typed in a
    // long list takes away thousands of runs. The rows' persistent indexes (a selection) still follow.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    {
        const QSignalBlocker quiet(this);
        invalidateFilter();
    }
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    mNarrowing = false;
    mMatchesValid = true;
}

void QVLiveFilterProxy::recheckRows(const QModelIndex& topLeft, const QModelIndex& bottomRight)
{
    if (!mMatchesValid || topLeft.parent().isValid())
        return;
    const auto last = std::min(static_cast<std::size_t>(bottomRight.row()) + 1, mMatches.size());
    for (auto row = static_cast<std::size_t>(std::max(topLeft.row(), 0)); row < last; ++row)
        mMatches[row] = 1;
}

void QVLiveFilterProxy::sortBy(const QString& columnTitle, bool ascending, int aggregateType)
{
    QVItemSortOrder order(columnTitle, ascending, aggregateType);
    if (!order.isValid()) {
        mOrder.reset();
        sort(-1);
        return;
    }
    mOrder.emplace(std::move(order));
    mSortTitle = columnTitle;
    if (sortColumn() == 0)
        invalidate(); // the same column, ordered anew (or by a new direction)
    else
        sort(0, Qt::AscendingOrder); // the direction is the order's own
}

bool QVLiveFilterProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    if (!mOrder)
        return left.row() < right.row();
    return mOrder->before(mOrder->valueOf(mItems.itemAt(left.row())), mOrder->valueOf(mItems.itemAt(right.row())));
}

bool QVLiveFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (sourceParent.isValid())
        return false;
    // Narrowing: a row the text before did not let through is out, its item not even looked at.
    const auto row = static_cast<std::size_t>(sourceRow);
    if (mNarrowing && row < mMatches.size() && !mMatches[row])
        return false;
    const ItemPtr item = mItems.itemAt(sourceRow);
    if (!item)
        return false;
    const bool matches = titleMatches(sourceRow, *item);
    const auto left = mLeft.constFind(item.get());
    if (left != mLeft.constEnd() && !left->expired())
        return false;
    return matches;
}

bool QVLiveFilterProxy::titleMatches(int sourceRow, const QVMediaItem& item) const
{
    const auto row = static_cast<std::size_t>(sourceRow);
    const bool known = row < mMatches.size();
    const bool matches = mText.isEmpty() || item.titleForDisplay().contains(mText, Qt::CaseInsensitive);
    if (known)
        mMatches[row] = matches ? 1 : 0;
    return matches;
}

QVLiveFilterProxy::ItemPtr QVLiveFilterProxy::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return mItems.itemAt(mapToSource(index(row, 0)).row());
}

QList<QVLiveFilterProxy::ItemPtr> QVLiveFilterProxy::items() const
{
    if (mText.isEmpty() && mLeft.isEmpty() && !mOrder)
        return mItems.items();
    QList<ItemPtr> shown;
    const int rows = rowCount();
    shown.reserve(rows);
    for (int row = 0; row < rows; ++row)
        shown << itemAt(row);
    return shown;
}

int QVLiveFilterProxy::downloadingCount() const
{
    int downloading = 0;
    const int rows = rowCount();
    for (int row = 0; row < rows; ++row) {
        const ItemPtr item = itemAt(row);
        downloading += item && item->state() == QVMediaItem::kDownloading ? 1 : 0;
    }
    return downloading;
}

bool QVLiveFilterProxy::removeItem(const ItemPtr& item)
{
    const int row = item ? mItems.rowOfItem(item.get()) : -1;
    if (row < 0 || !mapFromSource(mItems.index(row, 0)).isValid())
        return false;
    mLeft.insert(item.get(), item);
    invalidateFilter();
    return true;
}

QList<int> QVLiveFilterProxy::collectionIndexesForIndexes(
    const QList<int>& filteredIndexes, const QVAggregate& collection) const
{
    QList<int> indexes;
    for (const int index : filteredIndexes) {
        const ItemPtr item = itemAt(index);
        const int inCollection = item ? collection.indexOfObject(item) : -1;
        if (inCollection >= 0 && !indexes.contains(inCollection))
            indexes << inCollection;
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void QVLiveFilterProxy::deleteIndexes(const QList<int>& filteredIndexes, QVAggregate& collection)
{
    const QList<int> inCollection = collectionIndexesForIndexes(filteredIndexes, collection);
    for (const int index : filteredIndexes) {
        if (const ItemPtr item = itemAt(index))
            mLeft.insert(item.get(), item);
    }
    // The rows go at once; the shown items follow the collection at the pane's next refresh.
    invalidateFilter();
    if (!inCollection.isEmpty())
        collection.deleteItemsWithIndexes(inCollection);
}
