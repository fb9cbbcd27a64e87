#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

// The six images the main window's frame is composed of, by the names the artwork carries ("top_left",
// "top_middle", "top_right", "bottom_left", "bottom_middle", "bottom_right"). Until the artwork exists they are
// plain drawn stand-ins of the same roles.
struct QVFrameImages {
    QImage topLeft, topMiddle, topRight;
    QImage bottomLeft, bottomMiddle, bottomRight;

    // The files of that name in the resources' "images" folder where all six exist, else the stand-ins.
    static QVFrameImages load();
    static QVFrameImages standIns();
};

// Where each part of the framed background goes in a window of the given size (top-left origin): the middle
// strips are cut from strips at least kMinimumStripWidth wide and span the room between the corner images.
struct QVFramePlacement {
    static constexpr int kMinimumStripWidth = 300;

    QRect topStrip, topLeft, topRight;
    QRect bottomStrip, bottomLeft, bottomRight;
    int stripWidth = 0; // width of the strips the middle parts are cut from

    static QVFramePlacement forSize(const QSize& window, const QVFrameImages& images);
};

// The window's background: the top-middle image's first pixel as the base colour, the two middle strips tiled
// with their images, the four corners drawn over them.
QImage composeFramedBackground(const QSize& window, const QVFrameImages& images);
