#pragma once

#include <QPoint>
#include <QWidget>

class QVActivateButtonDelegate;

// A stepper drawn from whole pictures: normal, disabled, and the upper or lower half pressed. A press in the
// upper half steps up, in the lower half down, and sends valueChanged; the pressed picture shows (for one
// paint) only when the delegate answers that the buttons are active. Main thread.
class QVStepper : public QWidget {
    Q_OBJECT

public:
    explicit QVStepper(QWidget* parent = nullptr);

    // Not owned; the delegate (the editor that holds the stepper) outlives it. Null is ignored.
    void setDelegate(QVActivateButtonDelegate* delegate);

    void setRange(int minimum, int maximum);
    void setValue(int value);
    int value() const { return mValue; }
    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }

    int buttonState() const { return mMouseDown; }
    // The picture for a state, the pressed point deciding the half (frame in the stepper's coordinates).
    static QString imageNameFor(int state, const QPoint& pressedPoint, const QRect& frame);

    QSize sizeHint() const override;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QVActivateButtonDelegate* mDelegate = nullptr;
    int mMouseDown = 1;
    QPoint mMouseDownPoint;
    int mValue = 0;
    int mMinimum = 0;
    int mMaximum = 59;
};
