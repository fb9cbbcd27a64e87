/*
 * Maps between item indexes and cell rectangles by arithmetic on the cell size and the column
 * count. The index questions use the columns that updateGridSizeWithViewToFit leaves behind, so it
 * has to run again after the visible width, the cell size or the item count changes.
 */
#include "views/Grid/QVThumbnailViewLayoutManager.h"

#include <algorithm>
#include <cmath>

namespace {
// Truncation towards zero of a non-negative coordinate, as an unsigned cell number.
unsigned wholePoints(double value)
{
    return value <= 0.0 ? 0u : static_cast<unsigned>(value);
}
} // namespace

void QVThumbnailViewLayoutManager::setToDefaults()
{
    if (mThumbnailWidth == 0.0f)
        mThumbnailWidth = kDefaultThumbnailSize;
    if (mThumbnailHeight == 0.0f)
        mThumbnailHeight = kDefaultThumbnailSize;
}

QSizeF QVThumbnailViewLayoutManager::updateGridSizeWithViewToFit(const QRectF& visible, int count)
{
    setToDefaults();
    const double w = visible.width();
    const double h = visible.height();
    const auto cellWidth = static_cast<long long>(mThumbnailWidth);
    // Both widths are cut to whole points before dividing: 800 across with cells of 185 gives 4
    // columns, and 10 items then take 3 rows.
    mColumns = cellWidth > 0 ? static_cast<int>(static_cast<long long>(w) / cellWidth) : 1;
    if (mColumns < 1)
        mColumns = 1;
    // Only the width grows, up to the visible width: a cell of 300 in a width of 500 becomes 500
    // wide, and it keeps that width for later calls.
    if (mThumbnailWidth > kStretchAbove && mColumns == 1 && w > mColumns * mThumbnailWidth)
        mThumbnailWidth = static_cast<float>((w - mColumns * mThumbnailWidth) / mColumns + mThumbnailWidth);
    if (count <= 0) {
        // Nothing to lay out: keep the columns for later questions, but no rows.
        mRows = 0;
        return QSizeF(w, h);
    }
    if (mColumns > count)
        mColumns = count;
    mRows = count / mColumns + (count % mColumns > 0 ? 1 : 0);
    return QSizeF(w, std::max(h, static_cast<double>(mRows) * mThumbnailHeight));
}

QRectF QVThumbnailViewLayoutManager::imagePositionOnScreen(unsigned index) const
{
    if (mColumns < 1)
        return {};
    const auto columns = static_cast<unsigned>(mColumns);
    const unsigned column = index % columns;
    const unsigned row = index / columns;
    return QRectF(static_cast<double>(mThumbnailWidth) * column, static_cast<double>(mThumbnailHeight) * row,
        mThumbnailWidth, mThumbnailHeight);
}

unsigned QVThumbnailViewLayoutManager::imageIndexAtPoint(const QPointF& point)
{
    setToDefaults();
    // The floor of 1 prevents a division by zero when a cell is smaller than one point.
    const unsigned cellWidth = std::max(1u, wholePoints(mThumbnailWidth));
    const unsigned cellHeight = std::max(1u, wholePoints(mThumbnailHeight));
    const unsigned column = wholePoints(point.x()) / cellWidth;
    const unsigned row = wholePoints(point.y()) / cellHeight;
    return static_cast<unsigned>(std::max(mColumns, 0)) * row + column;
}

QVIndexRange QVThumbnailViewLayoutManager::imageIndexRangeInRectFromSumOfMedias(const QRectF& rect, int count)
{
    QVIndexRange range;
    if (count <= 0)
        return range;
    // With 4 columns of 185 and 10 items, a rectangle from (0, 200) to (800, 800) starts at index
    // 4. Its far corner gives 20, cut to 9, so location is 4 and length is 5.
    const unsigned first = imageIndexAtPoint(rect.topLeft());
    unsigned last = imageIndexAtPoint(QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
    if (last >= static_cast<unsigned>(count))
        last = static_cast<unsigned>(count) - 1;
    // A stale rectangle (the list shrank below it) touches nothing rather than wrapping around.
    if (first > last)
        return range;
    range.location = first;
    range.length = last - first;
    range.empty = false;
    return range;
}

void QVThumbnailViewLayoutManager::setRowsToZero()
{
    mRows = 0;
    mColumns = 0;
}

void QVThumbnailViewLayoutManager::setLayoutOnZoomValue(float value)
{
    mThumbnailWidth = std::trunc(value);
    mThumbnailHeight = std::trunc(value);
}

void QVThumbnailViewLayoutManager::setTheThumbnailDimmensionToDefaultValue()
{
    mThumbnailWidth = kDefaultThumbnailSize;
    mThumbnailHeight = kDefaultThumbnailSize;
}

void QVThumbnailViewLayoutManager::setThumbnailWidthTo(float width)
{
    mThumbnailWidth = std::trunc(width);
}
