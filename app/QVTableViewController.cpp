/*
 * Presents a list owned elsewhere as a flat three-column table, reading cells straight from it and
 * writing ticks and new row orders straight back. Code that changes the list from outside must
 * call reload(), since views learn of changes only through the model's signals. A drag starts in
 * mimeData(), which notes the row; dropMimeData() then moves that row and emits dropped() so the
 * attached table selects it.
 */
#include "app/QVTableViewController.h"

#include "app/QVSiteList.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"

#include <QHeaderView>
#include <QMimeData>
#include <QSet>
#include <QTableView>

QVTableViewController::QVTableViewController(QVariantList* siteInformation, QObject* parent)
    : QAbstractTableModel(parent)
    , mSiteInformation(siteInformation)
{
}

void QVTableViewController::reload()
{
    // The list has already changed by now; the empty reset makes attached views drop their
    // selection and read everything again.
    beginResetModel();
    endResetModel();
}

void QVTableViewController::attach(QTableView* table)
{
    // The model goes in first: until then the header has no sections to set resize modes on.
    table->setModel(this);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setDragDropMode(QAbstractItemView::DragDrop);
    table->setDragDropOverwriteMode(false);
    table->setDropIndicatorShown(true);
    table->setDragEnabled(true);
    table->setAcceptDrops(true);
    table->verticalHeader()->hide();
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setSectionResizeMode(CheckboxColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(SiteNameColumn, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(this, &QVTableViewController::dropped, table, [table](int row) { table->selectRow(row); });
}

int QVTableViewController::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(mSiteInformation->size());
}

int QVTableViewController::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QVTableViewController::data(const QModelIndex& index, int role) const
{
    // The list can shrink outside the model, so the row is checked against its present size.
    if (!index.isValid() || index.row() >= mSiteInformation->size())
        return {};
    const QVariantMap site = mSiteInformation->at(index.row()).toMap();
    if (index.column() == CheckboxColumn) {
        if (role == Qt::CheckStateRole)
            return site.value(QVSiteList::kCheckboxState).toBool() ? Qt::Checked : Qt::Unchecked;
        // The tick shows no text: a screen reader names it by the site it shows or hides.
        if (role == Qt::AccessibleTextRole)
            return site.value(QVSiteList::kSiteName).toString();
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    return site.value(index.column() == SiteNameColumn ? QVSiteList::kSiteName : QVSiteList::kSiteURL).toString();
}

QVariant QVTableViewController::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case SiteNameColumn:
        return Localization::string(QStringLiteral("Site_Name_Column"));
    case SiteAddressColumn:
        return Localization::string(QStringLiteral("Site_Address_Column"));
    default:
        return Localization::string(QStringLiteral("Site_Shown_Column"));
    }
}

bool QVTableViewController::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != CheckboxColumn || role != Qt::CheckStateRole
        || index.row() >= mSiteInformation->size())
        return false;
    const bool tick = value.toInt() == Qt::Checked;
    // Counts the ticks before the change. With one site ticked, clearing it is refused; with two,
    // clearing either goes through. Clearing a site that is already clear never brings the
    // warning.
    qsizetype tickedCount = 0;
    for (const QVariant& site : *mSiteInformation)
        tickedCount += site.toMap().value(QVSiteList::kCheckboxState).toBool() ? 1 : 0;
    QVariantMap site = mSiteInformation->at(index.row()).toMap();
    // The source list must keep one site to show.
    if (!tick && tickedCount == 1 && site.value(QVSiteList::kCheckboxState).toBool()) {
        AlertPresenter::shared().showAlert(
            Alert::fromKeys(QStringLiteral("Display_Warning_Title"), QStringLiteral("Display_Warning_Msg"),
                { QStringLiteral("OK_Button_Title") }),
            nullptr, [](int) {});
        // Nothing changed, but the signal makes the view read the cell again and show the tick
        // still set.
        Q_EMIT dataChanged(index, index, { Qt::CheckStateRole });
        return false;
    }
    site.insert(QVSiteList::kCheckboxState, tick);
    (*mSiteInformation)[index.row()] = site;
    Q_EMIT dataChanged(index, index, { Qt::CheckStateRole });
    return true;
}

Qt::ItemFlags QVTableViewController::flags(const QModelIndex& index) const
{
    // The invalid index stands for the empty area around the rows, which accepts drops too.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == CheckboxColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QStringList QVTableViewController::mimeTypes() const
{
    return { kDragType };
}

QMimeData* QVTableViewController::mimeData(const QModelIndexList& indexes) const
{
    // A selected row arrives as one index per column; the set folds those into a single row
    // number.
    QSet<int> rows;
    for (const QModelIndex& index : indexes)
        rows.insert(index.row());
    if (rows.size() != 1)
        return nullptr; // one site at a time
    // Remembered here because dropMimeData() needs the source row, and the data itself carries
    // only the site.
    mDraggedRow = *rows.begin();
    auto* data = new QMimeData;
    data->setData(kDragType, PropertyList::toXml(mSiteInformation->at(mDraggedRow)));
    return data;
}

// Copy, not move: the drop itself moves the row, so the view must not remove the source row afterwards.
Qt::DropActions QVTableViewController::supportedDragActions() const
{
    return Qt::CopyAction;
}
Qt::DropActions QVTableViewController::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

bool QVTableViewController::canDropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const
{
    Q_UNUSED(action);
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(parent);
    return data && data->hasFormat(kDragType);
}

bool QVTableViewController::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent) || mDraggedRow < 0
        || mDraggedRow >= mSiteInformation->size())
        return false;
    // The id comparison catches a list that was reordered or replaced since the drag began, and
    // data from another table.
    const PropertyList::ReadResult read = PropertyList::readData(data->data(kDragType));
    if (!read.ok()
        || read.value.toMap().value(QVSiteList::kSiteId)
            != mSiteInformation->at(mDraggedRow).toMap().value(QVSiteList::kSiteId))
        return false; // not the row this table started dragging
    const int count = int(mSiteInformation->size());
    // A drop on a row goes before it; a drop past the end goes last.
    int gap = row >= 0 ? row : (parent.isValid() ? parent.row() : count);
    // With four rows, row 0 dropped at gap 2 lands at 1, row 3 dropped at gap 1 lands at 1, and
    // row 1 dropped past the end has gap 4 and lands at 3.
    gap = std::min(gap, count);
    // Taking the row out first shifts the gap up by one when the row was above it.
    int target = mDraggedRow < gap ? gap - 1 : gap;
    target = std::clamp(target, 0, count - 1);
    // One reset covers both steps, so no view sees the list a row short; target already counts the
    // rows as they stand after the removal.
    beginResetModel();
    mSiteInformation->removeAt(mDraggedRow);
    mSiteInformation->insert(target, read.value);
    endResetModel();
    // Forgetting the row makes a second drop of the same data fail until a new drag starts.
    mDraggedRow = -1;
    // Emitted after the reset, which clears the selection, so that the new selection lasts.
    Q_EMIT dropped(target);
    return true;
}
