#pragma once

#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QStringList>

#include <vector>

// A content pane for the item views' tests: the tests set what it answers and read which calls the view made.
// Each call is logged by its name (with its argument where one matters, e.g. "playMovie:id7").
class FakeContentPane : public QVContentPane {
public:
    // ---- what the pane answers (set by the test) ----
    QList<ItemPtr> mItems;
    AggregatePtr mAggregate;
    QVariantMap mAggregateInfo;
    // The state the pane answers; publishState() announces it as the pane does when its state changes.
    QVContentPaneState mState;
    QList<int> mSelectedIndices;
    QStringList mPasteboardRows;

    // ---- what the views called, in order ----
    QStringList mCalls;
    int callCount(const QString& call) const { return int(mCalls.count(call)); }

    QList<ItemPtr> itemArray() const { return mItems; }
    // The model follows mItems each time a view asks for it, as the pane's follows its collection.
    QAbstractItemModel& shownItems() override
    {
        mShown.setItems(mItems);
        return mShown;
    }
    QVShownItemsModel mShown;
    // The idle timer's tick as the pane makes it: the rows whose progress the model says moved, in the order told.
    std::vector<int> idleTick();
    int itemCount() const { return int(mItems.size()); }
    ItemPtr itemAtIndex(int index) const;
    AggregatePtr getAggregate() const override { return mAggregate; }
    QVariantMap aggregateInfo() const override { return mAggregateInfo; }
    QVContentPaneState state() const override { return mState; }
    void publishState() { stateSignal().publish(mState); }

    void selectInListView() override { mCalls << QStringLiteral("selectInListView"); }
    void changeResponder() override { mCalls << QStringLiteral("changeResponder"); }

    void showStatusWithTheString(const QString& selectionText) override;
    void enableOrDisableButtons(bool enable) override;
    void handleTheButtonsBasedOnSelectedItems() override;

    void playMovie(const ItemPtr& item) override { log(QStringLiteral("playMovie:"), item); }
    void playSelectedItemAtIndex(int row) override;
    void playOrPreviewSelectedItem() override { mCalls << QStringLiteral("playOrPreviewSelectedItem"); }
    void showPreviewForItem(const ItemPtr& item) override { log(QStringLiteral("showPreviewForItem:"), item); }
    void deleteSelectedItems() override { mCalls << QStringLiteral("deleteSelectedItems"); }
    void deleteItemsInSet(const QList<int>& indexes) override;
    void removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool fromListView) override;

    int numberOfRowsInTableView() const { return itemCount(); }
    void tableViewDidClickTableColumn(const QString& columnID) override;
    void tableViewSelectionDidChange(const QList<int>& selectedRows) override;
    QStringList tableViewWriteRowsToPasteboard(const QList<int>& rows) override;
    void selectColumn(int menuTag) override;

private:
    void log(const QString& call, const ItemPtr& item);
};
