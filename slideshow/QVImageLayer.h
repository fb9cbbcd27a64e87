#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

// One photo prepared for a frame: fitted into the frame with its proportions kept, centred, over opaque black
// (bars above and below a wide photo, at the sides of a tall one). A file that cannot be read gives a black
// frame, so a show with a missing photo still runs. Plain QImage work: any thread may make one.
class QVImageLayer {
public:
    QVImageLayer(const QString& path, const QSize& targetSize);
    // For a photo already in memory (tests, and callers that read the file themselves).
    QVImageLayer(const QImage& photo, const QSize& targetSize);

    // The finished frame: targetSize, Format_RGB32, every pixel opaque.
    const QImage& layerImage() const { return mLayerImage; }
    // The photo as read; null when the file could not be read.
    const QImage& image() const { return mImage; }

    // Where a photo of photoSize lands in a frame of targetSize: scaled by the smaller of the two ratios and
    // centred. Empty for an empty photo.
    static QRectF placement(const QSizeF& photoSize, const QSizeF& targetSize);

private:
    void compose(const QSize& targetSize);

    QImage mImage;
    QImage mLayerImage;
};
