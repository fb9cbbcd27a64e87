/*
 * Builds the drag picture in one pass: the thumbnail is scaled to a fixed larger side, painted
 * half transparent on a clear image, and then given a count badge if more than one item is
 * selected. dragImage does the painting and takes its measures from dragImageSize and badgeLayout,
 * which are pure arithmetic and can be checked without a painter.
 */
#include "views/Grid/QVGridDragImage.h"

#include "core/QVImageStore.h"
#include "core/QVThumbnailsManager.h"
#include "platform/Typography.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Grid/QVItemDrawClass.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr qreal kWideSide = 174.0;
constexpr qreal kTallSide = 134.0;
constexpr int kBadgeFontPixels = 12;
} // namespace

QSizeF QVGridDragImage::dragImageSize(const QSizeF& thumbnailSize)
{
    // A square picture counts as tall. A 320 by 180 thumbnail becomes 174 by 97.875, a 300 by 300
    // one 134 by 134.
    const qreal side = thumbnailSize.width() > thumbnailSize.height() ? kWideSide : kTallSide;
    return QVItemDrawClass::scaledSizeWithSize(thumbnailSize, side);
}

QVGridDragImage::BadgeLayout QVGridDragImage::badgeLayout(int count, qreal width, const QSizeF& textSize)
{
    const int digits = static_cast<int>(QString::number(count).size());
    const qreal side = std::max(textSize.width(), textSize.height()) + 5.0;
    BadgeLayout layout;
    layout.badgeImage = QVItemDragPasteboard::badgeImageNameForCount(count);
    const qreal badgeX = digits == 1 ? width - 30 : digits <= 3 ? width - 40 : width - 45;
    layout.badgeTopLeft = QPointF(badgeX, 0);
    const qreal dx = digits == 2 ? -7 : digits >= 5 ? 4 : 0;
    const qreal k = digits <= 2 ? 10 : digits == 3 ? 20 : digits == 4 ? 30 : 40;
    // For count 12, width 174 and a text of 14 by 15, side is 20, dx is -7 and k is 10, so x is
    // 174 - 6 - 10 - 7 - 7 = 144. Then y is 17 - 30 - 7.5 = -20.5, which puts the text's top at
    // 20.5 - 15 = 5.5.
    const qreal x = width - 6 - side / 2 - textSize.width() / 2 + dx;
    // The number is placed in a frame flipped upside down, where its point is its baseline's start: here that
    // point is (x, -y) and the text's box ends there.
    const qreal y = k + 7 - 1.5 * side - textSize.height() / 2;
    layout.textTopLeft = QPointF(x, -y - textSize.height());
    return layout;
}

QImage QVGridDragImage::dragImage(const QImage& thumbnail, int dragged, int selectedCount)
{
    const QImage picture = thumbnail.isNull() || thumbnail.width() == 0 || thumbnail.height() == 0
        ? QVThumbnailsManager::notAvailableImage()
        : thumbnail;
    const QSizeF size = dragImageSize(QSizeF(picture.size()));
    // Rounding could bring a very flat picture to zero: 1000 by 2 scales to a height of 0.348. One
    // pixel is the least, so that the image can be painted on.
    const QSize pixels(std::max(1, static_cast<int>(std::lround(size.width()))),
        std::max(1, static_cast<int>(std::lround(size.height()))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the half-transparent picture would blend with them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(0.5);
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), picture);
    // The badge and its number are drawn at full strength, so the opacity must be reset first.
    painter.setOpacity(1.0);
    if (dragged >= 1 && selectedCount > 1) {
        const QString text = QString::number(dragged);
        QFont font = Typography::messageFont();
        font.setPixelSize(kBadgeFontPixels);
        const QFontMetricsF metrics(font);
        const BadgeLayout layout
            = badgeLayout(dragged, pixels.width(), QSizeF(metrics.horizontalAdvance(text), metrics.height()));
        const QImage badge = QVImageStore::imageStore().imageNamed(layout.badgeImage);
        const int h = badge.height();
        // Only a square as wide as the badge image is high is taken, from its left edge.
        painter.drawImage(QRectF(layout.badgeTopLeft, QSizeF(h, h)), badge, QRectF(0, 0, h, h));
        painter.setFont(font);
        painter.setPen(Qt::white);
        // drawText places the baseline at the point, so the ascent is added to the layout's top
        // edge.
        painter.drawText(layout.textTopLeft + QPointF(0, metrics.ascent()), text);
    }
    return image;
}
