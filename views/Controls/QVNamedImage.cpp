/*
 * Asks the image store for a picture at the pixel ratio of the painter's device and draws it at
 * its own size or stretched.
 */
#include "views/Controls/QVNamedImage.h"

#include "core/QVImageStore.h"

#include <QPaintDevice>
#include <QPainter>

namespace QVNamedImage {

QImage imageFor(QPainter& painter, const QString& name)
{
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    return QVImageStore::imageStore().imageNamed(name, ratio);
}

QSize naturalSize(const QString& name)
{
    return QVImageStore::imageStore().naturalSize(name);
}

void drawAt(QPainter& painter, const QString& name, const QPointF& topLeft)
{
    painter.drawImage(topLeft, imageFor(painter, name));
}

void drawInto(QPainter& painter, const QString& name, const QRectF& target)
{
    // A slice squeezed to nothing, such as the middle of a short scroller knob, ends here.
    if (target.isEmpty())
        return;
    const QImage image = imageFor(painter, name);
    // The source rectangle counts image pixels, not points, so the full pixel size is used.
    painter.drawImage(target, image, QRectF(QPointF(0, 0), QSizeF(image.size())));
}

} // namespace QVNamedImage
