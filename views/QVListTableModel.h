#pragma once

#include "views/QVListColumn.h"

#include <QAbstractTableModel>
#include <QFont>

#include <vector>

class QVContentPane;

// Presents the content pane's list data source to the table: rows are the pane's shown items by index (no proxy,
// no copy of the items), columns are the list's columns in the order they were added. Values are asked of the pane
// at paint time, so the pane must answer them without touching the disk. Main thread.
class QVListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // The column's settings, for the cell delegates.
    static constexpr int kColumnIdentifierRole = Qt::UserRole + 1;
    static constexpr int kCellKindRole = Qt::UserRole + 2;

    explicit QVListTableModel(QVContentPane& pane, QObject* parent = nullptr);

    QVContentPane& pane() const { return mPane; }

    // ---- columns, by logical index ----
    int columnIndex(const QString& identifier) const; // -1 when absent
    const QVListColumn& columnAt(int logical) const { return mColumns[static_cast<size_t>(logical)]; }
    int columnCountNow() const { return static_cast<int>(mColumns.size()); }
    int appendColumn(const QVListColumn& column); // returns its logical index
    void removeColumnAt(int logical);
    void replaceColumnAt(int logical, const QVListColumn& column);

    // The pane's rows changed: one reset, no per-row work.
    void reload();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVContentPane& mPane;
    std::vector<QVListColumn> mColumns;
    std::vector<QFont> mFonts; // per column, made once when the column is set
    int mRowCount = 0; // as of the last reload, so the table never outruns the pane between reloads
};
