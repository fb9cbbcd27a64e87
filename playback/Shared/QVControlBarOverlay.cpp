/*
 * Slides the control bar and the header into the player's display view when the pointer moves, and
 * out again when the hide timer fires. mouseMovedOnScreen() restarts the timer and calls
 * addViewAndAnimate(); the timeout reaches removeViewFromQtView(), which starts the slide out, and
 * animationDidEnd() then takes both widgets down. mShown, mHiding, the timer and the current
 * animation are the state these steps share, and while a slide runs neither another show nor a
 * timed hide begins. The widgets belong to the player and are children of the display view only
 * while shown.
 */
#include "playback/Shared/QVControlBarOverlay.h"

#include "playback/Handler/QVPlayHandler.h"
#include "playback/Shared/QVBarTimer.h"
#include "playback/Shared/QVControlBarGeometry.h"
#include "playback/Shared/QVPlayController.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWidget>

QVControlBarOverlay::QVControlBarOverlay(QVPlayController& player)
    : QObject(&player)
    , mPlayer(player)
{
    // The other methods use the timer without a null check, so one is set from the start.
    setHideTimer(new QVRunLoopBarTimer);
}

QVControlBarOverlay::~QVControlBarOverlay()
{
    if (mAnimation)
        mAnimation->stop();
}

// Takes ownership of timer and deletes the previous one. It must not be null, nor the timer
// already held, which would be deleted before use.
void QVControlBarOverlay::setHideTimer(QVBarTimer* timer)
{
    delete mTimerForMouseAction;
    mTimerForMouseAction = timer;
    timer->setParent(this);
    connect(timer, &QVBarTimer::timeout, this, &QVControlBarOverlay::removeViewFromQtView);
}

void QVControlBarOverlay::setPointerLocator(PointerLocator locator)
{
    mPointerLocator = std::move(locator);
}

QAbstractAnimation* QVControlBarOverlay::slideAnimation() const
{
    return mAnimation.data();
}

bool QVControlBarOverlay::isAnimating() const
{
    return mAnimation && mAnimation->state() == QAbstractAnimation::Running;
}

// A sheet here is a visible window-modal window whose parent is the given window or a widget
// inside it. No window means no sheet.
bool QVControlBarOverlay::hasAttachedSheet(const QWidget* window)
{
    if (!window)
        return false;
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* candidate : windows) {
        if (candidate == window || !candidate->isVisible() || candidate->windowModality() != Qt::WindowModal)
            continue;
        const QWidget* owner = candidate->parentWidget();
        if (owner && owner->window() == window)
            return true;
    }
    return false;
}

QPoint QVControlBarOverlay::pointerInView(const QWidget* view) const
{
    // Without a locator set, the real cursor position is used.
    return mPointerLocator ? mPointerLocator(view) : view->mapFromGlobal(QCursor::pos());
}

bool QVControlBarOverlay::isMouseExited() const
{
    const QWidget* view = mPlayer.getDisplayView();
    if (!view)
        return true;
    const QPoint point = pointerInView(view);
    return point.x() < 0 || point.y() >= view->height();
}

void QVControlBarOverlay::restartHideTimer(int intervalMs)
{
    mTimerForMouseAction->stop();
    mTimerForMouseAction->start(intervalMs);
}

// ---- showing ----

void QVControlBarOverlay::mouseMovedOnScreen()
{
    // Stopped before the checks, so when nothing may show the timer stays off.
    mTimerForMouseAction->stop();
    const int mode = mPlayer.getPlayMode();
    const QVPlayHandler* handler = mPlayer.playHandler();
    const QWidget* mainWindow = handler ? handler->getMainWindow() : nullptr;
    const bool shows = mode == QVPlayController::kModeSeparateWindow || mode == QVPlayController::kModeFullScreen
        || (mode == QVPlayController::kModeMainWindow && !hasAttachedSheet(mainWindow));
    // Nothing shows over a fade to or from black, nor under the channel list.
    if (!shows || mPlayer.ischannelWindowPresent() || mPlayer.isFadeInRunning() || mPlayer.isFadeOutRunning())
        return;
    // Restarted even when the bar is already up and addViewAndAnimate() does nothing; this is what
    // keeps the bar there while the pointer moves.
    restartHideTimer(kHideDelayMs);
    addViewAndAnimate();
}

void QVControlBarOverlay::addViewAndAnimate()
{
    QWidget* view = mPlayer.getDisplayView();
    QWidget* bar = mPlayer.controlBarView();
    QWidget* header = mPlayer.headerView();
    if (!view || !bar || !header || mShown || isAnimating() || isMouseExited())
        return;
    removeAnimationWindow();
    mPlayer.setPlayPauseImage();
    const QVPlayHandler* handler = mPlayer.playHandler();
    // The separate window and full screen show the bar even while the main window has a sheet, but
    // then with the mode buttons off.
    mPlayer.setModeButtonsEnabled(!hasAttachedSheet(handler ? handler->getMainWindow() : nullptr));

    if (bar->parentWidget() != view)
        bar->setParent(view);
    if (header->parentWidget() != view)
        header->setParent(view);
    // The texts first: the header is sized to them.
    mPlayer.setMediaTitle();
    header->resize(header->sizeHint().boundedTo(view->size()));
    const auto frames = QVControlBarGeometry::animationFrames(
        QRectF(view->rect()), mPlayer.getPlayMode(), QSizeF(bar->size()), QSizeF(header->size()), false);
    // Both are placed at their start frames before being shown, so they do not flash where they
    // last were. setParent() hides a widget, hence the explicit show().
    bar->setGeometry(frames.barStart.toRect());
    header->setGeometry(frames.headerStart.toRect());
    bar->show();
    bar->raise();
    header->show();
    header->raise();
    mShown = true;
    startSlide(false);
}

void QVControlBarOverlay::startSlide(bool hide)
{
    QWidget* view = mPlayer.getDisplayView();
    QWidget* bar = mPlayer.controlBarView();
    QWidget* header = mPlayer.headerView();
    // The earlier group is stopped first, so that two slides never set the same geometry.
    if (mAnimation) {
        mAnimation->stop();
        mAnimation->deleteLater();
    }
    if (!view || !bar || !header)
        return;
    // Remembered for fitHeader(), which needs the direction of a slide under way.
    mHiding = hide;
    const auto frames = QVControlBarGeometry::animationFrames(
        QRectF(view->rect()), mPlayer.getPlayMode(), QSizeF(bar->size()), QSizeF(header->size()), hide);
    auto* group = new QParallelAnimationGroup(this);
    const std::pair<QWidget*, std::pair<QRectF, QRectF>> slides[]
        = { { bar, { frames.barStart, frames.barEnd } }, { header, { frames.headerStart, frames.headerEnd } } };
    for (const auto& [target, path] : slides) {
        auto* slide = new QPropertyAnimation(target, "geometry", group);
        slide->setStartValue(path.first.toRect());
        slide->setEndValue(path.second.toRect());
        slide->setDuration(kSlideDurationMs);
        slide->setEasingCurve(QEasingCurve::InQuad);
        group->addAnimation(slide);
    }
    // Only the slide out has an end to handle; after sliding in, the widgets simply stay at their
    // end frames.
    if (hide)
        connect(group, &QAbstractAnimation::finished, this, &QVControlBarOverlay::animationDidEnd);
    mAnimation = group;
    group->start();
}

// Adapts the shown header to a changed size hint. At rest it goes straight to its end frame;
// during a slide only the header's animation gets new frames, and the bar's goes on untouched.
void QVControlBarOverlay::fitHeader()
{
    QWidget* view = mPlayer.getDisplayView();
    QWidget* bar = mPlayer.controlBarView();
    QWidget* header = mPlayer.headerView();
    if (!mShown || !view || !bar || !header || header->parentWidget() != view)
        return;
    const QSize fitted = header->sizeHint().boundedTo(view->size());
    if (fitted == header->size())
        return;
    const bool sliding = isAnimating();
    // The hide frames are taken only while sliding out; otherwise headerEnd is the resting place,
    // which the branch for a header at rest uses.
    const auto frames = QVControlBarGeometry::animationFrames(
        QRectF(view->rect()), mPlayer.getPlayMode(), QSizeF(bar->size()), QSizeF(fitted), sliding && mHiding);
    if (!sliding) {
        header->setGeometry(frames.headerEnd.toRect());
        return;
    }
    // The header's slide goes on from where it is, between the frames of its new size.
    for (int i = 0; i < mAnimation->animationCount(); ++i) {
        auto* slide = qobject_cast<QPropertyAnimation*>(mAnimation->animationAt(i));
        if (slide && slide->targetObject() == header) {
            slide->setStartValue(frames.headerStart.toRect());
            slide->setEndValue(frames.headerEnd.toRect());
        }
    }
}

// ---- hiding ----

void QVControlBarOverlay::removeViewFromQtView()
{
    const QWidget* view = mPlayer.getDisplayView();
    // The timer repeats, so a timeout that comes during a slide is merely skipped and the next one
    // tries again.
    if (!mShown || isAnimating() || !view)
        return;
    if (mPlayer.getViewRect().contains(pointerInView(view))) {
        // Resting on the bar: it stays, and the idle time starts again.
        mouseMovedOnScreen();
        return;
    }
    startSlide(true);
    // With the slide out under way nothing is left to time; the next pointer movement starts the
    // timer again.
    mTimerForMouseAction->stop();
}

// Reached only when a slide out has run to its end.
void QVControlBarOverlay::animationDidEnd()
{
    removeAnimationWindow();
    mPlayer.acceptMouseEvent();
}

// Replaces the idle time left with the leave delay for the current mode. A stopped timer stays
// stopped, and a running slide is not disturbed.
void QVControlBarOverlay::decreaseTimer()
{
    if (!mTimerForMouseAction->isActive() || isAnimating())
        return;
    restartHideTimer(
        mPlayer.getPlayMode() == QVPlayController::kModeMainWindow ? kLeaveDelayMainWindowMs : kLeaveDelayOtherMs);
}

void QVControlBarOverlay::timerForMouseMovement()
{
    restartHideTimer(kHideDelayMs);
}

void QVControlBarOverlay::invalidataMouseTimer()
{
    mTimerForMouseAction->stop();
}

void QVControlBarOverlay::removeAnimationWindow()
{
    // Header and bar are the player's and go back to it, so they outlive any display view.
    for (QWidget* part : { mPlayer.controlBarView(), mPlayer.headerView() }) {
        if (!part)
            continue;
        // A widget without a parent is a window of its own, so each is hidden before it is
        // detached.
        part->hide();
        part->setParent(nullptr);
    }
    mShown = false;
}

// Removes the widgets at once, without a slide. With stopSlide a running slide is halted too, and
// as it does not reach its end, animationDidEnd() is not called; otherwise a slide out runs on and
// still calls it.
void QVControlBarOverlay::takeDown(bool stopSlide)
{
    removeAnimationWindow();
    mTimerForMouseAction->stop();
    if (stopSlide && isAnimating())
        mAnimation->stop();
}
