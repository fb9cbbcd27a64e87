/*
 * Builds the main window's background as one picture out of six pieces. load() fetches the pieces
 * for a pixel ratio, forSize() works out a rectangle for each from the window's size and the
 * corners' sizes, and composeFramedBackground() paints them there. Placement is reckoned in
 * points; the ratio comes in only where images are made and strips are cut.
 */
#include "mainwindow/QVFrameImages.h"

#include "core/QVImageStore.h"
#include "views/Controls/QVDeviceImage.h"

#include <QPainter>

#include <algorithm>

QVFrameImages QVFrameImages::load(qreal devicePixelRatio)
{
    QVImageStore& store = QVImageStore::imageStore();
    QVFrameImages images;
    images.topLeft = store.topLeftImageForAppWindow(devicePixelRatio);
    images.topMiddle = store.topMiddleImageForAppWindow(devicePixelRatio);
    images.topRight = store.topRightImageForAppWindow(devicePixelRatio);
    images.bottomLeft = store.bottomLeftImageForAppWindow(devicePixelRatio);
    images.bottomMiddle = store.bottomMiddleImageForAppWindow(devicePixelRatio);
    images.bottomRight = store.bottomRightImageForAppWindow(devicePixelRatio);
    // A ratio of zero or less is kept as 1.0, because the sizes in pixels are later multiplied by
    // it.
    images.devicePixelRatio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    return images;
}

QSize QVFrameImages::pointSize(const QImage& image)
{
    // An image of 40 by 60 pixels made for ratio 2 gives 20 by 30. A null image gives an empty
    // size, so a missing corner takes no room.
    return image.deviceIndependentSize().toSize();
}

QVFramePlacement QVFramePlacement::forSize(const QSize& window, const QVFrameImages& images)
{
    const int w = window.width();
    const int h = window.height();
    QVFramePlacement placement;
    placement.stripWidth = std::max(w, kMinimumStripWidth);

    const QSize bl = QVFrameImages::pointSize(images.bottomLeft), br = QVFrameImages::pointSize(images.bottomRight);
    // With an 800 by 600 window and corners of 10 by 20, the strip starts at (10, 580) and is 780
    // by 20. In a window narrower than both corners together the width stops at 0. The height is
    // the left corner's, not the middle image's.
    placement.bottomStrip = QRect(bl.width(), h - bl.height(), std::max(0, w - bl.width() - br.width()), bl.height());
    placement.bottomLeft = QRect(QPoint(0, h - bl.height()), bl);
    placement.bottomRight = QRect(QPoint(w - br.width(), h - br.height()), br);

    const QSize tl = QVFrameImages::pointSize(images.topLeft), tr = QVFrameImages::pointSize(images.topRight);
    placement.topStrip = QRect(tl.width(), 0, std::max(0, w - tl.width() - tr.width()), tl.height());
    placement.topLeft = QRect(QPoint(0, 0), tl);
    placement.topRight = QRect(QPoint(w - tr.width(), 0), tr);
    return placement;
}

QImage composeFramedBackground(const QSize& window, const QVFrameImages& images)
{
    const qreal ratio = images.devicePixelRatio;
    QImage result = QVDeviceImage::image(window, ratio);
    // Without a top-middle image there is no pixel to read, so light gray stands in.
    const QColor base = images.topMiddle.isNull() ? QColor(Qt::lightGray) : images.topMiddle.pixelColor(0, 0);
    result.fill(base);
    const QVFramePlacement placement = QVFramePlacement::forSize(window, images);

    // The strips are made at their full width first and then cut, so that narrow windows still use strips
    // of the minimum width.
    const auto strip = [&placement, ratio](const QImage& tile) {
        QImage image
            = QVDeviceImage::image(QSize(placement.stripWidth, QVFrameImages::pointSize(tile).height()), ratio);
        QPainter painter(&image);
        // The image brush repeats the tile across the whole strip, starting at its left edge.
        painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), QBrush(tile));
        return image;
    };
    // The part of a strip a rectangle of the window shows, in the strip's pixels.
    const auto cut
        = [ratio](const QRect& shown) { return QRectF(0, 0, shown.width() * ratio, shown.height() * ratio); };
    QPainter painter(&result);
    const QRect bottom = placement.bottomStrip;
    // The target is in points and the source in pixels: at ratio 2, a strip shown at 780 by 20 is
    // cut as 1560 by 40.
    painter.drawImage(QRectF(bottom), strip(images.bottomMiddle), cut(bottom));
    painter.drawImage(placement.bottomLeft, images.bottomLeft);
    // Drawn after the left corner, so where the two meet in a very narrow window the right one
    // lies on top.
    painter.drawImage(placement.bottomRight, images.bottomRight);
    const QRect top = placement.topStrip;
    painter.drawImage(QRectF(top), strip(images.topMiddle), cut(top));
    painter.drawImage(placement.topLeft, images.topLeft);
    painter.drawImage(placement.topRight, images.topRight);
    return result;
}
