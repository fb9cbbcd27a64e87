#pragma once

#include "core/QVAggregateCreationResponse.h"
#include "mainwindow/QVContentEmptyState.h"
#include "mainwindow/QVContentStrip.h"
#include "mainwindow/QVListSortState.h"
#include "mainwindow/QVLiveFilterProxy.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVViewStateDictionary.h"
#include "mainwindow/QVViewSwitcher.h"
#include "views/QVContentPane.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;
class QSplitter;
class QVAggregateController;
class QVBurnStrip;
class QVContentItemCommands;
class QVContextMenuHandler;
class QVContentViewHolder;
class QVCoverFlowController;
class QVSlideshowHandler;
class QVThumnailBrowserView;
class QVListViewClass;
class QVShownItemsModel;
class QVZoomControl;
struct QVNotification;

// The content pane, right of the source list: it shows the collection selected there in one of four item views,
// with the strip its state calls for and a status line, keeps each collection's view state, and is what the item
// views ask about the shown items (QVContentPane). It asks the registry for the selected collection and hears the
// answer through aggregateDidCreate (at once for the user's collections, with every batch for site collections).
// Main thread only.
class QVContentPaneController : public QObject, public QVContentPane, public QVAggregateCreationResponse {
    Q_OBJECT

public:
    using StripRow = QVContentStrip::StripRow;
    // Item-list modes: the whole collection, the live filter's result, the page of a site search.
    enum ItemListMode : int { kWholeCollection = 0, kLiveFilter = 1, kSearchPage = 2 };
    static constexpr int kSiteResultCount = 50;
    static constexpr int kDividerMinimum = QVViewSwitcher::kDividerMinimum;
    static constexpr int kDividerMaximum = QVViewSwitcher::kDividerMaximum;
    static constexpr int kConnectionErrorRedrawDelayMs = 1000;
    inline static const QString kResultCountKey = QStringLiteral("ResultCountKey");
    inline static const QString kSiteIdKey = QStringLiteral("SiteId");
    inline static const QString kUserNameKey = QStringLiteral("UserName");
    inline static const QString kSearchAggIsPresentKey = QStringLiteral("Search_Agg_Is_Present");

    // The registry defaults to the program's. The controller is a child of its widget: whoever places
    // contentView() owns both from then on; end the widget, not the controller.
    explicit QVContentPaneController(std::shared_ptr<QVAggregateController> registry = nullptr);
    ~QVContentPaneController() override;

    QWidget* contentView() const { return mContentView; }
    QVZoomControl* zoomControl() const { return mZoomControl; }
    QLabel* statusField() const { return mStatusField; }
    QVContentStrip& strip() const { return *mStrip; }
    // The pane's controls in the order Tab reaches them: the strip's buttons, the item views (the grid above the
    // list where both show), the item command buttons, the zoom box. Hidden ones are in it too; Tab passes them.
    QList<QWidget*> tabChain() const;
    QPushButton* stripMainButton() const { return mStrip->mainButton(); }
    QPushButton* stripEditButton() const { return mStrip->editButton(); }
    QPushButton* previousPageButton() const { return mStrip->previousPageButton(); }
    QPushButton* nextPageButton() const { return mStrip->nextPageButton(); }
    QVContentViewHolder* carrier() const { return mCarrierView; }
    QVListViewClass* listView() const { return mViews->listView(); }
    QVThumnailBrowserView* thumbnailGrid() const { return mViews->grid(); }
    // The slideshow editor, made the first time a slideshow is selected; nullptr until then.
    QVSlideshowHandler* slideshowEditor() const { return mSlideshowEditor; }
    QVCoverFlowController* coverFlowController() const { return mViews->coverFlow(); }
    QVViewSwitcher& views() const { return *mViews; }
    QSplitter* splitView() const;
    // The view the keyboard goes back to from the item views (the source list).
    void setInitialResponder(QWidget* view) { mInitialResponder = view; }
    // The photo-album site's account pop-up, shown in the strip while an account site is shown.
    void setAccountChooser(QWidget* chooser);
    QSplitter* coverFlowSplitView() const;
    // Where the pane's play commands go: the item and the shown items it plays among. Without a hook nothing
    // plays.
    using PlayHook = std::function<void(const ItemPtr& item, const QList<ItemPtr>& shownItems)>;
    void setPlayHook(PlayHook hook) { mPlayHook = std::move(hook); }
    const PlayHook& playHook() const { return mPlayHook; }
    // What the program's movie player answers: whether a movie plays, and its own window. Without them no movie
    // plays and there is no player window.
    struct PlayerQuestions {
        std::function<bool()> moviePlaying;
        std::function<QWidget*()> playWindow;
    };
    void setPlayerQuestions(PlayerQuestions questions) { mPlayer = std::move(questions); }

    // ---- the shown collection ----
    // The site search whose answers the pane shows and whose pages it keeps; by default one of the pane's own.
    void setSiteSearch(QVSiteSearch* search);
    void displayContentForChangedItem(const QVariantMap& request);
    void aggregateDidCreate(const AggregatePtr& aggregate) override;
    // A site search started (nullptr: show nothing until it answers) or answered with its collection.
    void aggregateDidCreateForSearch(const AggregatePtr& aggregate);
    // The search shown is let go: its pages are forgotten.
    void removeSearchAggregate();
    static int noOfItemsForSite() { return kSiteResultCount; }
    StripRow stripRow() const;
    int itemListMode() const { return mForLiveSearch; }
    QString currentSelectionKey() const { return mCurrentSelectionkey; }
    // "%d item" or "%d items" for the shown items.
    QString statusText() const;

    // ---- views and view state ----
    void modifyViewDrawingFromToolbarhandlr(bool fromToolbar);
    void savePropertiesForLastSelectedItem();
    void aggregatesLoaded();
    void saveselectionDictionaryInUserDefaults();
    const QVViewStateDictionary& viewStates() const { return mViews->states(); }
    int getVerticalValueForList() const;
    int getHorizontalValueForCoveflow() const;
    int getPreviousViewType() const { return mViews->previousViewType(); }
    QList<int> getIndexSetForListView() const;
    // A divider position kept between the split views' limits.
    static int constrainedDividerPosition(int position);
    // The first pane's height in a split of this height: the height less the stored list pane, or half.
    static int firstPaneHeight(int splitHeight, const QVariant& storedListHeight);

    // ---- QVContentPane ----
    QList<ItemPtr> itemArray() const;
    QAbstractItemModel& shownItems() override;
    QAbstractItemModel& shownItemsAsTheyStand() override;
    // The shown items' rows, without bringing them in step first.
    QVShownItemsModel& shownItemsModel() const { return *mShownItems; }
    QVLiveFilterProxy& liveFilterProxy() const { return *mLiveFilter; }
    int itemCount() const;
    ItemPtr itemAtIndex(int index) const;
    AggregatePtr getAggregate() const override { return mAggregate; }
    QVariantMap aggregateInfo() const override { return mAggregateInfo; }
    // The questions below, answered at once; each change of it is published through stateSignal().
    QVContentPaneState state() const override;
    int aggregateCategoryType() const { return mAggregateCategoryType; }
    int viewType() const { return mViews->viewType(); }
    QString siteName() const;
    int getVerticalValueForThumbnail() const;
    // Why the shown collection may be empty; the questions below are its thin answers.
    const QVContentEmptyState& emptyState() const { return mEmptyState; }
    bool isSearching() const { return mEmptyState.is(QVContentEmptyState::kSearching); }
    bool isNoResultsFound() const { return mEmptyState.is(QVContentEmptyState::kNoResults); }
    bool isConnectionErrorOccured() const { return mEmptyState.is(QVContentEmptyState::kConnectionError); }
    bool isSiteWebPageAnswered() const { return mEmptyState.isSiteWebPage(); }
    bool isItForSmartFolder() const { return mbForSmartFolder; }
    bool isNoResultsFromSmartFolder() const { return mEmptyState.is(QVContentEmptyState::kNoSmartFolderResults); }
    bool isInvalidUser() const { return mEmptyState.is(QVContentEmptyState::kInvalidUser); }
    bool checkForAlbumora() const;
    // False once the account site was listed without an account (asking records it).
    bool isAlbumoraUserExists() const;
    bool isLiveSearch() const { return mForLiveSearch == kLiveFilter; }
    bool isInDownloadsOrFavourietes() const;
    bool isBurnInProgress() const { return mbBurnInProgress; }
    bool isPlaying() const { return mIsPlayStarted; }
    bool isMoviePlaying() const { return mPlayer.moviePlaying && mPlayer.moviePlaying(); }
    bool isTransferButtonEnabled() const;
    QWidget* getMainWindow() const;
    QWidget* getPlayWindow() const { return mPlayer.playWindow ? mPlayer.playWindow() : nullptr; }
    QWidget* getListView() const;
    QWidget* getThumbnailView() const;
    ItemPtr getMediaItem() const;
    // The active item view's selection (the grid's while it is shown alone, else the list's), and its downloaded
    // items' rows.
    QList<int> getSelectedItemIndices() const;
    QList<int> getDownloadedSelectedItemIndices() const;
    void selectInListView() override;
    void selectItemAtTop();
    void selectItemAtBottom();
    void selectThumbnil(const ItemPtr& item);
    void changeResponder() override;
    void showStatusWithTheString(const QString& selectionText) override;
    void enableOrDisableButtons(bool enable) override;
    void handleTheButtonsBasedOnSelectedItems() override;
    void playMovie(const ItemPtr& item) override;
    void playSelectedItemAtIndex(int row) override;
    void playOrPreviewSelectedItem() override;
    void playItemFromMenu();
    // The source list's Play: the shown collection plays from its chosen item, else from its first downloaded one.
    void playShownCollection();
    void showPreviewForItem(const ItemPtr& item) override;
    void placeMediasInITunes();
    void createSlideShow();
    void deleteSelectedItems() override;
    void deleteItemsInSet(const QList<int>& indexes) override;
    void removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool fromListView) override;
    // One idle-timer tick: the shown items' downloads move on in the views that show them, and the status line
    // follows the shown collection's count of downloads.
    void refreshDownloading();
    void redrawTheContentView();
    void addSubViewToContentView(QWidget* view);
    void removeQTviewForThumbnail(bool enableToolbar);
    int numberOfRowsInTableView() const { return itemCount(); }
    void tableViewDidClickTableColumn(const QString& columnID) override;
    void tableViewSelectionDidChange(const QList<int>& selectedRows) override;
    QStringList tableViewWriteRowsToPasteboard(const QList<int>& rows) override;
    void selectColumn(int menuTag) override;

    // ---- the list's columns, sort and live filter ----
    // Lays out the shown collection's columns, restores its sort and reloads.
    void setSelectedAggregateProperties();
    QStringList shownColumns() const;
    QString headerTitleForColumn(const QString& columnID) const;
    const QVListSortState& sortState() const { return mSort; }
    void saveColumnListForKey(const QString& key) const;
    void saveColumnListWhenSearchBegins() const;
    // The live filter over the shown items; deleting by its rows' indexes goes through it.
    QVLiveFilterProxy& liveFilter() { return *mLiveFilter; }
    int listViewDragCount() const { return mListViewDragCount; }

public Q_SLOTS:
    // The toolbar's view switch or View menu chose a view type (0-3).
    void setViewType(int type);
    // The toolbar's live filter text changed: the shown items become those whose title holds it.
    void setFilterText(const QString& text);
    // Edit menu's Select All and Select None: the slideshow editor's photos while it is shown, else the items.
    void selectAll();
    void selectNone();

    // ---- item commands, the burn strip and the status line ----
    QVContentItemCommands& itemCommands() const { return *mItemCommands; }
    QVBurnStrip& burnStrip() const { return *mBurnStrip; }
    // Leaves full-screen playback, channel mode or a running slideshow before a burn's end is reported.
    void setLeaveFullScreenHook(std::function<void()> hook) { mLeaveFullScreen = std::move(hook); }
    void leaveFullScreen() const
    {
        if (mLeaveFullScreen)
            mLeaveFullScreen();
    }

    // ---- what the item commands and the burn strip change in the pane ----
    std::shared_ptr<QVAggregateController> registry() const;
    // The shown collection's type, or the selection's while the registry has not answered.
    int aggregateTypeShown() const;
    // Brings the shown-items model in step: another collection resets it, the same one changes row by row.
    void refreshShownItems();
    // The views show the shown items anew, keeping the selection on its items.
    void reloadViews();
    QVSlideshowHandler& slideshowEditorMadeIfNeeded();
    // The strip's state for a smart folder: waiting for its download (Download Now) or downloading (Cancel).
    void setSmartFolderWaiting(bool waiting) { mbForSmartFolder = waiting; }
    void setSmartFolderDownloading(bool downloading) { mbCancelDownload = downloading; }
    bool isForBurn() const { return mbForBurn; }
    void setForBurn(bool burn) { mbForBurn = burn; }
    void setBurnInProgress(bool inProgress)
    {
        mbBurnInProgress = inProgress;
        publishState();
    }
    // The burn collection about to be asked for is a new one: its arrival is announced to the source list.
    void setMakingBurnCollection(bool making) { mMakingBurnCollection = making; }
    // The item-command handler behind the grid's and the list's item menus and the File menu's item commands.
    QVContextMenuHandler& contextMenuHandler() const { return *mContextMenuHandler; }

Q_SIGNALS:
    // The view type the pane now shows, for the toolbar's switch to follow.
    void viewTypeShown(int type);
    // The pane finished a redraw.
    void redrawn();
    // The view-type switch is usable (false while a slideshow's editor stands in the pane).
    void viewSwitchEnabled(bool enabled);

private:
    void observe(const QString& name, void (QVContentPaneController::*handler)(const QVNotification&));
    // The state as it now stands goes to stateSignal(), which announces it when it differs from the last.
    void publishState();
    void resetFlagsForAggregate();
    // The shown search's active page becomes the rows, in its rank order; no page shows no rows.
    void takeSearchPage();
    void showNoSearchPage();
    // Previous or Next in the search strip: a page fetched before is shown at once, a new one is asked of the site.
    void showOtherSearchPage(bool next);
    void setSmartFolderFlags();
    void saveStateForKey(const QString& key, int typeUsed);
    // The list stored an edit in this item: counted for the autosave, and a new title shown beside the list.
    void listItemEdited(const ItemPtr& item, const QString& columnID);
    void applyStrip(StripRow row);
    QWidget* buildView(int type, const QList<int>& carried);
    void placeZoomBox();
    bool isZoomCase() const;
    void selectInGrid(const QList<int>& indexes, bool display);
    void showSlideshowEditor();
    bool isSlideshowEditorShown() const;
    // Whether the shown site listing or search waits for the site's answer.
    bool isFetchingSiteData();
    // The fetching spinner turns and the grid shows its loading picture while the shown site collection loads.
    void showLoadingState();
    void onScrollStarted(const QVNotification& notification);
    void onScrollStopped(const QVNotification& notification);
    bool isFromGrid(const QVNotification& notification) const;
    void addListColumn(const QString& identifier, bool photo);
    void sortShownItems();

    void onAggregatesLoaded(const QVNotification& notification);
    void onHierarchySelectionChanged(const QVNotification& notification);
    void onConnectionError(const QVNotification& notification);
    void showNoResultsFound(const QVNotification& notification);
    // The shown smart folder's run found nothing: every view says so.
    void reportNoSmartFolderResults();
    void invalidUser(const QVNotification& notification);
    void removeCancelStrip(const QVNotification& notification);
    void refreshTheView(const QVNotification& notification);
    void redrawTheView(const QVNotification& notification);
    void aggragateDeleted(const QVNotification& notification);
    // The item-info window wrote descriptions: the shown views redraw them.
    void itemsDescriptionChanged(const QVNotification& notification);

    std::shared_ptr<QVAggregateController> mRegistry;
    std::vector<std::uint64_t> mObservers;

    QPointer<QWidget> mContentView;
    QVShownItemsModel* mShownItems = nullptr; // the collection's items
    QVLiveFilterProxy* mLiveFilter = nullptr; // over mShownItems: what the views show (a search's page of it)
    QString mShownItemsKey; // the collection whose items the model holds
    // What the model was last brought in step with: the collection object and its change count.
    std::weak_ptr<QVAggregate> mShownItemsFrom;
    quint64 mShownItemsChanges = 0;
    QVContentViewHolder* mCarrierView = nullptr;
    QVViewSwitcher* mViews = nullptr;
    QVSlideshowHandler* mSlideshowEditor = nullptr;
    QLabel* mStatusField = nullptr;
    std::unique_ptr<QVContentStrip> mStrip;
    QPointer<QVSiteSearch> mSiteSearch;
    QVZoomControl* mZoomControl = nullptr;
    QPointer<QWidget> mInitialResponder; // the item view a player took the place of

    bool mbSaveSearch = false;
    bool mbForBurn = false;
    bool mbForSmartFolder = false;
    bool mbBurnInProgress = false;
    bool mbForAlbumora = false;
    bool mbCancelDownload = false;
    QVContentEmptyState mEmptyState;
    mutable bool mAlbumoraUserIdExists = true; // recorded false when asked (see isAlbumoraUserExists)
    bool mIsPlayStarted = false;
    bool mViewSwitchOff = false; // the slideshow's editor turned the view-type switch off
    int mAggregateCategoryType = 0;
    int mForLiveSearch = kWholeCollection;
    QString mFilterText;
    AggregatePtr mAggregate;
    QVariantMap mAggregateInfo;
    QString mPreviousSelectionKey;
    QString mCurrentSelectionkey;
    QString mCurrentAggKey;
    QString mCurrentSiteId;
    QVListSortState mSort;
    int mListViewDragCount = 0;
    std::uint64_t mConnectionErrorGeneration = 0;
    PlayHook mPlayHook;
    PlayerQuestions mPlayer;

    QVContentItemCommands* mItemCommands = nullptr;
    QVBurnStrip* mBurnStrip = nullptr;
    QVContextMenuHandler* mContextMenuHandler = nullptr;
    bool mMakingBurnCollection = false; // the burn collection asked for is being made
    bool mStatusCountsDownloads = false; // the last idle tick found the shown collection counting downloads
    std::function<void()> mLeaveFullScreen;
    void placeItemCommands(QGridLayout* statusLayout);
    void stripMainButtonClicked();
    void editShownSmartFolder();
};
