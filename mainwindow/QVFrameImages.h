#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// The six images the main window's frame is composed of ("top_left", "top_middle", "top_right",
// "bottom_left", "bottom_middle", "bottom_right"), from the application's image store, made for a device of the
// given pixel ratio.
struct QVFrameImages {
    QImage topLeft, topMiddle, topRight;
    QImage bottomLeft, bottomMiddle, bottomRight;
    qreal devicePixelRatio = 1.0;

    static QVFrameImages load(qreal devicePixelRatio = 1.0);
    // An image's size in points, whatever the ratio it was made for.
    static QSize pointSize(const QImage& image);
};

// Where each part of the framed background goes in a window of the given size in points (top-left origin): the middle
// strips are cut from strips at least kMinimumStripWidth wide and span the room between the corner images.
struct QVFramePlacement {
    static constexpr int kMinimumStripWidth = 300;

    QRect topStrip, topLeft, topRight;
    QRect bottomStrip, bottomLeft, bottomRight;
    int stripWidth = 0; // width of the strips the middle parts are cut from

    static QVFramePlacement forSize(const QSize& window, const QVFrameImages& images);
};

// The window's background at the images' pixel ratio: the top-middle image's first pixel as the base colour, the
// two middle strips tiled with their images, the four corners drawn over them.
QImage composeFramedBackground(const QSize& window, const QVFrameImages& images);
