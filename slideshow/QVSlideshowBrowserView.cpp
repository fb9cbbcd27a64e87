/*
 * Draws a show's photos as a horizontal strip and turns mouse, keys and drags into changes of
 * selection and order. The selection, the pressed index and the photos staying behind in a drag
 * live in the shared controller; applySelection is the common path for writing a new selection
 * back. A drag starts in mouseMoveEvent; startDrag waits in the drag runner while drag events move
 * the gap and dropEvent changes the show, then endDragState clears the drag's state. Select-all is
 * a flag beside the selection list, so code that needs the chosen photos must look at both.
 */
#include "slideshow/QVSlideshowBrowserView.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVSlideShowAggregate.h"
#include "platform/Typography.h"
#include "slideshow/QVSlideshowHandler.h"
#include "slideshow/QVStripDragReorder.h"
#include "views/Commands/QVItemDragPasteboard.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QSet>

#include <algorithm>

namespace {

const QString kPlaceholderImage = QStringLiteral("photo");

} // namespace

// Items hold their thumbnail receiver weakly; this one forwards to the strip while it exists.
class QVSlideshowBrowserView::ThumbnailReceiver : public QVThumbnailImageReceiver {
public:
    explicit ThumbnailReceiver(QVSlideshowBrowserView* strip)
        : mStrip(strip)
    {
    }
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item) override
    {
        if (mStrip)
            mStrip->didReceiveThumbnailImageForItem(item);
    }

private:
    // Becomes null by itself when the strip is destroyed, so a thumbnail that arrives late is
    // dropped.
    QPointer<QVSlideshowBrowserView> mStrip;
};

// The strip owns the receiver that it hands out with each thumbnail request. The drag runner is a
// stored function that by default runs the drag and offers move and copy, with move preferred.
QVSlideshowBrowserView::QVSlideshowBrowserView(QVSlideshowHandler& controller, QWidget* parent)
    : QWidget(parent)
    , mViewController(controller)
    , mReceiver(std::make_shared<ThumbnailReceiver>(this))
    , mDragRunner([](QDrag& drag) { return drag.exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction); })
{
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    mTimer.setInterval(QVStripDragReorder::kAnimationIntervalMs);
    connect(&mTimer, &QTimer::timeout, this, [this] { animate(); });
}

QVSlideshowBrowserView::~QVSlideshowBrowserView() = default;

void QVSlideshowBrowserView::setSelectionRectcolor(const QColor& color)
{
    mSelectionRectColor = color;
}

// The part of the strip that shows through its parent, in the strip's own coordinates. With the
// strip scrolled to x = -300 in a parent 800 wide, the result spans 300 to 1100, cut to the
// strip's own bounds.
QRectF QVSlideshowBrowserView::visibleRect() const
{
    const QWidget* viewport = parentWidget();
    if (!viewport)
        return QRectF(rect());
    const QRect seen(mapFrom(viewport, QPoint(0, 0)), viewport->size());
    return QRectF(seen.intersected(rect()));
}

// Sets the width from the number of photos and keeps the height. The parent's width goes into the
// calculation because the strip's own width is the result of the previous call. It has to run
// again after the number of photos changes, or the strip keeps its old length.
void QVSlideshowBrowserView::updateFrameSize()
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int count = show ? show->count() : 0;
    const QWidget* viewport = parentWidget();
    const QRectF visible(0, 0, viewport ? viewport->width() : width(), height());
    const QSizeF size = mThumbnailLayoutManager.updateGridSizeWithViewToFit(visible, count);
    resize(static_cast<int>(size.width()), height());
}

void QVSlideshowBrowserView::scrollToIndex(int index)
{
    // The scroll area is not the direct parent, since a viewport lies between, so the loop climbs
    // until it finds one. Half a cell as margin around the cell's centre brings the whole cell
    // into view and not just its middle. Outside a scroll area nothing happens.
    const QRectF cell = mThumbnailLayoutManager.imagePositionOnScreen(index);
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            area->ensureVisible(static_cast<int>(cell.center().x()), static_cast<int>(cell.center().y()),
                static_cast<int>(cell.width() / 2), 0);
            return;
        }
    }
}

// Never waits for a thumbnail: the item is asked with the receiver attached, and the placeholder
// stands in while there is none. When the thumbnail arrives, didReceiveThumbnailImageForItem
// repaints the cell and this method is asked again. An index without an item gives the placeholder
// too.
QImage QVSlideshowBrowserView::image(int index)
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const QVMediaItemPtr item = show ? show->objectAtIndex(index) : nullptr;
    QImage thumbnail = item ? item->getThumbnailImageForDelegate(mReceiver) : QImage();
    if (thumbnail.isNull())
        thumbnail = QVImageStore::imageStore().imageNamed(kPlaceholderImage);
    return thumbnail;
}

// ---- drawing ----

void QVSlideshowBrowserView::drawImageInRectWithSelection(
    QPainter& painter, const QImage& image, const QRectF& cell, bool selected)
{
    const QRectF photo = QVSlideshowLayoutManager::photoRectInCell(QSizeF(image.size()), cell);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(photo, image);
    // A mirrored reflection under the photo.
    painter.save();
    // The opacity holds for everything drawn later, so it is set between save and restore;
    // otherwise the selection frame and the next photos would be faint as well.
    painter.setOpacity(0.3);
    painter.drawImage(photo.translated(0, photo.height()), image.mirrored(false, true));
    painter.restore();
    if (selected || mIsSelectAllNeeded) {
        painter.save();
        painter.setPen(QPen(mSelectionRectColor, 3.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(photo.adjusted(-3, -3, 3, 3));
        painter.restore();
    }
}

void QVSlideshowBrowserView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The widget is declared opaque, so Qt leaves the old pixels in place; the whole area has to
    // be filled before any of the early returns below.
    painter.fillRect(rect(), Qt::black);
    // When all photos are being dragged none stays behind, and the strip is plain black for the
    // length of the drag.
    if (mIsSelectAllNeeded && mIsMouseDragged)
        return;
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    if (!show)
        return;
    const QRectF visible = visibleRect();
    if (mIsAnimationNeeded && mIsMouseDragged) {
        drawDragFeedback(painter, visible);
        return;
    }
    const int count = show->count();
    if (count == 0)
        return;
    const QList<int> selection = mViewController.mediaSelectionIndexArray();
    const QSet<int> selected(selection.cbegin(), selection.cend());
    // The loop includes first + length itself and is cut at the last photo: first 4 and length 5
    // in a show of 8 draws 4 to 7. Only photos in view are drawn, and so only their thumbnails are
    // requested.
    const auto [first, length] = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visible, count);
    for (int index = std::max(first, 0); index <= first + length && index < count; ++index)
        drawImageInRectWithSelection(
            painter, image(index), mThumbnailLayoutManager.imagePositionOnScreen(index), selected.contains(index));
}

void QVSlideshowBrowserView::drawDragFeedback(QPainter& painter, const QRectF& visible)
{
    if (mViewController.mediaSelectionIndexArray().isEmpty())
        return;
    const QList<QVMediaItemPtr> staying = mViewController.mediasWithoutTheSelectedOnes();
    const double t = mThumbnailLayoutManager.thumbnailSize();
    // The staying photos and mDrawnCells run in parallel, one position for each photo, and the
    // loop stops at the shorter list. Positions are in cells and may be fractions during the
    // animation: 2.5 with a cell of 100 draws at x = 250, halfway between two places.
    for (qsizetype i = 0; i < staying.size() && i < mDrawnCells.size(); ++i) {
        const QRectF cell(mDrawnCells.at(i) * t, 0, t, t);
        if (!cell.intersects(visible))
            continue;
        QImage thumbnail = staying.at(i)->getThumbnailImageForDelegate(mReceiver);
        if (thumbnail.isNull())
            thumbnail = QVImageStore::imageStore().imageNamed(kPlaceholderImage);
        drawImageInRectWithSelection(painter, thumbnail, cell, false);
    }
}

// ---- mouse ----

void QVSlideshowBrowserView::applySelection(QList<int> selection, int pressed)
{
    // The list is kept in ascending order because other methods rely on it: the keys take first()
    // and last() as the lowest and highest selected photo, and deletion picks its neighbour from
    // first(). The argument is a copy, so the caller's list stays as it was.
    std::sort(selection.begin(), selection.end());
    mViewController.setMediaSelectionIndexArray(selection);
    mViewController.setIsSelectionDone(true);
    mViewController.setIsRedrawNeeded(true);
    mViewController.setMouseDownIndex(pressed); // also shows the photo's transition and delay
    mViewController.redrawStripAndPreview();
}

void QVSlideshowBrowserView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mIsMouseDown = true;
    mIsMouseDragged = false;
    setFocus(Qt::MouseFocusReason);
    // Stays false when the press hits no photo, since only applySelection sets it again on this
    // path. mouseReleaseEvent checks it, so a click on empty space does not reduce the selection
    // to the photo pressed earlier.
    mViewController.setIsSelectionDone(false);
    QList<int> selection = mViewController.mediaSelectionIndexArray();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    mMouseDownPoint = event->position();
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int index = mThumbnailLayoutManager.imageIndexAtPoint(mMouseDownPoint);
    if (!show || index >= show->count())
        return;
    // The grid can give an index for a point outside the picture's own cell, so the cell is tested
    // as well before the press counts as a hit.
    if (!mThumbnailLayoutManager.imagePositionOnScreen(index).contains(mMouseDownPoint))
        return;
    // A photo that this removes from the selection still becomes the pressed one below; startDrag
    // then refuses it, because it is no longer selected.
    if (modifiers & Qt::ControlModifier) {
        if (selection.contains(index))
            selection.removeAll(index);
        else
            selection.append(index);
    } else if (modifiers & Qt::ShiftModifier) {
        // The range runs from the highest selected photo to the pressed one, and what was selected
        // before stays: with 2 and 5 selected, a press on 3 adds 3 and 4 and gives 2, 3, 4, 5.
        if (selection.isEmpty()) {
            selection.append(index);
        } else {
            const int last = selection.last();
            for (int i = std::min(last, index); i <= std::max(last, index); ++i) {
                if (!selection.contains(i))
                    selection.append(i);
            }
        }
    } else if (!selection.contains(index)) {
        // Only a press on an unselected photo replaces the selection at once. A photo that is
        // already selected leaves it alone, so that several photos can be picked up together; the
        // release settles it when no drag follows.
        selection = { index };
    }
    scrollToIndex(index);
    applySelection(selection, index);
}

void QVSlideshowBrowserView::mouseMoveEvent(QMouseEvent* event)
{
    // Runs on each move with the button down until startDrag has set mIsMouseDragged; the distance
    // that makes a drag is tested there.
    if (mIsMouseDown && (event->buttons() & Qt::LeftButton) && !mIsMouseDragged)
        startDrag(event->position());
}

void QVSlideshowBrowserView::mouseReleaseEvent(QMouseEvent* event)
{
    mIsMouseDown = false;
    mIsAnimationNeeded = false;
    mIsMouseMoveWithAnimationNeeded = false;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const int pressed = mViewController.mouseDownIndex();
    // A press on one photo of several keeps them all for a drag; without one, it selects only that photo.
    if (!(modifiers & (Qt::ControlModifier | Qt::ShiftModifier)) && !mIsMouseDragged
        && mViewController.isSelectionDone() && mViewController.mediaSelectionIndexArray().size() >= 2
        && pressed != -1) {
        mIsSelectAllNeeded = false;
        applySelection({ pressed }, pressed);
    }
    mIsMouseDragged = false;
}

// ---- keys ----

void QVSlideshowBrowserView::keyPressEvent(QKeyEvent* event)
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int count = show ? show->count() : 0;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    QList<int> selection = mViewController.mediaSelectionIndexArray();
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Right: {
        if (count == 0)
            return;
        int base = selection.isEmpty() ? 0 : selection.last();
        if (mIsSelectAllNeeded) {
            // Select-all counts as standing on the last photo, so the step wraps round to the
            // first: in a show of 5, (4 + 1) % 5 = 0.
            base = count - 1;
            mIsSelectAllNeeded = false;
        }
        if (!shift)
            selection.clear();
        const int next = (base + 1) % count;
        scrollToIndex(next);
        if (!selection.contains(next))
            selection.append(next);
        applySelection(selection, next);
        return;
    }
    case Qt::Key_Left: {
        if (count == 0 || selection.isEmpty())
            return;
        // Left steps from the lowest selected photo, Right from the highest, so with Shift the
        // selection grows outward at the side of the arrow. From photo 0 the step goes to the last
        // one.
        const int base = selection.first();
        mIsSelectAllNeeded = false;
        if (!shift)
            selection.clear();
        const int previous = base - 1 < 0 ? count - 1 : base - 1;
        scrollToIndex(previous);
        if (!selection.contains(previous))
            selection.append(previous);
        applySelection(selection, previous);
        return;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteSelection();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QVSlideshowBrowserView::deleteSelection()
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const QList<int> selection = mViewController.mediaSelectionIndexArray();
    if (!show || (selection.isEmpty() && !mIsSelectAllNeeded))
        return;
    // Taken before the deletion, because the indexes mean something else afterwards. The photo
    // that moves up into the first free place is selected next, or the last one when the end was
    // deleted: photos 3 and 4 removed from 5 leave 3, and 3 is not below 3, so photo 2 is
    // selected.
    const int first = mIsSelectAllNeeded ? 0 : selection.first();
    mViewController.deleteSelectedMedias(selection);
    const int left = show->count();
    // With no photo left there is no index to hand to applySelection, so the empty selection and
    // the pressed index -1 are set directly.
    if (left == 0) {
        mViewController.setMediaSelectionIndexArray({});
        mViewController.setMouseDownIndex(-1);
        mViewController.setIsSelectionDone(true);
        mViewController.redrawStripAndPreview();
        return;
    }
    const int now = first < left ? first : left - 1;
    applySelection({ now }, now);
}

void QVSlideshowBrowserView::selectAll()
{
    // Only the flag says that all are chosen; the selection list is not filled. When it is empty,
    // photo 0 is entered so that the controller has a pressed photo to work with.
    mIsSelectAllNeeded = true;
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    if (mViewController.mediaSelectionIndexArray().isEmpty() && show && show->count() > 0) {
        mViewController.setMediaSelectionIndexArray({ 0 });
        mViewController.setMouseDownIndex(0);
        mViewController.setIsSelectionDone(true);
    }
    update();
}

void QVSlideshowBrowserView::selectNone()
{
    mIsSelectAllNeeded = false;
    mViewController.setMediaSelectionIndexArray({});
    mViewController.setIsRedrawNeeded(true);
    mViewController.defaultValues();
    mViewController.disableButtons();
    mViewController.setMouseDownIndex(-1);
    mViewController.redrawStripAndPreview();
}

bool QVSlideshowBrowserView::isSelectAllValid() const
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    if (!show || show->count() == 0)
        return false;
    // False when every photo is already chosen, whether through a full selection list or through
    // the flag, and for an empty show.
    return mViewController.mediaSelectionIndexArray().size() != show->count() && !mIsSelectAllNeeded;
}

void QVSlideshowBrowserView::focusInEvent(QFocusEvent* event)
{
    if (mViewController.isActivateButtonNeeded())
        mViewController.enableButtons();
    QWidget::focusInEvent(event);
}

void QVSlideshowBrowserView::focusOutEvent(QFocusEvent* event)
{
    mViewController.setAggregates();
    QWidget::focusOutEvent(event);
}

// ---- thumbnails ----

void QVSlideshowBrowserView::didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>& item)
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    // The item is looked up by identity at the moment the thumbnail arrives, because it may have
    // moved or left the show since the request. A photo out of view needs no repaint: it is drawn
    // when it is scrolled in.
    const int index = show ? show->indexOfObjectIdenticalTo(item) : QVAggregate::kNotFound;
    if (index == QVAggregate::kNotFound || !mViewController.isSlideshowViewVisible())
        return;
    const auto [first, length]
        = mThumbnailLayoutManager.imageIndexRangeInRectFromSumOfMedias(visibleRect(), show->count());
    // The area is stretched downward by the strip's height because the mirrored picture is drawn
    // below the photo and has to be refreshed with it.
    if (index >= first && index <= first + length)
        update(mThumbnailLayoutManager.imagePositionOnScreen(index).toAlignedRect().adjusted(0, 0, 0, height()));
}

// ---- drags ----

std::unique_ptr<QMimeData> QVSlideshowBrowserView::mimeDataForSelection() const
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    auto data = std::make_unique<QMimeData>();
    if (!show)
        return data;
    QVItemDragPayload payload;
    payload.sourceAggregateKey = show->aggregateKey();
    // The IDs follow the sorted selection. performDragOperation compares them with the selection's
    // keys in the same order, so a change of order on one side alone would make the strip refuse
    // its own drags.
    payload.itemIDs
        = mIsSelectAllNeeded ? show->keyArray() : show->keysAtIndexes(mViewController.mediaSelectionIndexArray());
    QVItemDragPasteboard::write(*data, payload);
    return data;
}

QImage QVSlideshowBrowserView::dragImage(const QImage& thumbnail, int count, bool selectAllMode)
{
    const double fit = QVSlideshowLayoutManager::kThumbnailSize - QVSlideshowLayoutManager::kXIndent;
    const QSize size = QVSlideshowLayoutManager::scaledSize(QSizeF(thumbnail.size()), { fit, fit }).toSize();
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.5);
    painter.drawImage(QRect(QPoint(0, 0), size), thumbnail);
    // Only the photo is half transparent; full opacity is restored so that the badge and its
    // number stay readable.
    painter.setOpacity(1.0);
    // A single photo gets no badge, except in select-all mode, where the count is drawn even when
    // it is 1.
    if (selectAllMode || count >= 2) {
        const QString text = QString::number(count);
        QFont font = Typography::messageFont();
        font.setPixelSize(12);
        const QFontMetricsF metrics(font);
        const QVStripDragReorder::Badge badge = QVStripDragReorder::badgeFor(
            count, QSizeF(size), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        painter.drawImage(badge.topLeft, QVImageStore::imageStore().imageNamed(badge.image));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(badge.textBaseline, text);
    }
    return image;
}

void QVSlideshowBrowserView::startDrag(const QPointF& pointer)
{
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    const int pressed = mViewController.mouseDownIndex();
    if (!show || pressed < 0 || pressed >= show->count())
        return;
    mViewController.setIsSelectionDone(true);
    QList<int> selection = mViewController.mediaSelectionIndexArray();
    const QRectF pressedCell = mThumbnailLayoutManager.imagePositionOnScreen(pressed);
    // Refused when the pressed photo is not among those being dragged or the press lay outside its
    // cell. endDragState also clears mIsMouseDown, so later moves of the same press do not try
    // again.
    if ((!selection.contains(pressed) && !mIsSelectAllNeeded) || !pressedCell.contains(mMouseDownPoint)) {
        endDragState();
        return;
    }
    // Too short a move returns without touching the state, so the next move is measured again from
    // the same press point.
    if (!QVStripDragReorder::isDragStart(mMouseDownPoint, pointer))
        return;
    if (mViewController.isPreview())
        mViewController.stopSlideshow();
    mIsMouseDragged = true;
    const int count = mIsSelectAllNeeded ? show->count() : static_cast<int>(selection.size());
    if (count == 0) {
        endDragState();
        return;
    }
    // The picture and the data are made before the controller's list and the drawing change, while
    // the selection still describes the strip on screen.
    const QImage picture = dragImage(image(pressed), count, mIsSelectAllNeeded);
    std::unique_ptr<QMimeData> data = mimeDataForSelection();

    QList<QVMediaItemPtr> staying;
    QList<double> startCells;
    if (!mIsSelectAllNeeded) {
        // The photos left behind keep their old indexes as starting cells, so the animation begins
        // exactly where they were drawn.
        const QList<QVMediaItemPtr> all = show->items();
        const QSet<int> dragged(selection.cbegin(), selection.cend());
        for (int i = 0; i < all.size(); ++i) {
            if (!dragged.contains(i)) {
                staying.append(all.at(i));
                startCells.append(i);
            }
        }
    }
    mViewController.setMediasWithoutTheSelectedOnes(staying);
    if (!mIsSelectAllNeeded) {
        // The photos close up around one empty cell where the pressed photo was.
        mPressedGap = pressed - static_cast<int>(std::count_if(selection.cbegin(), selection.cend(), [pressed](int i) {
            return i < pressed;
        }));
        // With 1, 3 and 4 selected out of 6 and photo 3 pressed, one selected photo lies before
        // it, so the gap is 3 - 1 = 2, after the staying photos 0 and 2. mGap then follows the
        // pointer, while mPressedGap keeps the starting place for when the pointer leaves the
        // strip.
        mGap = mPressedGap;
        mFromCells = startCells;
        mToCells = QVStripDragReorder::cellsWithGap(static_cast<int>(staying.size()), mGap);
        mIsAnimationNeeded = true;
        mIsMouseMoveWithAnimationNeeded = false;
        callTimer();
    } else {
        mIsAnimationNeeded = false;
    }
    update();

    QDrag drag(this);
    // The drag takes ownership of the data, hence the release from the unique pointer.
    drag.setMimeData(data.release());
    if (!picture.isNull()) {
        drag.setPixmap(QPixmap::fromImage(picture));
        drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
    }
    // The default runner returns only when the drag is over, so the drag events and a drop on this
    // strip are handled during this call. They need the gap and the staying photos, which is why
    // the state is cleared only after it.
    mDragRunner(drag);
    endDragState();
}

// Ends a drag that finished as well as one that was refused. It leaves the selection and the
// select-all flag as they are, and -1 marks that there is no gap.
void QVSlideshowBrowserView::endDragState()
{
    mTimer.stop();
    mNumberOfParse = 0;
    mIsMouseMoveWithAnimationNeeded = false;
    mIsAnimationNeeded = false;
    mIsMouseDragged = false;
    mIsMouseDown = false;
    mGap = -1;
    mPressedGap = -1;
    mFromCells.clear();
    mToCells.clear();
    mDrawnCells.clear();
    mViewController.setMediasWithoutTheSelectedOnes({});
    update();
}

void QVSlideshowBrowserView::callTimer()
{
    mNumberOfParse = 0;
    // The drawn positions start at the old cells, so a paint before the first tick shows the
    // photos where they were. Starting a running timer restarts it, so a new gap simply takes over
    // from an animation in progress.
    mDrawnCells = mFromCells;
    mTimer.start();
}

void QVSlideshowBrowserView::animate()
{
    ++mNumberOfParse;
    mDrawnCells = QVStripDragReorder::cellsAtStep(mFromCells, mToCells, mNumberOfParse);
    update();
    // The last step is drawn before the timer stops, and mDrawnCells keeps that position until the
    // gap moves again.
    if (mNumberOfParse >= QVStripDragReorder::kAnimationSteps) {
        mTimer.stop();
        mNumberOfParse = 0;
    }
}

void QVSlideshowBrowserView::moveGapTo(int gap)
{
    // Move events keep coming while the pointer stays over one cell; without this test each would
    // restart the animation and it would not reach its end.
    if (gap == mGap)
        return;
    // Starts from where the photos are drawn now, even halfway through an animation, so that they
    // do not jump. This has to happen before mToCells is replaced, as the old target is the
    // fallback.
    mFromCells = mDrawnCells.isEmpty() ? mToCells : mDrawnCells;
    mToCells = QVStripDragReorder::cellsWithGap(
        static_cast<int>(mViewController.mediasWithoutTheSelectedOnes().size()), gap);
    mGap = gap;
    mIsMouseMoveWithAnimationNeeded = true;
    callTimer();
}

void QVSlideshowBrowserView::draggedImageMovedTo(const QPointF& pointer)
{
    if (mIsSelectAllNeeded) {
        mIsAnimationNeeded = false;
        return;
    }
    // Positions outside the visible part are ignored, so the gap stays where it was last.
    if (!mIsAnimationNeeded || !mIsMouseDragged || !visibleRect().contains(pointer))
        return;
    int slot = mThumbnailLayoutManager.imageIndexAtPoint(pointer);
    const int staying = static_cast<int>(mViewController.mediasWithoutTheSelectedOnes().size());
    // The gap can be at most behind the last staying photo: with 3 staying and the pointer over
    // cell 7, the slot becomes 3. With none staying only slot 0 passes the test below.
    if (staying > 0 && staying < slot)
        slot = staying;
    if (slot <= staying)
        moveGapTo(slot);
}

// Photos dragged within the strip are moved and photos from elsewhere are copied, so a drop here
// does not ask the source to give them up. A drag without a readable payload, or a strip without a
// show, refuses.
Qt::DropAction QVSlideshowBrowserView::dropActionFor(const QMimeData* data, bool fromThisStrip) const
{
    const std::optional<QVItemDragPayload> payload = QVItemDragPasteboard::read(data);
    if (!payload || !mViewController.mediaAggregate())
        return Qt::IgnoreAction;
    if (fromThisStrip)
        return Qt::MoveAction;
    // Photos whose files are gone cannot be shown.
    return payload->filesMissing ? Qt::IgnoreAction : Qt::CopyAction;
}

Qt::DropAction QVSlideshowBrowserView::acceptOrIgnore(QDropEvent& event) const
{
    const Qt::DropAction action = dropActionFor(event.mimeData(), event.source() == this);
    if (action == Qt::IgnoreAction) {
        event.ignore();
        return action;
    }
    // The strip sets its own action before accepting, whatever the drag proposed, so the pointer
    // shows what the drop will do.
    event.setDropAction(action);
    event.accept();
    return action;
}

void QVSlideshowBrowserView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptOrIgnore(*event);
}

void QVSlideshowBrowserView::dragMoveEvent(QDragMoveEvent* event)
{
    // A move means that the drag came from this strip; only then are there staying photos among
    // which a gap can travel.
    if (acceptOrIgnore(*event) == Qt::MoveAction)
        draggedImageMovedTo(event->position());
}

void QVSlideshowBrowserView::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (mIsSelectAllNeeded)
        mIsAnimationNeeded = false;
    else if (mIsMouseDragged && mPressedGap >= 0)
        moveGapTo(mPressedGap); // the gap returns to the pressed photo's place
    QWidget::dragLeaveEvent(event);
}

void QVSlideshowBrowserView::dropEvent(QDropEvent* event)
{
    if (acceptOrIgnore(*event) != Qt::IgnoreAction)
        performDragOperation(event->mimeData(), event->position(), event->source() == this);
}

bool QVSlideshowBrowserView::performDragOperation(const QMimeData* data, const QPointF& point, bool fromThisStrip)
{
    const std::optional<QVItemDragPayload> payload = QVItemDragPasteboard::read(data);
    const std::shared_ptr<QVAggregate> show = mViewController.mediaAggregate();
    mIsMouseMoveWithAnimationNeeded = false;
    // With all photos dragged there is no other place to put them, so a drop of the whole show on
    // itself changes nothing.
    if (!payload || !show || (fromThisStrip && mIsSelectAllNeeded))
        return false;
    const QString showKey = show->aggregateKey();
    // Both branches compute their positions from this order, so it is taken before any photo is
    // removed or inserted.
    const QStringList order = show->keyArray();
    const int target = mThumbnailLayoutManager.imageIndexAtPoint(point);
    QVStripDragReorder::Drop drop;
    if (fromThisStrip) {
        // Only the photos this strip put on the drag move: the drag names exactly the current selection.
        const QList<int> selection = mViewController.mediaSelectionIndexArray();
        if (payload->sourceAggregateKey != showKey || payload->itemIDs.isEmpty()
            || payload->itemIDs != show->keysAtIndexes(selection))
            return false;
        drop = QVStripDragReorder::moveSelection(order, selection, target);
        // The items are fetched by key before the removal, because the show can no longer find
        // them afterwards; the list keeps them for putting back.
        const QList<QVMediaItemPtr> moved = show->objectsForKeys(payload->itemIDs);
        for (const QVMediaItemPtr& item : moved)
            show->removeItemForKey(item->itemID());
        // Put back at their new places, lowest first, so that each lands where the new order has it.
        for (qsizetype i = 0; i < moved.size() && i < drop.selection.size(); ++i)
            show->insertObjectAtIndex(moved.at(i), drop.selection.at(i));
    } else {
        if (payload->filesMissing)
            return false;
        // The drag carries only keys, so the photos are looked up again in the aggregate they came
        // from. If that one cannot be found, the drop fails and the show stays unchanged.
        const std::shared_ptr<QVAggregateRegistryInterface> registry
            = QVAggregateRegistryInterface::aggregateRegistry();
        const std::shared_ptr<QVAggregate> source
            = registry ? registry->aggregateForKey(payload->sourceAggregateKey) : nullptr;
        if (!source)
            return false;
        QList<QVMediaItemPtr> added;
        QStringList addedIDs;
        for (const QString& itemID : payload->itemIDs) {
            const QVMediaItemPtr item = source->itemForKey(itemID);
            // A slideshow shows downloaded photos whose files are there.
            if (!item || !item->isPhoto()
                || (item->state() != QVMediaItem::kDownloaded && item->state() != QVMediaItem::kViewed)
                || item->filePath().isEmpty() || !QFileInfo::exists(item->filePath()) || show->itemForKey(itemID)
                || addedIDs.contains(itemID))
                continue;
            added.append(item);
            addedIDs.append(itemID);
        }
        // The positions are computed for the photos that passed the tests only, so added, addedIDs
        // and drop.selection match index by index. When none passed, this returns before anything
        // changes, and constFirst at the end is not called on an empty list.
        drop = QVStripDragReorder::insertItems(order, addedIDs, target);
        if (drop.selection.isEmpty())
            return false;
        // Transition and delay exist only on a slideshow aggregate; for another kind of show the
        // cast gives null and the photos go in without them. They are set after the insertion
        // because they are addressed by the item's key within the show.
        const auto slideshow = std::dynamic_pointer_cast<QVSlideShowAggregate>(show);
        for (qsizetype i = 0; i < added.size(); ++i) {
            show->insertObjectAtIndex(added.at(i), drop.selection.at(i));
            added.at(i)->addParentAggregateWithKey(showKey);
            if (slideshow)
                slideshow->setTransitionAndDelayOfItemWithKey(QVSlideShowAggregate::kDefaultTransition,
                    QVSlideShowAggregate::kDefaultTimeDelay, added.at(i)->itemID());
        }
    }
    // Reached only when the order or the content was handled by one of the branches; each refusal
    // above returns earlier and marks no change.
    mViewController.setIsAnyChangeDoneInSlideshow(true);
    // Cleared before the new selection is applied, so that the repaint frames just the dropped
    // photos and not the whole strip.
    mIsSelectAllNeeded = false;
    mViewController.enableButtons();
    applySelection(drop.selection, drop.selection.constFirst());
    return true;
}
