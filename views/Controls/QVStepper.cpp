/*
 * Steps a bounded number by one for each press on the upper or lower half of a picture. Each
 * change passes through setValue, which clamps it and signals only a real change. The picture
 * follows mMouseDown: 0 is disabled, 1 normal and 2 pressed, with mMouseDownPoint telling the
 * half; a press sets 2 and the next paint puts it back to 1.
 */
#include "views/Controls/QVStepper.h"

#include "views/Controls/QVActivateButtonDelegate.h"
#include "views/Controls/QVNamedImage.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

QVStepper::QVStepper(QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(sizeHint());
}

QSize QVStepper::sizeHint() const
{
    return QVNamedImage::naturalSize(QStringLiteral("stepperControl_normal"));
}

void QVStepper::setDelegate(QVActivateButtonDelegate* delegate)
{
    if (delegate)
        mDelegate = delegate;
}

void QVStepper::setRange(int minimum, int maximum)
{
    mMinimum = minimum;
    // A maximum below the minimum is raised to it, as std::clamp needs ordered bounds; setValue
    // then pulls the old value into the range and signals if it moved.
    mMaximum = std::max(minimum, maximum);
    setValue(mValue);
}

void QVStepper::setValue(int value)
{
    const int bounded = std::clamp(value, mMinimum, mMaximum);
    if (bounded == mValue)
        return;
    mValue = bounded;
    Q_EMIT valueChanged(mValue);
}

QString QVStepper::imageNameFor(int state, const QPoint& pressedPoint, const QRect& frame)
{
    if (state == 1)
        return QStringLiteral("stepperControl_normal");
    if (state == 2) {
        const QRect upperHalf(frame.x(), frame.y(), frame.width(), frame.height() / 2);
        return upperHalf.contains(pressedPoint) ? QStringLiteral("stepperControl_ClickUP")
                                                : QStringLiteral("stepperControl_ClickDown");
    }
    return QStringLiteral("stepperControl_disable");
}

void QVStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QVNamedImage::drawAt(painter, imageNameFor(mMouseDown, mMouseDownPoint, rect()), QPointF(0, 0));
    // Reset without an update(), so the pressed picture stays on screen until something else
    // causes a paint.
    if (mMouseDown == 2)
        mMouseDown = 1;
}

void QVStepper::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (mDelegate && mDelegate->isActivateButtonNeeded()) {
        mMouseDown = 2;
        mMouseDownPoint = point;
        update();
    }
    if (!isEnabled())
        return;
    setValue(point.y() < height() / 2 ? mValue + 1 : mValue - 1);
}

void QVStepper::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        mMouseDown = isEnabled() ? 1 : 0;
        update();
    }
    QWidget::changeEvent(event);
}
