/*
 * Turns mouse presses and drags into a value within a range and draws the bar and knob for it. The
 * press decides whether to track at all, trackTo() converts each pointer position to a value and
 * announces it, and the release ends the drag. The cell's mouse-down flag carries one fact from
 * press to release: that this press paused a playing movie, which must then be started again.
 */
#include "playback/MovieBar/QVSlider.h"

#include "playback/MovieBar/QVPlayControlDelegate.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {
constexpr double kPlainKnobWidth = 20.0;
} // namespace

QVSlider::QVSlider(int tag, QWidget* parent)
    : QWidget(parent)
    , mTag(tag)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void QVSlider::settingImageToSliderCellImageforKnob(const QImage& bar, const QImage& knob)
{
    mCreateNewCell.setImageToSliderBar(bar);
    mCreateNewCell.setImageSliderKnob(knob);
    update();
}

void QVSlider::setRange(double minimum, double maximum)
{
    mMinimum = minimum;
    mMaximum = std::max(minimum, maximum);
    // The held value is clamped again to the new range, without a sliderAction(), since the user
    // did not move anything.
    setDoubleValue(mValue);
}

void QVSlider::setDoubleValue(double value)
{
    const double held = std::clamp(value, mMinimum, mMaximum);
    if (held == mValue)
        return;
    mValue = held;
    update();
}

double QVSlider::fraction() const
{
    // An empty range would divide by zero, so it puts the knob at the left end.
    return mMaximum > mMinimum ? (mValue - mMinimum) / (mMaximum - mMinimum) : 0.0;
}

double QVSlider::valueAt(double x) const
{
    const double travel = std::max(1.0, width() - kPlainKnobWidth);
    // The pointer stands for the knob's centre, hence the half knob width. In a 220-point slider,
    // x = 60 gives (60 - 10) / 200 = 0.25, which is 20 in a range of 0 to 80.
    const double share = std::clamp((x - kPlainKnobWidth / 2) / travel, 0.0, 1.0);
    return mMinimum + share * (mMaximum - mMinimum);
}

QRectF QVSlider::baseKnobRect() const
{
    return mCreateNewCell.baseKnobRect(QRectF(rect()), fraction());
}

QRectF QVSlider::knobRect() const
{
    return mCreateNewCell.knobRectFlipped(baseKnobRect());
}

void QVSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QImage bar = mCreateNewCell.sliderBarImage();
    if (!bar.isNull())
        painter.drawImage(mCreateNewCell.barRect(QRectF(rect())), bar);
    const QImage knob = mCreateNewCell.knobImage();
    if (!knob.isNull())
        painter.drawImage(knobRect().topLeft(), knob);
}

void QVSlider::redrawSuperview()
{
    if (QWidget* parent = parentWidget())
        parent->update();
    update();
}

void QVSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    redrawSuperview();
    if (mDelegate && mDelegate->getPlayState() && mTag == kPositionTag) {
        mCreateNewCell.setMouseDownFlag(true);
        mDelegate->setPlayState(false);
        mDelegate->setPlayPauseImage();
    } else {
        mCreateNewCell.setMouseDownFlag(false);
    }
    const QPointF point = event->position();
    const QRectF base = baseKnobRect();
    // Only the horizontal position counts: the knob's own centre height replaces the pointer's.
    const bool onKnob = mCreateNewCell.knobGrabRect(base).contains(QPointF(point.x(), base.center().y()));
    // A click on the knob of a paused position slider, or of the volume slider, changes nothing.
    if (onKnob && !mCreateNewCell.mouseDownFlag()) {
        mTracking = false;
        return;
    }
    mTracking = true;
    // Pressing 3 points right of the knob's centre stores 3, which trackTo() takes off again, so
    // the value holds still until the pointer moves. A press on the bare track stores 0 and brings
    // the knob's centre to the pointer.
    mGrabOffset = onKnob ? point.x() - base.center().x() : 0.0;
    trackTo(point.x());
}

void QVSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!mTracking)
        return;
    redrawSuperview();
    trackTo(event->position().x());
}

void QVSlider::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that changed nothing left tracking off, so its release announces nothing either.
    if (!mTracking || event->button() != Qt::LeftButton)
        return;
    mTracking = false;
    // The drag that paused a playing movie ends: it plays again, and the last action seeks with the playing flag
    // back on, which starts the movie at the new place.
    if (mCreateNewCell.mouseDownFlag() && mDelegate) {
        mDelegate->playFromCurrentPosition();
        mDelegate->setPlayState(true);
        mDelegate->setPlayPauseImage();
    }
    mCreateNewCell.setMouseDownFlag(false);
    Q_EMIT sliderAction();
}

void QVSlider::trackTo(double x)
{
    setDoubleValue(valueAt(x - mGrabOffset));
    Q_EMIT sliderAction();
}
