/*
 * Works out where a slider's bar and knob go. A value maps to a place through a plain 20-point
 * knob alone, and a knob picture is then centred on that rectangle, so its size does not change
 * the travel.
 */
#include "playback/MovieBar/QVControllerSliderCell.h"

#include <algorithm>

namespace {
// The standard knob's width: the knob travels as a standard one does, whatever its picture.
constexpr double kPlainKnobWidth = 20.0;
} // namespace

QRectF QVControllerSliderCell::baseKnobRect(const QRectF& bounds, double fraction) const
{
    const double travel = std::max(0.0, bounds.width() - kPlainKnobWidth);
    // A 120-point track has 100 points of travel, so a fraction of 0.25 puts the knob's left edge
    // 25 points in. A control narrower than the knob has no travel.
    const double x = bounds.x() + travel * std::clamp(fraction, 0.0, 1.0);
    return QRectF(x, bounds.y(), kPlainKnobWidth, bounds.height());
}

QRectF QVControllerSliderCell::knobRectFlipped(const QRectF& baseRect) const
{
    if (mKnobImage.isNull())
        return baseRect;
    const QSizeF size = mKnobImage.deviceIndependentSize();
    return QRectF(baseRect.x() - (size.width() - baseRect.width()) / 2,
        baseRect.y() - (size.height() - baseRect.height()) / 2, size.width(), size.height());
}

QRectF QVControllerSliderCell::barRect(const QRectF& bounds) const
{
    const double height = mSliderBarImage.isNull() ? 0.0 : mSliderBarImage.deviceIndependentSize().height();
    return QRectF(bounds.x() + 5, bounds.y() + (bounds.height() - height) / 2, bounds.width() - 9, height);
}

QRectF QVControllerSliderCell::knobGrabRect(const QRectF& baseRect) const
{
    return QRectF(baseRect.x() + 5, baseRect.y(), baseRect.width() - 10, baseRect.height());
}
