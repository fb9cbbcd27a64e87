/*
 * Adapts the pane's shown items to a table. Rows belong to the source model, whose signals
 * followRows repeats as this model's own, while the columns, their fonts and the collection type
 * are kept here. Row numbers are the same in both models, so no mapping is needed. Reading a cell
 * combines the column's description with the row's item and leaves the value to QVListCellValues;
 * an edit takes the same route back and is signalled only if something was stored.
 */
#include "views/List/QVListTableModel.h"

#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"

namespace {
// Sizes are rounded to whole pixels, so 13.54 becomes 14. A column that sets neither family nor
// size gets a default font here, which data() does not hand out.
QFont fontFor(const QVListColumn& column)
{
    QFont font;
    if (!column.fontFamily.isEmpty())
        font.setFamily(column.fontFamily);
    if (column.fontPointSize > 0.0)
        font.setPixelSize(qRound(column.fontPointSize)); // points here are pixels, as the column sizes are
    return font;
}
} // namespace

QVListTableModel::QVListTableModel(QVContentPane& pane, QObject* parent)
    : QAbstractTableModel(parent)
    , mPane(pane)
    , mRows(&pane.shownItems())
{
    followRows();
}

// rowCount reads the source directly, so the begin and end calls have to run inside the source's
// matching signals: views then see the old count at the begin call and the new one at the end
// call. Changes below a valid parent are ignored because the table shows top-level rows only.
void QVListTableModel::followRows()
{
    QAbstractItemModel* rows = mRows;
    connect(
        rows, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                beginInsertRows(QModelIndex(), first, last);
        });
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endInsertRows();
    });
    connect(
        rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                beginRemoveRows(QModelIndex(), first, last);
        });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
            endRemoveRows();
    });
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(rows, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        // A change to an item can affect any of its cells, so the range is widened to all columns.
        // With no columns the last index would be invalid, hence the check.
        const int columns = columnCountNow();
        if (columns > 0 && from.isValid() && to.isValid())
            Q_EMIT dataChanged(index(from.row(), 0), index(to.row(), columns - 1));
    });
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] {
        // Emitted before the snapshot is taken, because listeners may create persistent indexes in
        // response and those must be carried over too.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        mLayoutIndexes = persistentIndexList();
        mLayoutRows.clear();
        mLayoutRows.reserve(mLayoutIndexes.size());
        // Each saved cell is paired with a persistent index on the source row, which the source
        // keeps pointing at the same item while it reorders.
        for (const QModelIndex& index : std::as_const(mLayoutIndexes))
            mLayoutRows << QPersistentModelIndex(mRows->index(index.row(), 0));
    });
    connect(rows, &QAbstractItemModel::layoutChanged, this, [this] {
        QModelIndexList moved;
        moved.reserve(mLayoutIndexes.size());
        // A saved cell at row 2, column 1 whose item moves to row 5 becomes row 5, column 1. If
        // the item is gone, its source index is invalid and the cell's index becomes invalid as
        // well.
        for (qsizetype i = 0; i < mLayoutIndexes.size(); ++i) {
            const QPersistentModelIndex& row = mLayoutRows.at(i);
            moved << (row.isValid() ? index(row.row(), mLayoutIndexes.at(i).column()) : QModelIndex());
        }
        // The persistent indexes must be updated before layoutChanged goes out, since views read
        // their selection and current index through them.
        changePersistentIndexList(mLayoutIndexes, moved);
        mLayoutIndexes.clear();
        mLayoutRows.clear();
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
}

// The result is a logical index, which stays the same when the user drags the column elsewhere; -1
// means the column is not shown.
int QVListTableModel::columnIndex(const QString& identifier) const
{
    for (size_t i = 0; i < mColumns.size(); ++i) {
        if (mColumns[i].identifier == identifier)
            return static_cast<int>(i);
    }
    return -1;
}

// New columns go at the logical end. The column and font lists must stay the same length and
// order, because data() uses one column number for both.
int QVListTableModel::appendColumn(const QVListColumn& column)
{
    const int at = columnCountNow();
    beginInsertColumns(QModelIndex(), at, at);
    mColumns.push_back(column);
    mFonts.push_back(fontFor(column));
    endInsertColumns();
    return at;
}

void QVListTableModel::removeColumnAt(int logical)
{
    // Out-of-range values are ignored, so a -1 from columnIndex does nothing. After a removal the
    // logical indexes behind the column drop by one.
    if (logical < 0 || logical >= columnCountNow())
        return;
    beginRemoveColumns(QModelIndex(), logical, logical);
    mColumns.erase(mColumns.begin() + logical);
    mFonts.erase(mFonts.begin() + logical);
    endRemoveColumns();
}

void QVListTableModel::replaceColumnAt(int logical, const QVListColumn& column)
{
    if (logical < 0 || logical >= columnCountNow())
        return;
    mColumns[static_cast<size_t>(logical)] = column;
    mFonts[static_cast<size_t>(logical)] = fontFor(column);
    Q_EMIT headerDataChanged(Qt::Horizontal, logical, logical);
    // Without rows the last row would be -1 and the index invalid, so only the header change is
    // announced.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, logical), index(rowCount() - 1, logical));
}

void QVListTableModel::setCollectionType(int aggregateType)
{
    if (aggregateType == mCollectionType)
        return;
    mCollectionType = aggregateType;
    // The type decides which date is shown and whether cells can be edited, so all cells are
    // announced as changed.
    if (rowCount() > 0 && columnCountNow() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCountNow() - 1));
}

void QVListTableModel::setSiteTitleLookup(QVListCellValues::SiteTitleLookup siteTitle)
{
    // Replacing the whole object also drops the file facts cached in the old one.
    mCellValues = QVListCellValues(std::move(siteTitle));
}

std::shared_ptr<QVMediaItem> QVListTableModel::itemAtRow(int row) const
{
    return mRows ? QVShownItemsModel::itemAtRow(*mRows, row) : nullptr;
}

QVariant QVListTableModel::valueForColumnRow(const QString& columnID, int row) const
{
    return mCellValues.valueFor(columnID, itemAtRow(row), mCollectionType);
}

bool QVListTableModel::shouldEditColumnRow(const QString& columnID, int row) const
{
    return QVListCellValues::shouldEdit(columnID, itemAtRow(row), mCollectionType);
}

bool QVListTableModel::setValueForColumnRow(const QVariant& value, const QString& columnID, int row)
{
    // The item is held here so that it outlives the signals below, even if a receiver changes the
    // rows.
    const std::shared_ptr<QVMediaItem> item = itemAtRow(row);
    if (!QVListCellValues::applyEdit(columnID, item, value))
        return false;
    const int column = columnIndex(columnID);
    if (column >= 0)
        Q_EMIT dataChanged(index(row, column), index(row, column));
    // Sent even when the edited column is not among those shown, as the item itself has changed.
    Q_EMIT itemEdited(item, columnID);
    return true;
}

void QVListTableModel::reload()
{
    mPane.shownItems();
}

int QVListTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent has no children in a flat table, so it reports zero rows.
    return parent.isValid() || !mRows ? 0 : mRows->rowCount();
}

int QVListTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCountNow();
}

QVariant QVListTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCountNow())
        return {};
    const QVListColumn& column = columnAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return mCellValues.valueFor(column.identifier, itemAtRow(index.row()), mCollectionType);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::FontRole:
        // Returning nothing lets the view use the list's own font.
        return column.fontFamily.isEmpty() && column.fontPointSize <= 0.0
            ? QVariant()
            : QVariant(mFonts[static_cast<size_t>(index.column())]);
    case kColumnIdentifierRole:
        return column.identifier;
    case kCellKindRole:
        return static_cast<int>(column.cell);
    case QVShownItemsModel::kItemRole:
    case QVShownItemsModel::kStateRole:
        // The item and its state are read from the source's column 0, so they are the same for
        // each cell of the row.
        return mRows ? mRows->index(index.row(), 0).data(role) : QVariant();
    default:
        return {};
    }
}

bool QVListTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= rowCount())
        return false;
    setValueForColumnRow(value, columnAt(index.column()).identifier, index.row());
    // The edit is taken whether or not it changed anything: the editor closes either way.
    return true;
}

Qt::ItemFlags QVListTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    const QVListColumn& column = columnAt(index.column());
    // Editing is started only by the list's rename timer; the row's item still has the last word.
    if (column.editable && shouldEditColumnRow(column.identifier, index.row()))
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant QVListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCountNow())
        return {};
    if (role == Qt::DisplayRole)
        return columnAt(section).headerTitle();
    // Lets the header view find the sorted column without relying on its displayed title.
    if (role == kColumnIdentifierRole)
        return columnAt(section).identifier;
    return {};
}
