#pragma once

#include <QRectF>

class QPainter;
class QWidget;

// The ring the image-drawn controls show around what has the keyboard, in the palette's highlight colour; their
// pictures have no focused look of their own. Main thread.
namespace QVFocusRing {

// Draws the ring inside `frame` when `control` has the keyboard focus; nothing otherwise.
void drawIfFocused(QPainter& painter, const QRectF& frame, const QWidget& control);

} // namespace QVFocusRing
