#pragma once

#include "core/QVItemSortOrder.h"

#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QVAggregate;
class QVMediaItem;
class QVShownItemsModel;

// The live filter and the list's sort over the shown items: the rows whose display title holds the toolbar's text
// (without regard to case), with no text every row, in the order of the list's sort column. That order is the
// one the collection keeps its own items in (QVItemSortOrder), so the rows stand as the collection stores them;
// without a sort they follow the collection. The item views show its rows, so their indexes while
// the filter is on are indexes into its result, and the selection stays on the rows a new text keeps. The filter
// is applied when the text changes and to rows that arrive; a title changed later does not hide its row. A text
// that holds the one before (a letter typed) can only narrow the rows, so then only the rows whose title held the
// one before are looked at again; any other text looks at every row. Main thread.
class QVLiveFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;

    explicit QVLiveFilterProxy(QVShownItemsModel& items, QObject* parent = nullptr);

    // The rows become those whose title holds the text; an empty text lets every row through.
    void mediaItemsWithTitle(const QString& text);
    // The rows are ordered by the column of this title, up or down, as a collection of this type orders its
    // items; a title that does not sort leaves them in the collection's order. Rows that arrive or change later
    // keep their places until the next sort.
    void sortBy(const QString& columnTitle, bool ascending, int aggregateType);
    // The column title the rows are ordered by; empty when they follow the collection.
    QString sortTitle() const { return mOrder ? mSortTitle : QString(); }
    void clear() { mediaItemsWithTitle(QString()); }
    const QString& text() const { return mText; }

    QList<ItemPtr> items() const; // the rows' items, in order
    ItemPtr itemAt(int row) const; // nullptr out of range
    // How many of the rows' items are downloading.
    int downloadingCount() const;

    // An item that left (a cancelled download): out of the rows until the text changes; true when it was shown.
    bool removeItem(const ItemPtr& item);
    // The collection's indexes of the items at these rows, ascending; rows out of range and items the collection
    // no longer holds are skipped.
    QList<int> collectionIndexesForIndexes(const QList<int>& filteredIndexes, const QVAggregate& collection) const;
    // Deletes the items at these rows from the collection and from the rows; the others stay, in their order.
    void deleteIndexes(const QList<int>& filteredIndexes, QVAggregate& collection);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    // Whether a source row's title held the text at the last filtering; see mMatches.
    bool titleMatches(int sourceRow, const QVMediaItem& item) const;
    void forgetMatches() { mMatchesValid = false; }
    void recheckRows(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QVShownItemsModel& mItems;
    QString mText;
    // Per source row, whether its title held mText (the rows taken out aside); valid while the source rows stand as
    // they were (any insert, removal, move or reset forgets it). A row whose values changed is marked as holding
    // it, so that a narrowing looks at its title again.
    mutable std::vector<char> mMatches;
    bool mMatchesValid = false;
    // During a filtering by a text that holds the one before: a row whose title did not hold that one is out.
    bool mNarrowing = false;
    std::optional<QVItemSortOrder> mOrder;
    QString mSortTitle;
    // Items taken out of the rows while the text stays (held weakly: an item that ends is no longer named).
    QHash<const QVMediaItem*, std::weak_ptr<QVMediaItem>> mLeft;
};
