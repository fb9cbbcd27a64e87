/*
 * Paints a face of three pictures side by side, measuring the two ends first to find the room for
 * the middle.
 */
#include "views/Controls/QVThreeSliceImages.h"

#include "views/Controls/QVNamedImage.h"

void QVThreeSliceImages::draw(QPainter& painter, const QRectF& frame, qreal top) const
{
    const QSize leftSize = QVNamedImage::naturalSize(left);
    const QSize rightSize = QVNamedImage::naturalSize(right);
    QVNamedImage::drawAt(painter, left, QPointF(frame.x(), top));
    QVNamedImage::drawAt(painter, right, QPointF(frame.x() + frame.width() - rightSize.width(), top));
    // With ends 10 and 12 wide, a frame of 100 leaves 78 for the middle, starting 10 in.
    QVNamedImage::drawInto(painter, middle,
        QRectF(frame.x() + leftSize.width(), top, frame.width() - rightSize.width() - leftSize.width(),
            rightSize.height()));
}

qreal QVThreeSliceImages::leftHeight() const
{
    return QVNamedImage::naturalSize(left).height();
}
