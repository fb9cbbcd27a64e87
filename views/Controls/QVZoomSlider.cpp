/*
 * Paints a slider from a stretched track picture, a knob picture and a focus ring, leaving the
 * handling of input to QSlider.
 */
#include "views/Controls/QVZoomSlider.h"

#include "views/Controls/QVFocusRing.h"
#include "views/Controls/QVNamedImage.h"

#include <QPainter>
#include <QStyle>

QVZoomSlider::QVZoomSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
}

QSize QVZoomSlider::sizeHint() const
{
    return { QVNamedImage::naturalSize(kTrackImage).width() + 10, 19 };
}

QPointF QVZoomSlider::knobOrigin(int value, int minimum, int maximum, int width)
{
    const int knobWidth = QVNamedImage::naturalSize(kKnobImage).width();
    // The 4 leaves 2 free at each end: at width 100 with a knob 10 wide the span is 86, so x runs
    // from 2 to 88. Too narrow a slider gets span 0, which holds the knob at 2.
    const int span = std::max(0, width - knobWidth - 4);
    return { 2.0 + QStyle::sliderPositionFromValue(minimum, maximum, value, span), 4.0 };
}

void QVZoomSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QVNamedImage::drawInto(
        painter, kTrackImage, QRectF(5, 7, width() - 10, QVNamedImage::naturalSize(kTrackImage).height()));
    QVNamedImage::drawAt(painter, kKnobImage, knobOrigin(sliderPosition(), minimum(), maximum(), width()));
    QVFocusRing::drawIfFocused(painter, rect(), *this);
}
