#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QSizeF>

#include <functional>

class QPainter;

// Pictures made for drawing on a device of a given pixel ratio (2 on a HiDPI screen, 1.25 or 1.5 on scaled ones):
// their pixels are the size in points times the ratio, and they carry the ratio, so a painter on them works in
// points and they are drawn back at their size in points, sharp. A ratio of 0 or less counts as 1.
namespace QVDeviceImage {

// The pixels `logical` points take at this ratio, rounded up so that nothing of the picture is cut.
QSize pixelSize(const QSizeF& logical, qreal devicePixelRatio);
// A transparent image of `logical` points at this ratio.
QImage image(const QSize& logical, qreal devicePixelRatio, QImage::Format format = QImage::Format_ARGB32_Premultiplied);
// A transparent pixmap of `logical` points at this ratio (main thread only).
QPixmap pixmap(const QSize& logical, qreal devicePixelRatio);
// An icon of `logical` points that `draw` paints in points, made at 1, 2 and 3 pixels a point, so that it is sharp
// on plain and HiDPI screens alike and only scaled down in between (main thread only).
QIcon icon(const QSize& logical, const std::function<void(QPainter&)>& draw);

} // namespace QVDeviceImage
