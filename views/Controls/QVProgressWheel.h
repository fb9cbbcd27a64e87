#pragma once

#include <QTimer>
#include <QWidget>

// The small spinning wheel of the main window's status band: twelve spokes, the leading one darkest, turning
// one spoke a tick while animated. It draws nothing while stopped, so that a hidden or idle wheel costs nothing.
// Main thread only.
class QVProgressWheel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSpokes = 12;
    static constexpr int kTickMs = 83; // about twelve steps a second, one full turn a second
    static constexpr int kSide = 16;

    explicit QVProgressWheel(QWidget* parent = nullptr);

    // Starting begins a turn from the top; stopping keeps the wheel where it stands.
    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return mTimer.isActive(); }
    // The leading spoke, 0 at the top, counted clockwise.
    int phase() const { return mPhase; }
    // One step of the turn (the timer's tick).
    void advance();

    QSize sizeHint() const override { return { kSide, kSide }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer mTimer;
    int mPhase = 0;
};
