#pragma once

#include "views/List/QVListCellValues.h"
#include "views/List/QVListColumn.h"

#include <QAbstractTableModel>
#include <QFont>
#include <QPersistentModelIndex>
#include <QPointer>

#include <memory>
#include <vector>

class QVContentPane;
class QVMediaItem;

// The list's columns over the pane's shown items: row r is row r of the pane's shown-items model (no copy of the
// items), columns are the list's columns in the order they were added. The rows' inserts, removes, moves and
// changes reach the table as they come, a changed row as that row in every column, so the table's selection
// follows its items. A cell's value is read from its row's item at paint time (QVListCellValues, which keeps what
// it read of a file), and an edit is stored in the item here and announced by itemEdited. Main thread.
class QVListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The column's settings, for the cell delegates.
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 1;
    static constexpr int kCellKindRole = Qt::UserRole + 2;

    explicit QVListTableModel(QVContentPane& pane, QObject* parent = nullptr);

    QVContentPane& pane() const { return mPane; }

    // ---- what the cells show ----
    // The type of the collection shown (QVAggregate's): which date "Downloaded On" shows and whether a row may be
    // renamed. Every row redraws when it changes.
    void setCollectionType(int aggregateType);
    int collectionType() const { return mCollectionType; }
    // The title the "Site Information" column shows for a site's key.
    void setSiteTitleLookup(QVListCellValues::SiteTitleLookup siteTitle);
    // Another collection is shown: what was read of files is read again.
    void forgetFiles() const { mCellValues.forgetFiles(); }
    // A column's value at a row, whether the list shows that column or not; invalid out of range.
    QVariant valueForColumnRow(const QString& columnID, int row) const;
    bool shouldEditColumnRow(const QString& columnID, int row) const;
    // Stores an edit of that column at that row in its item; true (and itemEdited) when something was stored.
    bool setValueForColumnRow(const QVariant& value, const QString& columnID, int row);

    // ---- columns, by logical index ----
    int columnIndex(const QString& identifier) const; // -1 when absent
    const QVListColumn& columnAt(int logical) const { return mColumns[static_cast<size_t>(logical)]; }
    int columnCountNow() const { return static_cast<int>(mColumns.size()); }
    int appendColumn(const QVListColumn& column); // returns its logical index
    void removeColumnAt(int logical);
    void replaceColumnAt(int logical, const QVListColumn& column);

    // The rows as the pane has them now: the pane brings its shown items in step, which arrives here row by row.
    void reload();
    QAbstractItemModel* rowModel() const { return mRows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // An edit changed this item's value of that column (its title or its description).
    void itemEdited(const std::shared_ptr<QVMediaItem>& item, const QString& columnID);

private:
    std::shared_ptr<QVMediaItem> itemAtRow(int row) const;

    void followRows();

    QVContentPane& mPane;
    QPointer<QAbstractItemModel> mRows;
    QVListCellValues mCellValues;
    int mCollectionType = -1;
    std::vector<QVListColumn> mColumns;
    std::vector<QFont> mFonts; // per column, made once when the column is set
    // Across a move of the rows: each persistent index of the table as the row it stood for.
    QList<QPersistentModelIndex> mLayoutRows;
    QModelIndexList mLayoutIndexes;
};
