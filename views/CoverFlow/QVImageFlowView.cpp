/*
 * Draws a row of covers around a fractional position and moves that position towards the selected
 * index. A move changes the selected index at once and animates the position after it; on arrival
 * the delegate is told, then the stabilized signal goes out. Painting pulls the items in through a
 * cache keyed by index, which asks the data source for what it lacks. The count is read only in
 * reloadData, so that must be called once the data source is set and again whenever rows come or
 * go.
 */
#include "views/CoverFlow/QVImageFlowView.h"

#include "core/QVImageStore.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Controls/QVDeviceImage.h"
#include "views/CoverFlow/QVImageFlowProtocols.h"

#include <QApplication>
#include <QDrag>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// The side covers stand this far from the middle, and this far from each other, in cover sizes.
constexpr qreal kFirstSideDistance = 0.78;
constexpr qreal kSideStep = 0.3;
// The perspective is drawn as if the cover had this size, whatever its size on screen, so small flows look alike.
constexpr qreal kPerspectiveSize = 400.0;
// Side covers stand further back than the middle one, by this share of their size.
constexpr qreal kSideRecede = 0.16;
constexpr qreal kReflectionAlpha = 0.38;
const QSize kPlaceholderSize(160, 120);
// With five covers a side this is 4 * 11 = 44 cells, four times what one frame draws.
constexpr int kCellsKept = 4 * (2 * QVImageFlowView::kVisibleSide + 1);

} // namespace

QVImageFlowView::QVImageFlowView(QWidget* parent)
    : QWidget(parent)
    , mAnimation(new QVariantAnimation(this))
{
    // Qt then does not clear the background first, which holds because paintEvent fills the whole
    // widget with black.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    setMinimumHeight(kTitleHeight + 40);
    mAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(mAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        mPosition = value.toReal();
        update();
    });
    // Stopping an animation before its end does not emit finished, so a move replaced half way is
    // not reported; only the one that arrives is.
    connect(mAnimation, &QVariantAnimation::finished, this, [this] { finishMove(); });
}

QVImageFlowView::~QVImageFlowView() = default;

bool QVImageFlowView::isMoving() const
{
    return mAnimation->state() == QAbstractAnimation::Running;
}

void QVImageFlowView::setSelectedIndex(int index)
{
    // The inner max keeps the upper bound at 0 for an empty flow, as std::clamp needs bounds in
    // order.
    const int target = std::clamp(index, 0, std::max(mCount - 1, 0));
    // Already at rest there: returning keeps the delegate from being told of a move that did not
    // happen.
    if (target == mSelectedIndex && !isMoving() && mPosition == target)
        return;
    mSelectedIndex = target;
    // Nobody would see the animation, so the move ends here, and the delegate is called before
    // this method returns.
    if (!isVisible()) {
        mAnimation->stop();
        mPosition = target;
        finishMove();
        return;
    }
    animateTo(target);
}

// Unlike setSelectedIndex, this tells neither the delegate nor the signal's listeners.
void QVImageFlowView::setSelectedIndexImmediately(int index)
{
    mAnimation->stop();
    mSelectedIndex = std::clamp(index, 0, std::max(mCount - 1, 0));
    mPosition = mSelectedIndex;
    update();
}

void QVImageFlowView::animateTo(qreal target)
{
    mAnimation->stop();
    const qreal distance = std::abs(target - mPosition);
    // One cover takes 160 + 45 = 205 ms; from eight covers on (160 + 360) the time stays at 520
    // ms.
    mAnimation->setDuration(std::min(kMaximumAnimationMs, kMinimumAnimationMs + static_cast<int>(45 * distance)));
    // Starting from the drawn position, not the old index, lets a move change its target half way
    // without a jump.
    mAnimation->setStartValue(mPosition);
    mAnimation->setEndValue(target);
    mAnimation->start();
}

void QVImageFlowView::finishMove()
{
    mPosition = mSelectedIndex;
    update();
    if (mDelegate)
        mDelegate->imageFlowWillStabilize(*this);
    Q_EMIT stabilized();
}

void QVImageFlowView::reloadData()
{
    mAnimation->stop();
    // Cells are keyed by index, and after a reload an index may stand for another item, so none
    // can be kept.
    mCells.clear();
    mCount = mDataSource ? std::max(mDataSource->numberOfItemsInImageFlow(*this), 0) : 0;
    // With the selection at 9 and five items left, it goes to 4. The delegate is not told.
    mSelectedIndex = std::clamp(mSelectedIndex, 0, std::max(mCount - 1, 0));
    mPosition = mSelectedIndex;
    update();
}

void QVImageFlowView::reloadCellDataAtIndex(int index)
{
    // An index without a cell needs no repaint: it is asked for when it is next drawn.
    if (mCells.remove(index) > 0)
        update();
}

// ---- geometry ----

qreal QVImageFlowView::coverSize() const
{
    const qreal flowHeight = height() - kTitleHeight;
    // A view of 800 by 430 leaves 400 for the flow, so the size is min(240, 224) = 224. The floor
    // of 16 also keeps the division in coverGeometry away from zero.
    return std::max(std::min(flowHeight * 0.6, width() * 0.28), 16.0);
}

QVImageFlowView::CoverGeometry QVImageFlowView::coverGeometry(int index, const QSizeF& pictureSize) const
{
    CoverGeometry geometry;
    const qreal size = coverSize();
    const qreal flowHeight = height() - kTitleHeight;
    // Centres cover and reflection together: with a flow height of 400 and a size of 200 they take
    // 270, so the baseline is at 65 + 200 = 265.
    const qreal baseline = (flowHeight - size * (1.0 + kReflectionShare)) / 2.0 + size;
    const qreal offset = index - mPosition;
    const qreal distance = std::abs(offset);
    const qreal side = offset < 0 ? -1.0 : 1.0;
    qreal x = width() / 2.0;
    qreal angle = 0;
    // Within one step of the middle, place and angle grow evenly: an offset of 0.5 gives 0.39
    // sizes and 31 degrees. Both branches agree at distance 1, so a cover passing that point does
    // not jump.
    if (distance <= 1.0) {
        x += offset * kFirstSideDistance * size;
        angle = offset * kSideAngle;
    } else {
        x += side * (kFirstSideDistance + (distance - 1.0) * kSideStep) * size;
        angle = side * kSideAngle;
    }
    const qreal depth = kPerspectiveSize / size;
    const qreal recede = 1.0 - kSideRecede * std::min(distance, 1.0);
    // QTransform applies the last call first: a point is enlarged to the perspective size, turned,
    // shrunk back, receded, and only then moved to its place. Another order would change the
    // perspective or the spot it turns about.
    geometry.transform.translate(x, baseline);
    geometry.transform.scale(recede, recede);
    geometry.transform.scale(1.0 / depth, 1.0 / depth);
    geometry.transform.rotate(angle, Qt::YAxis);
    geometry.transform.scale(depth, depth);
    geometry.imageRect
        = QRectF(-pictureSize.width() / 2.0, -pictureSize.height(), pictureSize.width(), pictureSize.height());
    // Covers the picture only, so a click on the reflection does not hit.
    geometry.polygon = geometry.transform.map(QPolygonF(geometry.imageRect));
    geometry.offset = offset;
    return geometry;
}

QList<int> QVImageFlowView::drawingOrder() const
{
    QList<int> order;
    if (mCount == 0)
        return order;
    const int centre = std::clamp(static_cast<int>(std::lround(mPosition)), 0, mCount - 1);
    for (int i = std::max(centre - kVisibleSide, 0); i <= std::min(centre + kVisibleSide, mCount - 1); ++i)
        order << i;
    // At position 2 of five items the order is 0, 4, 1, 3, 2. The stable sort keeps equally
    // distant covers in index order, so the overlap does not flicker between frames.
    std::stable_sort(
        order.begin(), order.end(), [this](int a, int b) { return std::abs(a - mPosition) > std::abs(b - mPosition); });
    return order;
}

bool QVImageFlowView::isNearSelection(int index) const
{
    // Measured from the selected index, not the position, so covers merely passed on a long move
    // fetch nothing while those at the target already may.
    return std::abs(index - mSelectedIndex) <= kThumbnailReach;
}

QSizeF QVImageFlowView::pictureSizeFor(const QImage& picture) const
{
    const QSizeF natural = picture.isNull() ? QSizeF(kPlaceholderSize) : QSizeF(picture.size());
    const qreal size = coverSize();
    // Small pictures are enlarged too: at a size of 224, the 160 by 120 placeholder becomes 224 by
    // 168.
    return natural.scaled(size, size, Qt::KeepAspectRatio);
}

int QVImageFlowView::indexAtPoint(const QPointF& point) const
{
    QList<int> order = drawingOrder();
    std::reverse(order.begin(), order.end()); // the nearest, drawn last, is hit first
    for (const int index : order) {
        // Looks only at cells already there, so hit testing never asks the data source; a missing
        // cell counts as placeholder-sized.
        const auto cell = mCells.constFind(index);
        const QImage picture = cell != mCells.constEnd() ? cell->picture : QImage();
        if (coverGeometry(index, pictureSizeFor(picture)).polygon.containsPoint(point, Qt::OddEvenFill))
            return index;
    }
    return -1;
}

// ---- cells ----

QVImageFlowView::Cell& QVImageFlowView::cellAt(int index)
{
    auto found = mCells.find(index);
    const bool near = isNearSelection(index);
    // A cell is asked for again only if it has no picture, was asked without leave to fetch, and
    // is now near. One that was allowed to fetch and still has none waits until it is dropped, as
    // reloadCellDataAtIndex does, instead of asking in every frame.
    if (found != mCells.end() && (!found->picture.isNull() || found->askedWithFetch || !near))
        return *found;
    if (mCells.size() > kCellsKept) {
        // Forget the items far behind; they are asked again when the flow comes back to them.
        for (auto it = mCells.begin(); it != mCells.end();) {
            if (std::abs(it.key() - mPosition) > 2 * kVisibleSide)
                it = mCells.erase(it);
            else
                ++it;
        }
    }
    Cell cell;
    if (mDataSource) {
        // The item lives only for this block; the cell keeps what is needed. A null item leaves an
        // empty cell, drawn as an untitled placeholder.
        if (const std::unique_ptr<QVImageBrowserItem> item = mDataSource->imageFlowItemAtIndex(*this, index)) {
            cell.uid = item->imageUID();
            cell.title = item->imageTitle();
            cell.picture = item->imageRepresentation(near);
        }
    }
    cell.askedWithFetch = near;
    // Replaces an older cell of this index, its prepared cover included. The returned reference is
    // good only until the next call that may insert or erase.
    return mCells.insert(index, cell).value();
}

QImage QVImageFlowView::placeholderPicture() const
{
    if (!mPlaceholder.isNull())
        return mPlaceholder;
    mPlaceholder = QImage(kPlaceholderSize, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&mPlaceholder);
    QLinearGradient fill(0, 0, 0, kPlaceholderSize.height());
    fill.setColorAt(0, QColor(58, 61, 68));
    fill.setColorAt(1, QColor(30, 32, 36));
    painter.fillRect(mPlaceholder.rect(), fill);
    painter.setPen(QColor(96, 101, 112));
    // One pixel less each way, as the outline's right and bottom edges would otherwise fall
    // outside the image.
    painter.drawRect(mPlaceholder.rect().adjusted(0, 0, -1, -1));
    const QImage spinner = QVImageStore::imageStore().imageNamed(QStringLiteral("loading1"));
    painter.drawImage(QPointF((kPlaceholderSize.width() - spinner.width()) / 2.0,
                          (kPlaceholderSize.height() - spinner.height()) / 2.0),
        spinner);
    return mPlaceholder;
}

const QImage& QVImageFlowView::preparedCover(Cell& cell)
{
    const qreal size = coverSize();
    // Made at the screen's pixels, so the covers stay sharp on a HiDPI screen.
    const qreal ratio = devicePixelRatioF();
    // Scaling is costly, so the cover is made again only when the size or the screen's pixel ratio
    // changes; a new picture comes with a new cell, whose cover is null.
    if (!cell.cover.isNull() && cell.coverSizeMade == size && cell.cover.devicePixelRatio() == ratio)
        return cell.cover;
    const QImage picture = cell.picture.isNull() ? placeholderPicture() : cell.picture;
    // A very flat picture could round to a height of 0, so each side is at least 1.
    const QSize pictureSize = pictureSizeFor(cell.picture).toSize().expandedTo(QSize(1, 1));
    const int reflection = std::max(1, static_cast<int>(pictureSize.height() * kReflectionShare));
    const QImage scaled
        = picture.scaled(QVDeviceImage::pixelSize(pictureSize, ratio), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage cover = QVDeviceImage::image(QSize(pictureSize.width(), pictureSize.height() + reflection), ratio);
    QPainter painter(&cover);
    const QRectF pictureRect(QPointF(0, 0), QSizeF(pictureSize));
    painter.drawImage(pictureRect, scaled);
    // The reflection: the picture's lower part upside down, fading into the floor.
    const QRectF reflectionRect(0, pictureSize.height(), pictureSize.width(), reflection);
    // The flipped image begins with the picture's bottom row. The source rectangle counts image
    // pixels: a reflection 44 high at ratio 2 takes 88 rows.
    painter.drawImage(reflectionRect, scaled.mirrored(false, true),
        QRectF(0, 0, scaled.width(), std::min<qreal>(scaled.height(), reflection * ratio)));
    QLinearGradient fade(0, pictureSize.height(), 0, pictureSize.height() + reflection);
    fade.setColorAt(0, QColor(0, 0, 0, static_cast<int>(255 * kReflectionAlpha)));
    fade.setColorAt(1, QColor(0, 0, 0, 0));
    // This mode multiplies what is drawn by the gradient's alpha, so its black has no effect on
    // the colours. Alpha runs from 96 of 255 down to 0, within the reflection only.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(reflectionRect, fade);
    painter.end();
    cell.cover = cover;
    cell.coverSizeMade = size;
    return cell.cover;
}

// ---- drawing and events ----

void QVImageFlowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (mCount == 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const int index : drawingOrder()) {
        Cell& cell = cellAt(index);
        const QImage& cover = preparedCover(cell);
        const CoverGeometry geometry = coverGeometry(index, pictureSizeFor(cell.picture));
        painter.setTransform(geometry.transform);
        // Starts at the picture's top left and is taller than the picture, so the reflection falls
        // below the baseline.
        painter.drawImage(QRectF(geometry.imageRect.topLeft(), cover.deviceIndependentSize()), cover);
    }
    painter.resetTransform();

    // The title changes half way between two covers: position 3.4 shows that of 3, position 3.6
    // that of 4.
    const int centre = std::clamp(static_cast<int>(std::lround(mPosition)), 0, mCount - 1);
    QFont font = painter.font();
    font.setPixelSize(13);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const QRectF titleRect(20, height() - kTitleHeight, width() - 40, kTitleHeight);
    const QString title = QFontMetricsF(font).elidedText(cellAt(centre).title, Qt::ElideRight, titleRect.width());
    painter.drawText(titleRect, Qt::AlignHCenter | Qt::AlignTop, title);
}

void QVImageFlowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    mPressPoint = event->position().toPoint();
    // Remembered for a drag, because the flow may move under the pointer once the selection
    // changes; -1 means no drag can start.
    mPressIndex = indexAtPoint(event->position());
    if (mPressIndex >= 0)
        setSelectedIndex(mPressIndex);
    event->accept();
}

void QVImageFlowView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || mPressIndex < 0)
        return;
    if ((event->position().toPoint() - mPressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    const int index = mPressIndex;
    // Cleared before the drag, which runs its own event loop, so one press starts at most one
    // drag.
    mPressIndex = -1;
    startDrag(index);
}

void QVImageFlowView::startDrag(int index)
{
    if (!mDelegate)
        return;
    auto* data = new QMimeData;
    if (!mDelegate->imageFlowWriteItemsAtIndexesToPasteboard(*this, { index }, *data)) {
        // The data belongs to this method until setMimeData hands it to the drag, so a refusal
        // must delete it here.
        delete data;
        return;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    const QImage picture = cellAt(index).picture;
    if (!picture.isNull()) {
        drag->setPixmap(QPixmap::fromImage(picture.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        drag->setHotSpot(QVItemDragPasteboard::dragHotSpot());
    }
    drag->exec(Qt::CopyAction);
}

void QVImageFlowView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Looked up afresh, since the first press may have set the flow moving.
    const int index = event->button() == Qt::LeftButton ? indexAtPoint(event->position()) : -1;
    if (index >= 0 && mDelegate)
        mDelegate->imageFlowCellWasDoubleClickedAtIndex(*this, index);
    event->accept();
}

void QVImageFlowView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        // Steps count from the selected index, so quick presses add up during a move. At either
        // end the key is still accepted; otherwise it would go on to the parents, and
        // QVCoverFlowSplitView sends arrows back to the flow.
        if (mSelectedIndex > 0)
            setSelectedIndex(mSelectedIndex - 1);
        event->accept();
        return;
    case Qt::Key_Right:
        if (mSelectedIndex + 1 < mCount)
            setSelectedIndex(mSelectedIndex + 1);
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void QVImageFlowView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    // Wheeling down or right goes on through the list; small touchpad steps add up.
    mWheelRemainder -= std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    // Three deltas of -50 add up to 150: one step, with 30 left over. Division and remainder both
    // round towards zero, so the two directions behave alike.
    const int steps = mWheelRemainder / kWheelStep;
    mWheelRemainder %= kWheelStep;
    if (steps != 0 && mCount > 0)
        setSelectedIndex(mSelectedIndex + steps);
    event->accept();
}

void QVImageFlowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Prepared covers are not dropped here; preparedCover sees the changed size at the next paint.
    update();
}
