/*
 * Draws a one-pixel outline just inside its edges and repaints only when the colour really
 * changes.
 */
#include "playback/Info/QVDescriptionBox.h"

#include <QPainter>

QVDescriptionBox::QVDescriptionBox(QWidget* parent)
    : QFrame(parent)
    , mBorderColor(QColor::fromRgbF(0.1f, 0.1f, 0.1f, 0.95f))
{
    setFrameShape(QFrame::NoFrame);
}

void QVDescriptionBox::setBorderColor(const QColor& color)
{
    if (color == mBorderColor)
        return;
    mBorderColor = color;
    update();
}

void QVDescriptionBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(mBorderColor, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen covers one pixel more than the rectangle's size, so a box 100 wide is drawn
    // with 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
