#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

class QPainter;

// Draws the image store's pictures on widgets at the painter's pixel ratio, so they stay crisp on HiDPI
// screens. Main thread (painting).
namespace QVNamedImage {

QImage imageFor(QPainter& painter, const QString& name);
QSize naturalSize(const QString& name);
// At natural size, the top-left corner at the point.
void drawAt(QPainter& painter, const QString& name, const QPointF& topLeft);
// Stretched into the rectangle.
void drawInto(QPainter& painter, const QString& name, const QRectF& target);

} // namespace QVNamedImage
