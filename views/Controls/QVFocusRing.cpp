/*
 * Strokes a rectangle just inside the frame and puts the painter's state back afterwards.
 */
#include "views/Controls/QVFocusRing.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

namespace QVFocusRing {

void drawIfFocused(QPainter& painter, const QRectF& frame, const QWidget& control)
{
    if (!control.hasFocus())
        return;
    constexpr qreal kWidth = 2.0;
    painter.save();
    painter.setPen(QPen(control.palette().color(QPalette::Active, QPalette::Highlight), kWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so moving the path in by 1 keeps the 2-wide stroke within the
    // frame.
    painter.drawRect(frame.adjusted(kWidth / 2, kWidth / 2, -kWidth / 2, -kWidth / 2));
    painter.restore();
}

} // namespace QVFocusRing
