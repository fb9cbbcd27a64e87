/*
 * Stands in for the main window's content pane so that a list view can be tested with sorting and
 * column changes that really take effect. A header click comes in from the list, the pane reorders
 * its own items by the values the test filled in, then has the list mark the column and reload. A
 * column tag adds that column to the list, or takes it out if it is there. A list must be attached
 * before a sortable header is clicked or a known tag is chosen.
 */
#pragma once

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "support/FakeContentPane.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"

#include <QHash>
#include <QVariant>

#include <algorithm>
#include <memory>

namespace listtest {

// A content pane that sorts its items by a table of values per item when a sortable header is clicked, lays out
// the columns the header menu chooses and tells its list the type of the collection shown, as the main window's
// pane does.
class ListPane : public FakeContentPane {
public:
    QVListViewClass* mList = nullptr;
    QHash<QString, QVariantMap> mValues; // item identifier -> column identifier -> value
    QString mSortIdentifier = QStringLiteral("Name");
    bool mSortDescending = true;

    void setCollection(int type, int category = 0)
    {
        mAggregate = std::make_shared<QVAggregate>();
        mAggregate->setAggregateType(type);
        mAggregateInfo = { { kAggrType, type }, { kAggrCategory, category } };
        mState.categoryType = category;
        mState.inDownloadsOrFavourites
            = type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate;
        // Without a list the type stays in the aggregate and attach() passes it on later, so the
        // two calls may come in either order.
        if (mList)
            mList->tableModel()->setCollectionType(type);
    }

    // The list this pane shows its items in.
    void attach(QVListViewClass* list)
    {
        mList = list;
        if (mList && mAggregate)
            mList->tableModel()->setCollectionType(mAggregate->aggregateType());
    }

    void tableViewDidClickTableColumn(const QString& columnID) override
    {
        FakeContentPane::tableViewDidClickTableColumn(columnID);
        static const QStringList kSortable { QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Rating"),
            QStringLiteral("Downloaded On"), QStringLiteral("Format"), QStringLiteral("Site Information") };
        if (!kSortable.contains(columnID))
            return;
        // A second click on the same column flips the direction, while a new column starts
        // descending. From the initial Name, descending, a click on Name gives ascending and a
        // click on Size after that gives descending.
        mSortDescending = columnID == mSortIdentifier ? !mSortDescending : true;
        mSortIdentifier = columnID;
        std::stable_sort(mItems.begin(), mItems.end(), [&](const ItemPtr& a, const ItemPtr& b) {
            const QVariant va = valueOf(a, columnID);
            const QVariant vb = valueOf(b, columnID);
            // A pair that cannot be ordered counts as equal, and the stable sort then keeps the
            // two items in their present order.
            const int order = QVariant::compare(va, vb) == QPartialOrdering::Less ? -1
                : QVariant::compare(va, vb) == QPartialOrdering::Greater          ? 1
                                                                                  : 0;
            return mSortDescending ? order > 0 : order < 0;
        });
        // The list is told whether the order is ascending, hence the negation.
        mList->indicateSortedColumn(columnID, !mSortDescending);
        mList->reload();
    }

    void selectColumn(int menuTag) override
    {
        FakeContentPane::selectColumn(menuTag);
        static const QHash<int, QString> kTags { { 0, QStringLiteral("Categories") },
            { 1, QStringLiteral("Description") }, { 2, QStringLiteral("Downloaded On") },
            { 3, QStringLiteral("Duration") }, { 4, QStringLiteral("Rating") }, { 5, QStringLiteral("Size") },
            { 6, QStringLiteral("Time Remaining") }, { 15, QStringLiteral("Site Information") } };
        const QString identifier = kTags.value(menuTag);
        if (identifier.isEmpty())
            return;
        if (mList->hasTableColumn(identifier)) {
            mList->removeTableColumn(identifier);
            return;
        }
        QVListColumn column;
        column.identifier = identifier;
        if (identifier == QStringLiteral("Rating"))
            column.cell = QVListColumn::kRatingCell;
        mList->addTableColumn(column);
    }

private:
    QVariant valueOf(const ItemPtr& item, const QString& columnID) const
    {
        // The name comes from the item's title, so mValues needs no entry for it. A value missing
        // for another column gives an invalid QVariant.
        return columnID == QVListViewClass::kNameColumn ? QVariant(item->title())
                                                        : mValues.value(item->itemID()).value(columnID);
    }
};

} // namespace listtest
