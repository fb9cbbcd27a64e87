#pragma once

#include "mainwindow/QVViewStateDictionary.h"
#include "views/QVContentPane.h"
#include "views/QVViewType.h"

#include <QList>
#include <QObject>

#include <memory>

class QSplitter;
class QVAggregate;
class QVContentViewHolder;
class QVCoverFlowController;
class QVCoverFlowSplitView;
class QVListSortState;
class QVListViewClass;
class QVThumnailBrowserView;
class QWidget;

// The content pane's four item views: it makes the list, the grid, the cover flow and the two split views once,
// puts the one a view type calls for into the carrier, keeps the splits' dividers in their limits and restores
// them, and keeps each collection's view state (view type, scroll places, the list's sort and columns). The
// views show the pane's items and share one selection. Main thread only.
class QVViewSwitcher : public QObject {
    Q_OBJECT

public:
    static constexpr int kDividerMinimum = 200;
    static constexpr int kDividerMaximum = 400;

    // The views are made in the carrier's keeper and ask the pane about the shown items.
    QVViewSwitcher(QVContentPane& pane, QVContentViewHolder& carrier, QObject* parent);

    QVListViewClass* listView() const { return mListView; }
    QVThumnailBrowserView* grid() const { return mThumbnailView; }
    QVCoverFlowController* coverFlow() const { return mCoverFlow; }
    QSplitter* splitView() const;
    QSplitter* coverFlowSplitView() const;

    // The view type shown (0-3, QVViewType::Type) and the one shown before the last switch (-1 at first).
    int viewType() const { return mViewType; }
    void setViewType(int type) { mViewType = type; }
    int previousViewType() const { return mPreviousViewType; }
    void setPreviousViewType(int type) { mPreviousViewType = type; }

    // The views of the type, laid out for the collection and scrolled to the carried selection, ready for the
    // carrier. The list's columns are laid out before, by the pane.
    QWidget* build(int type, const QList<int>& carried, const std::shared_ptr<QVAggregate>& aggregate);
    // The shown split's divider from the user defaults, in a carrier whose strip band takes that much height.
    void restoreSplit(int stripHeight);
    // Scrolls the views just laid out to the collection's saved places.
    void scrollToSavedPlaces(const QString& key, int itemCount);

    // The grid's selection, in row order.
    QList<int> gridSelection() const;
    // The selection the views share, as the view shown before the switch holds it.
    QList<int> carriedSelection() const;

    // ---- the per-collection view state ----
    QVViewStateDictionary& states() { return mStates; }
    const QVViewStateDictionary& states() const { return mStates; }
    // Writes the key's entry from the views as the view type used shows them, with the list's sort.
    void saveStateForKey(const QString& key, int typeUsed, const QVListSortState& sort);
    int savedPosition(const QString& key, const QString& positionKey, int itemCount) const
    {
        return mStates.positionForKey(key, positionKey, itemCount);
    }
    // The list's shown columns are kept for the collection.
    void saveColumnListForKey(const QString& key) const;

    // A divider position kept between the split views' limits.
    static int constrainedDividerPosition(int position);
    // The first pane's height in a split of this height: the height less the stored list pane, or half.
    static int firstPaneHeight(int splitHeight, const QVariant& storedListHeight);

private:
    void restoreSplit(QSplitter* split, const QString& defaultsKey, int stripHeight);
    void saveSplit(QSplitter* split, const QString& defaultsKey);

    QVContentViewHolder& mCarrier;
    QVListViewClass* mListView = nullptr;
    QVThumnailBrowserView* mThumbnailView = nullptr;
    QVCoverFlowController* mCoverFlow = nullptr;
    QSplitter* mSplitView = nullptr;
    QVCoverFlowSplitView* mCoverFlowSplitView = nullptr;
    int mViewType = QVViewType::kThumbnailView;
    int mPreviousViewType = -1;
    QVViewStateDictionary mStates;
};
