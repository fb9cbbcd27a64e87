#pragma once

#include "core/QVItemSortOrder.h"

#include <QAbstractProxyModel>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>

#include <cstdint>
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
// is applied when the text changes and to rows that arrive, which take their place in the order; a row whose
// values change later keeps its place and stays until the next text or sort. A text that holds the one before (a
// letter typed) can only narrow the rows, so then only the rows shown are looked at again and they keep their
// order; any other text looks at every row. The rows may be held to a range of the source's rows (the page of a
// search shown): rows outside it are not rows, and the range follows the source's arrivals and removals until it
// is set again. A change of text, sort or range reaches the views as one change of layout (the persistent
// indexes, a selection, follow their items), arrivals and removals as row inserts and removes. Main thread.
class QVLiveFilterProxy : public QAbstractProxyModel {
    Q_OBJECT

public:
    using ItemPtr = std::shared_ptr<QVMediaItem>;

    explicit QVLiveFilterProxy(QVShownItemsModel& items, QObject* parent = nullptr);

    // The rows become those whose title holds the text; an empty text lets every row through.
    void mediaItemsWithTitle(const QString& text);
    // The rows are ordered by the column of this title, up or down, as a collection of this type orders its
    // items; a title that does not sort leaves them in the collection's order.
    void sortBy(const QString& columnTitle, bool ascending, int aggregateType);
    // The column title the rows are ordered by; empty when they follow the collection.
    const QString& sortTitle() const { return mSortTitle; }
    void clear() { mediaItemsWithTitle(QString()); }
    const QString& text() const { return mText; }
    // Only the `count` source rows from `first` on can be rows; showAllSourceRows lifts that.
    void showSourceRange(int first, int count);
    void showAllSourceRows();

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

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

private:
    struct SourceRange {
        int first = 0;
        int count = 0;
        bool operator==(const SourceRange&) const = default;
    };

    int sourceCount() const;
    bool accepts(int sourceRow) const;
    // The source row's display title folded for a comparison without case, kept while the title holds: the
    // filter compares every row at each keystroke, and reading and folding each title anew cost more than the
    // comparison itself. The titles are folded from the first source row on: a while after the rows are taken
    // anew, a slice at a time while the program is idle, or all at once when the filter needs them sooner.
    const QString& foldedTitle(int sourceRow) const;
    void foldTitlesUpTo(std::size_t end) const;
    void forgetFoldedTitles();
    void foldSomeTitles();
    // Every source row in the rows' order: the sort's, or the source's own without one.
    const std::vector<int>& orderedSourceRows() const;
    // The rows anew from every source row; the narrowing form looks only at the rows shown.
    void filterAll();
    void filterShown();
    int rowOfSource(int sourceRow) const; // -1 when that source row is not a row
    void forgetRowsOfSource() { mRowsOfSourceValid = false; }
    // Where a source row that arrives goes among the rows.
    int insertionRow(int sourceRow) const;
    void setSourceRange(std::optional<SourceRange> range);
    bool inRange(int sourceRow) const;

    // A change of rows the views take as one change of layout: the persistent indexes follow their items.
    void beginLayout();
    void endLayout();
    // Takes these rows (ascending, no repeats) out, one removal per run, or as one change of layout when the runs
    // are many.
    void takeRowsOut(const std::vector<int>& rows);

    void sourceRowsInserted(const QModelIndex& parent, int first, int last);
    void sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void sourceRowsRemoved(const QModelIndex& parent, int first, int last);
    void sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    void sourceReset();

    QVShownItemsModel& mItems;
    QString mText;
    QString mFoldedText;
    mutable std::vector<QString> mFolded; // the first source rows' titles; see foldedTitle()
    mutable std::uint64_t mFoldedRenames = 0; // the items' renames the folded titles have seen
    QTimer* mFolding = nullptr; // the idle folding
    std::optional<QVItemSortOrder> mOrder;
    std::optional<SourceRange> mRange;
    QString mSortTitle;
    std::vector<int> mSourceOfRow; // the rows, by their source rows
    mutable std::vector<int> mRowOfSource; // made on demand after the rows changed
    mutable bool mRowsOfSourceValid = false;
    mutable std::vector<int> mOrdered; // see orderedSourceRows(); made on demand after the source or sort changed
    mutable bool mOrderedValid = false;
    // Items taken out of the rows while the text stays (held weakly: an item that ends is no longer named).
    QHash<const QVMediaItem*, std::weak_ptr<QVMediaItem>> mLeft;
    // During a change of layout: the persistent indexes and the source rows they stood for.
    QModelIndexList mLayoutIndexes;
    QList<QPersistentModelIndex> mLayoutSources;
    int mLayoutDepth = 0;
};
