// The grid's selection shared with the list and the cover flow: the grid paints from its selection array, which
// is a cache of the shared selection model over the pane's shown items.
#include "views/Grid/QVThumnailBrowserView.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QItemSelectionModel>

#include <algorithm>

// Keeps the grid's selection array and the shared selection model equal, whichever side changes
// first. The events the grid handles end in pushSelection, which writes the array to the model;
// the model's selection and row signals end in pullSelection, which brings the array in line with
// the model. mPushedRevision holds the array revision at which both sides last agreed, so a push
// without a change costs nothing, and mPushing stops a push from being answered by a pull. Both
// directions also report a moved mSelectedIndex to accessibility.
void QVThumnailBrowserView::setSelectionModel(QItemSelectionModel* model)
{
    for (const QMetaObject::Connection& connection : mSharedConnections)
        disconnect(connection);
    mSharedConnections.clear();
    mSharedSelection = model;
    if (!model || !model->model())
        return;
    const QAbstractItemModel* rows = model->model();
    mSharedConnections.push_back(connect(model, &QItemSelectionModel::selectionChanged, this, [this] {
        // select() in pushSelection emits this signal before setCurrentIndex has run. A pull at
        // that moment would read the old current row and could set mSelectedIndex back to it.
        if (!mPushing)
            pullSelection();
    }));
    // The selection model has followed the rows by the time these arrive.
    mSharedConnections.push_back(
        connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first) {
            if (!parent.isValid())
                rowsCameOrWentAt(first);
        }));
    mSharedConnections.push_back(
        connect(rows, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex& parent, int first) {
            if (!parent.isValid())
                rowsCameOrWentAt(first);
        }));
    mSharedConnections.push_back(connect(rows, &QAbstractItemModel::layoutChanged, this, [this] {
        // After a new layout or a reset the old anchor row may stand for another place, so the
        // anchor is dropped.
        setPrevSelectedIndex(-1);
        pullSelection();
    }));
    mSharedConnections.push_back(connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        setPrevSelectedIndex(-1);
        pullSelection();
    }));
    pushSelection();
}

void QVThumnailBrowserView::setPrevSelectedIndex(int index)
{
    // The persistent index follows its row through inserts and removals; an index out of range
    // gives an invalid one, meaning no anchor.
    mPrevSelectedIndex = mRows && index >= 0 && index < mRows->rowCount()
        ? QPersistentModelIndex(mRows->index(index, 0))
        : QPersistentModelIndex();
}

void QVThumnailBrowserView::rowsCameOrWentAt(int first)
{
    // This is a plain number that does not follow the rows: with first at 3, index 2 stays valid
    // but 5 is forgotten.
    if (mPrevDidGlowIndex >= first)
        mPrevDidGlowIndex = -1;
    pullSelection();
}

void QVThumnailBrowserView::notifyAccessibleFocus()
{
    if (mSelectedIndex == mAccessibleFocusIndex)
        return;
    // Stored even while accessibility is off, so that switching it on later does not announce an
    // old move.
    mAccessibleFocusIndex = mSelectedIndex;
    if (!QAccessible::isActive() || mSelectedIndex < 0 || mSelectedIndex >= itemCount())
        return;
    QAccessibleEvent selection(this, QAccessible::SelectionAdd);
    selection.setChild(mSelectedIndex);
    QAccessible::updateAccessibility(&selection);
    if (hasFocus()) {
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(mSelectedIndex);
        QAccessible::updateAccessibility(&focus);
    }
}

void QVThumnailBrowserView::pushSelection()
{
    notifyAccessibleFocus();
    if (!mSharedSelection || !mSharedSelection->model() || mSelectionIndexArray.revision() == mPushedRevision)
        return;
    mPushedRevision = mSelectionIndexArray.revision();
    const QAbstractItemModel* rows = mSharedSelection->model();
    const int rowCount = rows->rowCount();
    const int lastColumn = std::max(rows->columnCount() - 1, 0);
    std::vector<int> sorted = mSelectionIndexArray.indexes();
    std::sort(sorted.begin(), sorted.end());
    QItemSelection selection;
    // Neighbouring rows become one range: 2, 3, 4, 7 gives 2 to 4 and 7 to 7.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t j = i;
        while (j + 1 < sorted.size() && sorted[j + 1] == sorted[j] + 1)
            ++j;
        // Rows past the model's end are cut off: with 4 rows, a run of 2 to 5 selects 2 to 3.
        if (sorted[i] < rowCount)
            selection.select(rows->index(sorted[i], 0), rows->index(std::min(sorted[j], rowCount - 1), lastColumn));
        i = j + 1;
    }
    mPushing = true;
    mSharedSelection->select(selection, QItemSelectionModel::ClearAndSelect);
    if (mSelectedIndex >= 0 && mSelectedIndex < rowCount)
        mSharedSelection->setCurrentIndex(rows->index(mSelectedIndex, 0), QItemSelectionModel::NoUpdate);
    mPushing = false;
}

void QVThumnailBrowserView::pullSelection()
{
    if (!mSharedSelection)
        return;
    QList<int> rows;
    for (const QItemSelectionRange& range : mSharedSelection->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    // A row selected through several column ranges appears more than once, which would spoil the
    // size comparison below.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The array keeps its order of adding for the rows still selected: the first stays where the grid scrolls to.
    std::vector<int> order;
    for (const int index : mSelectionIndexArray.indexes()) {
        if (std::binary_search(rows.cbegin(), rows.cend(), index))
            order.push_back(index);
    }
    // True when the array already holds all the model's rows. Array 5, 2, 8 against rows 2, 5 is
    // rebuilt as 5, 2; against rows 2, 5, 9 it is refilled in row order.
    const bool same = static_cast<qsizetype>(order.size()) == rows.size();
    if (!same) {
        mSelectionIndexArray.clear();
        for (const int row : std::as_const(rows))
            mSelectionIndexArray.add(row);
    } else if (static_cast<qsizetype>(mSelectionIndexArray.count()) != rows.size()) {
        mSelectionIndexArray.clear();
        for (const int row : order)
            mSelectionIndexArray.add(row);
    }
    // Takes the new revision as agreed, or the next event would push the pulled selection back.
    mPushedRevision = mSelectionIndexArray.revision();
    const int current = mSharedSelection->currentIndex().row();
    if (current >= 0 && mSelectionIndexArray.contains(current))
        mSelectedIndex = current;
    else
        mSelectedIndex = mSelectionIndexArray.isEmpty() ? -1 : mSelectionIndexArray.first();
    notifyAccessibleFocus();
    viewport()->update();
}

bool QVThumnailBrowserView::event(QEvent* event)
{
    const bool handled = QVThumbnailScrollVew::event(event);
    pushSelection();
    return handled;
}

bool QVThumnailBrowserView::viewportEvent(QEvent* event)
{
    const bool handled = QVThumbnailScrollVew::viewportEvent(event);
    pushSelection();
    return handled;
}
