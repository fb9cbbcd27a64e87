#include "views/Controls/QVScrollView.h"

#include <QEvent>
#include <QPainter>

QVScrollView::QVScrollView(QWidget* parent)
    : QScrollArea(parent)
{
}

bool QVScrollView::event(QEvent* event)
{
    const bool handled = QScrollArea::event(event);
    if (event->type() == QEvent::Paint) {
        // The ring only: the frame's inside stays as the scroll area painted it.
        QPainter painter(this);
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.8);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    return handled;
}
