/*
 * Translates pointer, wheel, key and remote input into calls on the movie player, and holds the
 * movie bar as a child widget. The Qt pointer events pass only positions on to the pointer
 * methods, which decide from the last exit and the bottom band whether to signal a movement. The
 * player and the bar are held by guarded pointers that turn null when their objects go, so the
 * handlers test them before use.
 */
#include "playback/Movie/QVQTMovieView.h"

#include "core/QVMediaItem.h"
#include "platform/RemoteCode.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/MovieBar/QVPlayControlButton.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {
constexpr int kBarMargin = 15;
constexpr int kWheelNotch = 120;
} // namespace

QVQTMovieView::QVQTMovieView(QWidget* parent)
    : MovieView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends move events only while a button is down, and the movie bar would
    // not learn of plain pointer movement.
    setMouseTracking(true);
}

QVQTMovieView::~QVQTMovieView()
{
    // QWidget deletes its children, so the bar must be detached here before the base destructor
    // runs. If it has meanwhile been given another parent, it is left alone.
    if (mControlBar && mControlBar->parentWidget() == this) {
        mControlBar->hide();
        mControlBar->setParent(nullptr);
    }
}

void QVQTMovieView::setControlBar(QWidget* bar)
{
    mControlBar = bar;
    if (!bar)
        return;
    // Hidden until the pointer moves over the picture; the player's overlay slides it in and out.
    bar->hide();
    bar->setParent(this);
    placeControlBar();
}

void QVQTMovieView::placeControlBar()
{
    if (!mControlBar)
        return;
    const int height = mControlBar->sizeHint().height();
    // The bar follows the view between 200 and 720: a view 400 wide gives 370, one 1000 wide gives
    // 720, and one 210 wide gives 200. Only the size is set here, not the position.
    const int width = std::max(200, std::min(this->width() - 2 * kBarMargin, 720));
    mControlBar->resize(width, height);
}

void QVQTMovieView::resizeEvent(QResizeEvent* event)
{
    MovieView::resizeEvent(event);
    // A bar resting for the old size would sit wrong: it goes, and the next movement brings it back in place.
    if (mControlBar && mControlBar->isVisible() && mPlayer)
        mPlayer->removeCustomWindowForNotification();
    placeControlBar();
}

void QVQTMovieView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept(); // no contextual menu on the movie
}

// ---- pointer ----

void QVQTMovieView::enterEvent(QEnterEvent* event)
{
    MovieView::enterEvent(event);
    pointerEntered();
}

void QVQTMovieView::leaveEvent(QEvent* event)
{
    MovieView::leaveEvent(event);
    // A leave event carries no position, so the cursor is asked where it is now; the point may lie
    // outside the view.
    pointerExited(mapFromGlobal(QCursor::pos()));
}

void QVQTMovieView::mouseMoveEvent(QMouseEvent* event)
{
    pointerMoved(event->position().toPoint());
}

void QVQTMovieView::pointerEntered()
{
    mIsMouseExited = false;
}

void QVQTMovieView::pointerExited(const QPoint& point)
{
    mIsMouseExited = true;
    if (mPlayer)
        mPlayer->decreaseTimer();
    // Without a player the exit is handled as in a window.
    const bool fullScreen = mPlayer && mPlayer->getPlayMode() == QVPlayController::kModeFullScreen;
    if (!fullScreen) {
        mIncrementor = kWindowBand;
        return;
    }
    // Left over the top or the right edge: the bar keeps its own timing. Over the bottom or left: it goes now.
    const bool overTopOrRight = point.x() >= 0 && point.y() <= height();
    if (overTopOrRight)
        return;
    if (mPlayer)
        mPlayer->removeCustomWindowForNotification();
    Q_EMIT pointerLeftBottom();
    mIncrementor = kFullScreenBand;
}

void QVQTMovieView::pointerMoved(const QPoint& point)
{
    // The sensitive area leaves out a band along the bottom while the pointer comes back in that way.
    const QRect sensitive(0, 0, width(), height() - mIncrementor);
    const QWidget* top = window();
    if (sensitive.contains(point) && !(top && top->isMinimized()) && point.x() > 0 && point.y() > 0
        && !mIsMouseExited) {
        mIncrementor = 0;
        Q_EMIT mouseMovedOnScreen();
    }
}

// ---- clicks and wheel ----

void QVQTMovieView::mousePressEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // Presses over the movie bar are left to it, so using the bar does not also toggle the movie.
    if (!mPlayer || event->button() != Qt::LeftButton || mPlayer->mouseInRect(point))
        return;
    const QWidget* top = window();
    if (rect().contains(point) && !(top && top->isMinimized()))
        mPlayer->toggleMoviePlay(mPlayer->getState() == QVPlayController::kStatePlaying);
}

void QVQTMovieView::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!mPlayer)
        return;
    const bool wasPlaying = mPlayer->getState() == QVPlayController::kStatePlaying;
    // Qt reports 120 for one notch of a common wheel. A delta of 240 gives 2 notches and so
    // stepFrames(-2).
    const int notches = event->angleDelta().y() / kWheelNotch;
    // Rolling towards the user moves the movie on, away from the user moves it back, a frame a notch.
    if (notches != 0)
        mPlayer->engine()->stepFrames(-notches);
    // The argument is the state to toggle away from: true stops, false starts. Passing the
    // opposite of the earlier state therefore brings that state back after the step, whereas a
    // click passes the current state to change it.
    mPlayer->toggleMoviePlay(!wasPlaying);
}

// ---- keys ----

void QVQTMovieView::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // nothing goes on to other responders
    if (!mPlayer)
        return;
    const int key = event->key();
    // On macOS Qt reports the Command key as ControlModifier, so the same test serves there.
    const bool command = event->modifiers() & Qt::ControlModifier;
    if (key == Qt::Key_Escape && !command) {
        if (mPlayer->getPlayMode() != QVPlayController::kModeSeparateWindow)
            mPlayer->changeToThumbNail();
        return;
    }
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !command) {
        // mIsclicked alternates with each press, but a playing movie is stopped whatever the flag
        // says. It starts out true, so the first press takes the stopping branch.
        if (mIsclicked || mPlayer->getPlayState()) {
            mPlayer->toggleMoviePlay(true);
            mIsclicked = false;
        } else {
            mPlayer->toggleMoviePlay(false);
            mIsclicked = true;
        }
        return;
    }
    if (!command)
        return;
    if (key == Qt::Key_Left)
        mPlayer->onRewindBtnClk();
    else if (key == Qt::Key_Right)
        mPlayer->onForwardBtnClk();
    else if (key == Qt::Key_I && mPlayer->isInFullScreen())
        Q_EMIT itemInfoRequested();
}

// ---- remote ----

void QVQTMovieView::onRemoteButtonDown(int code)
{
    if (!mPlayer)
        return;
    QVMovieController* player = mPlayer;
    // Read before any button action, because the play button's feedback must name the change about
    // to happen: a playing movie shows pause.
    const bool playing = player->getPlayState();
    const bool video = player->getItemType() == QVMediaItem::kVideoItem;
    switch (code) {
    case RemoteCode::kPlus:
    case RemoteCode::kMinus:
        player->changeVolume(code == RemoteCode::kPlus);
        player->displayVisualFeedback(QVMovieController::kFeedbackVolume);
        break;
    case RemoteCode::kMenu:
        player->changeToThumbNail();
        break;
    case RemoteCode::kPlay:
        player->displayVisualFeedback(playing ? QVMovieController::kFeedbackPause : QVMovieController::kFeedbackPlay);
        player->onPauseBtnClk();
        break;
    case RemoteCode::kRight:
        // The same button skips within a video but changes the picture for other items. The skip
        // is confirmed with a picture only while the video is not playing.
        if (video) {
            if (!playing)
                player->displayVisualFeedback(QVMovieController::kFeedbackForward);
            player->onForwardBtnClk();
        } else {
            player->displayNextImage();
        }
        break;
    case RemoteCode::kLeft:
        if (video) {
            if (!playing)
                player->displayVisualFeedback(QVMovieController::kFeedbackRewind);
            player->onRewindBtnClk();
        } else {
            player->displayPreviousImage();
        }
        break;
    case RemoteCode::kRightHeld:
    case RemoteCode::kLeftHeld:
        if (video) {
            const bool forward = code == RemoteCode::kRightHeld;
            player->displayVisualFeedback(
                forward ? QVMovieController::kFeedbackForward : QVMovieController::kFeedbackRewind);
            // Holding lights the bar's own button and starts its repeat timer; remoteUp must
            // follow with the matching direction to end both.
            QVPlayControlButton* button = player->getBtnController(forward);
            button->highlight(true);
            if (forward)
                button->setFastForwardTimer();
            else
                button->setFastRewindTimer();
        }
        break;
    case RemoteCode::kMenuHeld:
        if (player->getPlayMode() == QVPlayController::kModeFullScreen)
            player->onChannelModeBtnClk();
        break;
    default:
        break;
    }
}

void QVQTMovieView::remoteUp(bool rewind)
{
    if (!mPlayer)
        return;
    // getBtnController takes true for forward, the reverse of this method's flag, hence the
    // negation.
    QVPlayControlButton* button = mPlayer->getBtnController(!rewind);
    button->highlight(false);
    if (rewind)
        button->mouseupWitheRewind();
    else
        button->mouseupWithForward();
}
