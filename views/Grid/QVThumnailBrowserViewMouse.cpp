// The grid's mouse: clicks that select, play, preview, download or cancel, the hover overlay, the rubber band
// and dragging items out of the grid.
#include "views/Grid/QVThumnailBrowserView.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "views/Commands/QVItemDownloads.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Grid/QVGridDragImage.h"
#include "views/QVContentPane.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

inline const QString kAggregateKeyKey = QStringLiteral("aggr_key");
// A press on a picture turns into a drag only past this distance.
constexpr double kDragThreshold = 15.0;

bool isDownloaded(int state)
{
    // A viewed item has its file as well, so both states count as downloaded.
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}

} // namespace

void QVThumnailBrowserView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QVThumbnailScrollVew::mousePressEvent(event);
        return;
    }
    // The scroll offset turns the viewport position into a content position, which the layout and
    // the picture rectangles use. A press at 80 in a view scrolled by 500 becomes 580.
    mouseDown(event->position() + QPointF(0, verticalScrollBar()->value()), event->modifiers(), 1);
}

// Qt sends a double click as press, release, double click, release. mouseDown() thus runs twice,
// first with a count of 1 and then of 2, and actOnHitCode() has to tell them apart.
void QVThumnailBrowserView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QVThumbnailScrollVew::mouseDoubleClickEvent(event);
        return;
    }
    mouseDown(event->position() + QPointF(0, verticalScrollBar()->value()), event->modifiers(), 2);
}

void QVThumnailBrowserView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QVThumbnailScrollVew::mouseReleaseEvent(event);
        return;
    }
    mouseUp(event->modifiers());
}

void QVThumnailBrowserView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint inViewport = event->position().toPoint();
    // Both forms are kept: the content point finds items, while the viewport point tells
    // autoscroll() how far the pointer is past an edge.
    const QPointF point = event->position() + QPointF(0, verticalScrollBar()->value());
    if (event->buttons().testFlag(Qt::LeftButton))
        mouseDragged(point, inViewport);
    else
        mouseMoved(point);
    QVThumbnailScrollVew::mouseMoveEvent(event);
}

void QVThumnailBrowserView::updateCell(int index)
{
    // Callers pass -1 for "no row", and rows that may have gone; both are ignored here.
    if (index >= 0 && index < itemCount())
        viewport()->update(viewportRectForCell(index).toAlignedRect());
}

// Handles a left press: finds the row, extends or replaces the selection, then carries out what
// was hit. What waits for the release is left in flags for mouseUp(), and what a later drag needs
// is left for mouseDragged().
void QVThumnailBrowserView::mouseDown(const QPointF& point, Qt::KeyboardModifiers modifiers, int clickCount)
{
    mItemDrawer.setSelectionRectcolor(QVItemDrawClass::kDefaultSelectionColor);
    mRemoveOtherSelection = false;
    mClickedOnThumbnail = false;
    setFocus(Qt::MouseFocusReason);
    const int count = itemCount();
    if (count == 0)
        return;
    // Stored before the row test, so that a press in empty space can still start a rubber band.
    mMouseDownPoint = point;
    const unsigned hitIndex = mThumbnailLayoutManager.imageIndexAtPoint(point);
    if (hitIndex >= static_cast<unsigned>(count))
        return;
    const int idx = static_cast<int>(hitIndex);
    mDragStart = true;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool cmd = modifiers.testFlag(Qt::ControlModifier);

    // Shift extends from the anchor; any other click makes this item the next anchor (below).
    if (prevSelectedIndex() >= 0) {
        if (shift) {
            // With the anchor at 3, a Shift click on 7 selects 3 to 7; with the anchor at 7 and a
            // click on 3 the result is the same.
            mSelectionIndexArray.clear();
            mSelectionIndexArray.addRange(std::min(prevSelectedIndex(), idx), std::max(prevSelectedIndex(), idx));
            viewport()->update();
        } else {
            // Cleared so that the end of this method takes the clicked row as the new anchor. A
            // Shift click leaves the anchor alone: after 3 and Shift 7, Shift 5 selects 3 to 5.
            setPrevSelectedIndex(-1);
        }
    }

    // The cell is larger than its picture. Only a hit on the picture selects the item and can
    // start dragging it.
    bool onPicture = pictureRectForIndex(idx).contains(point);
    mItemDrawer.setGlowPreviewButton(onPicture);
    mSelectedIndex = idx;
    // Command on the picture of a selected item deselects it.
    if (cmd && mSelectionIndexArray.contains(idx))
        onPicture = false;
    mClickedOnThumbnail = onPicture;
    const std::shared_ptr<QVMediaItem> item = itemAt(idx);
    // The answer is the hit code for actOnHitCode(). It is asked for before the selection changes,
    // and the glow setting is on only around this call.
    const int hit = mItemDrawer.drawStateAndControlsForItem(nullptr, item,
        mThumbnailLayoutManager.imagePositionOnScreen(hitIndex), point, onPicture, *this, mScrollStopped, false);
    mItemDrawer.setGlowPreviewButton(false);

    if (!mSelectionIndexArray.contains(idx) && !shift && !cmd) {
        // The rows have to be redrawn before the selection is cleared, as their numbers are lost
        // afterwards.
        for (const int other : mSelectionIndexArray.indexes())
            updateCell(other);
        mSelectionIndexArray.clear();
    } else {
        // A plain click on one of several selected items reduces the selection only when the button comes up
        // without a drag.
        mRemoveOtherSelection = true;
    }
    // A click beside the picture, or a Control click on a selected one, takes the row out of the
    // selection instead.
    if (onPicture)
        mSelectionIndexArray.add(idx);
    else
        mSelectionIndexArray.remove(idx);
    mSelectedIndex = mSelectionIndexArray.isEmpty() ? -1 : idx;

    // The selection is settled first, because a cancel may take this row out of it again.
    const int after = actOnHitCode(hit, idx, clickCount);
    // A cancel can change which rows are shown, so redrawing this one cell would not be enough.
    if (after == QVItemDrawClass::kHitCancel)
        viewport()->repaint();
    else
        updateCell(idx);
    updateStatus();
    mirrorSelectionIntoList();
    if (prevSelectedIndex() < 0)
        setPrevSelectedIndex(idx);
    if (!mSelectionIndexArray.isEmpty() && shift)
        viewport()->update();
    // Playing has just turned the buttons off, and refreshing them here could turn them on again
    // at once.
    if (after != QVItemDrawClass::kHitPlayOrQuickLook)
        updateButtonsForLibrary();
}

// Carries out what the click hit; answers the hit code it acted on (kHitNothing when it did nothing).
int QVThumnailBrowserView::actOnHitCode(int hit, int index, int clickCount)
{
    const std::shared_ptr<QVMediaItem> item = itemAt(index);
    if (!item || !mContenthandlr)
        return QVItemDrawClass::kHitNothing;
    // The first click of a double click pressed the Download or Cancel button: the second does not press again.
    if (clickCount == 2 && (hit == QVItemDrawClass::kHitDownload || hit == QVItemDrawClass::kHitCancel))
        return QVItemDrawClass::kHitNothing;
    switch (hit) {
    case QVItemDrawClass::kHitPicture:
        if (clickCount == 2) {
            // Playback has started, so moving the mouse before the release must not begin a drag.
            mDragStart = false;
            mContenthandlr->playMovie(item);
        }
        return hit;
    case QVItemDrawClass::kHitStream:
        // The second click of a double click does not open a second preview.
        if (clickCount == 1)
            mContenthandlr->showPreviewForItem(item);
        return hit;
    case QVItemDrawClass::kHitPlayOrQuickLook:
        mContenthandlr->playMovie(item);
        mContenthandlr->enableOrDisableButtons(false);
        mDragStart = false;
        return hit;
    case QVItemDrawClass::kHitCancel:
        QVItemDownloads::cancelDownloads({ item });
        if (shownAggregateType() == QVAggregate::kDefaultAggregate) {
            // A cancelled item in a library leaves the selection. Under a live search it is taken
            // out of the results as well.
            mSelectionIndexArray.remove(index);
            if (mContenthandlr->state().liveSearch)
                mContenthandlr->removeItemInLiveSearchIsItFromListView(item, false);
        }
        return hit;
    case QVItemDrawClass::kHitDownload:
        QVItemDownloads::startDownloads({ item });
        return hit;
    default:
        return QVItemDrawClass::kHitNothing;
    }
}

// Ends a press in one of two ways. With no band, a plain click reduces the selection to the item
// clicked; with a band, the selection stays and only the band's own state is cleared.
void QVThumnailBrowserView::mouseUp(Qt::KeyboardModifiers modifiers)
{
    mDragStart = false;
    const bool band = mRubberbandRect != QRectF();
    const bool plain = !modifiers.testFlag(Qt::ShiftModifier) && !modifiers.testFlag(Qt::ControlModifier);
    // The flag is also set by Shift and Control clicks, so the modifiers are tested again to keep
    // those selections whole.
    if (!band && mRemoveOtherSelection && plain) {
        for (const int other : mSelectionIndexArray.indexes())
            if (other != mSelectedIndex)
                updateCell(other);
        mSelectionIndexArray.clear();
        // After a click beside the picture nothing is added back, and the selection ends up empty.
        if (mClickedOnThumbnail && mSelectedIndex >= 0)
            mSelectionIndexArray.add(mSelectedIndex);
        updateCell(mSelectedIndex);
        mirrorSelectionIntoList();
        updateStatus();
    }
    mRemoveOtherSelection = false;
    updateButtonsForLibrary();
    if (band) {
        // The band's selection stays.
        mMouseDownPoint = QPointF();
        mRubberbandRect = QRectF();
        mClickedOnThumbnail = false;
        viewport()->update();
    }
}

// Keeps the hover overlay on the picture under the pointer. Moving from row 4 to row 5 turns the
// overlay off, redraws 4, then makes 5 the hover row and redraws it. Moving off the picture of row
// 4 only turns it off; 4 stays remembered, so going back turns it on again.
void QVThumnailBrowserView::mouseMoved(const QPointF& point)
{
    if (!mbIsinFocus)
        return;
    const int count = itemCount();
    const unsigned hitIndex = mThumbnailLayoutManager.imageIndexAtPoint(point);
    if (!visibleRect().contains(point) || count == 0 || hitIndex >= static_cast<unsigned>(count))
        return;
    int idx = static_cast<int>(hitIndex);
    // Over the cell but beside the picture counts as being over no row.
    if (!pictureRectForIndex(idx).contains(point))
        idx = -1;
    if (mPrevDidGlowIndex != idx) {
        if (mPrevDidGlowIndex == -1)
            mPrevDidGlowIndex = idx;
        // The cell left behind loses its overlay.
        mGlowShown = false;
        updateCell(mPrevDidGlowIndex);
    }
    if (idx != -1) {
        mPrevDidGlowIndex = idx;
        mGlowShown = true;
        updateCell(idx);
    }
}

void QVThumnailBrowserView::createRubberBandWithGivenDragPoint(const QPointF& point)
{
    // Works for a drag in any direction: a press at (200, 300) dragged to (120, 350) gives a
    // rectangle at (120, 300), 80 wide and 50 high.
    mRubberbandRect = QRectF(std::min(mMouseDownPoint.x(), point.x()), std::min(mMouseDownPoint.y(), point.y()),
        std::abs(mMouseDownPoint.x() - point.x()), std::abs(mMouseDownPoint.y() - point.y()));
}

// Gives up the band along with the press behind it, so that further movement cannot draw it again.
void QVThumnailBrowserView::dropRubberBand()
{
    mMouseDownPoint = QPointF();
    mRubberbandRect = QRectF();
    mClickedOnThumbnail = false;
    viewport()->update();
}

void QVThumnailBrowserView::autoscroll(const QPoint& viewportPoint)
{
    // Past the top or bottom edge the grid scrolls by the distance the pointer is beyond it.
    QScrollBar* bar = verticalScrollBar();
    // In a viewport 600 high, a pointer at -12 scrolls up by 12 and one at 625 scrolls down by 25.
    // The scroll bar stops at its own ends.
    if (viewportPoint.y() < 0)
        bar->setValue(bar->value() + viewportPoint.y());
    else if (viewportPoint.y() > viewport()->height())
        bar->setValue(bar->value() + viewportPoint.y() - viewport()->height());
}

// Turns a left drag into one of two things: dragging the selected items out, or stretching a
// rubber band. A band once begun stays a band, even when the pointer passes over pictures.
void QVThumnailBrowserView::mouseDragged(const QPointF& point, const QPoint& viewportPoint)
{
    const QWidget* top = window();
    if (!top || !top->isActiveWindow())
        return;
    int dragged = 0;
    const int count = itemCount();
    const unsigned hitIndex = mThumbnailLayoutManager.imageIndexAtPoint(point);
    const bool band = mRubberbandRect != QRectF();
    if (!band && mClickedOnThumbnail && hitIndex < static_cast<unsigned>(count) && mDragStart && mSelectedIndex != -1) {
        // Either direction can pass the limit alone: 14 across and 14 down is still a click, while
        // 15 across and 0 down is a drag.
        if (std::abs(mMouseDownPoint.x() - point.x()) < kDragThreshold
            && std::abs(mMouseDownPoint.y() - point.y()) < kDragThreshold)
            return;
        const int type = shownAggregateType();
        // A library needs a selection, site lists do not ask for one here, and in other
        // collections the movement becomes a band.
        if ((type == QVAggregate::kDefaultAggregate && !mSelectionIndexArray.isEmpty())
            || type == QVAggregate::kSiteListingAggregate || type == QVAggregate::kSiteSearchAggregate)
            dragged = startDragOfSelection() ? 1 : 0;
    }
    // The drag's data lives on the drag alone: the user's clipboard is never touched.
    if (dragged == 0 && mContenthandlr && mMouseDownPoint.x() != 0.0) {
        autoscroll(viewportPoint);
        // Worked out again instead of using the point passed in, since autoscroll() may just have
        // moved the content under the pointer.
        createRubberBandWithGivenDragPoint(QPointF(viewportPoint) + QPointF(0, verticalScrollBar()->value()));
        viewport()->update();
    }
}

// Builds the drag from the selection and runs it. False means no drag was begun, and
// mouseDragged() then goes on with the rubber band.
bool QVThumnailBrowserView::startDragOfSelection()
{
    const int type = shownAggregateType();
    const std::shared_ptr<QVMediaItem> current = itemAt(mSelectedIndex);
    if (!current)
        return false;
    // From a library only when the item under the pointer is downloaded.
    if (type == QVAggregate::kDefaultAggregate && !isDownloaded(current->state()))
        return false;
    QList<std::shared_ptr<QVMediaItem>> selected;
    for (const int index : mSelectionIndexArray.indexes())
        if (const auto item = itemAt(index))
            selected << item;
    QString key;
    // The key comes from the collection itself where there is one, and otherwise from the pane's
    // description of it.
    if (const QVContentPane::AggregatePtr aggregate = mContenthandlr->getAggregate())
        key = aggregate->aggregateKey();
    else
        key = mContenthandlr->aggregateInfo().value(kAggregateKeyKey).toString();
    const QVItemDragPayload payload = QVItemDragPasteboard::payloadForItems(key, type, selected);
    // The payload may hold fewer items than were selected, so it is the payload that decides
    // whether there is anything to drag.
    if (payload.itemIDs.isEmpty())
        return false;

    const QImage thumbnail = current->getThumbnailImageForDelegateAndCreateIfNotExists(thumbnailReceiver(), false);
    // Gets both numbers, the items really carried and the items selected, which can differ.
    const QImage image
        = QVGridDragImage::dragImage(thumbnail, static_cast<int>(payload.itemIDs.size()), mSelectionIndexArray.count());
    // Held by a bare pointer only until one of the two paths below takes ownership: the starter
    // through a unique_ptr, or the QDrag through setMimeData().
    auto* data = new QMimeData();
    QVItemDragPasteboard::write(*data, payload);
    const QPoint hotSpot = QVItemDragPasteboard::dragHotSpot();
    // The drag runs its own loop and takes the button's release: the press ends here.
    mDragStart = false;
    // Left set, it would let a later release reduce the selection that was just dragged.
    mRemoveOtherSelection = false;
    // A starter that has been set takes over the drag, and no QDrag is made.
    if (mDragStarter) {
        mDragStarter(std::unique_ptr<QMimeData>(data), image, hotSpot);
        return true;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(hotSpot);
    // Does not return until the item is dropped or the drag is given up.
    drag->exec(draggingSourceOperationMaskForLocal(true), Qt::MoveAction);
    return true;
}

// Brings the selection into line with the band for a range of rows. It works both ways, so rows
// the band has drawn back from are deselected again unless Control is held.
void QVThumnailBrowserView::selectByRubberBand(const QVIndexRange& range)
{
    if (mRubberbandRect == QRectF() || range.empty)
        return;
    // Command keeps what was selected outside the band.
    const bool cmd = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    // The end is included: location 4 and length 3 cover rows 4 to 7. The count is tested on each
    // turn because the range can reach past the last item.
    for (unsigned i = range.location; i <= range.location + range.length; ++i) {
        const int index = static_cast<int>(i);
        if (index >= itemCount())
            break;
        // Measured against the picture and not the cell, so a band in the gap between pictures
        // selects nothing.
        if (pictureRectForIndex(index).intersects(mRubberbandRect))
            mSelectionIndexArray.add(index);
        else if (!cmd)
            mSelectionIndexArray.remove(index);
    }
    mirrorSelectionIntoList();
    updateButtonsForLibrary();
}
