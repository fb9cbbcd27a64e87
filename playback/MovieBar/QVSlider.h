#pragma once

#include "playback/MovieBar/QVControllerSliderCell.h"

#include <QWidget>

class QVPlayControlDelegate;

// The movie bar's picture-drawn slider: the position slider (tag 1, whole seconds) and the volume slider (tag 0).
// A press on the track jumps there and drags; a press on the knob of a paused position slider or of the volume
// slider leaves the value alone. Dragging the position slider of a playing movie pauses it until the release.
// Every value the user sets is announced with sliderAction(). Main thread only.
class QVSlider : public QWidget {
    Q_OBJECT
public:
    enum Tag : int { kVolumeTag = 0, kPositionTag = 1 };

    explicit QVSlider(int tag, QWidget* parent = nullptr);

    int tag() const { return mTag; }
    void setDelegate(QVPlayControlDelegate* delegate) { mDelegate = delegate; }
    void settingImageToSliderCellImageforKnob(const QImage& bar, const QImage& knob);
    QVControllerSliderCell& cell() { return mCreateNewCell; }

    // The value stays within the range; a range whose maximum is below its minimum takes the minimum for both.
    void setRange(double minimum, double maximum);
    double minValue() const { return mMinimum; }
    double maxValue() const { return mMaximum; }
    void setDoubleValue(double value);
    double doubleValue() const { return mValue; }

    // The knob's picture rectangle now, in the slider's coordinates.
    QRectF knobRect() const;
    bool isTracking() const { return mTracking; }

Q_SIGNALS:
    void sliderAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    double fraction() const;
    double valueAt(double x) const;
    QRectF baseKnobRect() const;
    void trackTo(double x);
    void redrawSuperview();

    QVControllerSliderCell mCreateNewCell;
    QVPlayControlDelegate* mDelegate = nullptr; // not owned
    int mTag = 0;
    double mMinimum = 0.0;
    double mMaximum = 1.0;
    double mValue = 0.0;
    bool mTracking = false;
    double mGrabOffset = 0.0; // where in the knob the press landed, so a drag does not make it jump
};
