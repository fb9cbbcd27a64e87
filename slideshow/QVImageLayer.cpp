/*
 * Builds a finished frame from one photo: both constructors set the source picture and then call
 * compose, which fills the frame with black and draws the photo into the rectangle that placement
 * computes. A null or empty photo gives an empty rectangle, so the black frame stays as it is.
 */
#include "slideshow/QVImageLayer.h"

#include "core/QVSharedHelpers.h"

#include <QLoggingCategory>
#include <QPainter>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(lcLayer, "quorvel.slideshow.layer", QtInfoMsg)
}

QVImageLayer::QVImageLayer(const QString& path, const QSize& targetSize)
{
    mImage = readUprightImage(path);
    if (mImage.isNull())
        qCWarning(lcLayer).noquote() << "cannot read photo" << path;
    compose(targetSize);
}

QVImageLayer::QVImageLayer(const QImage& photo, const QSize& targetSize)
    : mImage(photo)
{
    compose(targetSize);
}

QRectF QVImageLayer::placement(const QSizeF& photoSize, const QSizeF& targetSize)
{
    if (photoSize.isEmpty() || targetSize.isEmpty())
        return {};
    // A 4000x3000 photo in a 1920x1080 frame gives min(0.48, 0.36) = 0.36, so it lands at
    // 1440x1080 with 240 black pixels on each side.
    const qreal scale = std::min(targetSize.width() / photoSize.width(), targetSize.height() / photoSize.height());
    const QSizeF placed = photoSize * scale;
    return { QPointF((targetSize.width() - placed.width()) / 2, (targetSize.height() - placed.height()) / 2), placed };
}

void QVImageLayer::compose(const QSize& targetSize)
{
    mLayerImage = QImage(targetSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    mLayerImage.fill(Qt::black);
    const QRectF where = placement(mImage.size(), mLayerImage.size());
    if (where.isEmpty())
        return;
    QPainter painter(&mLayerImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, mImage);
}
