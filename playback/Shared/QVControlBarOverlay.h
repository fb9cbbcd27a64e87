#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAbstractAnimation;
class QParallelAnimationGroup;
class QVBarTimer;
class QVPlayController;
class QWidget;

// The header (title, site, stars) and the control bar floating over the item a player shows. They slide in when
// the pointer moves over the picture and slide out 5 seconds after the last movement, sooner once the pointer has
// left; they stay while the pointer rests on the bar. Both ride on the display view as child widgets, so they
// follow it into the main window, the separate window and full screen and need no compositor. Main thread only.
class QVControlBarOverlay : public QObject {
    Q_OBJECT
public:
    static constexpr int kHideDelayMs = 5000;
    static constexpr int kLeaveDelayMainWindowMs = 100;
    static constexpr int kLeaveDelayOtherMs = 1000;
    static constexpr int kSlideDurationMs = 1000;

    // Where the pointer is, in the display view's coordinates.
    using PointerLocator = std::function<QPoint(const QWidget* view)>;

    explicit QVControlBarOverlay(QVPlayController& player);
    ~QVControlBarOverlay() override;

    // Replaces the hide timer (taken over); tests hand in one driven by their own clock.
    void setHideTimer(QVBarTimer* timer);
    QVBarTimer* hideTimer() const { return mTimerForMouseAction; }
    void setPointerLocator(PointerLocator locator);
    // The slide running now, if any.
    QAbstractAnimation* slideAnimation() const;
    bool isAnimating() const;
    // Header and bar are over the picture (sliding or resting).
    bool isShown() const { return mShown; }

    // The pointer moved over the picture: restarts the idle time and shows the bar.
    void mouseMovedOnScreen();
    void addViewAndAnimate();
    // The hide timer fired: the bar stays while the pointer rests on it, else it slides out.
    void removeViewFromQtView();
    // The pointer left the picture: the remaining idle time drops.
    void decreaseTimer();
    // A bar control was used: the idle time starts again; the bar is left as it is.
    void timerForMouseMovement();
    void invalidataMouseTimer();
    // The header's texts changed (another item, an edit): while it is over the picture it takes the size its texts
    // need, centred again, sliding or resting.
    void fitHeader();
    // Takes header and bar off the picture at once.
    void removeAnimationWindow();
    // Takes header and bar down and stops the idle time; `stopSlide` also stops a slide under way.
    void takeDown(bool stopSlide);
    // The pointer is left of or below the picture.
    bool isMouseExited() const;

    // A window-modal dialog (a sheet) hangs on the window.
    static bool hasAttachedSheet(const QWidget* window);

private:
    void restartHideTimer(int intervalMs);
    void startSlide(bool hide);
    void animationDidEnd();
    QPoint pointerInView(const QWidget* view) const;

    QVPlayController& mPlayer;
    QVBarTimer* mTimerForMouseAction = nullptr; // child
    QPointer<QParallelAnimationGroup> mAnimation; // child while it lives
    PointerLocator mPointerLocator;
    bool mShown = false;
    bool mHiding = false; // the slide under way takes header and bar out
};
