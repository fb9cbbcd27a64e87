/*
 * Turns a size in points into a pixel size, creates a cleared picture of that size and marks it
 * with the same ratio; icon repeats this for three ratios.
 */
#include "views/Controls/QVDeviceImage.h"

#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace QVDeviceImage {

namespace {

qreal usable(qreal devicePixelRatio)
{
    return devicePixelRatio > 0 ? devicePixelRatio : 1.0;
}

} // namespace

// 15 points at a ratio of 1.25 are 18.75 pixels and become 19; a negative size becomes 0.
QSize pixelSize(const QSizeF& logical, qreal devicePixelRatio)
{
    const qreal ratio = usable(devicePixelRatio);
    // A whole number of pixels stays whole: 100 points at 1.1 come out of the multiplication as 110.00000000000001.
    const auto pixels = [ratio](qreal points) { return std::max(0, qCeil(points * ratio - 1e-9)); };
    return { pixels(logical.width()), pixels(logical.height()) };
}

QImage image(const QSize& logical, qreal devicePixelRatio, QImage::Format format)
{
    QImage made(pixelSize(logical, devicePixelRatio), format);
    made.setDevicePixelRatio(usable(devicePixelRatio));
    // A new QImage has undefined pixels, so it is cleared before anyone draws on it.
    made.fill(Qt::transparent);
    return made;
}

QPixmap pixmap(const QSize& logical, qreal devicePixelRatio)
{
    QPixmap made(pixelSize(logical, devicePixelRatio));
    made.setDevicePixelRatio(usable(devicePixelRatio));
    made.fill(Qt::transparent);
    return made;
}

QIcon icon(const QSize& logical, const std::function<void(QPainter&)>& draw)
{
    QIcon made;
    for (const qreal ratio : { 1.0, 2.0, 3.0 }) {
        QPixmap picture = pixmap(logical, ratio);
        QPainter painter(&picture);
        draw(painter);
        // Painting has to end before the pixmap is handed to the icon.
        painter.end();
        made.addPixmap(picture);
    }
    return made;
}

} // namespace QVDeviceImage
