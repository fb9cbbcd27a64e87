/*
 * Computes the slideshow strip's geometry from a fixed cell side. The column count stored by
 * updateGridSizeWithViewToFit is what imagePositionOnScreen divides by, so the grid must be
 * updated before cells are placed and again when the width or photo count changes. Hit testing and
 * photo scaling depend on their arguments alone.
 */
#include "slideshow/QVSlideshowLayoutManager.h"

#include <algorithm>
#include <cmath>

QSizeF QVSlideshowLayoutManager::updateGridSizeWithViewToFit(const QRectF& visible, int count)
{
    mRows = 1;
    mColumns = static_cast<int>(std::floor(visible.width() / kThumbnailSize));
    // At 500 wide, 4 columns fit: 3 photos keep the rectangle's own size, while 6 photos give 6
    // columns and a width of 720.
    if (mColumns >= count)
        return visible.size();
    mColumns = count;
    return { kThumbnailSize * count, visible.height() };
}

QRectF QVSlideshowLayoutManager::imagePositionOnScreen(int index) const
{
    const int columns = columnsForDivision();
    const int row = index / columns;
    return { kThumbnailSize * (index % columns), kThumbnailSize * row, kThumbnailSize, kThumbnailSize };
}

int QVSlideshowLayoutManager::imageIndexAtPoint(const QPointF& point) const
{
    return static_cast<int>(
        std::floor(std::max(point.x(), 0.0) / kThumbnailSize) + std::floor(std::max(point.y(), 0.0) / kThumbnailSize));
}

std::pair<int, int> QVSlideshowLayoutManager::imageIndexRangeInRectFromSumOfMedias(const QRectF& rect, int count) const
{
    const int first = imageIndexAtPoint(rect.topLeft());
    // A rectangle starting past the last photo yields a negative length, so the inclusive walk
    // visits nothing.
    const int last = std::min(imageIndexAtPoint(rect.bottomRight()), count - 1);
    return { first, last - first };
}

QSizeF QVSlideshowLayoutManager::scaledSize(const QSizeF& imageSize, const QSizeF& bounds)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return { 0, 0 };
    QSizeF size = imageSize;
    if (size.width() > bounds.width()) {
        size.setHeight(size.height() * bounds.width() / size.width());
        size.setWidth(bounds.width());
    }
    // The height tested here is already reduced by the width step, so both limits hold.
    if (size.height() > bounds.height()) {
        size.setWidth(size.width() * bounds.height() / size.height());
        size.setHeight(bounds.height());
    }
    return size;
}

QRectF QVSlideshowLayoutManager::photoRectInCell(const QSizeF& imageSize, const QRectF& cell)
{
    const double fit = kThumbnailSize - kXIndent;
    const QSizeF size = scaledSize(imageSize, { fit, fit });
    const QRectF area = cell.adjusted(kXIndent, kYIndent, -kXIndent, -kYIndent);
    QRectF rect({ 0, 0 }, size);
    rect.moveCenter(area.center());
    return rect;
}
