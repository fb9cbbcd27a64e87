/*
 * Holds one instance of each item view and rearranges them for the view type instead of making new
 * ones at each switch. build prepares and returns the widget for a type, restoreSplit and
 * scrollToSavedPlaces bring back the divider and scroll places, and saveStateForKey records them.
 * The current and previous view types are plain fields set from outside; restoreSplit,
 * carriedSelection and saveStateForKey read them, so they must be up to date before those calls.
 * Entries are kept in mStates in memory, while divider heights go straight to the user defaults.
 */
#include "mainwindow/QVViewSwitcher.h"

#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVListSortState.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "views/Controls/QVSplitView.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/CoverFlow/QVCoverFlowSplitView.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListColumnSets.h"
#include "views/List/QVListViewClass.h"
#include "views/QVContentPane.h"
#include "views/QVViewType.h"

#include <algorithm>

QVViewSwitcher::QVViewSwitcher(QVContentPane& pane, QVContentViewHolder& carrier, QObject* parent)
    : QObject(parent)
    , mCarrier(carrier)
{
    QWidget* keeper = carrier.keeper();
    // The list comes first because the grid takes over its selection model below.
    mListView = new QVListViewClass(pane, keeper);
    mThumbnailView = new QVThumnailBrowserView(keeper);
    mThumbnailView->setObjectName(QStringLiteral("ThumbnailGrid"));
    mThumbnailView->setContentPane(&pane);
    // One selection for the list, the grid and the cover flow.
    mThumbnailView->setSelectionModel(mListView->selectionModel());
    mCoverFlow = new QVCoverFlowController(pane, keeper);
    mSplitView = new QVSplitView(Qt::Vertical, keeper);
    mSplitView->setObjectName(QStringLiteral("ListAndThumbnailSplit"));
    mCoverFlowSplitView = new QVCoverFlowSplitView(*mCoverFlow, keeper);
    mCoverFlowSplitView->setObjectName(QStringLiteral("ListAndCoverFlowSplit"));
    // A click can focus the splits, so a screen reader meets them and needs their names.
    mSplitView->setAccessibleName(Localization::string(QStringLiteral("List_And_Thumbnails_Name")));
    mCoverFlowSplitView->setAccessibleName(Localization::string(QStringLiteral("List_And_Cover_Flow_Name")));
    for (QSplitter* split : std::initializer_list<QSplitter*> { mSplitView, mCoverFlowSplitView }) {
        split->setChildrenCollapsible(false);
        connect(split, &QSplitter::splitterMoved, this, [split](int position, int) {
            const int total = split->sizes().value(0) + split->sizes().value(1);
            // The position is the first pane's height. With 700 in total, a drag to 450 is put
            // back to 400 and the list gets 300. With only 150 in total, the lower limit of 200
            // cannot be met, so the first pane gets 150. setSizes does not emit splitterMoved, so
            // the correction does not call this handler again.
            const int kept = std::min(constrainedDividerPosition(position), total);
            if (kept != position && total > 0)
                split->setSizes({ kept, total - kept });
        });
    }
}

QSplitter* QVViewSwitcher::splitView() const
{
    return mSplitView;
}

QSplitter* QVViewSwitcher::coverFlowSplitView() const
{
    return mCoverFlowSplitView;
}

QWidget* QVViewSwitcher::build(int type, const QList<int>& carried, const std::shared_ptr<QVAggregate>& aggregate)
{
    mListView->reload();
    if (type == QVViewType::kListAndCoverFlowView)
        mCoverFlow->setAggregate(aggregate); // the covers, or the message an empty collection shows
    // The views share one selection: the new view shows it as it stands and scrolls to it.
    if (!carried.isEmpty()) {
        mListView->scrollRowToVisible(carried.first());
        mCoverFlow->changeSelectionForSet(carried);
        mThumbnailView->setCalledFromHandler(true);
    }
    // Arrivals repaint the grid's cells only while it is on show; a fresh list asks for its visible thumbnails.
    mThumbnailView->setFocusOnView(type == QVViewType::kThumbnailView || type == QVViewType::kListAndThumbnailView);
    mThumbnailView->updateTheFrame(false);
    mThumbnailView->viewport()->update();
    switch (type) {
    case QVViewType::kListView:
        return mListView;
    case QVViewType::kListAndThumbnailView:
        // insertWidget moves a widget that is already in the split, so repeated builds keep the
        // grid at 0 and the list at 1. saveSplit relies on that order when it stores the second
        // pane's height. Changing a widget's parent can leave it hidden, hence the explicit show
        // calls.
        mSplitView->insertWidget(0, mThumbnailView);
        mSplitView->insertWidget(1, mListView);
        mThumbnailView->show();
        mListView->show();
        return mSplitView;
    case QVViewType::kListAndCoverFlowView:
        // The list under the flow: the stand-in list until the real list view replaces it.
        mCoverFlowSplitView->setListView(mListView);
        mCoverFlow->view()->show();
        mListView->show();
        return mCoverFlowSplitView;
    default:
        return mThumbnailView;
    }
}

// Goes by mViewType, not by the type last given to build. The list and the grid on their own have
// no divider, so nothing happens for them.
void QVViewSwitcher::restoreSplit(int stripHeight)
{
    if (mViewType == QVViewType::kListAndThumbnailView)
        restoreSplit(mSplitView, QVViewStateDictionary::kMainWindowSplitViewPosition, stripHeight);
    else if (mViewType == QVViewType::kListAndCoverFlowView)
        restoreSplit(mCoverFlowSplitView, QVViewStateDictionary::kCoverFlowSplitViewPosition, stripHeight);
}

void QVViewSwitcher::scrollToSavedPlaces(const QString& key, int itemCount)
{
    using D = QVViewStateDictionary;
    // A collection with no saved entry goes to index 0, and a saved index past the end is cut to
    // the last item.
    mListView->scrollToIndex(savedPosition(key, D::kListVerticalValue, itemCount));
    mThumbnailView->setCalledFromHandler(true); // scrolls to the saved place on its next pass
    mCoverFlow->setScrollerPosForCoverFlowView(savedPosition(key, D::kCoverFlowHorizontalValue, itemCount));
}

QList<int> QVViewSwitcher::gridSelection() const
{
    const std::vector<int>& indexes = mThumbnailView->getSelectedIndexArray().indexes();
    QList<int> sorted(indexes.begin(), indexes.end());
    // The index array's order is not relied on. build scrolls the list to the first carried row,
    // so a selection of 7, 2 and 5 must come out as 2, 5, 7 to bring the topmost item into view.
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<int> QVViewSwitcher::carriedSelection() const
{
    switch (mPreviousViewType) {
    case QVViewType::kListView:
    case QVViewType::kListAndThumbnailView:
        return mListView->selectedRows();
    case QVViewType::kThumbnailView:
        return gridSelection();
    case QVViewType::kListAndCoverFlowView:
        // After the cover flow the target decides: the grid alone takes the selection as the grid
        // reports it, the other types take the list's rows. Before the first switch the previous
        // type is -1, and nothing is carried.
        return mViewType == QVViewType::kThumbnailView ? gridSelection() : mListView->selectedRows();
    default:
        return {};
    }
}

void QVViewSwitcher::saveStateForKey(const QString& key, int typeUsed, const QVListSortState& sort)
{
    using D = QVViewStateDictionary;
    // Starts from the existing entry so that values of views not in use survive: saving from the
    // grid alone keeps the list's scroll place and sort. The tag stored is the current mViewType,
    // while typeUsed decides which scroll places are read, so the two may differ during a switch.
    QVariantMap entry = mStates.entry(key);
    entry.insert(D::kSelectedViewTag, mViewType);
    if (typeUsed == QVViewType::kListView || typeUsed == QVViewType::kListAndThumbnailView
        || typeUsed == QVViewType::kListAndCoverFlowView) {
        if (typeUsed == QVViewType::kListAndCoverFlowView) {
            entry.insert(D::kCoverFlowHorizontalValue, mCoverFlow->getScrollerPosForCoverFlowView());
            saveSplit(mCoverFlowSplitView, D::kCoverFlowSplitViewPosition);
        } else if (typeUsed == QVViewType::kListAndThumbnailView) {
            saveSplit(mSplitView, D::kMainWindowSplitViewPosition);
        }
        entry.insert(D::kListVerticalValue, mListView->startingIndex());
        sort.store(entry);
        saveColumnListForKey(key);
    }
    if (typeUsed == QVViewType::kListAndThumbnailView || typeUsed == QVViewType::kThumbnailView)
        entry.insert(D::kThumbnailVerticalValue, mThumbnailView->getStartingIndex());
    mStates.setEntry(key, entry);
}

void QVViewSwitcher::saveColumnListForKey(const QString& key) const
{
    QVListColumnSets::saveColumnListForKey(key, mListView->tableColumnIdentifiers());
}

int QVViewSwitcher::constrainedDividerPosition(int position)
{
    return std::clamp(position, kDividerMinimum, kDividerMaximum);
}

// The stored value is the second pane's height. In a split of 600, a stored 250 gives 350, and a
// missing or non-numeric value gives 300. A stored 600 would leave 0, so the result is the full
// 600. A stored 700 gives -100, which restoreSplit raises to 0.
int QVViewSwitcher::firstPaneHeight(int splitHeight, const QVariant& storedListHeight)
{
    bool ok = false;
    const double stored = storedListHeight.toDouble(&ok);
    if (!storedListHeight.isValid() || !ok)
        return splitHeight / 2;
    const int difference = splitHeight - static_cast<int>(stored);
    return difference != 0 ? difference : static_cast<int>(stored);
}

void QVViewSwitcher::restoreSplit(QSplitter* split, const QString& defaultsKey, int stripHeight)
{
    const int height = std::max(mCarrier.height() - stripHeight, 0);
    // The limit here is the available height, not the divider's 200 to 400, which is applied only
    // when the divider is moved by hand.
    const int first = std::clamp(
        firstPaneHeight(height, UserDefaults::standardUserDefaults().value(defaultsKey)), 0, std::max(height, 0));
    split->setSizes({ first, height - first });
}

void QVViewSwitcher::saveSplit(QSplitter* split, const QString& defaultsKey)
{
    const QList<int> sizes = split->sizes();
    // A split that has not been laid out can report sizes of 0; skipping it keeps the height
    // stored earlier.
    if (sizes.size() == 2 && sizes.at(0) + sizes.at(1) > 0)
        UserDefaults::standardUserDefaults().setValue(defaultsKey, static_cast<double>(sizes.at(1)));
}
