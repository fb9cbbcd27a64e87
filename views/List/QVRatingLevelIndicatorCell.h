#pragma once

#include "views/List/QVListCellDelegate.h"

#include <QRectF>

// The "Rating" column: the rating 0-5 as stars, one per fifth of the cell (the same zones a click in the cell
// sets the rating by), a dot where a star is not earned. Main thread.
class QVRatingLevelIndicatorCell : public QVListCellDelegate {
    Q_OBJECT

public:
    static constexpr int kMaximum = 5;
    static constexpr qreal kZeroStrip = 5.0;

    using QVListCellDelegate::QVListCellDelegate;

    // Width of one zone: the cell width truncated to whole points, divided by five (integer division).
    static int zoneWidth(qreal cellWidth) { return static_cast<int>(cellWidth) / kMaximum; }
    // The rating a click at x (from the cell's left edge) sets: 0 within the leftmost 5 points, else the zone's
    // number 1-5; -1 right of the fifth zone or in a cell too narrow to have zones.
    static int ratingForClick(qreal x, qreal cellWidth);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
