#include "mainwindow/QVFrameImages.h"

#include "core/QVImageStore.h"

#include <QPainter>

#include <algorithm>

QVFrameImages QVFrameImages::load()
{
    QVImageStore& store = QVImageStore::imageStore();
    QVFrameImages images;
    images.topLeft = store.topLeftImageForAppWindow();
    images.topMiddle = store.topMiddleImageForAppWindow();
    images.topRight = store.topRightImageForAppWindow();
    images.bottomLeft = store.bottomLeftImageForAppWindow();
    images.bottomMiddle = store.bottomMiddleImageForAppWindow();
    images.bottomRight = store.bottomRightImageForAppWindow();
    return images;
}

QVFramePlacement QVFramePlacement::forSize(const QSize& window, const QVFrameImages& images)
{
    const int w = window.width();
    const int h = window.height();
    QVFramePlacement placement;
    placement.stripWidth = std::max(w, kMinimumStripWidth);

    const QSize bl = images.bottomLeft.size(), br = images.bottomRight.size();
    placement.bottomStrip = QRect(bl.width(), h - bl.height(), std::max(0, w - bl.width() - br.width()), bl.height());
    placement.bottomLeft = QRect(QPoint(0, h - bl.height()), bl);
    placement.bottomRight = QRect(QPoint(w - br.width(), h - br.height()), br);

    const QSize tl = images.topLeft.size(), tr = images.topRight.size();
    placement.topStrip = QRect(tl.width(), 0, std::max(0, w - tl.width() - tr.width()), tl.height());
    placement.topLeft = QRect(QPoint(0, 0), tl);
    placement.topRight = QRect(QPoint(w - tr.width(), 0), tr);
    return placement;
}

QImage composeFramedBackground(const QSize& window, const QVFrameImages& images)
{
    QImage result(window, QImage::Format_ARGB32_Premultiplied);
    const QColor base = images.topMiddle.isNull() ? QColor(Qt::lightGray) : images.topMiddle.pixelColor(0, 0);
    result.fill(base);
    const QVFramePlacement placement = QVFramePlacement::forSize(window, images);

    // The strips are made at their full width first and then cut, so that narrow windows still use strips
    // of the minimum width.
    const auto strip = [&placement](const QImage& tile) {
        QImage image(placement.stripWidth, tile.height(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QBrush(tile));
        return image;
    };
    QPainter painter(&result);
    const QRect bottom = placement.bottomStrip;
    painter.drawImage(bottom, strip(images.bottomMiddle), QRect(0, 0, bottom.width(), bottom.height()));
    painter.drawImage(placement.bottomLeft, images.bottomLeft);
    painter.drawImage(placement.bottomRight, images.bottomRight);
    const QRect top = placement.topStrip;
    painter.drawImage(top, strip(images.topMiddle), QRect(0, 0, top.width(), top.height()));
    painter.drawImage(placement.topLeft, images.topLeft);
    painter.drawImage(placement.topRight, images.topRight);
    return result;
}
