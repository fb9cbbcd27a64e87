/*
 * Runs the pane that shows one collection at a time as a grid, a list, a list with grid or cover
 * flow, or a slideshow editor. A selection request goes to the registry, and the answer becomes
 * mAggregate at once or later through aggregateDidCreate. Its items fill mShownItems, mLiveFilter
 * narrows and sorts them, and the row numbers used here are the filter's rows. mForLiveSearch says
 * whether those rows are the whole collection, a live filter's matches or one search page. Changes
 * end either in modifyViewDrawingFromToolbarhandlr, which rebuilds view, strip and status, or in
 * reloadViews, which keeps the view and refreshes its rows, so flags must be set before either is
 * called.
 */
#include "mainwindow/QVContentPaneController.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduledAggregateInterface.h"
#include "core/QVSiteAggregateInterface.h"
#include "core/QVSmartAggregate.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentStrip.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVLiveFilterProxy.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVStatusLine.h"
#include "mainwindow/QVViewSwitcher.h"
#include "mainwindow/QVZoomControl.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "slideshow/QVSlideshowBrowserView.h"
#include "slideshow/QVSlideshowHandler.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Controls/QVProgressIndicatorController.h"
#include "views/Controls/QVScrollNotifications.h"
#include "views/Controls/QVZoomSlider.h"
#include "views/CoverFlow/QVCoverFlowController.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/Info/QVItemInfoController.h"
#include "views/List/QVListColumnSets.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The notifications the pane observes that no header of a lower layer names.
const QString kItemsAreAddedToTrashNotification = QStringLiteral("QVtemsAreAddedToTrashNotification");

// Schedule states of a smart folder's last run that mean it found nothing to show.
constexpr int kScheduleConnectFailed = 3;
constexpr int kScheduleNoResults = 4;

// A null item counts as not downloaded, so results of itemAtIndex can be passed in unchecked. A
// viewed item counts as downloaded too, since viewing moves it on to a state of its own.
bool isDownloaded(const QVContentPane::ItemPtr& item)
{
    return item && (item->state() == QVMediaItem::kDownloaded || item->state() == QVMediaItem::kViewed);
}

// Resize events of the pane's widget re-apply the zoom, as a window resize does.
class ResizeWatcher : public QObject {
public:
    // The parent owns the watcher, so it needs no removal: Qt drops an event filter when the
    // filter object is deleted.
    ResizeWatcher(QObject* parent, std::function<void()> onResize)
        : QObject(parent)
        , mOnResize(std::move(onResize))
    {
    }

protected:
    // The callback runs before the watched widget handles the event itself. The base class returns
    // false, so the resize still reaches the widget; returning true here would swallow it and
    // leave the layout at its old size.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            mOnResize();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> mOnResize;
};

} // namespace

// The order of construction counts. The rows' model and filter exist before the views that read
// them, and the strip and the item commands take widgets from objects made above them. Until the
// view switcher is made mViews is null, which is why refreshShownItems and publishState test it.
QVContentPaneController::QVContentPaneController(std::shared_ptr<QVAggregateController> registry)
    : mRegistry(std::move(registry))
{
    mContentView = new QWidget;
    mContentView->setObjectName(QStringLiteral("ContentPane"));
    // The pane becomes a child of its own widget, so deleting the widget deletes the pane, and
    // with it the objects below that are given the pane as parent.
    setParent(mContentView);
    mShownItems = new QVShownItemsModel(this);
    mLiveFilter = new QVLiveFilterProxy(*mShownItems, this);
    setSiteSearch(new QVSiteSearch(this));
    auto* layout = new QVBoxLayout(mContentView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mCarrierView = new QVContentViewHolder(mContentView);
    layout->addWidget(mCarrierView, 1);

    auto* statusRow = new QWidget(mContentView);
    statusRow->setObjectName(QStringLiteral("StatusRow"));
    // The count stays centred under the items; the zoom box, when shown, sits at the right in the same row.
    auto* statusLayout = new QGridLayout(statusRow);
    statusLayout->setContentsMargins(8, 2, 8, 2);
    mStatusField = new QLabel(statusRow);
    mStatusField->setObjectName(QStringLiteral("StatusField"));
    mStatusField->setAlignment(Qt::AlignCenter);
    statusLayout->addWidget(mStatusField, 0, 0);
    mZoomControl = new QVZoomControl(this);
    statusLayout->addWidget(mZoomControl->box(), 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(statusRow);

    mViews = new QVViewSwitcher(*this, *mCarrierView, this);
    QVListTableModel* table = mViews->listView()->tableModel();
    // The registry is asked for at every lookup instead of being captured, so the table follows
    // the same fallback to the shared registry as the rest of the pane.
    table->setSiteTitleLookup(
        [this](const QString& siteKey) { return this->registry()->siteTitleOfSiteWithKey(siteKey); });
    table->setCollectionType(aggregateTypeShown());
    connect(table, &QVListTableModel::itemEdited, this, &QVContentPaneController::listItemEdited);
    mStrip = std::make_unique<QVContentStrip>(mCarrierView->keeper());
    // Makes mBurnStrip as well as the buttons, so it must run before the next line hands the burn
    // strip to the content strip.
    placeItemCommands(statusLayout);
    mStrip->placeBurnControls(*mBurnStrip);
    connect(mStrip->previousPageButton(), &QPushButton::clicked, this, [this] { showOtherSearchPage(false); });
    connect(mStrip->nextPageButton(), &QPushButton::clicked, this, [this] { showOtherSearchPage(true); });
    connect(mStrip->mainButton(), &QPushButton::clicked, this, [this] { stripMainButtonClicked(); });
    connect(mStrip->editButton(), &QPushButton::clicked, this, [this] { editShownSmartFolder(); });

    mZoomControl->setVisibleSizeProvider([this] { return QSizeF(mViews->grid()->viewport()->size()); });
    connect(mZoomControl, &QVZoomControl::zoomRequested, this, [this](int size, bool redraw) {
        mViews->grid()->drawViewOnZoomValueAndRedrawTheView(static_cast<float>(size), redraw);
    });
    mContentView->installEventFilter(new ResizeWatcher(this, [this] {
        // isVisibleTo asks whether the box would show if the pane did, so a resize before the
        // window is on screen counts too. isZoomCase adds the photo grid whose box is hidden
        // because it has no items yet.
        if (mZoomControl->box()->isVisibleTo(mContentView) || isZoomCase())
            mZoomControl->drawTheViewOnSliderValue(mZoomControl->slider()->value());
    }));

    observe(kHierarchySelectionChangedNotification, &QVContentPaneController::onHierarchySelectionChanged);
    observe(kQVConnectionErrorOccuredNotification, &QVContentPaneController::onConnectionError);
    observe(kQVNoSearchResultsFoundNotification, &QVContentPaneController::showNoResultsFound);
    observe(kQVInvalidUserNotification, &QVContentPaneController::invalidUser);
    // The handler for an unknown user also takes this one. It reports an invalid user for the
    // account site alone; for other sites it just redraws, and during a search it does nothing.
    observe(kQVNoItemsFoundErrorNotification, &QVContentPaneController::invalidUser);
    observe(kQVSmartFolderDownloadCompletedNotification, &QVContentPaneController::removeCancelStrip);
    observe(kQVSmartFolderIsEditedNotification, &QVContentPaneController::refreshTheView);
    observe(kQVNewItemIsAddedNotification, &QVContentPaneController::redrawTheView);
    observe(kQVItemIsRemovedNotification, &QVContentPaneController::redrawTheView);
    observe(kItemsAreAddedToTrashNotification, &QVContentPaneController::redrawTheView);
    observe(kQVRefrestViewNotification, &QVContentPaneController::redrawTheView);
    observe(kQVAggregateIsDeletedNotification, &QVContentPaneController::aggragateDeleted);
    observe(kItemsDescriptionChangedNotification, &QVContentPaneController::itemsDescriptionChanged);
    // The view states are read once the user's collections are loaded and written when the program ends.
    observe(kAggregatesDidLoadNotification, &QVContentPaneController::onAggregatesLoaded);
    // The grid fetches thumbnails only while its scrolling rests.
    observe(k_QVScrollStartNotification, &QVContentPaneController::onScrollStarted);
    observe(k_QVScrollStopNotification, &QVContentPaneController::onScrollStopped);
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
            &QVContentPaneController::saveselectionDictionaryInUserDefaults);
}

// Runs while the views still exist, since QObject deletes its children after this body. The
// observers' lambdas hold a bare pointer to the pane, so a notification posted after its end would
// call into freed memory if they stayed registered.
QVContentPaneController::~QVContentPaneController()
{
    mViews->coverFlow()->setListView(nullptr); // the list's last selection changes must not reach this pane
    for (const std::uint64_t token : mObservers)
        NotificationCenter::defaultCenter().removeObserver(token);
}

// Registers a member function as the handler and keeps the token for the destructor. An observer
// added to the notification center without going through here would not be taken off with the
// others.
void QVContentPaneController::observe(
    const QString& name, void (QVContentPaneController::*handler)(const QVNotification&))
{
    mObservers.push_back(NotificationCenter::defaultCenter().addObserver(
        name, {}, [this, handler](const QVNotification& notification) { (this->*handler)(notification); }, this));
}

// A pane made without a registry works on the shared one. Code in this class should go through
// this method, because mRegistry itself may be null.
std::shared_ptr<QVAggregateController> QVContentPaneController::registry() const
{
    return mRegistry ? mRegistry : QVAggregateController::sharedAggregateController();
}

QSplitter* QVContentPaneController::splitView() const
{
    return mViews->splitView();
}

QSplitter* QVContentPaneController::coverFlowSplitView() const
{
    return mViews->coverFlowSplitView();
}

// ---- the shown collection ----

int QVContentPaneController::aggregateTypeShown() const
{
    // The shown collection's type comes first. While none is there the type the request asked for
    // stands in, and -1 means there is neither. A site picked a moment ago thus already counts as
    // a site listing, which is how isFetchingSiteData knows that an answer is awaited.
    return mAggregate ? mAggregate->aggregateType() : mAggregateInfo.value(kAggrType, -1).toInt();
}

// Runs when a selection is made and again when its answer arrives, so callers set their own flags
// after it, not before. The typed filter text is left alone: with the mode back at the whole
// collection, refreshShownItems hands the filter an empty title instead.
void QVContentPaneController::resetFlagsForAggregate()
{
    mForLiveSearch = kWholeCollection;
    mbSaveSearch = false;
    mbForBurn = false;
    mbForSmartFolder = false;
    mbForAlbumora = false;
    mbCancelDownload = false;
    mEmptyState.reset();
    mViews->grid()->setNoResultsFromSmartFolder(false);
    mAlbumoraUserIdExists = true;
}

void QVContentPaneController::onAggregatesLoaded(const QVNotification&)
{
    aggregatesLoaded();
}

void QVContentPaneController::onHierarchySelectionChanged(const QVNotification& notification)
{
    displayContentForChangedItem(notification.userInfo);
}

// Works in a fixed order: the flags and selections of the collection left are cleared, its view
// state is saved, the registry is asked, and the new collection's flags are set just before the
// redraw. If the registry has no answer yet, the redraw shows an empty pane in the requested type,
// and aggregateDidCreate later fills it.
void QVContentPaneController::displayContentForChangedItem(const QVariantMap& request)
{
    const QString key = request.value(kAggrKey).toString();
    // Picking the shown collection again while its video plays in this window keeps the video.
    if (mAggregate && mAggregate->aggregateKey() == key
        && QVAppStatus::appStatus().appMode() == QVAppStatus::kModeMainWindow)
        return;

    mCurrentSiteId.clear();
    mIsPlayStarted = false;
    resetFlagsForAggregate();
    ++mConnectionErrorGeneration; // a pending error redraw belongs to the selection left
    mViews->grid()->clearSelection();
    mViews->listView()->clearSelection();

    auto shared = std::make_shared<QVariantMap>(request);
    shared->insert(kAggrDelegate, QVAggregateController::requestDelegate(this));
    shared->insert(kResultCountKey, noOfItemsForSite());
    mAggregateInfo = *shared;
    mAggregateCategoryType = request.value(kAggrCategory).toInt();
    mCurrentAggKey = key;
    mCurrentSiteId = request.value(kSiteIdKey).toString();

    const AggregatePtr known = registry()->aggregateForKey(key);
    // A collection the registry already holds tells its own type; the request's type serves for
    // one that is not made yet.
    const int requestedType = known ? known->aggregateType() : request.value(kAggrType).toInt();
    const bool slideshow = requestedType == QVAggregate::kSlideShowAggregate;
    // A slideshow leaves both selection keys on the collection before it, as its editor has no
    // view type or sort to remember. Going from A to a slideshow and then to B therefore still
    // saves A's state when B is picked.
    if (!slideshow) {
        mCurrentSelectionkey = key;
        if (!mViews->states().contains(key))
            mViews->states().setEntry(key, { { QVViewStateDictionary::kSelectedViewTag, mViews->viewType() } });
        // Must come before the redraw: mSort, the view type and the scroll positions are still
        // those of the collection being left, and the redraw replaces them with the new one's.
        if (!mPreviousSelectionKey.isEmpty())
            saveStateForKey(mPreviousSelectionKey, mViews->viewType());
        mPreviousSelectionKey = key;
    }

    // Until the registry answers, nothing is shown: the old collection's items must not be taken for the new
    // selection's (its commands would act on the wrong collection). User collections are answered inside the
    // request; site collections when their first results arrive.
    mAggregate = nullptr;
    if (AggregatePtr answer = registry()->requestForAggregateOfType(shared))
        mAggregate = answer;
    // A made collection can come back under another key than the one asked for. mCurrentAggKey is
    // read again from the answered request, because connection errors are matched against it,
    // while the view state stays filed under the requested key. The delegate is taken out of the
    // copy that is kept.
    mAggregateInfo = *shared; // the registry writes a made collection's key into the request
    mAggregateInfo.remove(kAggrDelegate);
    mCurrentAggKey = mAggregateInfo.value(kAggrKey).toString();
    refreshShownItems();

    // The key's presence makes this a search page, whatever its value. The value sets
    // mbSaveSearch, which stripRow passes on as the sign of a site search, so a false value still
    // shows a page of results but without that sign.
    if (request.contains(kSearchAggIsPresentKey)) {
        mbSaveSearch = request.value(kSearchAggIsPresentKey).toBool();
        mStrip->mainButton()->setEnabled(true);
        if (mAggregate) {
            mForLiveSearch = kSearchPage;
            takeSearchPage();
            refreshShownItems();
        }
    }
    mItemCommands->showButtonsForCollection(mAggregate, itemCount());

    if (slideshow) {
        // When the registry returns nothing for a slideshow it already holds, the one found by key
        // before the request is given to the editor.
        if (!mAggregate)
            mAggregate = known;
        showSlideshowEditor();
        return;
    }
    mStatusField->show();
    setSmartFolderFlags();
    if (aggregateTypeShown() == QVAggregate::kBurnAggregate)
        mbForBurn = true;
    if (aggregateTypeShown() == QVAggregate::kSiteListingAggregate && checkForAlbumora())
        mbForAlbumora = true;
    modifyViewDrawingFromToolbarhandlr(false);
}

// Sets the flags that choose a smart folder's strip: mbForSmartFolder for one waiting to download,
// mbCancelDownload for one downloading. It relies on the rows being up to date, since itemCount
// decides between them. A collection of another type just loses the waiting flag.
void QVContentPaneController::setSmartFolderFlags()
{
    if (!mAggregate || mAggregate->aggregateType() != QVAggregate::kSmartAggregate) {
        mbForSmartFolder = false;
        return;
    }
    auto* scheduled = dynamic_cast<QVScheduledAggregateInterface*>(mAggregate.get());
    if (scheduled == nullptr)
        return;
    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mAggregate);
    const QString time = smart ? smart->scheduledDownloadTimeString() : QString();
    const int state = scheduled->scheduledDownloadState();
    const bool foundNothing = state == kScheduleConnectFailed || state == kScheduleNoResults;
    // A run that failed or found nothing is reported when the folder has no download time or no
    // items, and its state is then stored as 4 even if it was 3. With a time set and 5 items from
    // earlier, state 3 is left as it is and the items are simply shown.
    if (foundNothing) {
        if (time.isEmpty() || itemCount() == 0) {
            scheduled->setScheduledDownloadState(kScheduleNoResults);
            reportNoSmartFolderResults();
        }
        return;
    }
    // The first condition wins over the downloading state. A folder with a time, no items and a
    // running download gets the waiting flag, while the same folder with 2 items gets the cancel
    // flag. A cancelled empty folder gets neither.
    if (!time.isEmpty() && itemCount() == 0) {
        if (state != QVScheduledAggregateInterface::kScheduleCancelled)
            mbForSmartFolder = true;
    } else if (state == QVScheduledAggregateInterface::kScheduleDownloading) {
        mbCancelDownload = true;
    }
}

// Narrows the filter to the part of the search's results that makes up the current page. A
// collection that is not a search shows no rows at all instead of its whole contents. The caller
// sets mForLiveSearch to kSearchPage first and redraws afterwards.
void QVContentPaneController::takeSearchPage()
{
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(mAggregate);
    if (!search) {
        showNoSearchPage();
        return;
    }
    // The rows are the collection's, so the page's range of the collection is a range of the rows; the page
    // shows in its rank order while the collection keeps its own.
    refreshShownItems();
    const QVSiteSearch::Range range = mSiteSearch->takePage(search);
    mLiveFilter->showSourceRange(range.location, range.length);
    // Has to follow refreshShownItems, which drops the filter's sort when another collection is
    // taken. The true asks for ascending order, so the lowest rank stands at the top.
    mLiveFilter->sortBy(QStringLiteral("Rank"), true, aggregateTypeShown());
}

// A range of length 0 lets no row through. It is used while an answer is awaited, so that the old
// page is not taken for the new one.
void QVContentPaneController::showNoSearchPage()
{
    mLiveFilter->showSourceRange(0, 0);
}

// Turning the page has three outcomes: no such page leaves everything alone, a page already
// fetched is shown at once, and a page still to be fetched empties the rows and marks the search
// as running. In the last case the rows return when the search reports its answer.
void QVContentPaneController::showOtherSearchPage(bool next)
{
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(mAggregate);
    if (!search || mForLiveSearch != kSearchPage)
        return;
    switch (mSiteSearch->turnPage(search, next)) {
    case QVSiteSearch::PageTurn::kNone:
        return;
    case QVSiteSearch::PageTurn::kFetching:
        showNoSearchPage();
        mEmptyState.searchStarted();
        modifyViewDrawingFromToolbarhandlr(false);
        return;
    case QVSiteSearch::PageTurn::kShown:
        break;
    }
    takeSearchPage();
    modifyViewDrawingFromToolbarhandlr(false);
}

// Takes a collection that arrives after the request, and also the one shown again when a search is
// left. The flags are cleared and then set for the new type. Null is ignored here and the pane
// stays as it was, unlike in aggregateDidCreateForSearch, where null means that a search has
// begun.
void QVContentPaneController::aggregateDidCreate(const AggregatePtr& aggregate)
{
    if (!aggregate)
        return;
    mAggregate = aggregate;
    resetFlagsForAggregate();
    const int type = aggregate->aggregateType();
    if (type == QVAggregate::kSiteSearchAggregate) {
        mbSaveSearch = true;
        // Set before the page is taken. In either other mode refreshShownItems, which runs again
        // just below, would open the filter to all of the search's rows and undo the page's range.
        mForLiveSearch = kSearchPage;
        takeSearchPage();
    }
    refreshShownItems();
    if (type != QVAggregate::kSiteSearchAggregate) {
        mbForBurn = type == QVAggregate::kBurnAggregate;
        if (mbForBurn && mMakingBurnCollection) {
            mMakingBurnCollection = false; // announced once, whatever the announcement sets off
            // A new burn collection: the source list adds its row, and the selection buttons have no use there.
            NotificationCenter::defaultCenter().post(QString(kQVAggregateDidCreatedNotification),
                QVariant::fromValue<QObject*>(this), { { kAggregateInfoKey, aggregate->selfVariant() } });
            mItemCommands->showButtonsForCollection(aggregate, itemCount());
        }
        if (type == QVAggregate::kSmartAggregate) {
            const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(aggregate);
            // The same choice as in setSmartFolderFlags for a folder that arrives later: a
            // download time with no items means waiting, otherwise a running download means that
            // it can be cancelled.
            if (smart && !smart->scheduledDownloadTimeString().isEmpty() && itemCount() == 0)
                mbForSmartFolder = true;
            else if (smart && smart->scheduledDownloadState() == QVScheduledAggregateInterface::kScheduleDownloading)
                mbCancelDownload = true;
        }
        if (type == QVAggregate::kSiteListingAggregate && checkForAlbumora())
            mbForAlbumora = true;
    }
    modifyViewDrawingFromToolbarhandlr(false);
}

// Called twice for a search: with null when it starts and with the collection when it is answered.
// In between mAggregate is null, so type questions fall back to the stored request, the rows are
// empty and the strip's main button is off. It comes on once there is at least one result to save.
void QVContentPaneController::aggregateDidCreateForSearch(const AggregatePtr& aggregate)
{
    mAggregate = aggregate;
    mForLiveSearch = kSearchPage;
    if (aggregate) {
        mbSaveSearch = true;
        mEmptyState.searchAnswered();
        mbForAlbumora = false;
        takeSearchPage();
    } else {
        showNoSearchPage();
        mEmptyState.searchStarted();
        mbSaveSearch = false;
        mbForBurn = false;
        mbForAlbumora = false;
        mAlbumoraUserIdExists = true;
    }
    mStrip->mainButton()->setEnabled(aggregate && aggregate->count() > 0);
    modifyViewDrawingFromToolbarhandlr(false);
}

QVSlideshowHandler& QVContentPaneController::slideshowEditorMadeIfNeeded()
{
    if (!mSlideshowEditor)
        mSlideshowEditor = new QVSlideshowHandler(nullptr, mCarrierView->keeper());
    return *mSlideshowEditor;
}

// The search reports back through signals: a start is passed on as a null collection, an answer as
// the collection found, and a collection shown again takes the ordinary path through
// aggregateDidCreate. They are connected after handOver has agreed to the change, and not
// otherwise.
void QVContentPaneController::setSiteSearch(QVSiteSearch* search)
{
    if (!QVSiteSearch::handOver(mSiteSearch, search, this))
        return;
    connect(search, &QVSiteSearch::searchStarted, this, [this] { aggregateDidCreateForSearch(nullptr); });
    connect(search, &QVSiteSearch::searchAnswered, this, &QVContentPaneController::aggregateDidCreateForSearch);
    connect(search, &QVSiteSearch::searchDropped, this, &QVContentPaneController::removeSearchAggregate);
    connect(search, &QVSiteSearch::collectionShownAgain, this, &QVContentPaneController::aggregateDidCreate);
}

// Forgets the page numbers kept for the search and empties its rows. mAggregate stays in place and
// nothing is redrawn here, so the next collection to be shown brings the redraw with it.
void QVContentPaneController::removeSearchAggregate()
{
    if (const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(mAggregate))
        mSiteSearch->forgetPages(search);
    if (mForLiveSearch == kSearchPage)
        showNoSearchPage();
}

// Worked out from the flags at each call and not stored, so the strip's buttons and the redraw
// agree on which strip applies. More than one flag can be set at once, and rowFor settles which
// strip that gives.
QVContentStrip::StripRow QVContentPaneController::stripRow() const
{
    QVContentStrip::Facts facts;
    facts.burnCollection = mbForBurn;
    facts.siteSearch = mbSaveSearch;
    facts.noResults = isNoResultsFound();
    facts.accountSite = mbForAlbumora;
    facts.smartFolderDownloading = mbCancelDownload;
    facts.smartFolderWaiting = mbForSmartFolder;
    return QVContentStrip::rowFor(facts);
}

void QVContentPaneController::setAccountChooser(QWidget* chooser)
{
    mStrip->setAccountChooser(chooser, stripRow());
}

// Collects what the strip's buttons need for the row chosen. The next-page button stays off while
// a search is being answered, so a second fetch cannot be started on top of the first; going back
// has no such condition. Without a collection yet, the site is empty and the category is the
// request's.
void QVContentPaneController::applyStrip(StripRow row)
{
    QVContentStrip::Pages pages;
    if (row == QVContentStrip::kSearchStrip) {
        pages.previous = mSiteSearch->hasPreviousPage();
        pages.next = !isSearching() && mSiteSearch->hasNextPage();
    } else if (row == QVContentStrip::kDownloadNowStrip) {
        const QString site = mAggregate ? mAggregate->siteKey() : QString();
        pages.downloadNow = registry()->shouldEditSmartCollectionForSiteOfType(
            site, mAggregate ? mAggregate->aggregateCategoryType() : mAggregateCategoryType);
    }
    mStrip->apply(row, pages);
}

// Counts the rows that are shown, not the collection's items: a filter that leaves 1 of 40 gives
// the singular, and 0 or 2 rows give the plural.
QString QVContentPaneController::statusText() const
{
    const int count = itemCount();
    return QString::number(count) + QLatin1Char(' ')
        + Localization::string(count == 1 ? QStringLiteral("item") : QStringLiteral("items"));
}

// ---- what the views read ----

void QVContentPaneController::refreshShownItems()
{
    // Brings the rows in step with the collection in one of three ways. Another key resets the
    // model and clears the sort. The same collection with the same change count does nothing,
    // which keeps repeated calls cheap. Otherwise the items are set anew on the same model, so a
    // count going from 7 to 8 after an item is added leads to setItems and not to a reset.
    const QString key = mAggregate ? mAggregate->aggregateKey() : QString();
    mLiveFilter->mediaItemsWithTitle(mForLiveSearch == kLiveFilter ? mFilterText : QString());
    if (mForLiveSearch != kSearchPage)
        mLiveFilter->showAllSourceRows();
    // The views ask at every paint: a collection that has not changed since is not walked again.
    const AggregatePtr& from = mAggregate;
    const quint64 changes = from ? from->itemsChangeCount() : 0;
    if (mViews) // null only while the pane is made
        mViews->listView()->tableModel()->setCollectionType(aggregateTypeShown());
    if (key != mShownItemsKey) {
        mShownItemsKey = key;
        mShownItemsFrom = from;
        mShownItemsChanges = changes;
        // Another collection's rows stand in its own order until its list sort is laid out.
        mLiveFilter->sortBy(QString(), true, aggregateTypeShown());
        mShownItems->resetItems(from ? from->items() : QList<ItemPtr>());
        return;
    }
    // The object is compared as well as the count, because a collection remade under the same key
    // could happen to have the same count. The earlier one is held weakly, so the pane does not
    // keep it alive. Without a collection this test fails and an empty list is set.
    if (from && from == mShownItemsFrom.lock() && changes == mShownItemsChanges)
        return;
    mShownItemsFrom = from;
    mShownItemsChanges = changes;
    mShownItems->setItems(from ? from->items() : QList<ItemPtr>());
}

// For readers that need current rows: changes in the collection are taken in first, so the model
// may reset or move rows during this call.
QAbstractItemModel& QVContentPaneController::shownItems()
{
    refreshShownItems();
    return *mLiveFilter;
}

// Gives the same model without looking at the collection, so calling it cannot move rows under the
// caller.
QAbstractItemModel& QVContentPaneController::shownItemsAsTheyStand()
{
    return *mLiveFilter;
}

QList<QVContentPane::ItemPtr> QVContentPaneController::itemArray() const
{
    return mLiveFilter->items();
}

int QVContentPaneController::itemCount() const
{
    return mLiveFilter->rowCount();
}

QVContentPane::ItemPtr QVContentPaneController::itemAtIndex(int index) const
{
    return mLiveFilter->itemAt(index);
}

// Works from the stored request, so the name is there for a connection error even when no
// collection ever arrived. A smart folder's site is taken from the folder itself, looked up by
// key; if the folder is gone the site key is empty.
QString QVContentPaneController::siteName() const
{
    QString site = mAggregateInfo.value(kSiteIdKey).toString();
    if (mAggregateInfo.value(kAggrType).toInt() == QVAggregate::kSmartAggregate) {
        const AggregatePtr smart = registry()->aggregateForKey(mAggregateInfo.value(kAggrKey).toString());
        site = smart ? smart->siteKey() : QString();
    }
    return registry()->siteTitleOfSiteWithKey(site);
}

bool QVContentPaneController::checkForAlbumora() const
{
    return !mCurrentSiteId.isEmpty() && registry()->siteTitleOfSiteWithKey(mCurrentSiteId) == kAlbumoraSiteName;
}

// A query that remembers. Once the account site's listing is asked for without a user name,
// outside a search, the answer turns false and stays so until resetFlagsForAggregate or the start
// of a search sets it back to true. Adding a user name to the request does not change it by
// itself.
bool QVContentPaneController::isAlbumoraUserExists() const
{
    if (checkForAlbumora() && mAggregateInfo.value(kAggrType).toInt() == QVAggregate::kSiteListingAggregate
        && !mAggregateInfo.contains(kUserNameKey) && !isSearching() && !mbSaveSearch)
        mAlbumoraUserIdExists = false;
    return mAlbumoraUserIdExists;
}

bool QVContentPaneController::isInDownloadsOrFavourietes() const
{
    const int type = mAggregate ? mAggregate->aggregateType() : -1;
    return type == QVAggregate::kDownloadingAggregate || type == QVAggregate::kFavoriteAggregate;
}

QVContentPaneState QVContentPaneController::state() const
{
    QVContentPaneState state;
    state.categoryType = mAggregateCategoryType;
    state.viewType = mViews->viewType();
    state.siteName = siteName();
    state.firstVisibleThumbnail = getVerticalValueForThumbnail();
    state.searching = isSearching();
    state.noResults = isNoResultsFound();
    state.connectionError = isConnectionErrorOccured();
    state.siteWebPage = isSiteWebPageAnswered();
    state.smartFolder = isItForSmartFolder();
    state.noSmartFolderResults = isNoResultsFromSmartFolder();
    state.invalidUser = isInvalidUser();
    state.accountSite = checkForAlbumora();
    state.accountUserExists = isAlbumoraUserExists();
    state.liveSearch = isLiveSearch();
    state.inDownloadsOrFavourites = isInDownloadsOrFavourietes();
    state.burning = isBurnInProgress();
    state.playing = isPlaying();
    state.moviePlaying = isMoviePlaying();
    state.transferEnabled = isTransferButtonEnabled();
    return state;
}

void QVContentPaneController::publishState()
{
    if (mViews) // null only while the pane is made
        stateSignal().publish(state());
}

QWidget* QVContentPaneController::getMainWindow() const
{
    return mContentView ? mContentView->window() : nullptr;
}

QWidget* QVContentPaneController::getListView() const
{
    return mViews->listView();
}

QWidget* QVContentPaneController::getThumbnailView() const
{
    return mViews->grid();
}

// Rows outside 0 to itemCount() - 1 are dropped, as the list may name rows that a filter has since
// removed: with 3 rows shown, 1 and 5 select just row 1. If none is left, the empty selection is
// still passed to the grid.
void QVContentPaneController::selectInGrid(const QList<int>& indexes, bool display)
{
    std::vector<int> inRange;
    for (const int index : indexes) {
        if (index >= 0 && index < itemCount())
            inRange.push_back(index);
    }
    mViews->grid()->setSelectedIndexesFromListViewShoulDisplay(inRange, display);
}

// A list view's current row can stay where it was after the row is deselected, so it counts here
// only if it is also among the selected ones; otherwise there is no item.
QVContentPane::ItemPtr QVContentPaneController::getMediaItem() const
{
    const QList<int> rows = mViews->listView()->selectedRows();
    const int row = mViews->listView()->currentRow();
    return rows.contains(row) ? itemAtIndex(row) : nullptr;
}

// The grid speaks for the selection when it is shown alone. In the list view and both split views
// the list does, and the other half follows it.
QList<int> QVContentPaneController::getSelectedItemIndices() const
{
    return mViews->viewType() == QVViewType::kThumbnailView ? mViews->gridSelection()
                                                            : mViews->listView()->selectedRows();
}

QList<int> QVContentPaneController::getDownloadedSelectedItemIndices() const
{
    QList<int> downloaded;
    for (const int index : getSelectedItemIndices()) {
        if (isDownloaded(itemAtIndex(index)))
            downloaded << index;
    }
    return downloaded;
}

void QVContentPaneController::selectInListView()
{
    const QList<int> selected = mViews->gridSelection();
    if (selected.isEmpty()) {
        mViews->listView()->clearSelection();
        return;
    }
    mViews->listView()->setFocus();
    mViews->listView()->selectIndexes(selected);
}

void QVContentPaneController::selectItemAtTop()
{
    mViews->listView()->selectItemAtTop();
}

void QVContentPaneController::selectItemAtBottom()
{
    mViews->listView()->selectItemAtBottom();
}

void QVContentPaneController::selectThumbnil(const ItemPtr& item)
{
    // A null item, or one that the filter or the search page does not show, has no row, and the
    // selection then stays as it is.
    const int index = item ? QVShownItemsModel::rowOfItemIn(*mLiveFilter, item.get()) : -1;
    if (index < 0)
        return;
    if (mViews->viewType() != QVViewType::kThumbnailView) {
        // The list views: the row playback ended on is selected, in sight and has the keyboard.
        QVListViewClass* list = mViews->listView();
        list->selectRowIndexes({ index }, false);
        list->scrollTo(list->model()->index(index, 0));
        list->setFocus();
        return;
    }
    QVThumnailBrowserView* grid = mViews->grid();
    grid->setSelectedIndex(index);
    grid->setFocus();
    grid->calledFromFullScreen();
    enableOrDisableButtons(true);
}

void QVContentPaneController::changeResponder()
{
    if (mInitialResponder)
        mInitialResponder->setFocus(Qt::BacktabFocusReason);
}

// Works in a live filter and nowhere else. If the filter did not hold the item, the views are not
// reloaded. The second argument has no effect.
void QVContentPaneController::removeItemInLiveSearchIsItFromListView(const ItemPtr& item, bool)
{
    if (mForLiveSearch != kLiveFilter || !mLiveFilter->removeItem(item))
        return;
    mViews->listView()->setMousePointInListViewTo(QPointF());
    reloadViews();
}

// repaint draws at once, before the call returns, whereas the update calls elsewhere in the pane
// wait for the event loop.
void QVContentPaneController::redrawTheContentView()
{
    mViews->grid()->viewport()->repaint();
}

void QVContentPaneController::playMovie(const ItemPtr& item)
{
    mItemCommands->playMovie(item);
}

void QVContentPaneController::playSelectedItemAtIndex(int row)
{
    mItemCommands->playSelectedItemAtIndex(row);
}

void QVContentPaneController::playOrPreviewSelectedItem()
{
    mItemCommands->playOrPreviewSelectedItem();
}

void QVContentPaneController::playItemFromMenu()
{
    mItemCommands->playItemFromMenu();
}

void QVContentPaneController::playShownCollection()
{
    // A movie on its way or a chosen item: the same as the Controls menu's Play.
    if ((QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying) != 0
        || !getDownloadedSelectedItemIndices().isEmpty()) {
        playItemFromMenu();
        return;
    }
    const QList<ItemPtr> items = itemArray();
    // Goes by the order of the rows shown, so the list's sort decides which item plays: with a
    // queued item first and a viewed one second, the second plays. If nothing is downloaded,
    // nothing happens.
    const auto first = std::find_if(items.cbegin(), items.cend(), isDownloaded);
    if (first != items.cend())
        mItemCommands->playMovie(*first);
}

void QVContentPaneController::refreshDownloading()
{
    const bool moved = mShownItems->refreshDownloading();
    // The status line counts the shown collection's downloads, which it counts out only after their rows last
    // moved: while it counted any, the tick after the last one still brings it in step.
    if (moved || mStatusCountsDownloads)
        showStatusWithTheString({});
    // Set after the status line is drawn, so it speaks for the next tick. When the last download
    // ends, the flag is still true from the tick before, the line is drawn once more, the count of
    // 0 then clears the flag, and later ticks leave the line alone.
    mStatusCountsDownloads
        = mAggregate && (mAggregate->itemsDownloadingCount() > 0 || mAggregate->initialItemsDownloadingCount() > 0);
}

void QVContentPaneController::addSubViewToContentView(QWidget* view)
{
    if (!view)
        return;
    mCarrierView->showView(view);
    mIsPlayStarted = true;
    mItemCommands->playbackShownInWindow(true);
    publishState();
}

void QVContentPaneController::removeQTviewForThumbnail(bool enableToolbar)
{
    // With false the menu item keeps the title it has, and the view is rebuilt all the same.
    if (enableToolbar)
        mItemCommands->playbackShownInWindow(false);
    mIsPlayStarted = false;
    modifyViewDrawingFromToolbarhandlr(false);
}

// ---- the list's edits, columns, sort and drags ----

void QVContentPaneController::listItemEdited(const ItemPtr& item, const QString& columnID)
{
    // Counts towards the autosave for an edit in whichever column. Past this point only a new name
    // matters, because it is the one the grid and the cover flow are refreshed for here. The grid
    // updates a single row, if the item has one; the cover flow is refreshed as a whole.
    registry()->incrementAutoSaveCount();
    if (columnID != QVListColumnSets::kName)
        return;
    if (mViews->viewType() == QVViewType::kListAndThumbnailView) {
        const int row = QVShownItemsModel::rowOfItemIn(*mLiveFilter, item.get());
        if (row >= 0)
            mViews->grid()->setNewTitleforItemWIthIndex(row);
    } else if (mViews->viewType() == QVViewType::kListAndCoverFlowView) {
        mViews->coverFlow()->refreshCoverFlowView();
    }
}

// Lays out the list for the current collection. The columns come first, because the saved sort is
// restored against the identifiers the list then has. The rows are sorted next and reloaded last,
// so they appear with the right columns and order together.
void QVContentPaneController::setSelectedAggregateProperties()
{
    const int type = mAggregateInfo.value(kAggrType, aggregateTypeShown()).toInt();
    const int category = mAggregateInfo.value(kAggrCategory, mAggregateCategoryType).toInt();
    const bool photo = QVListColumnSets::usesPhotoColumns(type, category);
    mViews->listView()->removeColumnsAfterPinned();
    for (const QString& identifier : QVListColumnSets::columnsForAggregate(mCurrentAggKey, type, category))
        addListColumn(identifier, photo);
    mViews->listView()->removeAllSortIndicators();
    const QStringList shown = mViews->listView()->tableColumnIdentifiers();
    mSort.restore(mViews->states().sortIdentifierForKey(mCurrentSelectionkey),
        mViews->states().sortAscendingForKey(mCurrentSelectionkey), shown);
    mViews->listView()->indicateSortedColumn(mSort.sortIdentifier(), mSort.sortAscending());
    sortShownItems();
    mViews->listView()->tableModel()->forgetFiles();
    mViews->listView()->updateTheColumnListMenu();
    mViews->listView()->reload();
}

void QVContentPaneController::addListColumn(const QString& identifier, bool photo)
{
    // "State Controls" and "Name" are the list's own; a stored identifier without a column adds nothing.
    if (identifier == QVListColumnSets::kStateControls || identifier == QVListColumnSets::kName)
        return;
    const int type = mAggregateInfo.value(kAggrType, aggregateTypeShown()).toInt();
    if (const std::optional<QVListColumn> column
        = QVListColumnSets::columnSpec(identifier, photo, type, mViews->listView()->font().pointSizeF()))
        mViews->listView()->addTableColumn(*column);
}

void QVContentPaneController::sortShownItems()
{
    // The collection keeps its stored order in the list's sort (the grid, the players and the saved library go
    // by it); the rows follow the same order. A search page keeps the order its range was sorted in.
    if (mForLiveSearch == kWholeCollection && mAggregate)
        mAggregate->sortForTheParameterInOrder(mSort.sortIdentifier(), mSort.sortAscending());
    // Under a live filter this is the only sort that runs: the rows are ordered while the
    // collection keeps its stored order, so clearing the filter does not leave a changed order
    // behind in the library.
    if (mForLiveSearch != kSearchPage)
        mLiveFilter->sortBy(mSort.sortIdentifier(), mSort.sortAscending(), aggregateTypeShown());
}

QStringList QVContentPaneController::shownColumns() const
{
    return mViews->listView()->tableColumnIdentifiers();
}

QString QVContentPaneController::headerTitleForColumn(const QString& columnID) const
{
    return QVListColumnSets::headerTitle(columnID, mAggregateInfo.value(kAggrType, aggregateTypeShown()).toInt());
}

void QVContentPaneController::saveColumnListForKey(const QString& key) const
{
    mViews->saveColumnListForKey(key);
}

// The grid alone shows no columns, so in that view there is no list layout to save.
void QVContentPaneController::saveColumnListWhenSearchBegins() const
{
    if (mViews->viewType() != QVViewType::kThumbnailView)
        saveColumnListForKey(mCurrentSelectionkey);
}

void QVContentPaneController::tableViewDidClickTableColumn(const QString& columnID)
{
    mViews->listView()->setFocus();
    // clickColumn has already changed mSort when this returns, unless it ignored the click. It is
    // told about a live filter because that can affect whether the click counts. On an ignored
    // click the indicators, the rows and the order all stay as they are.
    if (mSort.clickColumn(columnID, mForLiveSearch == kLiveFilter) == QVListSortState::ClickResult::kIgnored)
        return;
    mViews->listView()->removeAllSortIndicators();
    if (mForLiveSearch == kWholeCollection) {
        sortShownItems();
    } else if (const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(mAggregate)) {
        // A search page sorts only its own range of the results.
        const QVSiteSearch::Range range = mSiteSearch->pageRange(search);
        // The end index is inclusive: a page at 20 with length 10 sorts results 20 to 29. An empty
        // page is skipped, since its end would come before its start.
        if (range.length > 0)
            search->sortForTheParameterInOrderStartIndexEndIndex(
                mSort.sortIdentifier(), mSort.sortAscending(), range.location, range.location + range.length - 1);
        mLiveFilter->sortBy(mSort.sortIdentifier(), mSort.sortAscending(), aggregateTypeShown());
    }
    // The list keeps the selected items selected at their new rows.
    reloadViews();
    mViews->listView()->indicateSortedColumn(columnID, mSort.sortAscending());
}

void QVContentPaneController::selectColumn(int menuTag)
{
    const std::optional<std::pair<bool, QString>> column = QVListColumnSets::columnForMenuTag(menuTag);
    if (!column)
        return;
    mViews->listView()->setFocus();
    const auto& [photo, identifier] = *column;
    // The menu item works as a switch: a missing column is added and one that is there is removed.
    // Adding changes neither sort nor rows, so it returns without a reload.
    if (!mViews->listView()->hasTableColumn(identifier)) {
        addListColumn(identifier, photo);
        return;
    }
    mViews->listView()->removeTableColumn(identifier);
    // Removing a column the list is not sorted by needs nothing more. If it was the sort column,
    // the order would hang on a column no longer visible, so the sort falls back to the name and
    // the rows are sorted and reloaded.
    if (identifier != mSort.sortIdentifier())
        return;
    mSort.fallBackToName();
    mViews->listView()->indicateSortedColumn(mSort.sortIdentifier(), mSort.sortAscending());
    sortShownItems();
    reloadViews();
}

// The list returned holds the source collection's key, then 1 or 0 for missing files, then the
// item identifiers: two items whose files are there give the key, 0 and two identifiers. An empty
// list means nothing to drag. The count is zeroed first, so a drag that fails does not keep the
// last one's number.
QStringList QVContentPaneController::tableViewWriteRowsToPasteboard(const QList<int>& rows)
{
    mListViewDragCount = 0;
    if (rows.isEmpty())
        return {};
    QList<ItemPtr> items;
    for (const int row : rows) {
        if (const ItemPtr item = itemAtIndex(row))
            items << item;
    }
    // The shown collection's key, as the grid and the cover flow write it: after a site search it is the search's,
    // not the listing the search was typed over.
    const QString key = mAggregate ? mAggregate->aggregateKey() : mCurrentAggKey;
    const QVItemDragPayload payload = QVItemDragPasteboard::payloadForItems(key, aggregateTypeShown(), items);
    mListViewDragCount = static_cast<int>(payload.itemIDs.size());
    if (mListViewDragCount == 0)
        return {};
    return QStringList { payload.sourceAggregateKey, payload.filesMissing ? QStringLiteral("1") : QStringLiteral("0") }
    + payload.itemIDs;
}

void QVContentPaneController::tableViewSelectionDidChange(const QList<int>& selectedRows)
{
    // A click that changed the selection starts the count towards a rename afresh: only a second click on the
    // same row renames.
    mViews->listView()->setClickCount(0);
    if (itemCount() == 0)
        return;
    if (selectedRows.isEmpty()) {
        // With the grid alone on show, an empty selection in the hidden list says nothing about
        // the grid's own, so the buttons and the status line are left as they are.
        if (mViews->viewType() == QVViewType::kThumbnailView)
            return;
        if (mViews->viewType() == QVViewType::kListAndThumbnailView) {
            mViews->grid()->clearSelection();
            mViews->grid()->viewport()->update();
        }
        enableOrDisableButtons(false);
        showStatusWithTheString({});
        return;
    }
    // The cover flow follows the list through the list's own selection.
    if (mViews->viewType() == QVViewType::kListAndThumbnailView)
        selectInGrid(selectedRows, true);
    else
        showStatusWithTheString({});
    // Other kinds of collection leave the Create Slideshow and transfer buttons untouched here;
    // they are set when the collection is shown.
    const int type = aggregateTypeShown();
    if (type == QVAggregate::kDefaultAggregate || type == QVAggregate::kSearchInAggregate)
        handleTheButtonsBasedOnSelectedItems();
}

// ---- toolbar ----

void QVContentPaneController::setViewType(int type)
{
    if (type < QVViewType::kListView || type > QVViewType::kListAndCoverFlowView || type == mViews->viewType()
        || isSlideshowEditorShown())
        return;
    // The new type is set first, but the switcher's previous type still names the old view until
    // the redraw ends. That is what lets the redraw save the old view's positions under the old
    // type.
    mViews->setViewType(type);
    modifyViewDrawingFromToolbarhandlr(true);
}

void QVContentPaneController::setFilterText(const QString& text)
{
    // The text is kept even with no collection or on a search page, but it filters nothing there,
    // because refreshShownItems passes it on in live filter mode alone.
    mFilterText = text;
    if (text.isEmpty()) {
        if (mForLiveSearch == kLiveFilter)
            mForLiveSearch = kWholeCollection;
    } else if (mAggregate && mForLiveSearch != kSearchPage) {
        // Saves the columns when filtering begins and not at each keystroke: typing "ab" enters
        // the live filter at "a", and at "b" the mode is already set.
        if (mForLiveSearch == kWholeCollection)
            saveColumnListWhenSearchBegins();
        mForLiveSearch = kLiveFilter;
    }
    // The rows the new text keeps stay selected.
    reloadViews();
}

// ---- notifications ----

void QVContentPaneController::onConnectionError(const QVNotification& notification)
{
    const AggregatePtr failing = notification.object.value<AggregatePtr>();
    if (!failing)
        return;
    const bool webPage = notification.userInfo.value(kQVSiteSentWebPageKey).toBool();
    // A site search is handled before the keys are compared, and is redrawn without the delay.
    if (failing->aggregateType() == QVAggregate::kSiteSearchAggregate) {
        mEmptyState.report(QVContentEmptyState::kConnectionError, webPage);
        modifyViewDrawingFromToolbarhandlr(false);
        return;
    }
    // Compared with the requested key and not with mAggregate, which is still null when a site's
    // very first request fails.
    if (failing->aggregateKey() != mCurrentAggKey)
        return;
    mEmptyState.report(QVContentEmptyState::kConnectionError, webPage);
    // The message follows a moment later, without holding up the window meanwhile.
    const std::uint64_t generation = mConnectionErrorGeneration;
    // The error itself is already recorded and just the drawing waits. If it came at generation 4
    // and another selection raised the number to 5, the timer finds them different and does
    // nothing. Giving the pane as context drops the call if the pane is deleted first.
    QTimer::singleShot(kConnectionErrorRedrawDelayMs, this, [this, generation] {
        if (generation == mConnectionErrorGeneration)
            modifyViewDrawingFromToolbarhandlr(false);
    });
}

void QVContentPaneController::showNoResultsFound(const QVNotification& notification)
{
    if (mAggregateInfo.value(kAggrType).toInt() == QVAggregate::kSlideShowAggregate)
        return;
    const AggregatePtr empty = notification.object.value<AggregatePtr>();
    if (!empty)
        return;
    const bool smartFolderShown = mAggregate && mAggregate->aggregateType() == QVAggregate::kSmartAggregate;
    if (empty->aggregateType() == QVAggregate::kSiteSearchAggregate) {
        mEmptyState.report(QVContentEmptyState::kNoResults);
    } else if (!smartFolderShown) {
        if (mAggregate && empty->aggregateType() == mAggregate->aggregateType())
            mEmptyState.report(QVContentEmptyState::kNoResults);
    } else if (empty->aggregateKey() == mAggregate->aggregateKey()) {
        // Only the shown smart folder's own run may say that it found nothing.
        mbForSmartFolder = false;
        reportNoSmartFolderResults();
    }
    modifyViewDrawingFromToolbarhandlr(false);
    // Comes after the redraw, because applyStrip hands the strip its page state anew and could
    // switch these buttons back on.
    mStrip->nextPageButton()->setEnabled(false);
    mStrip->previousPageButton()->setEnabled(false);
}

void QVContentPaneController::reportNoSmartFolderResults()
{
    mEmptyState.report(QVContentEmptyState::kNoSmartFolderResults);
    // The grid keeps its own word of it, as it draws its empty state; the cover flow asks the pane.
    mViews->grid()->setNoResultsFromSmartFolder(true);
    mViews->grid()->refreshTheDateDisplayInView();
}

void QVContentPaneController::invalidUser(const QVNotification&)
{
    if (isSearching())
        return;
    if (checkForAlbumora())
        mEmptyState.report(QVContentEmptyState::kInvalidUser);
    modifyViewDrawingFromToolbarhandlr(false);
}

void QVContentPaneController::removeCancelStrip(const QVNotification&)
{
    if (mAggregateInfo.value(kAggrType).toInt() == QVAggregate::kSlideShowAggregate)
        return;
    mbCancelDownload = false;
    modifyViewDrawingFromToolbarhandlr(false);
}

void QVContentPaneController::refreshTheView(const QVNotification&)
{
    modifyViewDrawingFromToolbarhandlr(false);
}

void QVContentPaneController::redrawTheView(const QVNotification& notification)
{
    // Notifications come for collections other than the shown one too. These are ignored, and so
    // are those that carry no key.
    if (!mAggregate || notification.userInfo.value(kAggrKey).toString() != mAggregate->aggregateKey())
        return;
    // The selection stays on its items wherever the change moves them.
    if (mForLiveSearch == kSearchPage)
        takeSearchPage();
    reloadViews();
}

void QVContentPaneController::itemsDescriptionChanged(const QVNotification&)
{
    mViews->listView()->updateColumn(QVListViewClass::kDescriptionColumn);
    redrawTheContentView();
}

void QVContentPaneController::aggragateDeleted(const QVNotification& notification)
{
    if (!mAggregate || notification.userInfo.value(kAggrKey).toString() != mAggregate->aggregateKey())
        return;
    // Dropped before the redraw, so no view is built on a deleted collection. The stored request
    // stays, which means aggregateTypeShown still gives the old type and the pane empties in the
    // same kind of view.
    mAggregate = nullptr;
    mForLiveSearch = kWholeCollection;
    modifyViewDrawingFromToolbarhandlr(false);
}

// ---- the redraw and the view state ----

void QVContentPaneController::reloadViews()
{
    // The light refresh, for changes that leave the view type, strip and columns as they are. The
    // rows must be brought up to date before the views reload, since the list, the grid and the
    // count in the status line read them from the same filter.
    refreshShownItems();
    mViews->listView()->reload();
    if (mViews->viewType() == QVViewType::kListAndCoverFlowView) {
        mViews->coverFlow()->setAggregate(mAggregate);
        mViews->coverFlow()->refreshCoverFlowView();
    }
    mViews->grid()->updateTheFrame(false);
    mViews->grid()->viewport()->update();
    showStatusWithTheString({});
    publishState();
}

// Zooming applies to photos in a library or a user's own collection, shown in the grid alone. The
// category comes from the request while no collection has been answered.
bool QVContentPaneController::isZoomCase() const
{
    const int type = aggregateTypeShown();
    const int category = mAggregate ? mAggregate->aggregateCategoryType() : mAggregateCategoryType;
    return (type == QVAggregate::kUserAggregate || type == QVAggregate::kDefaultAggregate)
        && category == QVAggregate::kPhotoCategory && mViews->viewType() == QVViewType::kThumbnailView;
}

void QVContentPaneController::placeZoomBox()
{
    if (!isZoomCase()) {
        // Without this, thumbnails of the next collection would keep the size last set with the
        // slider, with no slider on show to change it.
        mViews->grid()->setTheThumbnailDimmensionToDefaultValue();
        mZoomControl->box()->hide();
        return;
    }
    // The size is set without drawing because placeZoomBox runs in the middle of a redraw that
    // draws the grid anyway. The box itself stays hidden while there are no items to zoom.
    mZoomControl->applyWithoutRedraw();
    mZoomControl->box()->setVisible(itemCount() > 0);
}

int QVContentPaneController::constrainedDividerPosition(int position)
{
    return QVViewSwitcher::constrainedDividerPosition(position);
}

int QVContentPaneController::firstPaneHeight(int splitHeight, const QVariant& storedListHeight)
{
    return QVViewSwitcher::firstPaneHeight(splitHeight, storedListHeight);
}

QList<int> QVContentPaneController::getIndexSetForListView() const
{
    return mViews->carriedSelection();
}

int QVContentPaneController::getVerticalValueForList() const
{
    return mViews->savedPosition(mCurrentSelectionkey, QVViewStateDictionary::kListVerticalValue, itemCount());
}

int QVContentPaneController::getHorizontalValueForCoveflow() const
{
    return mViews->savedPosition(mCurrentSelectionkey, QVViewStateDictionary::kCoverFlowHorizontalValue, itemCount());
}

int QVContentPaneController::getVerticalValueForThumbnail() const
{
    return mViews->savedPosition(mCurrentSelectionkey, QVViewStateDictionary::kThumbnailVerticalValue, itemCount());
}

// Rebuilds everything below the toolbar. True means the user has just chosen a view type, which
// setViewType has already stored; false means the collection's saved type is taken up, as for a
// new selection or answer. A slideshow turns off to its editor at the top, before any view state
// is saved or read.
void QVContentPaneController::modifyViewDrawingFromToolbarhandlr(bool fromToolbar)
{
    if (aggregateTypeShown() == QVAggregate::kSlideShowAggregate) {
        showSlideshowEditor(); // a slideshow has its editor, whatever the view type
        publishState();
        return;
    }
    if (isSlideshowEditorShown())
        mSlideshowEditor->setAggregates(); // the edits of the show left are kept
    if (fromToolbar)
        savePropertiesForLastSelectedItem(); // the old view's positions, before it is replaced
    else
        mViews->setViewType(mViews->states().viewTypeForKey(mCurrentSelectionkey));
    // Read before the rows are refreshed, since a reset of the model for another collection clears
    // the selection that is to be carried into the new view.
    const QList<int> carried = getIndexSetForListView();
    refreshShownItems();
    Q_EMIT viewTypeShown(mViews->viewType());

    showStatusWithTheString({});
    placeZoomBox();
    // Taken once and used for the view, the buttons and the split, so the room left for the strip
    // matches whether one is shown.
    const StripRow row = stripRow();
    QWidget* view = buildView(mViews->viewType(), carried);
    mCarrierView->showView(view, row != QVContentStrip::kNoStrip ? mStrip->widget() : nullptr);
    applyStrip(row);
    // Needs the view and the strip in place first, and is told the strip's height because the
    // strip takes that much room from the split.
    mViews->restoreSplit(row != QVContentStrip::kNoStrip ? QVContentViewHolder::kStripHeight : 0);
    if (carried.isEmpty()) // views that are laid out only now scroll to their saved places once shown
        mViews->scrollToSavedPlaces(mCurrentSelectionkey, itemCount());
    // Moved on at the end, so that until here it names the view being replaced, under which its
    // positions were saved.
    mViews->setPreviousViewType(mViews->viewType());
    showLoadingState();
    // A slideshow shown before had switched the view types off; the first ordinary redraw after it
    // switches them on again, and the flag keeps the signal from being sent on later redraws.
    if (mViewSwitchOff) {
        mViewSwitchOff = false;
        Q_EMIT viewSwitchEnabled(true);
    }
    publishState();
    Q_EMIT redrawn();
}

bool QVContentPaneController::isFetchingSiteData()
{
    const int type = aggregateTypeShown();
    if (type != QVAggregate::kSiteListingAggregate && type != QVAggregate::kSiteSearchAggregate)
        return false;
    // After a reported problem that blocks loading, or with no user for the account site, no
    // answer is on its way, so the spinner must not run. A running search is asked about next,
    // before the collection, which is null at that time.
    if (mEmptyState.blocksLoading() || !isAlbumoraUserExists())
        return false;
    if (isSearching())
        return true;
    const auto* site = dynamic_cast<const QVCustomAggregate*>(mAggregate.get());
    // Without a collection yet, the site's first answer is awaited.
    return site == nullptr || site->isFetchingData() || site->isChunkPending();
}

void QVContentPaneController::showLoadingState()
{
    const bool fetching = !isSlideshowEditorShown() && isFetchingSiteData();
    QVProgressIndicatorController* spinner = QVProgressIndicatorController::sharedProgressIndicatorController();
    // The spinner is shared and is touched only when its state differs from what is needed, so
    // several redraws during one fetch start it once. An open slideshow editor counts as not
    // fetching, which stops a spinner left running by the collection before it.
    if (fetching != (spinner->dataFetchingState() == QVProgressIndicatorController::kRunning)) {
        if (fetching)
            spinner->animationStart(QVProgressIndicatorController::kFetchingStarted);
        else
            spinner->animationStop(QVProgressIndicatorController::kFetchingEnded);
    }
    // A search the user saved shows nothing of its own loading; the site's listing and a new search do.
    bool picture = fetching && itemCount() == 0 && !mbForSmartFolder;
    if (picture && aggregateTypeShown() == QVAggregate::kSiteSearchAggregate) {
        const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(mAggregate.get());
        picture = isSearching() || mbSaveSearch || !(site && site->isSearchAggregateSaved());
    }
    mViews->grid()->setLoadingPictureShown(picture);
}

QWidget* QVContentPaneController::buildView(int type, const QList<int>& carried)
{
    // The list's columns and sort are laid out for views that show the list. The grid alone skips
    // this, and its rows then stand in the order they already have, which for a newly picked
    // collection is the collection's own.
    if (type != QVViewType::kThumbnailView)
        setSelectedAggregateProperties();
    mViews->listView()->setMousePointInListViewTo(QPointF());
    return mViews->build(type, carried, mAggregate);
}

void QVContentPaneController::savePropertiesForLastSelectedItem()
{
    // Nothing has been selected yet, so there is no key to file a state under. Otherwise the
    // previous view type is used: during a toolbar change the current one is already the new view,
    // and at other times the last redraw has made the two equal.
    if (mCurrentSelectionkey.isEmpty())
        return;
    saveStateForKey(mCurrentSelectionkey, mViews->previousViewType());
}

void QVContentPaneController::saveStateForKey(const QString& key, int typeUsed)
{
    mViews->saveStateForKey(key, typeUsed, mSort);
}

void QVContentPaneController::aggregatesLoaded()
{
    // When no states were saved, as on a first run, the registry supplies the entries instead.
    if (!mViews->states().loadFromUserDefaults()) {
        QVariantMap states;
        registry()->keysOfAggregates(states);
        mViews->states().setEntries(states);
    }
    // The source list may have shown its first row before the saved states were read: that collection takes
    // its saved view now, else the view it was given for the moment would be saved over it at the end.
    if (!mCurrentSelectionkey.isEmpty() && mViews->states().contains(mCurrentSelectionkey)
        && mViews->states().viewTypeForKey(mCurrentSelectionkey) != mViews->viewType())
        modifyViewDrawingFromToolbarhandlr(false);
}

// The shown collection's state is otherwise written when another is picked or the view type
// changes, so its latest positions, columns and sort are collected first and then everything is
// stored.
void QVContentPaneController::saveselectionDictionaryInUserDefaults()
{
    savePropertiesForLastSelectedItem();
    mViews->states().saveToUserDefaults();
}

// ---- the slideshow editor ----

bool QVContentPaneController::isSlideshowEditorShown() const
{
    // Having been made is not enough: the editor stays alive after another collection is shown, so
    // it must also be the carrier's current view.
    return mSlideshowEditor && mCarrierView->currentView() == mSlideshowEditor;
}

void QVContentPaneController::showSlideshowEditor()
{
    slideshowEditorMadeIfNeeded().displayAggregate(mAggregate);
    mViews->grid()->setFocusOnView(false);
    mCarrierView->showView(mSlideshowEditor);
    mStatusField->hide();
    mZoomControl->box()->hide();
    showLoadingState();
    // A view type chosen now would be taken for the collection shown before the slideshow.
    if (!mViewSwitchOff) {
        mViewSwitchOff = true;
        Q_EMIT viewSwitchEnabled(false);
    }
    Q_EMIT redrawn();
}

void QVContentPaneController::selectAll()
{
    if (isSlideshowEditorShown())
        mSlideshowEditor->selectAll();
    else if (mViews->viewType() == QVViewType::kThumbnailView)
        mViews->grid()->selectAll();
    else
        mViews->listView()->selectAll();
}

void QVContentPaneController::selectNone()
{
    if (isSlideshowEditorShown()) {
        // The strip's own Select None: the preview empties and the controls that need a photo go off.
        mSlideshowEditor->setIsSelectionDone(false);
        mSlideshowEditor->slideshowThumbnailView()->selectNone();
    } else if (mViews->viewType() == QVViewType::kThumbnailView) {
        mViews->grid()->selectNone();
    } else {
        mViews->listView()->clearSelection();
    }
}

// ---- the grid's scrolling ----

bool QVContentPaneController::isFromGrid(const QVNotification& notification) const
{
    // Other scrolling views may post the same notifications, so the poster is compared with the
    // grid and its vertical scroll bar. A notification whose object is something else gives null
    // and is not the grid's.
    QObject* poster = notification.object.value<QObject*>();
    return poster && (poster == mViews->grid() || poster == mViews->grid()->verticalScrollBar());
}

void QVContentPaneController::onScrollStarted(const QVNotification& notification)
{
    if (isFromGrid(notification))
        mViews->grid()->setScrollStoppedFlag(false);
}

void QVContentPaneController::onScrollStopped(const QVNotification& notification)
{
    if (!isFromGrid(notification))
        return;
    mViews->grid()->setScrollStoppedFlag(true);
    // This paint lets the grid ask for the thumbnails it held back while scrolling. The flag above
    // has to be true by then, or they would be held back again.
    if (notification.userInfo.value(kScrollEndNotificationKey).toBool())
        mViews->grid()->viewport()->update();
}

// ---- item commands, the burn strip and the status line ----

void QVContentPaneController::placeItemCommands(QGridLayout* statusLayout)
{
    mItemCommands = new QVContentItemCommands(*this);
    mBurnStrip = new QVBurnStrip(*this);
    mContextMenuHandler = new QVContextMenuHandler(*this, this);
    mContextMenuHandler->setRegistry(mRegistry);
    // The menu asks for the selection and the windows through these functions when it needs them,
    // so it does not work on rows or windows that were current when the pane was made.
    mContextMenuHandler->setSelectedRows([this] { return getSelectedItemIndices(); });
    mContextMenuHandler->setWindows({ .main = [this] { return getMainWindow(); },
        .player = [this] { return getPlayWindow(); },
        .list = [this]() -> QWidget* { return mViews->listView(); } });
    mContextMenuHandler->setTrashHook([this] { deleteSelectedItems(); });
    mContextMenuHandler->setPlayHook([this] { playItemFromMenu(); });
    const auto itemMenu = [this](const QList<int>& indexes) {
        return mContextMenuHandler->getContextualMenuForItemsAtIndices(indexes);
    };
    mViews->grid()->setItemMenuProvider(itemMenu);
    mViews->listView()->setItemMenuProvider(itemMenu);
    // The buttons share the single cell of the status row with the count and the zoom box.
    // Alignment keeps the three apart at the left, centre and right, so hiding one does not shift
    // the count.
    auto* buttons = new QWidget(mStatusField->parentWidget());
    buttons->setObjectName(QStringLiteral("ItemCommandButtons"));
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->addWidget(mItemCommands->createSlideshowButton());
    buttonsLayout->addWidget(mItemCommands->transferButton());
    statusLayout->addWidget(buttons, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Lists the controls in tab order: strip, views, item buttons, zoom. Those hidden at the moment
// are included, because Qt passes over hidden widgets when tabbing and they take their place once
// shown.
QList<QWidget*> QVContentPaneController::tabChain() const
{
    QList<QWidget*> chain = mStrip->tabControls();
    chain << mViews->grid() << mViews->listView() << mItemCommands->createSlideshowButton()
          << mItemCommands->transferButton() << mZoomControl->smallButton() << mZoomControl->slider()
          << mZoomControl->bigButton();
    return chain;
}

void QVContentPaneController::editShownSmartFolder()
{
    // As the source list's Edit Smart Folder: the smart-folder handler opens its editor on the folder's rules.
    if (!mAggregate || stripRow() != QVContentStrip::kDownloadNowStrip)
        return;
    NotificationCenter::defaultCenter().post(QString(kQVSmartFolderWillEditNotification),
        QVariant::fromValue<QObject*>(this),
        { { kAggrKey, mAggregate->aggregateKey() }, { kAggrCategory, mAggregate->aggregateCategoryType() } });
}

void QVContentPaneController::stripMainButtonClicked()
{
    // The strip's main button is Download Now or Cancel for a smart folder, Save Search (the toolbar's) for a search.
    if (stripRow() == QVContentStrip::kDownloadNowStrip)
        mItemCommands->downloadNow();
    else if (stripRow() == QVContentStrip::kCancelStrip)
        mItemCommands->cancelDownload();
    else if (stripRow() == QVContentStrip::kSearchStrip)
        mSiteSearch->save();
}

void QVContentPaneController::showStatusWithTheString(const QString& selectionText)
{
    QVStatusLineState state;
    state.viewType = mViews->viewType();
    state.shownCount = itemCount();
    // A null string, which is what the {} passed by most callers gives, means that the caller has
    // no text of its own, and the selection is then worked out from the views. An empty but
    // non-null string counts as a text.
    state.hasGridText = !selectionText.isNull();
    state.gridText = selectionText;
    if (!state.hasGridText && state.viewType == QVViewType::kThumbnailView) {
        // The grid alone is shown: the list may still hold a selection the grid has since dropped.
        state.hasGridText = true;
        state.gridText = QString::number(mViews->grid()->getSelectedIndexArray().count());
    }
    state.listSelectedRows = static_cast<int>(mViews->listView()->selectedRows().size());
    // The two types are kept apart on purpose here: until a collection is answered the first is -1
    // while the second already gives the requested type, so the line can tell waiting from
    // showing.
    state.aggregateType = mAggregate ? mAggregate->aggregateType() : -1;
    state.requestType = mAggregateInfo.value(kAggrType, -1).toInt();
    state.liveFilter = mForLiveSearch == kLiveFilter;
    state.downloading = mAggregate ? mAggregate->itemsDownloadingCount() : 0;
    state.initialDownloading = mAggregate ? mAggregate->initialItemsDownloadingCount() : 0;
    if (state.liveFilter)
        state.liveFilterDownloading = mLiveFilter->downloadingCount();
    if (const auto favourites = std::dynamic_pointer_cast<QVFavoriteAggregate>(mAggregate))
        state.scheduledTime = favourites->scheduledDownloadTimeString();
    else if (const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(mAggregate))
        state.scheduledTime = smart->scheduledDownloadTimeString();
    state.connectionError = isConnectionErrorOccured();
    state.siteSentWebPage = isSiteWebPageAnswered();
    state.smartFolderWaiting = mbForSmartFolder;
    state.noResults = isNoResultsFound();
    state.noResultsFromSmartFolder = isNoResultsFromSmartFolder();
    state.searching = isSearching();
    state.saveSearch = mbSaveSearch;
    const auto* site = dynamic_cast<const QVSiteAggregateInterface*>(mAggregate.get());
    state.savedSearch = site != nullptr && site->isSearchAggregateSaved();
    state.albumoraUserMissing = !isAlbumoraUserExists();
    state.invalidUser = isInvalidUser();
    state.siteName = state.connectionError ? siteName() : QString();
    bool keepPrevious = false;
    // statusText may set keepPrevious, and then its text is not used and the line keeps what it
    // says.
    const QString text = QVStatusLine::statusText(state, &keepPrevious);
    if (!keepPrevious)
        QVStatusLine::setStyledText(*mStatusField, text);
}

bool QVContentPaneController::isTransferButtonEnabled() const
{
    return mItemCommands->isTransferButtonEnabled();
}

void QVContentPaneController::enableOrDisableButtons(bool enable)
{
    mItemCommands->enableOrDisableButtons(enable);
    publishState(); // the Transfer button follows
}

void QVContentPaneController::handleTheButtonsBasedOnSelectedItems()
{
    // The buttons are set first, because the published state includes whether the transfer button
    // is enabled.
    mItemCommands->handleTheButtonsBasedOnSelectedItems();
    publishState();
}

void QVContentPaneController::showPreviewForItem(const ItemPtr& item)
{
    mItemCommands->showPreviewForItem(item);
}

void QVContentPaneController::placeMediasInITunes()
{
    mItemCommands->placeMediasInITunes();
}

void QVContentPaneController::createSlideShow()
{
    mItemCommands->createSlideShow();
}

void QVContentPaneController::deleteSelectedItems()
{
    mItemCommands->deleteSelectedItems();
}

void QVContentPaneController::deleteItemsInSet(const QList<int>& indexes)
{
    mItemCommands->deleteItemsInSet(indexes);
}
