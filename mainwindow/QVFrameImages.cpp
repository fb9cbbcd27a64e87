#include "mainwindow/QVFrameImages.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kTopHeight = 58; // room for the toolbar
constexpr int kBottomHeight = 24; // room for the status line
constexpr int kCornerWidth = 12;

QImage gradientImage(
    int width, int height, const QColor& top, const QColor& bottom, bool roundedLeft, bool roundedRight, bool topEdge)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.fillRect(image.rect(), gradient);
    // A hairline where the frame meets the content.
    painter.setPen(QColor(0x8a, 0x8f, 0x96));
    if (topEdge)
        painter.drawLine(0, height - 1, width - 1, height - 1);
    else
        painter.drawLine(0, 0, width - 1, 0);
    // The corners carry a soft shade towards the window's edge.
    painter.setPen(QColor(255, 255, 255, 110));
    if (roundedLeft)
        painter.drawLine(0, 0, 0, height - 1);
    if (roundedRight)
        painter.drawLine(width - 1, 0, width - 1, height - 1);
    return image;
}

QImage loadImage(const QString& name)
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/images/") + name + QStringLiteral(".png");
    return QFileInfo::exists(path) ? QImage(path) : QImage();
}

} // namespace

QVFrameImages QVFrameImages::standIns()
{
    const QColor topLight(0xe9, 0xeb, 0xee), topDark(0xc9, 0xcd, 0xd3);
    const QColor bottomLight(0xd6, 0xd9, 0xde), bottomDark(0xbd, 0xc1, 0xc7);
    QVFrameImages images;
    images.topLeft = gradientImage(kCornerWidth, kTopHeight, topLight, topDark, true, false, true);
    images.topMiddle = gradientImage(1, kTopHeight, topLight, topDark, false, false, true);
    images.topRight = gradientImage(kCornerWidth, kTopHeight, topLight, topDark, false, true, true);
    images.bottomLeft = gradientImage(kCornerWidth, kBottomHeight, bottomLight, bottomDark, true, false, false);
    images.bottomMiddle = gradientImage(1, kBottomHeight, bottomLight, bottomDark, false, false, false);
    images.bottomRight = gradientImage(kCornerWidth, kBottomHeight, bottomLight, bottomDark, false, true, false);
    return images;
}

QVFrameImages QVFrameImages::load()
{
    QVFrameImages images;
    images.topLeft = loadImage(QStringLiteral("top_left"));
    images.topMiddle = loadImage(QStringLiteral("top_middle"));
    images.topRight = loadImage(QStringLiteral("top_right"));
    images.bottomLeft = loadImage(QStringLiteral("bottom_left"));
    images.bottomMiddle = loadImage(QStringLiteral("bottom_middle"));
    images.bottomRight = loadImage(QStringLiteral("bottom_right"));
    for (const QImage* image : { &images.topLeft, &images.topMiddle, &images.topRight, &images.bottomLeft,
             &images.bottomMiddle, &images.bottomRight }) {
        if (image->isNull())
            return standIns();
    }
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
