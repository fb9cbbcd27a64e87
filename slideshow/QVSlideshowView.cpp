/*
 * Runs a photo show as a cycle of two timers. The display timer holds a photo for its delay, then
 * nextImage loads the following one and starts a transition, which the second timer repaints until
 * its time is up. endTransition then makes the target the current photo and either restarts the
 * display timer or ends the show. Once mEnded is set, the display timer cannot be started again,
 * so a view plays one show. Music follows the widget's visibility rather than the timers.
 */
#include "slideshow/QVSlideshowView.h"

#include "core/QVSlideShowAggregate.h"
#include "slideshow/QVMusicPlayer.h"
#include "slideshow/QVSlideshowPlaylist.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcView, "quorvel.slideshow.view", QtInfoMsg)

bool isLoneModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}
} // namespace

QVSlideshowView::QVSlideshowView(QWidget* parent)
    : QWidget(parent)
    , mTransition(std::make_unique<QVTransitionHelper>(size()))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent has to cover the whole widget each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    mClock = [steady] { return double(steady->nsecsElapsed()) / 1e9; };

    mTransitionTimer.setTimerType(Qt::PreciseTimer);
    mTransitionTimer.setInterval(kTransitionTimerMs);
    connect(&mTransitionTimer, &QTimer::timeout, this, &QVSlideshowView::timerFired);
    connect(&mDisplayTimer, &QTimer::timeout, this, &QVSlideshowView::displayTimeout);
}

QVSlideshowView::~QVSlideshowView()
{
    if (mMusic)
        mMusic->stop();
}

void QVSlideshowView::setImages(const QStringList& images)
{
    mImages = images;
    mImageIndex = 0;
    if (mImages.isEmpty()) {
        mImageLayer.reset();
        return;
    }
    mImageLayer.emplace(mImages.first(), size());
    update();
}

void QVSlideshowView::setDelays(const QList<double>& delays)
{
    mDelays = delays;
    // Starts the countdown for the current photo, which is why setPlaylist sets the delays last,
    // when photos and transitions are in place.
    startDisplayTimer(delayOfImage(mImageIndex));
}

void QVSlideshowView::setDelay(float delay)
{
    mDelay = delay;
    startDisplayTimer(delay);
}

void QVSlideshowView::setDelegate(QVSlideshowViewDelegate* delegate)
{
    if (delegate)
        mDelegate = delegate;
}

void QVSlideshowView::setMusicPlayer(std::unique_ptr<QVMusicPlayer> player)
{
    if (mMusic)
        mMusic->stop();
    mMusic = std::move(player);
}

void QVSlideshowView::setAudioFile(const QString& path)
{
    if (mMusic)
        mMusic->stop();
    mAudioFile = path;
    // A hidden view only remembers the path; showEvent starts the music later.
    if (mMusic && !mAudioFile.isEmpty() && isVisible())
        mMusic->playLooping(mAudioFile);
}

void QVSlideshowView::setPlaylist(const QVSlideshowPlaylist& playlist)
{
    setImages(playlist.images);
    setTransitions(playlist.transitions);
    setAudioFile(playlist.audioFilePath);
    setDelays(playlist.delays);
}

double QVSlideshowView::delayOfImage(int index) const
{
    return index >= 0 && index < mDelays.size() ? mDelays.at(index) : double(mDelay);
}

void QVSlideshowView::startDisplayTimer(double seconds)
{
    if (mEnded)
        return;
    // Delays come from saved user data: a zero or negative one would make the timer spin.
    const double delay = QVSlideShowAggregate::clampedTimeDelay(seconds);
    mDisplayTimer.start(static_cast<int>(std::lround(delay * 1000.0)));
}

void QVSlideshowView::displayTimeout()
{
    nextImage();
}

void QVSlideshowView::nextImage()
{
    // The display timer repeats, so a timeout that comes during a transition or after the end must
    // not load another photo.
    if (mDoingTransition || mEnded || mImages.isEmpty() || !mImageLayer)
        return;
    const int next = (mImageIndex + 1) % int(mImages.size());
    mTargetImageLayer.emplace(mImages.at(next), size());
    beginTransitionFromTo(mImageLayer->layerImage(), mTargetImageLayer->layerImage());
}

void QVSlideshowView::beginTransitionFromTo(const QImage& from, const QImage& to)
{
    // The delay covers only the still photo; endTransition starts the next countdown once the
    // transition is over.
    mDisplayTimer.stop();
    if (mImageIndex < mTransitions.size()) {
        const int number = mTransitions.at(mImageIndex);
        if (mTransition->startTransition(number, from, to)) {
            mDoingTransition = true;
            mTransitionTimer.start();
            // The start time is read after startTransition returns, so time spent preparing it
            // does not shorten the visible transition.
            mBase = mClock();
            return;
        }
        qCWarning(lcView) << "unknown transition" << number << "; showing the next photo directly";
    }
    endTransition();
}

void QVSlideshowView::timerFired()
{
    // Progress is measured by the clock, not by counting ticks, so late ticks drop frames instead
    // of stretching the transition.
    if (mDoingTransition && float(secondsSinceBase()) >= QVTransitionHelper::kTransitionSeconds)
        endTransition();
    update();
}

void QVSlideshowView::endTransition()
{
    if (mTargetImageLayer) {
        mImageLayer = std::move(mTargetImageLayer);
        // Moving from an optional leaves it engaged, so it is emptied explicitly; otherwise the
        // next call would take a moved-from layer for a new target.
        mTargetImageLayer.reset();
    }
    mTransition->stopTransition();
    mTransitionTimer.stop();
    mDoingTransition = false;
    ++mImageIndex;
    const int count = int(mImages.size());
    // With three photos and no looping, index 1 continues (1 < 2) and index 2 ends the show at
    // once, without a delay of its own. With looping, index 3 wraps to 0. The max keeps the modulo
    // valid for an empty list.
    if (mLoop || mImageIndex < count - 1) {
        mImageIndex %= std::max(1, count);
        startDisplayTimer(delayOfImage(mImageIndex));
    } else {
        mDisplayTimer.stop();
        end();
    }
    update();
}

void QVSlideshowView::end()
{
    if (mEnded)
        return;
    // Set first: completing the transition below may reach the end of the show and come back here.
    mEnded = true;
    if (mDoingTransition)
        endTransition();
    mDisplayTimer.stop();
    mTransitionTimer.stop();
    // The delegate's isPreview decides here, not the view's own flag; without a delegate the music
    // stops.
    if (mMusic && !(mDelegate && mDelegate->isPreview()))
        mMusic->stop();
    // Called last, when the timers are stopped and the state is settled, because the delegate may
    // schedule the view's removal.
    if (mDelegate)
        mDelegate->endSlideshow();
}

QImage QVSlideshowView::currentFrame()
{
    if (mDoingTransition)
        return mTransition->transitionImageAtTime(float(secondsSinceBase()));
    return mImageLayer ? mImageLayer->layerImage() : QImage();
}

void QVSlideshowView::keyPressEvent(QKeyEvent* event)
{
    // A lone Shift or Control is not a key press a viewer means to end the show with.
    if (isLoneModifier(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    end();
}

void QVSlideshowView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The running transition was prepared for the old size, so the show ends before its helper is
    // replaced.
    if (mDoingTransition)
        end();
    mTransition = std::make_unique<QVTransitionHelper>(size());
    // The index can lie past the list: a lone photo shown without looping ends with index 1.
    if (!mImages.isEmpty() && mImageIndex >= 0 && mImageIndex < mImages.size())
        mImageLayer.emplace(mImages.at(mImageIndex), size());
}

void QVSlideshowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage frame = currentFrame();
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    if (frame.size() == size()) {
        painter.drawImage(QPoint(0, 0), frame);
    } else {
        // A layer made for another size is stretched over the whole widget.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), frame);
    }
}

void QVSlideshowView::showEvent(QShowEvent* event)
{
    if (mMusic && !mAudioFile.isEmpty() && !mEnded)
        mMusic->playLooping(mAudioFile);
    QWidget::showEvent(event);
}

void QVSlideshowView::hideEvent(QHideEvent* event)
{
    // Only the music stops; the slide timers keep running while the view is hidden.
    if (mMusic)
        mMusic->stop();
    QWidget::hideEvent(event);
}
