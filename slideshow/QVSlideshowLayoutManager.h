#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <utility>

// The slideshow strip's geometry: one row of square cells, in the strip's top-left coordinates. Main thread.
class QVSlideshowLayoutManager {
public:
    static constexpr double kThumbnailSize = 120.0; // the side of a cell
    static constexpr int kXIndent = 10; // the inset of the photo area inside a cell
    static constexpr int kYIndent = 10;

    double thumbnailSize() const { return kThumbnailSize; }
    int xIndent() const { return kXIndent; }
    int yIndent() const { return kYIndent; }

    // One row; as many columns as fit the rectangle, or as many as there are photos when they do not fit. The
    // answer is the size the strip takes: the rectangle's own when the photos fit, else 120 per photo wide.
    QSizeF updateGridSizeWithViewToFit(const QRectF& visible, int count);
    // The cell of a photo.
    QRectF imagePositionOnScreen(int index) const;
    // The column plus the row under the point (a point below the row counts as the next cell to the right, so
    // callers check that the cell holds the point).
    int imageIndexAtPoint(const QPointF& point) const;
    // (first index, length) of the cells the rectangle touches, capped at the last photo; callers walk from
    // first to first + length inclusive.
    std::pair<int, int> imageIndexRangeInRectFromSumOfMedias(const QRectF& rect, int count) const;

    // Where a photo of this size is drawn in its cell: scaled down (never up) to fit the cell less the inset,
    // keeping its proportions, centred on the cell's centre.
    static QRectF photoRectInCell(const QSizeF& imageSize, const QRectF& cell);
    // The size an image is scaled down to, never up, to fit within `bounds`, keeping its proportions.
    static QSizeF scaledSize(const QSizeF& imageSize, const QSizeF& bounds);

    int rows() const { return mRows; }
    int columns() const { return mColumns; }

private:
    int columnsForDivision() const { return mColumns > 0 ? mColumns : 1; }

    int mRows = 1;
    int mColumns = 1;
};
