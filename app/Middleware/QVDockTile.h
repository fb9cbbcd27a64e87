#pragma once

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>

class QVImageStore;

// The launcher tile drawn while a scheduled launch downloads: the application icon, a progress bar along its
// bottom edge and, top right, a badge with the number of items downloaded. Pure drawing; any thread.
namespace QVDockTile {

inline constexpr int kTileSize = 128;
inline const QString kApplicationIcon = QStringLiteral("NSApplicationIcon");
inline const QString kBarFillImage = QStringLiteral("thumbnail_progressIndicator_3");

struct Counters {
    int max = 0;
    int min = 0;
    int current = 0;
    int downloaded = 0;
};

// The bar's frame, and the part of its inside the fill covers; both null when no bar is drawn (nothing is
// expected, or everything expected has left the downloading list).
QRectF barFrame(const Counters& counters);
QRectF barFill(const Counters& counters);

struct BadgeLayout {
    QString imageName; // the badge background for this many digits
    QPointF imageOrigin; // its top-left corner on the tile
    QPointF textOrigin; // the top-left corner of the number's text
};
// Where the badge for number goes on a tile of tileSize, given the number's drawn text size and the badge
// picture's size.
BadgeLayout badgeLayout(int number, QSize tileSize, QSizeF textSize, QSize badgeSize = {});

// The font of the badge's number.
QFont badgeFont();

// Draws the badge for number onto image.
void tagImage(QImage& image, int number, QVImageStore& images);
// The whole tile for these counters.
QImage render(const Counters& counters, QVImageStore& images);

} // namespace QVDockTile
