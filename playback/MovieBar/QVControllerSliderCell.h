#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>

// The drawing state of a player slider: its bar and knob pictures, where the knob sits, and whether the drag in
// progress paused a playing movie.
class QVControllerSliderCell {
public:
    void setImageToSliderBar(const QImage& image) { mSliderBarImage = image; }
    void setImageSliderKnob(const QImage& image) { mKnobImage = image; }
    QImage sliderBarImage() const { return mSliderBarImage; }
    QImage knobImage() const { return mKnobImage; }
    void setMouseDownFlag(bool down) { mIsMouseDown = down; }
    bool mouseDownFlag() const { return mIsMouseDown; }

    // The standard knob's rectangle for the value's share of the track (20 points wide, as high as the control).
    QRectF baseKnobRect(const QRectF& bounds, double fraction) const;
    // The knob picture's rectangle, centred on the plain rectangle.
    QRectF knobRectFlipped(const QRectF& baseRect) const;
    // Where the bar picture is drawn: 5 points in from the left, 9 narrower, the picture's height, centred.
    QRectF barRect(const QRectF& bounds) const;
    // A press here grabs the knob (its plain rectangle narrowed by 5 points each side).
    QRectF knobGrabRect(const QRectF& baseRect) const;

private:
    QImage mKnobImage;
    QImage mSliderBarImage;
    bool mIsMouseDown = false;
};
