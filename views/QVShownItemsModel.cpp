/*
 * Turns each new list of items into row signals in three passes: removals, a reordering of what
 * stays, then insertions. Each pass finishes its change of mItems before the next starts, so the
 * row numbers it signals match what the views hold. Lookups use a hash from item to row that is
 * built on demand; code that changes mItems must clear mRowsValid, or lookups answer with old
 * rows. Apart from that, a remembered count of state changes lets refreshDownloading() notice
 * items that are no longer downloading.
 */
#include "views/QVShownItemsModel.h"

#include "core/QVMediaItem.h"

#include <QAbstractProxyModel>
#include <QImage>

#include <algorithm>
#include <utility>

QVShownItemsModel::QVShownItemsModel(QObject* parent)
    : QAbstractListModel(parent)
    , mStatesSeen(QVMediaItem::stateChangeCount())
{
}

int QVShownItemsModel::rowOfItem(const QVMediaItem* item) const
{
    if (!item)
        return -1;
    // Rebuilds the whole map once, so several row changes in a row cost one pass at the next
    // lookup. The raw pointers stay valid as keys because mItems shares ownership of the items. An
    // item listed twice answers with its last row.
    if (!mRowsValid) {
        mRows.clear();
        mRows.reserve(mItems.size());
        for (qsizetype row = 0; row < mItems.size(); ++row)
            mRows.insert(mItems.at(row).get(), static_cast<int>(row));
        mRowsValid = true;
    }
    return mRows.value(item, -1);
}

QVShownItemsModel::ItemPtr QVShownItemsModel::itemOf(const QModelIndex& index)
{
    return index.data(kItemRole).value<ItemPtr>();
}

QVShownItemsModel::ItemPtr QVShownItemsModel::itemAtRow(const QAbstractItemModel& rows, int row)
{
    if (row < 0 || row >= rows.rowCount())
        return nullptr;
    // Straight from the list where there is one (through a proxy, at its source's row): a pass over every row must
    // not box each item in a QVariant.
    if (const auto* shown = qobject_cast<const QVShownItemsModel*>(&rows))
        return shown->itemAt(row);
    // Calls itself on the source, so a proxy over a proxy is unwrapped one level at a time.
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(&rows); proxy && proxy->sourceModel()) {
        const QModelIndex source = proxy->mapToSource(proxy->index(row, 0));
        return source.isValid() ? itemAtRow(*proxy->sourceModel(), source.row()) : nullptr;
    }
    return itemOf(rows.index(row, 0));
}

int QVShownItemsModel::rowOfItemIn(const QAbstractItemModel& rows, const QVMediaItem* item)
{
    if (!item)
        return -1;
    if (const auto* shown = qobject_cast<const QVShownItemsModel*>(&rows))
        return shown->rowOfItem(item);
    if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(&rows); proxy && proxy->sourceModel()) {
        const int sourceRow = rowOfItemIn(*proxy->sourceModel(), item);
        // An item the proxy filters out maps to an invalid index, whose row is -1, the same answer
        // as for an item not found.
        return sourceRow < 0 ? -1 : proxy->mapFromSource(proxy->sourceModel()->index(sourceRow, 0)).row();
    }
    // Another kind of model over the items: look row by row.
    const int count = rows.rowCount();
    for (int row = 0; row < count; ++row) {
        if (itemOf(rows.index(row, 0)).get() == item)
            return row;
    }
    return -1;
}

void QVShownItemsModel::resetItems(const QList<ItemPtr>& items)
{
    beginResetModel();
    mItems = items;
    // Nulls are dropped so that refreshDownloading() can use each item without a check.
    mItems.removeAll(nullptr);
    mRowsValid = false;
    mStatesSeen = QVMediaItem::stateChangeCount(); // every row is drawn anew
    endResetModel();
}

void QVShownItemsModel::setItems(const QList<ItemPtr>& given)
{
    // With A, B, C, D shown and D, E, A, C given: B is removed, leaving A, C, D; these are
    // reordered to D, A, C; then E is inserted at row 1.
    QList<ItemPtr> items = given;
    items.removeAll(nullptr);
    // Compares which items stand where, not their values; a changed rating or state goes through
    // itemsChanged() instead.
    if (items == mItems)
        return;
    QHash<const QVMediaItem*, int> wanted;
    wanted.reserve(items.size());
    for (qsizetype row = 0; row < items.size(); ++row)
        wanted.insert(items.at(row).get(), static_cast<int>(row));
    // The map has one entry per distinct item, so A, B, A gives 2 entries for 3 items.
    if (wanted.size() != items.size()) {
        resetItems(items); // the same item twice: rows could not name items
        return;
    }
    removeRowsNotIn(wanted);
    // What stays, in the new order; a different order moves those rows before the new ones come in.
    QList<ItemPtr> staying;
    staying.reserve(mItems.size());
    for (const ItemPtr& item : std::as_const(items)) {
        if (rowOfItem(item.get()) >= 0)
            staying << item;
    }
    if (staying != mItems)
        reorderTo(staying);
    insertMissing(items);
}

void QVShownItemsModel::removeRowsNotIn(const QHash<const QVMediaItem*, int>& wanted)
{
    // From the back, one signal per run of rows that went, so the rows still to look at keep their numbers.
    int row = count() - 1;
    while (row >= 0) {
        if (wanted.contains(mItems.at(row).get())) {
            --row;
            continue;
        }
        // The run ends at last and begins at row + 1, since row stops one above it. When rows 2
        // and 3 go, last is 3, row stops at 1, and two entries are taken from 2.
        const int last = row;
        while (row >= 0 && !wanted.contains(mItems.at(row).get()))
            --row;
        beginRemoveRows(QModelIndex(), row + 1, last);
        mItems.remove(row + 1, last - row);
        mRowsValid = false;
        endRemoveRows();
    }
}

void QVShownItemsModel::reorderTo(const QList<ItemPtr>& order)
{
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, because views and proxies may create persistent indexes in
    // answer to it, and those must be moved as well.
    const QModelIndexList before = persistentIndexList();
    QList<int> oldRows;
    oldRows.reserve(before.size());
    for (const QModelIndex& index : before)
        oldRows << index.row();
    const QList<ItemPtr> old = mItems;
    mItems = order;
    mRowsValid = false;
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        // Goes from old row to item to new row: with A, C, D becoming D, A, C, an index on row 0
        // finds A and moves to row 1. Without this, selections would stay on the row number and
        // land on another item.
        const int row = rowOfItem(old.value(oldRows.at(i)).get());
        after << (row >= 0 ? index(row, before.at(i).column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void QVShownItemsModel::insertMissing(const QList<ItemPtr>& items)
{
    // Every item shown now is in `items`, in its order: walking both, a run of items not shown yet is inserted
    // where it stands.
    int row = 0;
    while (row < items.size()) {
        if (row < mItems.size() && mItems.at(row) == items.at(row)) {
            ++row;
            continue;
        }
        // Shown A, D and wanted A, B, C, D: at row 1 the scan stops at D with end at 3, so rows 1
        // to 2 are inserted. Once past the shown rows, the whole remainder is one run.
        qsizetype end = row;
        if (row >= mItems.size())
            end = items.size();
        while (end < items.size() && items.at(end) != mItems.at(row))
            ++end;
        beginInsertRows(QModelIndex(), row, static_cast<int>(end) - 1);
        // Opens the gap in one step, so the rows behind shift once, then fills it before
        // endInsertRows() lets the views read the new rows.
        mItems.insert(row, end - row, nullptr);
        std::copy(items.cbegin() + row, items.cbegin() + end, mItems.begin() + row);
        mRowsValid = false;
        endInsertRows();
        row = static_cast<int>(end);
    }
}

// No roles are named, which tells the views that anything in the row may have changed. Items not
// shown are passed over.
void QVShownItemsModel::itemsChanged(const QList<ItemPtr>& items)
{
    for (const ItemPtr& item : items) {
        const int row = rowOfItem(item.get());
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row));
    }
}

void QVShownItemsModel::thumbnailArrived(const ItemPtr& item)
{
    const int row = rowOfItem(item.get());
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), { kThumbnailRole });
}

QVShownItemsModel* QVShownItemsModel::under(QAbstractItemModel* rows)
{
    if (auto* shown = qobject_cast<QVShownItemsModel*>(rows))
        return shown;
    // A proxy without a source passes null on, and both casts then fail, so the answer is nullptr.
    if (auto* proxy = qobject_cast<QAbstractProxyModel*>(rows))
        return under(proxy->sourceModel());
    return nullptr;
}

bool QVShownItemsModel::refreshDownloading()
{
    // The rows whose item downloads, and those whose item changed state since the last look (a download that
    // stopped, or one that began and ended in between), wherever their rows are now.
    const std::uint64_t since = std::exchange(mStatesSeen, QVMediaItem::stateChangeCount());
    QList<int> rows;
    for (qsizetype row = 0; row < mItems.size(); ++row) {
        const QVMediaItem* item = mItems.at(row).get();
        if (item->state() == QVMediaItem::kDownloading || item->stateChangeStamp() > since)
            rows << static_cast<int>(row);
    }
    if (rows.isEmpty())
        return false;
    static const QList<int> roles { kStateRole, kProgressRole };
    const int first = rows.first();
    const int last = rows.last();
    // Rows 2, 3 and 5 span 4, and 6 > 4, so one signal covers 2 to 5, row 4 included. Rows 2 and 9
    // span 8, and 4 is not above that, so each gets its own signal.
    if (rows.size() * 2 > last - first + 1) {
        Q_EMIT dataChanged(index(first), index(last), roles);
        return true;
    }
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows.at(j + 1) == rows.at(j) + 1)
            ++j;
        Q_EMIT dataChanged(index(rows.at(i)), index(rows.at(j)), roles);
        i = j + 1;
    }
    return true;
}

int QVShownItemsModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a row has no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : count();
}

QVariant QVShownItemsModel::data(const QModelIndex& index, int role) const
{
    // Indexes with a parent, or beyond the rows, yield no item and so an empty value for any role.
    const ItemPtr item = index.isValid() && !index.parent().isValid() ? itemAt(index.row()) : nullptr;
    if (!item)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return item->titleForDisplay();
    case kItemRole:
        return QVariant::fromValue(item);
    case kStateRole:
        return item->state();
    case kProgressRole:
        return item->progressOfTheDownload();
    case kThumbnailRole:
        return item->thumbnailImage();
    default:
        return {};
    }
}

Qt::ItemFlags QVShownItemsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
}
