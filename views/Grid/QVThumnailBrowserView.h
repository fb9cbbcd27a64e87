#pragma once

#include "views/Grid/QVItemDrawClass.h"
#include "views/Grid/QVSelectionIndexArray.h"
#include "views/Grid/QVThumbnailScrollVew.h"
#include "views/Grid/QVThumbnailViewLayoutManager.h"

#include <QCache>
#include <QImage>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QMenu>
class QLabel;
class QMimeData;
class QVContentPane;
class QVMediaItem;
class QVThumbnailImageReceiver;

// The thumbnail grid: the content pane's items as square cells, in the pane's order, on a virtual canvas (only
// the scroll range grows with the item count; a paint visits only the visible cells). It owns its layout and its
// cell drawer, keeps the selection as indexes into the pane's item list (given a selection model shared with the
// other views, as a cache of it, and paints what that model says), moves it by keys and remote buttons, repaints
// the visible rows the items' model says changed (the idle tick's downloads among them), and asks for missing
// thumbnails only while scrolling rests. It reaches the pane only through QVContentPane. Main thread.
class QVThumnailBrowserView : public QVThumbnailScrollVew, private QVItemDrawDelegate {
    Q_OBJECT

public:
    static constexpr double kCaptionStrip = 39.0;

    explicit QVThumnailBrowserView(QWidget* parent = nullptr);
    ~QVThumnailBrowserView() override;

    // ---- the pane's calls ----
    void setContentPane(QVContentPane* pane);
    QVContentPane* contendHandlr() const { return mContenthandlr; }
    QVContentPane* delegate() const { return mContenthandlr; }
    // The shown items, read from the pane's model of them (the rows the list and the cover flow show too).
    int itemCount() const;
    std::shared_ptr<QVMediaItem> itemAt(int index) const;
    int rowOfItem(const std::shared_ptr<QVMediaItem>& item) const; // -1 when it is not shown
    void updateTheFrame(bool fit);
    void setFocusOnView(bool inFocus) { mbIsinFocus = inFocus; }
    bool isInFocus() const { return mbIsinFocus; }
    void setCalledFromHandler(bool fromHandler) { mFromHandlr = fromHandler; }
    bool isCalledFromHandler() const { return mFromHandlr; }
    void calledFromFullScreen() { mFromFullScreen = true; }
    void setNoResultsFromSmartFolder(bool none) { mbNoResultsFromSmartFolder = none; }
    bool isNoResultsFromSmartFolder() const { return mbNoResultsFromSmartFolder; }
    void setRowsToZero() { mThumbnailLayoutManager.setRowsToZero(); }
    int getStartingIndex();
    void drawViewOnZoomValueAndRedrawTheView(float size, bool redraw);
    void setTheThumbnailDimmensionToDefaultValue();
    // YES when scrolling came to rest: the visible cells lacking a thumbnail ask for it now. NO when it started.
    void setScrollStoppedFlag(bool stopped);
    bool isScrollStopped() const { return mScrollStopped; }
    void controlButtonShouldEnableOrDisable();
    void setNewTitleforItemWIthIndex(int index);
    bool isFrameShouldUpate() const { return mbSetTheFrame; }
    // Redraws an empty smart folder, whose next-run text may have changed with the preferences.
    void refreshTheDateDisplayInView();
    // A thumbnail arrived: only its cell is repainted, and only while the grid is shown.
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item);
    // The network went or came back: visible downloads pause or resume, and losing it with downloads under
    // way in the thumbnail views says so.
    void networkStatus(bool present);
    // The pane's word that the network is gone; nothing is redrawn or paused by it.
    void setNetWorkStatusToNotPresent() { mbNetworkPresent = false; }
    bool isNetworkPresent() const { return mbNetworkPresent; }

    // ---- downloads, menus and progress ----
    // The menu for a context click at a viewport point: the item-command menu, the download menu or none.
    QMenu* menuForEvent(const QPointF& viewportPoint);
    // The download menu's titles as they stand (for the menu's own checks and the tests).
    QMenu* downloadAllMenu() const { return mDownloadAllMenu; }
    // The item-command menu for the selected items whose state is not 0 (indexes into the shown items); the
    // item-command handler gives it. Without one the grid offers no item-command menu.
    using ItemMenuProvider = std::function<QMenu*(const QList<int>& indexes)>;
    void setItemMenuProvider(ItemMenuProvider provider) { mItemMenuProvider = std::move(provider); }
    void downloadItems();
    void stopDownloadItems();
    void deleteSelectedItems();
    // Whether downloads are unfinished anywhere (asked when the network goes); the membership rules answer
    // unless a test sets its own question.
    void setUnfinishedDownloadsCheck(std::function<bool()> check) { mUnfinishedDownloadsCheck = std::move(check); }

    // ---- mouse, rubber band and drag ----
    QRectF rubberbandRect() const { return mRubberbandRect; }
    void createRubberBandWithGivenDragPoint(const QPointF& point);
    // Items move within the program (or go to the Trash); nothing leaves it.
    static Qt::DropActions draggingSourceOperationMaskForLocal(bool local)
    {
        return local ? Qt::MoveAction : Qt::IgnoreAction;
    }
    // Starts the drag of the data with this image centred on the pointer. The program runs a QDrag; tests
    // record the drag instead, since a drag runs its own event loop.
    using DragStarter
        = std::function<void(std::unique_ptr<QMimeData> data, const QImage& image, const QPoint& hotSpot)>;
    void setDragStarter(DragStarter starter) { mDragStarter = std::move(starter); }
    int prevDidGlowIndex() const { return mPrevDidGlowIndex; }

    // ---- selection, keys and remote ----
    void onRemoteButtonDown(int button);
    void selectFirstItem();
    void selectPrevItem();
    void selectNextItem();
    void selectItemAtTop();
    void selectItemAtBottom();
    void shiftSelection(bool shift);
    void selectAll();
    void selectNone();
    bool isSelectAllValid() const;
    bool isSelectNoneValid() const;
    void setSelectedIndex(int index);
    void clearSelection();
    void clearSelectionShouldDisplay(bool display);
    void setSelectedIndexesFromListViewShoulDisplay(const std::vector<int>& indexes, bool display);
    // The selection the list and the cover flow share, over the pane's shown items (its rows are the grid's
    // indexes). From then on the grid's own changes go there at the end of each event or call, and its changes
    // (another view's, rows inserted or removed before the selected ones, the live filter) come back here.
    void setSelectionModel(QItemSelectionModel* model);
    QItemSelectionModel* sharedSelectionModel() const { return mSharedSelection; }
    int selectedIndex() const { return mSelectedIndex; }
    const QVSelectionIndexArray& getSelectedIndexArray() const { return mSelectionIndexArray; }
    std::vector<int> getSelectedItemsFromArray() const; // state not 0
    std::vector<int> getNewStateSelectedItemsFromArray() const; // state 0
    std::vector<int> getDownloadingSelectedItemsFromArray() const; // state 1 or 2
    std::vector<int> getDownloadedSelectedItemsFromArray() const; // state 3 or 4
    bool enableTheButtonsForDownloadedItems() const;
    static bool checkItemIsAvailable(const QVMediaItem& item);
    void updateStatus();
    void playSelectedItem();
    static void giveSoundEffect(const QString& soundName);

    // ---- what the cell drawer and the tests read ----
    QVThumbnailViewLayoutManager& layoutManager() { return mThumbnailLayoutManager; }
    QVItemDrawClass& itemDrawer() { return mItemDrawer; }
    // The part of the grid now shown, in grid coordinates.
    QRectF visibleRect() const;
    QSizeF contentSize() const { return mContentSize; }
    // Scrolls so that the grid point is at the top left (as far as the content allows).
    void scrollPoint(const QPointF& point);
    void scrollRectToVisible(const QRectF& rect);
    // The cells' thumbnails asked for so far by the rest-time pass (for tests and the benchmark).
    int thumbnailRequestPasses() const { return mThumbnailPasses; }
    // Asks every visible item without its real thumbnail to fetch it; answers how many were asked. Runs by
    // itself when scrolling stops and after a pass drawn at rest.
    int requestThumbnailsForVisibleCells();
    // The picture rectangle of an item's cell: what clicks and the rubber band test.
    QRectF pictureRectForIndex(int index) const;
    // An item's whole cell in viewport coordinates (what a screen reader is told of it).
    QRectF viewportRectForCell(int index) const;
    // The empty-grid text the pane's state calls for, empty when the grid stays black.
    QString displayMessageForSmartFolder() const;
    // The loading picture, centred over the empty grid while the shown site listing or search loads (the pane
    // decides when). It lets clicks through to the grid.
    void setLoadingPictureShown(bool shown);
    bool isLoadingPictureShown() const;
    QLabel* loadingView() const { return mLoadingView; }
    // Where the empty-grid text goes in the visible rectangle: centred on one line, or wrapped into a box.
    static QRectF messageRect(const QRectF& visible, const QSizeF& textSize, bool* wrapped);
    QImage getOriginalImageForItem(const std::shared_ptr<QVMediaItem>& item) override;
    bool isShowingFullImages() const { return mItemDrawer.isShowingRealImage(); }
    int originalImageCacheCount() const { return mOriginalImageCacheDictionary.count(); }

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class ThumbnailReceiver;
    // The shared selection hears of a change made by a call the pane makes, once the call is over.
    class PushAfter {
    public:
        explicit PushAfter(QVThumnailBrowserView& grid)
            : mGrid(grid)
        {
        }
        ~PushAfter() { mGrid.pushSelection(); }
        PushAfter(const PushAfter&) = delete;
        PushAfter& operator=(const PushAfter&) = delete;

    private:
        QVThumnailBrowserView& mGrid;
    };

    // QVItemDrawDelegate
    int shownAggregateType() const override;
    std::shared_ptr<QVThumbnailImageReceiver> thumbnailReceiver() override;

    // Adapters over the pane: the collection type and the smart folder's next run come from the shown
    // collection, and "the item list exists" while a collection is shown or items are listed.
    bool hasItemList() const;
    QString scheduledDownloadTimeString() const;
    int viewType() const;
    void fitFrame();
    // The mouse handlers, in grid coordinates.
    void mouseDown(const QPointF& point, Qt::KeyboardModifiers modifiers, int clickCount);
    void mouseUp(Qt::KeyboardModifiers modifiers);
    void mouseMoved(const QPointF& point);
    void mouseDragged(const QPointF& point, const QPoint& viewportPoint);
    int actOnHitCode(int hit, int index, int clickCount);
    bool startDragOfSelection();
    void autoscroll(const QPoint& viewportPoint);
    void dropRubberBand();
    // The selection made by the rubber band over the visible cells, before they are painted.
    void selectByRubberBand(const QVIndexRange& range);
    void updateTheDownloadMenu();
    void validateDownloadMenu(int which);
    void validateDownloadMenuItemWithTitle(const QString& title, const QString& alternateTitle, bool download);
    QMenu* prepareDownloadMenu(int aggregateType);
    bool hasUnfinishedDownloads() const;
    void showNetworkDisconnectionAlert();
    // The items' model said these rows changed: the visible ones repaint. A change of progress (the idle tick's)
    // repaints only while the grid is shown with the network present, and leaves the rubber band's cells to it.
    void rowsChanged(int first, int last, const QList<int>& roles);
    void followRows(QAbstractItemModel* rows);
    // Whether a cell paints as selected: what the shared selection says, once the grid's changes are there.
    bool isCellSelected(int index) const;
    void updateCell(int index);
    bool windowHiddenOrMinimised() const;
    void applyContentSize(const QSizeF& size);
    void restoreScrollPosition();
    void placeLoadingView();
    void prepareVisibleCells(const QVIndexRange& range);
    void drawMediasInTheRange(QPainter& painter, const QVIndexRange& range, const QRectF& dirty);
    // Repaints the cell that shows the keyboard focus when the grid gains or loses it.
    void updateFocusedCell();
    void drawEmptyGridText(QPainter& painter);
    void drawItemsForEventWithMousePoint(bool shift, bool cmd);
    void moveToIndexByRemote(int index);
    int indexAfterMove(int key) const;
    void scheduleThumbnailPass();
    void updateSelectionColour();
    void mirrorSelectionIntoList();
    void updateButtonsForLibrary();
    // The shared selection: the array goes there when it changed since; it comes back here after a change there.
    void pushSelection();
    // A screen reader hears which item has the keyboard once the chosen item changed.
    void notifyAccessibleFocus();
    void pullSelection();
    // Rows came or went from `first` on: the hovered cell's overlay goes, the selection comes back from the
    // shared one (the anchor follows its row by itself).
    void rowsCameOrWentAt(int first);
    int prevSelectedIndex() const { return mPrevSelectedIndex.isValid() ? mPrevSelectedIndex.row() : -1; }
    void setPrevSelectedIndex(int index);

    bool mbSetTheFrame = false;
    bool mbIsinFocus = false;
    bool mbNetworkPresent = true;
    bool mbNoResultsFromSmartFolder = false;
    bool mFromHandlr = false;
    bool mFromFullScreen = false;
    int mSelectedIndex = -1;
    QVContentPane* mContenthandlr = nullptr; // the pane outlives its views
    QPointer<QAbstractItemModel> mRows; // the pane's shown items; the pane keeps it in step
    QMetaObject::Connection mRowsChanged;
    QMetaObject::Connection mStateChanged; // the pane's state redraws the empty message
    QVThumbnailViewLayoutManager mThumbnailLayoutManager;
    QVItemDrawClass mItemDrawer;
    QVSelectionIndexArray mSelectionIndexArray;
    // The anchor of shift-extension, followed through the rows' inserts, removes and moves; none when its row went.
    QPersistentModelIndex mPrevSelectedIndex;
    int mPrevDidGlowIndex = -1;
    bool mScrollStopped = true;
    bool mZoomControlSupport = false;
    int mZoomCurrentLocation = 0;
    // Full images by item identifier, decoded at the cell's size; bounded (cost in KiB) so that browsing
    // thousands of large photos cannot exhaust memory.
    QCache<QString, QImage> mOriginalImageCacheDictionary;

    QSizeF mContentSize;
    bool mThumbnailPassPending = false;
    int mThumbnailPasses = 0;
    std::shared_ptr<ThumbnailReceiver> mThumbnailReceiver;

    // Mouse, band and drag state (grid coordinates).
    QPointF mMouseDownPoint;
    QRectF mRubberbandRect;
    bool mDragStart = false;
    bool mRemoveOtherSelection = false;
    bool mClickedOnThumbnail = false;
    DragStarter mDragStarter;
    bool mbResumeStatus = false;
    bool mGlowShown = false; // the overlay is up on mPrevDidGlowIndex
    QPointer<QMenu> mDownloadAllMenu;
    QLabel* mLoadingView = nullptr; // made when first shown
    ItemMenuProvider mItemMenuProvider;
    std::function<bool()> mUnfinishedDownloadsCheck;
    std::vector<unsigned long long> mObserverTokens;
    QPointer<QItemSelectionModel> mSharedSelection;
    std::vector<QMetaObject::Connection> mSharedConnections;
    std::uint64_t mPushedRevision = 0;
    bool mPushing = false;
    int mAccessibleFocusIndex = -1;
};
