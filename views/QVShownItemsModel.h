#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>

#include <cstdint>
#include <memory>

class QVMediaItem;

// The items the content pane shows, one row each, in the pane's order: what the grid, the list and the cover flow
// read. The pane owns it and brings it in step with the shown collection; a change reaches the views as row
// inserts, removes, moves and dataChanged for the rows concerned, so a view's selection and scroll position
// follow the items without being restored by hand. Only showing another collection resets it. Main thread.
class QVShownItemsModel : public QAbstractListModel {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;
    // Qt::DisplayRole is the item's display title. The progress is the part of the download done (0 to 1), the
    // thumbnail the picture the item has now (its placeholder until the real one arrives).
    enum Role : int { kItemRole = Qt::UserRole + 40, kStateRole, kProgressRole, kThumbnailRole };

    explicit QVShownItemsModel(QObject* parent = nullptr);

    const QList<ItemPtr>& items() const { return mItems; }
    int count() const { return static_cast<int>(mItems.size()); }
    ItemPtr itemAt(int row) const { return row >= 0 && row < mItems.size() ? mItems.at(row) : nullptr; }
    // The row of that item; -1 when it is not shown. Constant time once looked up after a change of rows.
    int rowOfItem(const QVMediaItem* item) const;
    static ItemPtr itemOf(const QModelIndex& index);
    // For what the views hold: a model whose rows are the shown items, this one or a proxy or table over it.
    // The item at that row (nullptr out of range), and the row of that item (-1 when it is not a row).
    static ItemPtr itemAtRow(const QAbstractItemModel& rows, int row);
    static int rowOfItemIn(const QAbstractItemModel& rows, const QVMediaItem* item);
    // The shown-items model under those rows (this one, or the source of a proxy over it); nullptr when none.
    static QVShownItemsModel* under(QAbstractItemModel* rows);

    // Another collection is shown: one reset.
    void resetItems(const QList<ItemPtr>& items);
    // The shown collection's items as they are now: the rows that went are removed, those that came are inserted
    // and a new order moves the rest; nothing is emitted when nothing changed. A list holding an item twice
    // resets.
    void setItems(const QList<ItemPtr>& items);
    // These items' values changed (a rating, a viewed mark, a state): dataChanged for their rows only.
    void itemsChanged(const QList<ItemPtr>& items);
    // The item's thumbnail arrived: dataChanged (the thumbnail role) for its row, which every view that draws
    // thumbnails answers.
    void thumbnailArrived(const ItemPtr& item);
    // One tick of the idle timer: dataChanged (state and progress) for the rows whose item downloads, and once
    // for a row whose item changed state since the last tick (a download finished, paused or cancelled, even one
    // that began after it), so that its cell shows where it stopped. One range when most rows between the first
    // and the last concerned download, else one signal per run of rows. Answers whether any row was named.
    bool refreshDownloading();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void removeRowsNotIn(const QHash<const QVMediaItem*, int>& wanted);
    void reorderTo(const QList<ItemPtr>& order);
    void insertMissing(const QList<ItemPtr>& items);

    QList<ItemPtr> mItems;
    mutable QHash<const QVMediaItem*, int> mRows; // item -> row, made on demand after the rows changed
    mutable bool mRowsValid = false;
    // The items' count of state changes at the last refresh (or reset): a stamp above it is a change since.
    std::uint64_t mStatesSeen = 0;
};
