#pragma once

#include <QAbstractButton>
#include <QImage>

class QTimer;
class QVPlayControlDelegate;

// The movie bar's forward (tag 1) and rewind (tag 0) buttons. A click asks for the next or previous item (or a
// frame step); held down, the button asks for fast play every held interval, the level rising 1, 2, 3 and
// staying at 3. Releasing after a hold returns to the normal rate, unless the movie ended (forward) or a held
// rewind reached the start, in which case the release counts as a click. Main thread only.
class QVPlayControlButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Tag : int { kRewindTag = 0, kForwardTag = 1 };
    static constexpr int kHoldIntervalMs = 1000;
    static constexpr int kMaxLevel = 3;

    explicit QVPlayControlButton(int tag, QWidget* parent = nullptr);
    ~QVPlayControlButton() override;

    int tag() const { return mTag; }
    void setDelegate(QVPlayControlDelegate* delegate) { mDelegate = delegate; }
    void setPicture(const QImage& picture);
    // Tests shorten the held interval.
    void setHoldInterval(int ms) { mHoldIntervalMs = ms; }

    bool isFastForwarded() const { return mIsFastForwarded; }
    bool isFastRewinded() const { return mIsFastRewinded; }
    bool isHoldTimerRunning() const { return mForwardTimer || mRewindTimer; }

    void setFastForwardTimer();
    void setFastRewindTimer();
    // One held interval passed.
    void fastForward();
    void fastRewind();
    void mouseupWithForward();
    void mouseupWitheRewind();
    void timerInvalidation();
    void highlight(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QTimer* startHoldTimer(void (QVPlayControlButton::*tick)());

    QTimer* mForwardTimer = nullptr; // child while held
    QTimer* mRewindTimer = nullptr; // child while held
    bool mIsFastForwarded = false;
    bool mIsFastRewinded = false;
    int mForwardCount = 0;
    int mRewindCount = 0;
    int mTag = 0;
    int mHoldIntervalMs = kHoldIntervalMs;
    QVPlayControlDelegate* mDelegate = nullptr; // not owned
    QImage mPicture;
};
