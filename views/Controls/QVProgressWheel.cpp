/*
 * A timer moves a phase counter round the spokes, and painting turns that phase into a fade.
 * Starting, stopping and stepping change the state and ask for a redraw; the timer's own running
 * state is the only record of whether the wheel is animated.
 */
#include "views/Controls/QVProgressWheel.h"

#include <QPainter>

#include <algorithm>

QVProgressWheel::QVProgressWheel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressIndicatingWheel"));
    setFixedSize(kSide, kSide);
    mTimer.setInterval(kTickMs);
    connect(&mTimer, &QTimer::timeout, this, &QVProgressWheel::advance);
}

void QVProgressWheel::startAnimation()
{
    mPhase = 0;
    mTimer.start();
    update();
}

void QVProgressWheel::stopAnimation()
{
    mTimer.stop();
    // This redraw wipes the spokes, since paintEvent() draws nothing once the timer has stopped.
    update();
}

void QVProgressWheel::advance()
{
    mPhase = (mPhase + 1) % kSpokes;
    update();
}

void QVProgressWheel::paintEvent(QPaintEvent*)
{
    if (!isAnimating())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setWidthF(side / 9.0);
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        // The leading spoke is darkest; those behind it fade out.
        const int behind = (mPhase - spoke + kSpokes) % kSpokes;
        QColor colour = pen.color();
        // With phase 2, spoke 0 is 2 behind and gets 1 - 2/12 = 0.83; spoke 3 is 11 behind and its
        // 0.08 is raised to 0.15, so that it stays visible.
        colour.setAlphaF(std::max(0.15, 1.0 - behind / static_cast<double>(kSpokes)));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(spoke * 360.0 / kSpokes);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.44));
        painter.restore();
    }
}
