#pragma once

#include <QAbstractTableModel>
#include <QVariantList>

class QTableView;

// The site table of the preferences: a tick box, the name and the address of each site, reordered by dragging
// one row. It edits the list it is given (the preferences' copy); nothing is stored until OK. Main thread only.
class QVTableViewController : public QAbstractTableModel {
    Q_OBJECT

public:
    inline static const QString kDragType = QStringLiteral("SiteInformationDragged");
    enum Column { CheckboxColumn, SiteNameColumn, SiteAddressColumn, ColumnCount };

    QVTableViewController(QVariantList* siteInformation, QObject* parent = nullptr);

    // The list was replaced (Cancel, or the window became key): show it again.
    void reload();
    // Sets up the view: one row at a time, dragged within the table.
    void attach(QTableView* table);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const override;
    bool dropMimeData(
        const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override;

Q_SIGNALS:
    // The row a drop put its site in, to be selected.
    void dropped(int row);

private:
    QVariantList* mSiteInformation;
    mutable int mDraggedRow = -1;
};
