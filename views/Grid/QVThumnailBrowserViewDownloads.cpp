// The grid's downloads: its context menus, Download, Stop Download and delete on the selection, the rows whose
// progress the idle timer moves, thumbnail arrivals and the network going and coming back.
#include "views/Grid/QVThumnailBrowserView.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "platform/AlertPresenter.h"
#include "platform/Localization.h"
#include "views/Commands/QVItemDownloads.h"
#include "views/Commands/QVItemHandlerCalls.h"
#include "views/QVContentPane.h"
#include "views/QVShownItemsModel.h"
#include "views/QVViewType.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QRegion>
#include <QScrollBar>

#include <algorithm>
#include <functional>

namespace {

inline const QString kDownloadKey = QStringLiteral("Download");
inline const QString kStopDownloadKey = QStringLiteral("Stop Download");
inline const QString kNetworkDisconnectionKey = QStringLiteral("Network Disconnection");
inline const QString kNetworkErrorKey = QStringLiteral("Network Error");
inline const QString kOKKey = QStringLiteral("OK");

// Which single command validateDownloadMenu() leaves in the menu.
enum DownloadEntry : int { kDownloadEntry = 0, kStopDownloadEntry = 1 };

// Finds an entry by the text it shows, so callers must pass the localized title and not the key.
QAction* actionTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title)
            return action;
    return nullptr;
}

} // namespace

bool QVThumnailBrowserView::windowHiddenOrMinimised() const
{
    const QWidget* top = window();
    return !top || top->isMinimized() || !top->isVisible();
}

// ---- context menus ----

void QVThumnailBrowserView::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when no menu opens, so that the request does not go on to the parent widget.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) {
        if (QMenu* menu = menuForEvent(QPointF(viewport()->mapFrom(this, event->pos()))))
            menu->popup(event->globalPos());
        return;
    }
    // The menu key's menu is for the chosen item, wherever the mouse or the middle of the grid is; with nothing
    // chosen there is nothing for it to act on.
    const int chosen = mSelectionIndexArray.contains(mSelectedIndex) ? mSelectedIndex : mSelectionIndexArray.first();
    // The selection may name no row, or one that has since gone; then no menu opens.
    if (chosen < 0 || chosen >= itemCount())
        return;
    // Scrolling has to come first: the cell's place in the viewport depends on the scroll
    // position, and both the hit test and the menu's place use that point.
    scrollRectToVisible(mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(chosen)));
    const QPointF at = viewportRectForCell(chosen).center();
    if (QMenu* menu = menuForEvent(at))
        menu->popup(viewport()->mapToGlobal(at.toPoint()));
}

// Settles the selection for the click, then picks the menu by the kind of collection shown. Null
// means no menu, and contextMenuEvent() then shows nothing; the selection may have changed all the
// same.
QMenu* QVThumnailBrowserView::menuForEvent(const QPointF& viewportPoint)
{
    const PushAfter push(*this);
    // A band left from an unfinished drag would go on drawing and selecting once the menu has
    // taken over the mouse.
    dropRubberBand();
    setFocus(Qt::MouseFocusReason);
    const int count = itemCount();
    // The layout counts from the top of the content: a click at 50 in a view scrolled by 400 is
    // looked up at 450.
    const QPointF point = viewportPoint + QPointF(0, verticalScrollBar()->value());
    const unsigned hit = mThumbnailLayoutManager.imageIndexAtPoint(point);
    // A click on a selected item keeps the whole selection; one past the last item changes nothing.
    if (hit < static_cast<unsigned>(count) && !mSelectionIndexArray.contains(static_cast<int>(hit))) {
        mSelectionIndexArray.clear();
        mSelectionIndexArray.add(static_cast<int>(hit));
        mSelectedIndex = static_cast<int>(hit);
        viewport()->update();
        mirrorSelectionIntoList();
    }
    // These follow the selection change above, so the buttons and the status show what the menu
    // will act on.
    updateButtonsForLibrary();
    updateStatus();

    // Smart and search collections are in both lists below. With items they get the item menu;
    // only when empty do they reach the test for the download menu.
    const int type = shownAggregateType();
    const bool itemCommands = type == QVAggregate::kDefaultAggregate || type == QVAggregate::kSmartAggregate
        || type == QVAggregate::kUserAggregate || type == QVAggregate::kBurnAggregate
        || type == QVAggregate::kSearchInAggregate;
    if (itemCommands && count > 0) {
        if (!mItemMenuProvider)
            return nullptr;
        const std::vector<int> indexes = getSelectedItemsFromArray();
        return mItemMenuProvider(QList<int>(indexes.cbegin(), indexes.cend()));
    }
    const bool downloads = type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSiteSearchAggregate
        || type == QVAggregate::kSmartAggregate || type == QVAggregate::kSearchInAggregate
        || type == QVAggregate::kFavoriteAggregate || type == QVAggregate::kDownloadingAggregate;
    if (!downloads || !mbNetworkPresent)
        return nullptr;
    // The selection is already settled here, which matters because the menu's entries are chosen
    // from the selected items' states.
    return prepareDownloadMenu(type);
}

// Reuses one menu and fits its entries to the selection. Two items not yet downloaded and one
// under way give both commands; three under way give Stop Download alone; neither kind gives no
// menu. The downloading collection gets Stop Download whatever is selected.
QMenu* QVThumnailBrowserView::prepareDownloadMenu(int aggregateType)
{
    if (aggregateType == QVAggregate::kDownloadingAggregate) {
        validateDownloadMenu(kStopDownloadEntry);
        return mDownloadAllMenu;
    }
    int fresh = 0;
    int downloading = 0;
    for (const int index : mSelectionIndexArray.indexes()) {
        const std::shared_ptr<QVMediaItem> item = itemAt(index);
        if (!item)
            continue;
        // Items in other states, such as downloaded ones, count for neither command.
        fresh += item->state() == QVMediaItem::kNotDownloaded ? 1 : 0;
        downloading += item->state() == QVMediaItem::kDownloading ? 1 : 0;
    }
    if (fresh == 0 && downloading == 0)
        return nullptr;
    if (fresh > 0 && downloading > 0)
        updateTheDownloadMenu();
    else
        validateDownloadMenu(fresh > 0 ? kDownloadEntry : kStopDownloadEntry);
    return mDownloadAllMenu;
}

// Leaves both commands in the menu. Stop Download is taken out and added again at the end, so it
// comes after Download even when Download has just been added to a menu that held Stop Download
// alone.
void QVThumnailBrowserView::updateTheDownloadMenu()
{
    const QString download = Localization::string(kDownloadKey);
    const QString stop = Localization::string(kStopDownloadKey);
    if (!actionTitled(*mDownloadAllMenu, download))
        connect(mDownloadAllMenu->addAction(download), &QAction::triggered, this, [this] { downloadItems(); });
    if (QAction* old = actionTitled(*mDownloadAllMenu, stop)) {
        mDownloadAllMenu->removeAction(old);
        // removeAction() takes the entry out of the menu but does not delete it. Deleting it
        // later, from the event loop, keeps it alive through any signal it is still sending.
        old->deleteLater();
    }
    connect(mDownloadAllMenu->addAction(stop), &QAction::triggered, this, [this] { stopDownloadItems(); });
}

// Leaves one command in the menu: the wanted title is added if needed and the other removed.
void QVThumnailBrowserView::validateDownloadMenu(int which)
{
    const QString download = Localization::string(kDownloadKey);
    const QString stop = Localization::string(kStopDownloadKey);
    if (which == kDownloadEntry)
        validateDownloadMenuItemWithTitle(download, stop, true);
    else
        validateDownloadMenuItemWithTitle(stop, download, false);
}

void QVThumnailBrowserView::validateDownloadMenuItemWithTitle(
    const QString& title, const QString& alternateTitle, bool download)
{
    // An entry already there keeps its connection. Connecting it again would run the command twice
    // for one click.
    if (!actionTitled(*mDownloadAllMenu, title)) {
        QAction* action = mDownloadAllMenu->addAction(title);
        if (download)
            connect(action, &QAction::triggered, this, [this] { downloadItems(); });
        else
            connect(action, &QAction::triggered, this, [this] { stopDownloadItems(); });
    }
    // The other title is missing when the menu already held just the wanted one, so a null here is
    // normal.
    if (QAction* other = actionTitled(*mDownloadAllMenu, alternateTitle)) {
        mDownloadAllMenu->removeAction(other);
        other->deleteLater();
    }
}

// ---- commands on the selection ----

void QVThumnailBrowserView::downloadItems()
{
    updateStatus();
    QList<std::shared_ptr<QVMediaItem>> items;
    for (const int index : mSelectionIndexArray.indexes())
        items << itemAt(index);
    QVItemDownloads::startDownloads(items);
    viewport()->update();
}

// Cancels the selection's downloads in one of two ways. Elsewhere the rows stay and only items
// under way are cancelled; in the downloading collection the rows go too, so there the order
// matters and the selection is dropped afterwards.
void QVThumnailBrowserView::stopDownloadItems()
{
    const PushAfter push(*this);
    // Runs before the cancels, while the selection still stands.
    updateStatus();
    if (shownAggregateType() != QVAggregate::kDownloadingAggregate) {
        // Paused items are left as they are.
        QList<std::shared_ptr<QVMediaItem>> items;
        for (const int index : mSelectionIndexArray.indexes()) {
            const std::shared_ptr<QVMediaItem> item = itemAt(index);
            if (item && item->state() == QVMediaItem::kDownloading)
                items << item;
        }
        QVItemDownloads::cancelDownloads(items);
    } else if (const QVContentPane::AggregatePtr aggregate = mContenthandlr->getAggregate()) {
        // The downloading collection's selected items under way or paused, that collection's last first: each
        // cancel takes its row away. Its own order is the one that counts, not the shown one under a live filter.
        const QList<std::shared_ptr<QVMediaItem>> held = aggregate->items();
        // Places in the collection and not shown rows. An item the collection no longer holds
        // gives -1 and is left out.
        QList<qsizetype> positions;
        for (const int index : getDownloadingSelectedItemsFromArray())
            if (const qsizetype at = held.indexOf(itemAt(index)); at >= 0)
                positions << at;
        // Places 1, 4 and 2 become 4, 2 and 1, so taking one row away does not move those still to
        // come.
        std::sort(positions.begin(), positions.end(), std::greater<>());
        QList<std::shared_ptr<QVMediaItem>> items;
        // Read from the list taken at the start, and gathered in full before the first cancel, so
        // the places still fit while the collection shrinks.
        for (const qsizetype at : std::as_const(positions))
            items << held.at(at);
        QVItemDownloads::cancelDownloads(items);
        // The rows have moved up, so old row numbers would now name other items. The current row,
        // the Shift anchor, the hover row and the selection are all dropped together.
        mSelectedIndex = -1;
        setPrevSelectedIndex(-1);
        mPrevDidGlowIndex = -1;
        mSelectionIndexArray.clear();
    }
    viewport()->update();
}

// Deletes through the content pane, then clears what refers to rows by number. Which selected
// items count depends on the collection: favourites take those in the new state, others the
// downloaded ones.
void QVThumnailBrowserView::deleteSelectedItems()
{
    const PushAfter push(*this);
    if (!mContenthandlr)
        return;
    const std::vector<int> indexes = shownAggregateType() == QVAggregate::kFavoriteAggregate
        ? getNewStateSelectedItemsFromArray()
        : getDownloadedSelectedItemsFromArray();
    // The pane gets all the rows in one call; deleting them one at a time would shift the numbers
    // of those left.
    if (!indexes.empty())
        mContenthandlr->deleteItemsInSet(QList<int>(indexes.begin(), indexes.end()));
    // Cleared even when nothing was deleted, so the grid ends with no selection either way.
    mSelectedIndex = -1;
    setPrevSelectedIndex(-1);
    mPrevDidGlowIndex = -1;
    mSelectionIndexArray.clear();
    // With no items left the content is made as large as the viewport, which leaves nothing to
    // scroll.
    if (itemCount() == 0)
        applyContentSize(viewport()->size());
    else
        fitFrame();
    viewport()->update();
}

// ---- progress ----

void QVThumnailBrowserView::rowsChanged(int first, int last, const QList<int>& roles)
{
    // The roles say what changed. A change that names neither of these two skips both early
    // returns below and is redrawn even in a hidden window.
    const bool progress = roles.contains(QVShownItemsModel::kProgressRole);
    const bool thumbnail = roles.contains(QVShownItemsModel::kThumbnailRole);
    // Progress is also ignored while the network is away; a thumbnail that arrives then is still
    // drawn.
    if (progress && (!mbNetworkPresent || !mbIsinFocus || windowHiddenOrMinimised()))
        return;
    if (thumbnail && (!mbIsinFocus || windowHiddenOrMinimised()))
        return;
    const int count = itemCount();
    // Rows 5 to 20 of a grid with 12 items become 5 to 11, and a change that starts at row 12 or
    // later is dropped by the test below.
    last = std::min(last, count - 1);
    if (first < 0 || first > last)
        return;
    // A finished download that is selected in a library lets the selection's buttons act on it, shown or not.
    if (progress && mContenthandlr && shownAggregateType() == QVAggregate::kDefaultAggregate) {
        for (int row = first; row <= last; ++row) {
            const std::shared_ptr<QVMediaItem> item = itemAt(row);
            // The first match ends the loop, since one such item is enough to turn the buttons on.
            if (item && item->state() == QVMediaItem::kDownloaded && isCellSelected(row)) {
                mContenthandlr->enableOrDisableButtons(true);
                break;
            }
        }
    }
    // The last visible row is location plus length, itself included: location 10 and length 5 mean
    // rows 10 to 15. Length 0 therefore still means one row, which is why an empty range has its
    // own flag.
    const QVIndexRange range = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), count);
    if (range.empty)
        return;
    const bool band = (progress || thumbnail) && mRubberbandRect != QRectF();
    QRegion dirty;
    const int to = std::min(last, static_cast<int>(range.location + range.length));
    // Starts at the later of the two first rows and ends at the earlier of the two last, so only
    // rows both changed and visible are visited.
    for (int row = std::max(first, static_cast<int>(range.location)); row <= to; ++row) {
        // The band's own redraw draws these.
        if (band
            && mThumbnailLayoutManager.imagePositionOnScreen(static_cast<unsigned>(row)).intersects(mRubberbandRect))
            continue;
        // Collected into one region so that a change to many rows asks for a single repaint.
        dirty += viewportRectForCell(row).toAlignedRect();
    }
    // Cells at the edges reach past the viewport, and only the part inside can be drawn.
    dirty &= QRegion(viewport()->rect());
    if (!dirty.isEmpty())
        viewport()->update(dirty);
}

// ---- thumbnails and the network ----

void QVThumnailBrowserView::didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item)
{
    // Through the rows, so that whichever view shows the item draws it (rowsChanged for the grid).
    if (QVShownItemsModel* shown = item ? QVShownItemsModel::under(mRows) : nullptr)
        shown->thumbnailArrived(item);
}

bool QVThumnailBrowserView::hasUnfinishedDownloads() const
{
    // A check that has been set takes the place of the shared lookup.
    return mUnfinishedDownloadsCheck ? mUnfinishedDownloadsCheck() : QVItemHandlerCalls::hasIncompleteDownloads();
}

void QVThumnailBrowserView::networkStatus(bool present)
{
    mbNetworkPresent = present;
    mItemDrawer.setNetworkStatusTo(present);
    // Holds for this one redraw and is cleared below, so that later paints do not pause or resume
    // downloads again.
    mbResumeStatus = present;
    if (mbIsinFocus) {
        // Only what is on screen pauses or resumes, as its cells are drawn.
        const int count = itemCount();
        // Comes before the repaint, so the visible cells are ready when they are drawn.
        if (count > 0)
            prepareVisibleCells(mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), count));
        // Has to be repaint() and not update(): it paints before returning, while the resume flag
        // still holds. update() would paint after the flag was cleared.
        viewport()->repaint();
    }
    mbResumeStatus = false;
    const int type = viewType();
    // The alert comes only when the network goes, and only if a download is left unfinished and
    // one of these two views is showing.
    if (!present && hasUnfinishedDownloads()
        && (type == QVViewType::kThumbnailView || type == QVViewType::kListAndCoverFlowView))
        showNetworkDisconnectionAlert();
}

void QVThumnailBrowserView::showNetworkDisconnectionAlert()
{
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(kNetworkDisconnectionKey, kNetworkErrorKey, { kOKKey }), window(), {});
}
