#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The visible run of item indexes: `location` through `location + length`, both included (length is a
// difference, not a count). `empty` is set when no index is visible at all.
struct QVIndexRange {
    unsigned location = 0;
    unsigned length = 0;
    bool empty = true;
};

// The geometry of the thumbnail grid: cell size, columns and rows for an item count and a visible width, the
// rectangle of an item's cell, the item under a point and the items a rectangle touches. Every question is a few
// arithmetic operations, independent of the item count. Coordinates are the grid's own: y grows downwards from
// the top of the grid. Holds no items and draws nothing. Main thread.
class QVThumbnailViewLayoutManager {
public:
    static constexpr float kDefaultThumbnailSize = 185.0f;
    // A single column of cells wider than this stretches to the visible width.
    static constexpr float kStretchAbove = 250.0f;

    float thumbnailWidth() const { return mThumbnailWidth; }
    float thumbnailHeight() const { return mThumbnailHeight; }
    int noOfColums() const { return mColumns; }
    int noOfRows() const { return mRows; }

    void setToDefaults();
    // Fits columns and rows for the visible rectangle and the item count; answers the size the grid's content
    // must take: as wide as the visible area and at least as high. No items: no rows, the visible size.
    QSizeF updateGridSizeWithViewToFit(const QRectF& visible, int count);
    // The cell of an index; an empty rectangle while there are no columns.
    QRectF imagePositionOnScreen(unsigned index) const;
    // The index whose cell position holds the point; a point right of the last column lands in the next row,
    // so callers compare the answer with the item count.
    unsigned imageIndexAtPoint(const QPointF& point);
    // The indexes the rectangle touches, clamped to the item count; empty when none of them exists.
    QVIndexRange imageIndexRangeInRectFromSumOfMedias(const QRectF& rect, int count);

    void setRowsToZero();
    void setLayoutOnZoomValue(float value);
    void setTheThumbnailDimmensionToDefaultValue();
    void setThumbnailWidthTo(float width);

private:
    int mRows = 0;
    int mColumns = 1;
    float mThumbnailWidth = kDefaultThumbnailSize;
    float mThumbnailHeight = kDefaultThumbnailSize;
};
