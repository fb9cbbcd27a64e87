#include "mainwindow/QVLiveFilterProxy.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "views/QVShownItemsModel.h"

#include <algorithm>
#include <numeric>

namespace {
// The text with each character folded as a comparison without case folds it, one for one, so that a folded title
// holds the folded text exactly when the title holds the text without regard to case.
QString folded(const QString& text)
{
    const char16_t* from = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // Always a copy of its own, even when nothing changes: the copies, made one after the other, lie together in
    // memory, where the items' own titles lie scattered, and the filter reads them all at each letter. Characters
    // in ASCII are folded without Unicode's tables.
    QString out(size, Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t point = QChar::toCaseFolded(QChar::surrogateToUcs4(c, from[i + 1]));
            to[i] = QChar::highSurrogate(point);
            to[i + 1] = QChar::lowSurrogate(point);
            ++i;
        } else {
            to[i] = QChar::toCaseFolded(c);
        }
    }
    return out;
}

// More runs of rows than this leave or arrive at once as one change of layout: each run's signal would shift
// the rows after it, and the views would lay out again for each.
constexpr std::size_t kMostRunsSignalled = 64;
// Titles folded at each idle step: a few milliseconds' work.
constexpr std::size_t kTitlesFoldedAtOnce = 4096;
} // namespace

QVLiveFilterProxy::QVLiveFilterProxy(QVShownItemsModel& items, QObject* parent)
    : QAbstractProxyModel(parent)
    , mItems(items)
{
    QAbstractProxyModel::setSourceModel(&items);
    mFolding = new QTimer(this);
    mFolding->setSingleShot(true);
    mFolding->setInterval(0);
    connect(mFolding, &QTimer::timeout, this, &QVLiveFilterProxy::foldSomeTitles);
    connect(&items, &QAbstractItemModel::rowsInserted, this, &QVLiveFilterProxy::sourceRowsInserted);
    connect(&items, &QAbstractItemModel::rowsAboutToBeRemoved, this, &QVLiveFilterProxy::sourceRowsAboutToBeRemoved);
    connect(&items, &QAbstractItemModel::rowsRemoved, this, &QVLiveFilterProxy::sourceRowsRemoved);
    connect(&items, &QAbstractItemModel::dataChanged, this, &QVLiveFilterProxy::sourceDataChanged);
    connect(&items, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(&items, &QAbstractItemModel::modelReset, this, &QVLiveFilterProxy::sourceReset);
    // A new order of the source's rows (or a move): the rows are taken anew, in the sort's order.
    const auto reordering = [this] { beginLayout(); };
    const auto reordered = [this] {
        mOrderedValid = false;
        forgetFoldedTitles();
        filterAll();
        endLayout();
    };
    connect(&items, &QAbstractItemModel::layoutAboutToBeChanged, this, reordering);
    connect(&items, &QAbstractItemModel::layoutChanged, this, reordered);
    connect(&items, &QAbstractItemModel::rowsAboutToBeMoved, this, reordering);
    connect(&items, &QAbstractItemModel::rowsMoved, this, reordered);
    filterAll();
}

// ---- the model ----

QModelIndex QVLiveFilterProxy::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex QVLiveFilterProxy::parent(const QModelIndex&) const
{
    return {};
}

int QVLiveFilterProxy::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(mSourceOfRow.size());
}

int QVLiveFilterProxy::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : sourceModel()->columnCount();
}

bool QVLiveFilterProxy::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !mSourceOfRow.empty();
}

QModelIndex QVLiveFilterProxy::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!proxyIndex.isValid() || proxyIndex.model() != this || proxyIndex.row() >= rowCount())
        return {};
    return mItems.index(mSourceOfRow[static_cast<std::size_t>(proxyIndex.row())], proxyIndex.column());
}

QModelIndex QVLiveFilterProxy::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!sourceIndex.isValid() || sourceIndex.model() != &mItems || sourceIndex.parent().isValid())
        return {};
    const int row = rowOfSource(sourceIndex.row());
    return row < 0 ? QModelIndex() : createIndex(row, sourceIndex.column());
}

int QVLiveFilterProxy::sourceCount() const
{
    return mItems.count();
}

int QVLiveFilterProxy::rowOfSource(int sourceRow) const
{
    if (!mRowsOfSourceValid) {
        mRowOfSource.assign(static_cast<std::size_t>(sourceCount()), -1);
        for (std::size_t row = 0; row < mSourceOfRow.size(); ++row) {
            const auto source = static_cast<std::size_t>(mSourceOfRow[row]);
            if (source < mRowOfSource.size())
                mRowOfSource[source] = static_cast<int>(row);
        }
        mRowsOfSourceValid = true;
    }
    return sourceRow >= 0 && static_cast<std::size_t>(sourceRow) < mRowOfSource.size()
        ? mRowOfSource[static_cast<std::size_t>(sourceRow)]
        : -1;
}

// ---- filtering and order ----

bool QVLiveFilterProxy::inRange(int sourceRow) const
{
    return !mRange || (sourceRow >= mRange->first && sourceRow < mRange->first + mRange->count);
}

bool QVLiveFilterProxy::accepts(int sourceRow) const
{
    if (!inRange(sourceRow))
        return false;
    if (!mLeft.isEmpty()) {
        const auto left = mLeft.constFind(mItems.items().at(sourceRow).get());
        if (left != mLeft.constEnd() && !left->expired())
            return false;
    }
    return mText.isEmpty() || foldedTitle(sourceRow).contains(mFoldedText);
}

const QString& QVLiveFilterProxy::foldedTitle(int sourceRow) const
{
    const auto row = static_cast<std::size_t>(sourceRow);
    if (row >= mFolded.size() || mFoldedRenames != QVMediaItem::titleForDisplayRenames())
        foldTitlesUpTo(static_cast<std::size_t>(sourceCount()));
    return mFolded[row];
}

void QVLiveFilterProxy::foldTitlesUpTo(std::size_t end) const
{
    // A rename anywhere is rare: then every title is read again.
    const std::uint64_t renames = QVMediaItem::titleForDisplayRenames();
    const auto count = static_cast<std::size_t>(sourceCount());
    if (mFoldedRenames != renames || mFolded.size() > count) {
        mFoldedRenames = renames;
        mFolded.clear();
    }
    end = std::min(end, count);
    if (mFolded.size() >= end)
        return;
    mFolded.reserve(count);
    const QList<ItemPtr>& items = mItems.items();
    for (std::size_t row = mFolded.size(); row < end; ++row)
        mFolded.push_back(folded(items.at(static_cast<qsizetype>(row))->titleForDisplay()));
}

void QVLiveFilterProxy::forgetFoldedTitles()
{
    mFolded.clear();
    mFolding->start();
}

void QVLiveFilterProxy::foldSomeTitles()
{
    foldTitlesUpTo(mFolded.size() + kTitlesFoldedAtOnce);
    if (mFolded.size() < static_cast<std::size_t>(sourceCount()))
        mFolding->start();
}

const std::vector<int>& QVLiveFilterProxy::orderedSourceRows() const
{
    const auto count = static_cast<std::size_t>(sourceCount());
    if (mOrderedValid && mOrdered.size() == count)
        return mOrdered;
    mOrdered.resize(count);
    std::iota(mOrdered.begin(), mOrdered.end(), 0);
    if (mOrder) {
        // Each item's value read once; equal values keep the source's order.
        std::vector<QVItemSortOrder::Value> values;
        values.reserve(count);
        for (const ItemPtr& item : mItems.items())
            values.push_back(mOrder->valueOf(item));
        std::stable_sort(mOrdered.begin(), mOrdered.end(), [&](int a, int b) {
            return mOrder->before(values[static_cast<std::size_t>(a)], values[static_cast<std::size_t>(b)]);
        });
    }
    mOrderedValid = true;
    return mOrdered;
}

void QVLiveFilterProxy::filterAll()
{
    const std::vector<int>& ordered = orderedSourceRows();
    mSourceOfRow.clear();
    if (mText.isEmpty() && mLeft.isEmpty() && !mRange) {
        mSourceOfRow = ordered;
    } else {
        for (const int source : ordered) {
            if (accepts(source))
                mSourceOfRow.push_back(source);
        }
    }
    forgetRowsOfSource();
}

void QVLiveFilterProxy::filterShown()
{
    std::erase_if(mSourceOfRow, [this](int source) { return !accepts(source); });
    forgetRowsOfSource();
}

void QVLiveFilterProxy::mediaItemsWithTitle(const QString& text)
{
    if (text == mText)
        return;
    // Rows taken out come back with a new text, so then every row is looked at.
    const bool narrowing = !mText.isEmpty() && mLeft.isEmpty() && folded(text).contains(mFoldedText);
    beginLayout();
    mText = text;
    mFoldedText = folded(text);
    mLeft.clear();
    if (narrowing)
        filterShown();
    else
        filterAll();
    endLayout();
}

void QVLiveFilterProxy::sortBy(const QString& columnTitle, bool ascending, int aggregateType)
{
    QVItemSortOrder order(columnTitle, ascending, aggregateType);
    beginLayout();
    if (order.isValid()) {
        mOrder.emplace(std::move(order));
        mSortTitle = columnTitle;
    } else {
        mOrder.reset();
        mSortTitle.clear();
    }
    mOrderedValid = false;
    filterAll();
    endLayout();
}

void QVLiveFilterProxy::showSourceRange(int first, int count)
{
    setSourceRange(SourceRange { std::max(first, 0), std::max(count, 0) });
}

void QVLiveFilterProxy::showAllSourceRows()
{
    setSourceRange(std::nullopt);
}

void QVLiveFilterProxy::setSourceRange(std::optional<SourceRange> range)
{
    if (range == mRange)
        return;
    beginLayout();
    mRange = range;
    filterAll();
    endLayout();
}

int QVLiveFilterProxy::insertionRow(int sourceRow) const
{
    if (!mOrder) {
        // Without a sort the rows stand in the source's order.
        return static_cast<int>(
            std::lower_bound(mSourceOfRow.begin(), mSourceOfRow.end(), sourceRow) - mSourceOfRow.begin());
    }
    // Where the sort would place it: by value, equal values in the source's order, as the sort leaves them.
    const QVItemSortOrder::Value value = mOrder->valueOf(mItems.items().at(sourceRow));
    const auto at = std::upper_bound(mSourceOfRow.begin(), mSourceOfRow.end(), value,
        [this, sourceRow](const QVItemSortOrder::Value& arriving, int row) {
            const QVItemSortOrder::Value standing = mOrder->valueOf(mItems.items().at(row));
            return mOrder->before(arriving, standing) || (!mOrder->before(standing, arriving) && sourceRow < row);
        });
    return static_cast<int>(at - mSourceOfRow.begin());
}

// ---- changes of rows ----

void QVLiveFilterProxy::beginLayout()
{
    if (mLayoutDepth++ > 0)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    mLayoutIndexes = persistentIndexList();
    mLayoutSources.clear();
    mLayoutSources.reserve(mLayoutIndexes.size());
    for (const QModelIndex& index : std::as_const(mLayoutIndexes))
        mLayoutSources << QPersistentModelIndex(mapToSource(index));
}

void QVLiveFilterProxy::endLayout()
{
    if (--mLayoutDepth > 0)
        return;
    QModelIndexList now;
    now.reserve(mLayoutIndexes.size());
    for (const QPersistentModelIndex& source : std::as_const(mLayoutSources))
        now << mapFromSource(source);
    changePersistentIndexList(mLayoutIndexes, now);
    mLayoutIndexes.clear();
    mLayoutSources.clear();
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void QVLiveFilterProxy::takeRowsOut(const std::vector<int>& rows)
{
    if (rows.empty())
        return;
    std::vector<std::pair<int, int>> runs; // first and last row of each run
    for (const int row : rows) {
        if (!runs.empty() && runs.back().second + 1 == row)
            runs.back().second = row;
        else
            runs.emplace_back(row, row);
    }
    if (runs.size() > kMostRunsSignalled) {
        beginLayout();
        std::vector<char> going(mSourceOfRow.size(), 0);
        for (const int row : rows)
            going[static_cast<std::size_t>(row)] = 1;
        std::size_t kept = 0;
        for (std::size_t row = 0; row < mSourceOfRow.size(); ++row) {
            if (!going[row])
                mSourceOfRow[kept++] = mSourceOfRow[row];
        }
        mSourceOfRow.resize(kept);
        forgetRowsOfSource();
        endLayout();
        return;
    }
    // From the back, so that the runs still to go keep their rows.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), run->first, run->second);
        mSourceOfRow.erase(mSourceOfRow.begin() + run->first, mSourceOfRow.begin() + run->second + 1);
        forgetRowsOfSource();
        endRemoveRows();
    }
}

void QVLiveFilterProxy::sourceRowsInserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int added = last - first + 1;
    // The range keeps its rows: arrivals before it move it down, arrivals inside it widen it.
    if (mRange) {
        if (first <= mRange->first)
            mRange->first += added;
        else if (first < mRange->first + mRange->count)
            mRange->count += added;
    }
    // The rows after them in the source moved down; the rows shown stay what they were.
    for (int& source : mSourceOfRow) {
        if (source >= first)
            source += added;
    }
    forgetRowsOfSource();
    mOrderedValid = false;
    // Arrivals among the titles folded so far are folded now, so those stay the first source rows' titles.
    if (static_cast<std::size_t>(first) <= mFolded.size() && !mFolded.empty()) {
        std::vector<QString> titles;
        titles.reserve(static_cast<std::size_t>(added));
        for (int source = first; source <= last; ++source)
            titles.push_back(folded(mItems.items().at(source)->titleForDisplay()));
        mFolded.insert(
            mFolded.begin() + first, std::make_move_iterator(titles.begin()), std::make_move_iterator(titles.end()));
    }
    std::vector<int> arriving;
    for (int source = first; source <= last; ++source) {
        if (accepts(source))
            arriving.push_back(source);
    }
    if (arriving.empty())
        return;
    if (!mOrder) {
        // A run of the source's rows stays one run of rows.
        const int at = insertionRow(first);
        beginInsertRows(QModelIndex(), at, at + static_cast<int>(arriving.size()) - 1);
        mSourceOfRow.insert(mSourceOfRow.begin() + at, arriving.begin(), arriving.end());
        forgetRowsOfSource();
        endInsertRows();
        return;
    }
    if (arriving.size() > kMostRunsSignalled) {
        beginLayout();
        for (const int source : arriving)
            mSourceOfRow.insert(mSourceOfRow.begin() + insertionRow(source), source);
        forgetRowsOfSource();
        endLayout();
        return;
    }
    for (const int source : arriving) {
        const int at = insertionRow(source);
        beginInsertRows(QModelIndex(), at, at);
        mSourceOfRow.insert(mSourceOfRow.begin() + at, source);
        forgetRowsOfSource();
        endInsertRows();
    }
}

void QVLiveFilterProxy::sourceRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    std::vector<int> going;
    for (int source = first; source <= last; ++source) {
        const int row = rowOfSource(source);
        if (row >= 0)
            going.push_back(row);
    }
    std::sort(going.begin(), going.end());
    takeRowsOut(going);
}

void QVLiveFilterProxy::sourceRowsRemoved(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    const int removed = last - first + 1;
    if (mRange) {
        // The range loses the rows of it that went, and moves up by those before it.
        const int end = mRange->first + mRange->count;
        const int inside = std::max(0, std::min(last + 1, end) - std::max(first, mRange->first));
        const int before = std::max(0, std::min(last + 1, mRange->first) - first);
        mRange->first -= before;
        mRange->count -= inside;
    }
    for (int& source : mSourceOfRow) {
        if (source > last)
            source -= removed;
    }
    forgetRowsOfSource();
    mOrderedValid = false;
    if (static_cast<std::size_t>(first) < mFolded.size()) {
        const std::size_t end = std::min(static_cast<std::size_t>(last) + 1, mFolded.size());
        mFolded.erase(mFolded.begin() + first, mFolded.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

void QVLiveFilterProxy::sourceDataChanged(
    const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.parent().isValid())
        return;
    // The values changed: the next sort and filter read them again; the rows keep their places meanwhile. The
    // titles are folded again only when they may have changed (not on every progress tick of the downloads).
    mOrderedValid = false;
    const bool titles = roles.isEmpty() || roles.contains(Qt::DisplayRole);
    for (int source = topLeft.row(); titles && source <= bottomRight.row(); ++source) {
        if (static_cast<std::size_t>(source) < mFolded.size())
            mFolded[static_cast<std::size_t>(source)] = folded(mItems.items().at(source)->titleForDisplay());
    }
    int low = -1;
    int high = -1;
    for (int source = topLeft.row(); source <= bottomRight.row(); ++source) {
        const int row = rowOfSource(source);
        if (row < 0)
            continue;
        low = low < 0 ? row : std::min(low, row);
        high = std::max(high, row);
    }
    if (low >= 0)
        Q_EMIT dataChanged(index(low, topLeft.column()), index(high, bottomRight.column()), roles);
}

void QVLiveFilterProxy::sourceReset()
{
    mLeft.clear();
    mOrderedValid = false;
    forgetFoldedTitles();
    filterAll();
    endResetModel();
}

// ---- the rows' items ----

QVLiveFilterProxy::ItemPtr QVLiveFilterProxy::itemAt(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return mItems.itemAt(mSourceOfRow[static_cast<std::size_t>(row)]);
}

QList<QVLiveFilterProxy::ItemPtr> QVLiveFilterProxy::items() const
{
    if (mText.isEmpty() && mLeft.isEmpty() && !mOrder && !mRange)
        return mItems.items();
    QList<ItemPtr> shown;
    shown.reserve(rowCount());
    for (const int source : mSourceOfRow)
        shown << mItems.items().at(source);
    return shown;
}

int QVLiveFilterProxy::downloadingCount() const
{
    int downloading = 0;
    for (const int source : mSourceOfRow)
        downloading += mItems.items().at(source)->state() == QVMediaItem::kDownloading ? 1 : 0;
    return downloading;
}

bool QVLiveFilterProxy::removeItem(const ItemPtr& item)
{
    const int row = item ? rowOfSource(mItems.rowOfItem(item.get())) : -1;
    if (row < 0)
        return false;
    mLeft.insert(item.get(), item);
    takeRowsOut({ row });
    return true;
}

QList<int> QVLiveFilterProxy::collectionIndexesForIndexes(
    const QList<int>& filteredIndexes, const QVAggregate& collection) const
{
    QList<int> indexes;
    for (const int index : filteredIndexes) {
        const ItemPtr item = itemAt(index);
        const int inCollection = item ? collection.indexOfObject(item) : -1;
        if (inCollection >= 0 && !indexes.contains(inCollection))
            indexes << inCollection;
    }
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

void QVLiveFilterProxy::deleteIndexes(const QList<int>& filteredIndexes, QVAggregate& collection)
{
    const QList<int> inCollection = collectionIndexesForIndexes(filteredIndexes, collection);
    std::vector<int> going;
    for (const int index : filteredIndexes) {
        if (const ItemPtr item = itemAt(index)) {
            mLeft.insert(item.get(), item);
            going.push_back(index);
        }
    }
    std::sort(going.begin(), going.end());
    going.erase(std::unique(going.begin(), going.end()), going.end());
    // The rows go at once; the shown items follow the collection at the pane's next refresh.
    takeRowsOut(going);
    if (!inCollection.isEmpty())
        collection.deleteItemsWithIndexes(inCollection);
}
