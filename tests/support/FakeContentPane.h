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
    int mAggregateCategoryType = 0;
    int mViewType = QVViewType::kThumbnailView;
    QString mSiteName;
    int mVerticalValueForThumbnail = 0;
    bool mSearching = false;
    bool mNoResultsFound = false;
    bool mConnectionError = false;
    bool mSiteSentWebPage = false; // with mConnectionError: the site answered with its web page
    bool mForSmartFolder = false;
    bool mNoResultsFromSmartFolder = false;
    bool mInvalidUser = false;
    bool mForAlbumora = false;
    bool mAlbumoraUserExists = true;
    bool mLiveSearch = false;
    bool mBurnInProgress = false;
    bool mPlaying = false;
    bool mMoviePlaying = false;
    bool mTransferButtonEnabled = true;
    QWidget* mMainWindow = nullptr;
    QWidget* mPlayWindow = nullptr;
    QWidget* mListView = nullptr;
    QWidget* mThumbnailView = nullptr;
    ItemPtr mMediaItem;
    QList<int> mSelectedIndices;
    QStringList mPasteboardRows;
    QPointF mMousePoint;
    bool mSelected = false;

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
    int aggregateCategoryType() const override { return mAggregateCategoryType; }
    int viewType() const override { return mViewType; }
    QString siteName() const override { return mSiteName; }
    int getVerticalValueForThumbnail() const override { return mVerticalValueForThumbnail; }

    bool isSearching() const override { return mSearching; }
    bool isNoResultsFound() const override { return mNoResultsFound; }
    bool isConnectionErrorOccured() const override { return mConnectionError; }
    bool isSiteWebPageAnswered() const override { return mConnectionError && mSiteSentWebPage; }
    bool isItForSmartFolder() const override { return mForSmartFolder; }
    bool isNoResultsFromSmartFolder() const override { return mNoResultsFromSmartFolder; }
    bool isInvalidUser() const override { return mInvalidUser; }
    bool checkForAlbumora() const override { return mForAlbumora; }
    bool isAlbumoraUserExists() override { return mAlbumoraUserExists; }
    bool isLiveSearch() const override { return mLiveSearch; }
    bool isInDownloadsOrFavourietes() const override;
    bool isBurnInProgress() const override { return mBurnInProgress; }
    bool isPlaying() const override { return mPlaying; }
    bool isMoviePlaying() const override { return mMoviePlaying; }
    bool isTransferButtonEnabled() const override { return mTransferButtonEnabled; }

    QWidget* getMainWindow() const override { return mMainWindow; }
    QWidget* getPlayWindow() const override { return mPlayWindow; }
    QWidget* getListView() const override { return mListView; }
    QWidget* getThumbnailView() const override { return mThumbnailView; }

    ItemPtr getMediaItem() const override { return mMediaItem; }
    QList<int> getSelectedItemIndices() const override { return mSelectedIndices; }
    QList<int> getDownloadedSelectedItemIndices() const override;
    void selectInListView() override { mCalls << QStringLiteral("selectInListView"); }
    void deselectRowsInListView() override { mCalls << QStringLiteral("deselectRowsInListView"); }
    void selectAllListViewItems() override { mCalls << QStringLiteral("selectAllListViewItems"); }
    void selectItemAtTop() override { mCalls << QStringLiteral("selectItemAtTop"); }
    void selectItemAtBottom() override { mCalls << QStringLiteral("selectItemAtBottom"); }
    void selectThumbnil(const ItemPtr& item) override { log(QStringLiteral("selectThumbnil:"), item); }
    void changeResponder() override { mCalls << QStringLiteral("changeResponder"); }
    void nextResponderOfObject() override { mCalls << QStringLiteral("nextResponderOfObject"); }

    void showStatusWithTheString(const QString& selectionText) override;
    void enableOrDisableButtons(bool enable) override;
    void handleTheButtonsBasedOnSelectedItems() override;

    void playMovie(const ItemPtr& item) override { log(QStringLiteral("playMovie:"), item); }
    void playSelectedItemAtIndex(int row) override;
    void playOrPreviewSelectedItem() override { mCalls << QStringLiteral("playOrPreviewSelectedItem"); }
    void playItemFromMenu() override { mCalls << QStringLiteral("playItemFromMenu"); }
    void showPreviewForItem(const ItemPtr& item) override { log(QStringLiteral("showPreviewForItem:"), item); }
    void placeMediasInITunes() override { mCalls << QStringLiteral("placeMediasInITunes"); }
    void createSlideShow() override { mCalls << QStringLiteral("createSlideShow"); }
    void deleteSelectedItems() override { mCalls << QStringLiteral("deleteSelectedItems"); }
    void deleteItemsInSet(const QList<int>& indexes) override;
    void removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool fromListView) override;

    void modifyDrawingStateForStateChangeOfItem(const QList<ItemPtr>& items) override;
    void updateColumnForRating(const QList<ItemPtr>&) override { mCalls << QStringLiteral("updateColumnForRating"); }
    void redrawTheContentView() override { mCalls << QStringLiteral("redrawTheContentView"); }
    void receivedThumbnailForItem(const ItemPtr& item) override;
    void didRecieveItemThumbnilForItem(const ItemPtr& item) override;

    void addSubViewToContentView(QWidget* view) override;
    void removeQTviewForThumbnail(bool enableToolbar) override;

    void setMousePointInListViewTo(const QPointF& point) override { mMousePoint = point; }
    QPointF mousePoint() const override { return mMousePoint; }
    void setSelected(bool selected) override { mSelected = selected; }
    bool isSelected() const override { return mSelected; }

    int numberOfRowsInTableView() const { return itemCount(); }
    void tableViewDidClickTableColumn(const QString& columnID) override;
    void tableViewSelectionIsChanging() override { mSelected = false; }
    void tableViewSelectionDidChange(const QList<int>& selectedRows) override;
    QStringList tableViewWriteRowsToPasteboard(const QList<int>& rows) override;
    void selectColumn(int menuTag) override;

private:
    void log(const QString& call, const ItemPtr& item);
};
