/*
 * Tells a click from a hold with a repeating timer that lives from press to release. Each tick
 * raises a level, hands it to the delegate and sets the hold flag; the release deletes the timer
 * and reads that flag to choose between returning to the normal rate and sending a click. Forward
 * and rewind keep separate timers, counts and flags.
 */
#include "playback/MovieBar/QVPlayControlButton.h"

#include "playback/MovieBar/QVPlayControlDelegate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QVPlayControlButton::QVPlayControlButton(int tag, QWidget* parent)
    : QAbstractButton(parent)
    , mTag(tag)
{
    setFocusPolicy(Qt::NoFocus);
}

QVPlayControlButton::~QVPlayControlButton() = default;

void QVPlayControlButton::setPicture(const QImage& picture)
{
    mPicture = picture;
    updateGeometry();
    update();
}

QSize QVPlayControlButton::sizeHint() const
{
    return mPicture.isNull() ? QSize(24, 24) : mPicture.deviceIndependentSize().toSize();
}

void QVPlayControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (isDown())
        painter.setOpacity(0.6);
    if (!mPicture.isNull())
        painter.drawImage(rect(), mPicture);
}

void QVPlayControlButton::highlight(bool on)
{
    setDown(on);
}

void QVPlayControlButton::mousePressEvent(QMouseEvent* event)
{
    // Ignoring the event lets it travel on to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The button neither tracks nor sends its action itself: the release decides between a click and a hold.
    highlight(true);
    if (mTag == kForwardTag)
        setFastForwardTimer();
    else if (mTag == kRewindTag)
        setFastRewindTimer();
}

void QVPlayControlButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    highlight(false);
    if (mTag == kForwardTag)
        mouseupWithForward();
    else if (mTag == kRewindTag)
        mouseupWitheRewind();
}

QTimer* QVPlayControlButton::startHoldTimer(void (QVPlayControlButton::*tick)())
{
    // The interval is read here, at the press, so a change made during a hold takes effect with
    // the next one.
    auto* timer = new QTimer(this);
    timer->setInterval(mHoldIntervalMs);
    connect(timer, &QTimer::timeout, this, tick);
    timer->start();
    return timer;
}

void QVPlayControlButton::setFastForwardTimer()
{
    mIsFastForwarded = false;
    mForwardCount = 0;
    // A timer that is already running is kept, so a repeated press cannot start a second one; only
    // the level and the flag start over.
    if (!mForwardTimer)
        mForwardTimer = startHoldTimer(&QVPlayControlButton::fastForward);
}

void QVPlayControlButton::setFastRewindTimer()
{
    mIsFastRewinded = false;
    mRewindCount = 0;
    if (!mRewindTimer)
        mRewindTimer = startHoldTimer(&QVPlayControlButton::fastRewind);
}

void QVPlayControlButton::fastForward()
{
    if (mForwardCount < kMaxLevel)
        ++mForwardCount;
    if (mDelegate)
        mDelegate->fastForward(mForwardCount);
    mIsFastForwarded = true;
}

void QVPlayControlButton::fastRewind()
{
    if (mRewindCount < kMaxLevel)
        ++mRewindCount;
    if (mDelegate)
        mDelegate->fastRewind(mRewindCount);
    mIsFastRewinded = true;
}

void QVPlayControlButton::mouseupWithForward()
{
    // The timer goes before the delegate is called, so no tick can raise the speed again after the
    // release.
    delete mForwardTimer;
    mForwardTimer = nullptr;
    // With a 1000 ms interval, a hold of 2.5 seconds has sent levels 1 and 2 and ends here at the
    // normal rate. A press of 0.4 seconds had no tick, so it falls through to the click.
    if (mIsFastForwarded && mDelegate && !mDelegate->isMovieDone()) {
        mDelegate->playWithNormalRate();
        mIsFastForwarded = false;
        return;
    }
    // The delegate still sees the hold flag while it handles the click.
    if (mDelegate)
        mDelegate->onForwardBtnClk();
    mIsFastForwarded = false;
    mForwardCount = 0;
}

void QVPlayControlButton::mouseupWitheRewind()
{
    delete mRewindTimer;
    mRewindTimer = nullptr;
    if (mIsFastRewinded && mDelegate && !mDelegate->isMovieStarted()) {
        mDelegate->playWithNormalRate();
        mIsFastRewinded = false;
        return;
    }
    // A held rewind that reached the start is still flagged here, so the delegate plays on from the start.
    if (mDelegate)
        mDelegate->onRewindBtnClk();
    mIsFastRewinded = false;
    mRewindCount = 0;
}

// Ends a hold without telling the delegate anything. The hold flags stay as they are, so a release
// that still arrives is judged by them.
void QVPlayControlButton::timerInvalidation()
{
    delete mForwardTimer;
    mForwardTimer = nullptr;
    delete mRewindTimer;
    mRewindTimer = nullptr;
    highlight(false);
}
