#include "views/Info/QVItemImageInfo.h"

#include "core/QVSharedHelpers.h"

#include <QPainter>

QVItemImageInfo::QVItemImageInfo(QWidget* parent)
    : QWidget(parent)
{
}

void QVItemImageInfo::setDisplayImage(const QImage& image)
{
    // Placeholders are shared image objects: the same one again is not a change.
    if (image.cacheKey() == mDisplayImage.cacheKey() && image.isNull() == mDisplayImage.isNull())
        return;
    mDisplayImage = image;
    update();
}

QRectF QVItemImageInfo::imageRectInBounds(const QSizeF& imageSize, const QRectF& bounds)
{
    const QRectF centred = rectCenteredInRect(bounds, scaledSize(imageSize, kImageLength));
    return centred.translated(0.0, -kRaise); // up on the screen
}

void QVItemImageInfo::paintEvent(QPaintEvent*)
{
    if (mDisplayImage.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source); // a copy, not blended
    painter.drawImage(imageRectInBounds(QSizeF(mDisplayImage.size()), QRectF(rect())), mDisplayImage);
}
