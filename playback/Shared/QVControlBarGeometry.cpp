#include "playback/Shared/QVControlBarGeometry.h"

#include <cmath>

namespace QVControlBarGeometry {

Frames animationFrames(const QRectF& display, int playMode, const QSizeF& bar, const QSizeF& header, bool hide)
{
    constexpr int kMainWindow = 0;
    constexpr int kSeparateWindow = 2;
    const bool windowed = playMode == kMainWindow || playMode == kSeparateWindow;
    const double bottom = display.bottom() - (windowed ? 0.0 : kFullScreenBarLift);
    const double top = display.top() + (playMode == kSeparateWindow ? kSeparateWindowHeaderDrop : 0.0);

    // The bar is centred on whole points: half the display's width in whole points, less half the bar's width,
    // truncated.
    const double half = std::floor(display.width() / 2.0);
    const double barX = display.x() + std::trunc(half - bar.width() / 2.0);
    // The header is centred on the display's width alone, to the fraction.
    const double headerX = display.width() / 2.0 - header.width() / 2.0;

    const double barShown = bottom - kBarRestingLine - bar.height();
    const double headerShown = top + kHeaderRestingLine - header.height();
    Frames frames;
    if (!hide) {
        frames.barStart = QRectF(QPointF(barX, bottom - kBarRestingLine), bar);
        frames.barEnd = QRectF(QPointF(barX, barShown), bar);
        frames.headerStart = QRectF(QPointF(headerX, top - 2.0 * header.height()), header);
        frames.headerEnd = QRectF(QPointF(headerX, headerShown), header);
    } else {
        frames.barStart = QRectF(QPointF(barX, barShown), bar);
        frames.barEnd = QRectF(QPointF(barX, bottom), bar);
        frames.headerStart = QRectF(QPointF(headerX, headerShown), header);
        frames.headerEnd = QRectF(QPointF(headerX, top - kHeaderHiddenGap - header.height()), header);
    }
    return frames;
}

} // namespace QVControlBarGeometry
