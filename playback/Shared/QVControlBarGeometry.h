#pragma once

#include <QRectF>
#include <QSizeF>

// Where the control bar and the header slide while they show or hide over the display view. Coordinates are the
// display view's own (y grows downwards): the bar rests 15 points above the display's bottom, the header's lower
// edge 45 points below its top; showing slides both in from outside the picture, hiding slides them out again.
namespace QVControlBarGeometry {

inline constexpr double kBarRestingLine = 15.0;
inline constexpr double kHeaderRestingLine = 45.0;
// How far above the display's top the header's lower edge ends when it slides out.
inline constexpr double kHeaderHiddenGap = 15.0;
// Full screen and channel mode lift the bar off the screen's edge; the separate window lowers the header.
inline constexpr double kFullScreenBarLift = 10.0;
inline constexpr double kSeparateWindowHeaderDrop = 25.0;

struct Frames {
    QRectF barStart;
    QRectF barEnd;
    QRectF headerStart;
    QRectF headerEnd;
};

// The start and end frames of the bar and the header over `display` in `playMode` (0 main window, 1 full screen,
// 2 separate window, 3 idle); `hide` picks the slide out.
Frames animationFrames(const QRectF& display, int playMode, const QSizeF& bar, const QSizeF& header, bool hide);

} // namespace QVControlBarGeometry
