#pragma once

#include "views/List/QVListCellDelegate.h"

#include <QRectF>

// The "Download Progress" column: the value 0.0-1.0 as a continuous bar, inset 3 points in its cell.
// Main thread (painting).
class QVProgressLevelIndicatorCell : public QVListCellDelegate {
    Q_OBJECT

public:
    static constexpr qreal kInset = 3.0;

    using QVListCellDelegate::QVListCellDelegate;

    static QRectF barFrame(const QRectF& cell) { return cell.adjusted(kInset, kInset, -kInset, -kInset); }
    // The filled part of the bar for a value, bounded to 0-1.
    static QRectF filledRect(const QRectF& bar, double value);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
