/*
 * Keeps a cover flow in step with the pane's rows and with the list beside it, or puts a message
 * page in its place when certain kinds of collection have no rows. Rows come from one model, which
 * supplies the flow's count and covers on request and whose dataChanged redraws single covers.
 * Selection travels both ways: a list change moves the flow, and a settling flow selects its row
 * in the list only while mClickedMe is set, which stops the two from chasing each other. Without a
 * list set through setListView, the flow still works alone.
 */
#include "views/CoverFlow/QVCoverFlowController.h"

#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSmartAggregate.h"
#include "core/QVThumbnailImageReceiver.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/CoverFlow/QVIKFlowView.h"
#include "views/CoverFlow/QVMediaItemExtensions.h"
#include "views/CoverFlow/QVMessageView.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kNameViewHeight = 40;

// The item must not be null; select checks that first. A viewed item counts as downloaded too, so
// a double click plays its file instead of asking for a preview.
bool isDownloaded(const QVContentPane::ItemPtr& item)
{
    return item->state() == QVMediaItem::kDownloaded || item->state() == QVMediaItem::kViewed;
}

} // namespace

// Items hold their thumbnail receiver weakly; this small object lives as long as the controller and forwards.
class QVCoverFlowController::ThumbnailReceiver : public QVThumbnailImageReceiver {
public:
    explicit ThumbnailReceiver(QVCoverFlowController* controller)
        : mController(controller)
    {
    }
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        if (mController)
            mController->didReceiveThumbnailImageForItem(item);
    }

private:
    // Becomes null when the controller is destroyed, so a thumbnail that arrives while someone
    // still holds this receiver is dropped instead of reaching a dead object.
    QPointer<QVCoverFlowController> mController;
};

QVCoverFlowController::QVCoverFlowController(QVContentPane& pane, QWidget* parent)
    : mContentHandler(pane)
    , mThumbnailReceiver(std::make_shared<ThumbnailReceiver>(this))
{
    followRows(&pane.shownItems());
    mCoverFlowCarrierView = new QStackedWidget(parent);
    mCoverFlowCarrierView->setObjectName(QStringLiteral("CoverFlowCarrier"));
    mMessageDisplay = new QVMessageView(mCoverFlowCarrierView);
    mMessageDisplay->setObjectName(QStringLiteral("CoverFlowMessage"));
    mCoverFlowCarrierView->insertWidget(kMessagePage, mMessageDisplay);

    auto* flowPage = new QWidget(mCoverFlowCarrierView);
    auto* layout = new QVBoxLayout(flowPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mImageFlowView = new QVIKFlowView(*this, flowPage);
    mImageFlowView->setObjectName(QStringLiteral("CoverFlow"));
    mImageFlowView->setAccessibleName(Localization::string(QStringLiteral("Cover_Flow_Name")));
    mImageFlowView->setDataSource(this);
    mImageFlowView->setDelegate(this);
    layout->addWidget(mImageFlowView, 1);
    mCollectionNameDisplayView = new QVMessageView(flowPage);
    mCollectionNameDisplayView->setObjectName(QStringLiteral("CoverFlowName"));
    mCollectionNameDisplayView->setFixedHeight(kNameViewHeight);
    layout->addWidget(mCollectionNameDisplayView);
    mCoverFlowCarrierView->insertWidget(kFlowPage, flowPage);
    mCoverFlowCarrierView->setCurrentIndex(kFlowPage);
    // Made the carrier's last child, so the flow that calls this controller is gone before it.
    setParent(mCoverFlowCarrierView);

    mNetworkObserver = NotificationCenter::defaultCenter().addObserver(
        QString(kNetworkStatusChangedNotification), {},
        [this](const QVNotification& notification) { mbNetworkPresent = notification.object.toBool(); }, this);
}

QVCoverFlowController::~QVCoverFlowController()
{
    NotificationCenter::defaultCenter().removeObserver(mNetworkObserver);
}

// The carrier is this controller's parent, so deleting the returned widget deletes the controller
// with it.
QWidget* QVCoverFlowController::view() const
{
    return mCoverFlowCarrierView;
}

int QVCoverFlowController::currentPage() const
{
    return mCoverFlowCarrierView->currentIndex();
}

// ---- showing a collection ----

std::optional<QVCoverFlowController::Message> QVCoverFlowController::messageForCollection(
    QVContentPane& pane, const AggregatePtr& aggregate)
{
    // Without an aggregate the type comes from the pane's info; when that has none, -1 falls to
    // the default case and no message is shown.
    const int type = aggregate ? aggregate->aggregateType() : pane.aggregateInfo().value(kAggrType, -1).toInt();
    switch (type) {
    case QVAggregate::kSiteListingAggregate:
    case QVAggregate::kSiteSearchAggregate:
    case QVAggregate::kSmartAggregate:
    case QVAggregate::kUserAggregate:
    case QVAggregate::kDefaultAggregate:
    case QVAggregate::kFavoriteAggregate:
    case QVAggregate::kSearchInAggregate:
        break;
    default:
        return std::nullopt; // trash, burn, downloading and slideshows show their (empty) flow
    }
    // Rows win over every state flag: a collection with anything to show gets the flow even after
    // a connection error or while a search is still running.
    if (pane.shownItems().rowCount() > 0)
        return std::nullopt;

    Message message;
    const auto site = std::dynamic_pointer_cast<QVCustomAggregate>(aggregate);
    const QVContentPaneState state = pane.state();
    // The first matching branch wins, so the order matters: no results, then a connection error,
    // then account trouble of a site listing, then the plain empty texts. A listing with both
    // connectionError and invalidUser set therefore reports the connection.
    if (state.noResults) {
        message.text = Localization::string(QStringLiteral("No Results found"));
    } else if (state.connectionError) {
        message.text = QVContentPane::connectionErrorMessage(state.siteName, state.siteWebPage);
    } else if (type == QVAggregate::kSiteListingAggregate && !state.accountUserExists) {
        message.text = Localization::string(QStringLiteral("No User Found"));
    } else if (type == QVAggregate::kSiteListingAggregate && state.invalidUser) {
        message.text = Localization::string(QStringLiteral("Invalid User"));
    } else if ((type == QVAggregate::kUserAggregate || type == QVAggregate::kDefaultAggregate
                   || type == QVAggregate::kFavoriteAggregate)
        && !state.liveSearch) {
        message.text = Localization::string(QStringLiteral("No items in this collection."));
    } else if (type == QVAggregate::kSmartAggregate) {
        // With a download time the text names it; otherwise it says there are no results once that
        // is known. With neither, the message page is still chosen, with an empty text.
        const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(aggregate);
        const QString time = smart ? smart->scheduledDownloadTimeString() : QString();
        if (!time.isEmpty())
            message.text = Localization::string(QStringLiteral("Smart Folder Format")).arg(time);
        else if (state.noSmartFolderResults)
            message.text = Localization::string(QStringLiteral("No Results found"));
    } else {
        // kSearching is tested last and replaces kLoading. An unsaved site search gets it even
        // with searching false, a failed cast counting as unsaved; a saved one that is not
        // searching keeps an empty text. A user collection in a live search comes here too and
        // never gets kLoading.
        if (type != QVAggregate::kSiteSearchAggregate && !state.liveSearch)
            message.text = kLoading;
        if (state.searching || (type == QVAggregate::kSiteSearchAggregate && !(site && site->isSearchAggregateSaved())))
            message.text = kSearching;
    }
    message.displayMsg = message.text != kLoading && message.text != kSearching;
    return message;
}

void QVCoverFlowController::setAggregate(const AggregatePtr& aggregate)
{
    mMessageDisplay->setMessageStringTo(QString());
    if (const std::optional<Message> message = messageForCollection(mContentHandler, aggregate)) {
        mCoverFlowCarrierView->setCurrentIndex(kMessagePage);
        mMessageDisplay->setMessageStringTo(message->text);
        mMessageDisplay->setDisplayMsg(message->displayMsg);
        mMessageDisplay->update();
        return;
    }
    refreshTheTitleTo(aggregate ? aggregate->aggregateName() : QString());
    mCoverFlowCarrierView->setCurrentIndex(kFlowPage);
    mImageFlowView->reloadData();
}

void QVCoverFlowController::refreshTheTitleTo(const QString& title)
{
    mCollectionNameDisplayView->setMessageStringTo(title);
    mCollectionNameDisplayView->setDisplayMsg(true);
    mCollectionNameDisplayView->update();
}

// ---- the list and the flow ----

QAbstractItemView* QVCoverFlowController::getListView() const
{
    return mListView;
}

void QVCoverFlowController::setListView(QAbstractItemView* list)
{
    mListView = list;
    watchListSelection();
}

void QVCoverFlowController::watchListSelection()
{
    // A list that is given a new model has a new selection model, so this is checked again on every reload.
    QItemSelectionModel* selection = mListView ? mListView->selectionModel() : nullptr;
    // The same selection model is already connected; connecting again would run the handler twice
    // for each change.
    if (selection == mWatchedSelection)
        return;
    if (mWatchedSelection)
        disconnect(mWatchedSelection, nullptr, this, nullptr);
    mWatchedSelection = selection;
    if (!selection)
        return;
    connect(selection, &QItemSelectionModel::selectionChanged, this, [this] {
        if (mContentHandler.state().viewType != QVViewType::kListAndCoverFlowView)
            return;
        // An empty selection leaves the flow on its current cover instead of moving it.
        const QList<int> rows = listSelectedRows();
        if (!rows.isEmpty())
            changeSelectionForSet(rows);
    });
}

QList<int> QVCoverFlowController::listSelectedRows() const
{
    QList<int> rows;
    if (!mWatchedSelection)
        return rows;
    // selectedIndexes gives one index per selected cell, so a selected row with four columns
    // appears four times; the test below keeps each row once.
    const QModelIndexList selected = mWatchedSelection->selectedIndexes();
    for (const QModelIndex& index : selected) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QVCoverFlowController::changeSelectionForSet(const QList<int>& indexes)
{
    // The list is the source of this move, so imageFlowWillStabilize must not write it back. The
    // flow takes one index, the lowest row: for rows 7, 3 and 5 it goes to 3.
    mClickedMe = false;
    if (!indexes.isEmpty())
        mImageFlowView->setSelectedIndex(*std::min_element(indexes.begin(), indexes.end()));
}

void QVCoverFlowController::imageFlowWillStabilize(QVImageFlowView& flow)
{
    // Unless the flag is set, the list is left alone: writing back a move that came from the list
    // would cut a selection of several rows down to one.
    if (!mClickedMe)
        return;
    mClickedMe = false;
    if (!mListView || !mListView->model() || !mWatchedSelection)
        return;
    const QModelIndex row = mListView->model()->index(flow.selectedIndex(), 0);
    if (!row.isValid())
        return;
    mListView->setFocus(Qt::OtherFocusReason);
    // A changed selection fires selectionChanged in turn, and in the list and cover flow view the
    // handler sets the flow to the same row. The Rows flag selects the full row though the index
    // names column 0.
    mWatchedSelection->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    mListView->scrollTo(row);
}

void QVCoverFlowController::refreshCoverFlowView()
{
    // The order counts: listSelectedRows reads mWatchedSelection, so the list's current selection
    // model must be in place, and the flow must have reloaded the new rows before one of them is
    // selected.
    watchListSelection();
    followRows(&mContentHandler.shownItems()); // the pane brings its rows in step first
    mImageFlowView->reloadData();
    changeSelectionForSet(listSelectedRows());
}

void QVCoverFlowController::setScrollerPosForCoverFlowView(int index)
{
    mImageFlowView->setSelectedIndexImmediately(index);
}

int QVCoverFlowController::getScrollerPosForCoverFlowView() const
{
    return mImageFlowView->selectedIndex();
}

// ---- items ----

int QVCoverFlowController::numberOfItemsInImageFlow(QVImageFlowView&)
{
    return mRows ? mRows->rowCount() : 0;
}

std::unique_ptr<QVImageBrowserItem> QVCoverFlowController::imageFlowItemAtIndex(QVImageFlowView&, int index)
{
    ItemPtr item = mRows ? QVShownItemsModel::itemAtRow(*mRows, index) : nullptr;
    if (!item)
        return nullptr;
    return std::make_unique<QVMediaItemExtensions>(std::move(item), mThumbnailReceiver);
}

void QVCoverFlowController::setNewTitle(const ItemPtr& item)
{
    const int index = mRows ? QVShownItemsModel::rowOfItemIn(*mRows, item.get()) : -1;
    if (item && index >= 0)
        mImageFlowView->reloadCellDataAtIndex(index);
}

void QVCoverFlowController::followRows(QAbstractItemModel* rows)
{
    if (rows == mRows)
        return;
    // Without this the old model would go on redrawing covers by row numbers that now stand for
    // other items.
    if (mRows)
        disconnect(mRows.data(), &QAbstractItemModel::dataChanged, this, nullptr);
    mRows = rows;
    if (!rows)
        return;
    // An item's values or its thumbnail changed: its cover is drawn anew while the flow is shown. Progress alone
    // changes nothing the flow draws.
    connect(rows, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
            // An empty role list means, by Qt's convention, that anything may have changed, so it
            // passes the test.
            if (!roles.isEmpty() && !roles.contains(QVShownItemsModel::kThumbnailRole))
                return;
            if (mContentHandler.state().viewType != QVViewType::kListAndCoverFlowView)
                return;
            for (int row = from.row(); row <= to.row(); ++row)
                mImageFlowView->reloadCellDataAtIndex(row);
        });
}

void QVCoverFlowController::didReceiveThumbnailImageForItem(const ItemPtr& item)
{
    if (!item)
        return;
    // Through the rows, so that whichever view shows the item draws it.
    if (QVShownItemsModel* shown = QVShownItemsModel::under(mRows))
        shown->thumbnailArrived(item);
}

void QVCoverFlowController::imageFlowCellWasDoubleClickedAtIndex(QVImageFlowView&, int index)
{
    if (const ItemPtr item = mRows ? QVShownItemsModel::itemAtRow(*mRows, index) : nullptr)
        select(item);
}

void QVCoverFlowController::select(const ItemPtr& item)
{
    if (!item)
        return;
    if (isDownloaded(item)) {
        // A downloaded item whose file is gone does nothing: the return below is reached either
        // way, so it never falls through to the preview.
        if (!item->filePath().isEmpty() && QFileInfo(item->filePath()).isFile())
            mContentHandler.playMovie(item);
        return;
    }
    if (item->itemType() == QVMediaItem::kVideoItem && mbNetworkPresent)
        mContentHandler.showPreviewForItem(item);
}

bool QVCoverFlowController::imageFlowWriteItemsAtIndexesToPasteboard(
    QVImageFlowView&, const QList<int>& indexes, QMimeData& pasteboard)
{
    // One cover at a time: only the first dragged index counts.
    const AggregatePtr aggregate = mContentHandler.getAggregate();
    const ItemPtr item = indexes.isEmpty() || !mRows ? nullptr : QVShownItemsModel::itemAtRow(*mRows, indexes.first());
    if (!aggregate || !item)
        return false;
    const QVItemDragPayload payload
        = QVItemDragPasteboard::payloadForItems(aggregate->aggregateKey(), aggregate->aggregateType(), { item });
    // Nothing has been written to the pasteboard up to here, so a false return leaves it as it
    // was; an item that yields no ID cannot be dragged.
    if (payload.itemIDs.isEmpty())
        return false;
    QVItemDragPasteboard::write(pasteboard, payload);
    return true;
}
