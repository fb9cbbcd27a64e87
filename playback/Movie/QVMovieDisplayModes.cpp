// The movie player's display modes: the switch between full screen and the window modes through black, the way
// back to the browser, the separate window with its remembered frame, and the close and leave-full-screen
// commands.
#include "playback/Movie/QVMovieController.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/UserDefaults.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieMessage.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVPlayerPictures.h"
#include "playback/MovieBar/QVSlider.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Serves as the minimum of the separate window and as its opening size when no frame is
// remembered.
constexpr QSize kSeperateWindowSize(500, 400);
// Divides the slider's value at the first sinking tick: from 1.0 the step is 0.05.
constexpr int kFadeTicks = 20;

// The window mode the preferences ask for when full screen ends: the separate window, or else the main window.
int windowModeOfPreference()
{
    // Any stored value but the separate window, full screen and an unset preference included,
    // gives the main window, so leaving full screen cannot lead straight back into it.
    const auto preference = UserDefaults::standardUserDefaults().integerValue(kWindowForVideoDisplay);
    return preference == QVPlayController::kModeSeparateWindow ? QVPlayController::kModeSeparateWindow
                                                               : QVPlayController::kModeMainWindow;
}
} // namespace

void QVMovieController::showModeButtonPicture(const QString& picture)
{
    mModeBtn->setIcon(QIcon(QPixmap::fromImage(QVPlayerPictures::picture(picture))));
}

void QVMovieController::setModeButtonsEnabled(bool enabled)
{
    mModeBtn->setEnabled(enabled);
}

// Leaves the view hidden and without a parent, so deleting its former window cannot delete it too.
// The engine is not touched; whoever wants the picture back must put the view in a window and show
// it.
void QVMovieController::detachDisplayView()
{
    if (!mQTmovieDisplayView)
        return;
    removeAnimationWindow();
    mQTmovieDisplayView->hide();
    mQTmovieDisplayView->setParent(nullptr);
}

// ---- switching modes ----

void QVMovieController::changeToFullScreen()
{
    const bool playing = getState() == kStatePlaying || getState() == kStatePaused;
    // Nothing to move without a movie; and a fade back from full screen already under way is left alone.
    if (!playing || mPlayMode == kModeIdle || (mPlayMode == kModeFullScreen && isFadeInRunning()))
        return;
    // Set before the fade starts because fadeIn reads it on every tick: true moves the movie to a
    // window mode at the end and keeps the volume slider still, false leads to the browser.
    setChangeToFullScreenState(true);
    // Sends the last tick of fadeOut to PlayMovieInDifferentState; left true, it would start the
    // movie as a first play from the browser.
    mIsPlayFromApp = false;
    createFadeWindow();
    if (mPlayMode == kModeFullScreen) {
        // Full screen saved no chat status and hid no menu bar, so there is nothing to give back.
        showModeButtonPicture(QVPlayerPictures::kfullScreenModeImage);
        createFadeInTimer();
    } else {
        createFadeOutTimer();
        showModeButtonPicture(QVPlayerPictures::kWindowModeImage);
    }
}

// One tick of the way into full screen. While the fade window is below full alpha it takes one
// more step; after that, or with no fade window at all, the switch happens at once and the timers
// end.
void QVMovieController::fadeOut()
{
    if (fadeWindow() && fadeAlpha() < 1.0) {
        setAlphaValueToFadeWindow();
        return;
    }
    if (mIsPlayFromApp)
        playMovieWithFadeEffect();
    else if (getState() != kStateNothingLoaded)
        PlayMovieInDifferentState();
    timerInvalidation();
    // Comes after the switch, which has changed mPlayMode by now, so the program is told the new
    // mode and not the one being left.
    QVAppStatus::appStatus().setAppMode(mPlayMode);
}

void QVMovieController::playMovieWithFadeEffect()
{
    addAndRemoveObserver(false);
    createFullScreenWindow();
    addSubviewToDisplayWindow(mQTmovieDisplayView);
    showModeButtonPicture(QVPlayerPictures::kWindowModeImage);
    const auto item = getMediaItem();
    playMovie(item ? item->filePath() : QString());
}

// One tick of the way out of full screen, towards a window mode or the browser. The tick that
// finds the alpha at 1.0, or no fade window, does the actual move.
void QVMovieController::fadeIn()
{
    if (fadeWindow() && fadeAlpha() < 1.0) {
        if (mIsMovieDone) {
            // A finished movie has no picture to darken gradually, so the alpha jumps to its end
            // and the next tick completes the change.
            setFadeAlpha(1.0);
        } else {
            removeAnimationWindow();
            setAlphaValueToFadeWindow();
        }
        // Leaving for the browser, the volume slider sinks with the picture; the movie's own volume stays.
        const double volume = mVolumeSlider->doubleValue();
        if (volume > 0 && !mIsChangeToFullScreenBtnClkd) {
            // With a first fade from 1.0 the step stays 0.05, so a later fade from 0.5 is down
            // after about ten ticks. The test for a volume above 0 ends the sinking.
            if (mFadeVolumeStep < 0)
                mFadeVolumeStep = volume / kFadeTicks;
            mVolumeSlider->setDoubleValue(volume - mFadeVolumeStep);
        }
        return;
    }
    stopFadeInTimer();
    if (mIsChangeToFullScreenBtnClkd) {
        PlayMovieInDifferentState();
        // Checked again because the move has just rebuilt the display. window() is whichever
        // top-level window now holds the view, the main or the separate one.
        if (mQTmovieDisplayView) {
            mQTmovieDisplayView->window()->raise();
            mQTmovieDisplayView->window()->activateWindow();
        }
    } else {
        changeToBrowserView();
        removeQtView();
    }
    timerInvalidation();
    QVAppStatus::appStatus().setAppMode(mPlayMode);
}

// Turns either window mode into full screen, and full screen into the preferred window mode. Each
// path frees the view from its old window, sets the new mode, and then the same item is played
// again with the same list.
void QVMovieController::PlayMovieInDifferentState()
{
    if (mPlayMode != kModeFullScreen) {
        if (mPlayMode == kModeSeparateWindow) {
            detachDisplayView();
            closeSeperateWindow();
        } else {
            detachDisplayView();
            // The content pane gets its browser back while the movie goes on.
            if (mPlayHandler)
                mPlayHandler->removeQTviewForThumbnail(false);
        }
        setPlayMode(kModeFullScreen);
    } else {
        if (isInfoPanelVisible())
            removeInfoPanel();
        addAndRemoveObserver(false);
        if (mPlayHandler)
            mPlayHandler->selectOutLineNode(getAggregate().aggregate());
        if (mChannelModeController)
            mChannelModeController->setAggregate();
        setPlayMode(windowModeOfPreference());
        if (mPlayMode == kModeMainWindow && mPlayHandler)
            mPlayHandler->tellToolBarToDisableSearch();
        // The view has to leave before its full-screen window is removed, or it would still be a
        // child of the window going away.
        detachDisplayView();
        removeFullScreenWindow();
        // This desktop hid no menu bar or dock for full screen, so none comes back here.
        if (mPlayHandler)
            mPlayHandler->makeOrderFront();
    }
    removeVisualFeedbackWindow();
    // Set here as well as in changeToFullScreen, so a direct call leaves the same state behind.
    setChangeToFullScreenState(true);
    mIsPlayFromApp = false;
    // Must stay last: by now mPlayMode holds the new mode and the view is free to be placed again.
    playItemOfAggregate(getMediaItem(), getAggregate());
}

// ---- leaving ----

void QVMovieController::changeToThumbNail()
{
    // A second request while the first is still fading is dropped, so the fade is not started
    // twice.
    if (mIsPressed)
        return;
    mIsPressed = true;
    // Makes fadeIn take its browser branch, even when a mode switch had set the flag earlier.
    setChangeToFullScreenState(false);
    if (mPlayMode != kModeFullScreen) {
        changeToBrowserView();
        removeQtView();
        return;
    }
    // Full screen leaves in two stages: play stops here and the fade begins, then the last tick of
    // fadeIn calls changeToBrowserView and removeQtView, which the window modes run directly
    // above.
    setPlayState(false);
    createFadeWindow();
    createFadeInTimer();
}

// Silences and stops the movie and closes the separate window, but leaves the movie view to
// removeQtView, which the callers here run next. The play mode is replaced at the very end because
// the tests before it need the mode being left.
void QVMovieController::changeToBrowserView()
{
    QVPlayController::changeToBrowserView();
    // Goes to the engine directly; the slider and mMovieVolume are not written here.
    mEngine->setVolume(0);
    setPlayState(false);
    // Ends a held fast rate, whose text is cleared with it.
    mFastForwardBtn->timerInvalidation();
    mPlayRateText->clear();
    if (mPlayMode == kModeFullScreen)
        removeVisualFeedbackWindow();
    if (mSeperateWindow) {
        detachDisplayView();
        closeSeperateWindow();
    }
    if (mPlayMode == kModeMainWindow)
        QVAppStatus::appStatus().setAppMode(QVAppStatus::kModeNoPlayback);
    // The next play follows the preference again.
    setPlayMode(static_cast<int>(UserDefaults::standardUserDefaults().integerValue(kWindowForVideoDisplay)));
}

// Answers true when the command was used up here, by closing one layer or ending playback, and
// false when neither full screen nor a visible separate window is up. The timers and child window
// are cleared in both cases.
bool QVMovieController::isWindowClosed()
{
    timerInvalidation();
    removeChildWindowForDelegate();
    const bool fullScreenUp = mPlayMode == kModeFullScreen && displayWindow();
    const bool separateUp = mPlayMode == kModeSeparateWindow && mSeperateWindow && mSeperateWindow->isVisible();
    if (!fullScreenUp && !separateUp)
        return false;
    // One layer at a time: the information panel, then the channel list, then playback.
    if (isInfoPanelVisible()) {
        removeInfoPanel();
        acceptMouseEvent();
        return true;
    }
    if (ischannelWindowPresent()) {
        mChannelModeController->removeChannelWindow();
        return true;
    }
    // The separate window is closed without changeToBrowserView, so the play mode is not reset
    // from the preference on this path.
    if (mPlayMode == kModeSeparateWindow) {
        detachDisplayView();
        closeSeperateWindow();
    } else {
        changeToBrowserView();
    }
    removeQtView();
    return true;
}

// Leaves full screen at once, without a fade. Unlike isWindowClosed, an open channel list does not
// use up the command: the list goes and playback ends in the same call. False means another mode
// or nothing loaded.
bool QVMovieController::switchToNormalMode()
{
    timerInvalidation();
    removeChildWindowForDelegate();
    if (mPlayMode != kModeFullScreen || getState() == kStateNothingLoaded)
        return false;
    if (ischannelWindowPresent())
        mChannelModeController->removeChannelWindow();
    changeToBrowserView();
    removeQtView();
    return true;
}

// ---- the overlay's movie parts ----

void QVMovieController::removeCustomWindowForNotification()
{
    // With the information panel up nothing is removed, neither the base class's window nor the
    // feedback picture.
    if (isInfoPanelVisible())
        return;
    QVPlayController::removeCustomWindowForNotification();
    removeVisualFeedbackWindow();
    // Gives the keyboard back to the movie view.
    if (mQTmovieDisplayView)
        mQTmovieDisplayView->setFocus();
}

void QVMovieController::removeOverlayWindow()
{
    QVPlayController::removeOverlayWindow();
    stopTimers();
}

// ---- the separate window ----

void QVMovieController::createSeperateWindowAndAddQTView()
{
    createDisplayView();
    if (!mSeperateWindow) {
        auto* window = new QWidget;
        window->setObjectName(QStringLiteral("separatePlayWindow"));
        // Closing must not delete the window by itself; closeSeperateWindow does that later, after
        // the view has been taken out.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setMinimumSize(kSeperateWindowSize);
        QPalette gray = window->palette();
        gray.setColor(QPalette::Window, Qt::gray);
        window->setPalette(gray);
        window->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        mSeperateWindow = window;
        shareMenuShortcuts(window);
        // geometry() and setGeometry() both leave out the title bar and borders, so saving and
        // restoring does not make the window creep.
        if (!mSeperateWindowframe.isEmpty()) {
            window->setGeometry(mSeperateWindowframe);
        } else {
            window->resize(kSeperateWindowSize);
            // Centred in the area free of panels: for 1920 x 1080 at the origin, (959, 539) minus
            // (249, 199) puts the corner at (710, 340).
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                window->move(screen->availableGeometry().center() - window->rect().center());
        }
    }
    watchDisplayWindow(mSeperateWindow);
    // A message left from a deleted movie goes.
    for (QVMovieMessage* old : mSeperateWindow->findChildren<QVMovieMessage*>())
        delete old;
    // Adding to the layout also makes the window the view's parent; a view already there is not
    // added twice. The show() after it is needed because detachDisplayView hides the view.
    if (mQTmovieDisplayView->parentWidget() != mSeperateWindow)
        mSeperateWindow->layout()->addWidget(mQTmovieDisplayView);
    mQTmovieDisplayView->show();
    const auto item = getMediaItem();
    mSeperateWindow->setWindowTitle(item ? item->titleForDisplay() : QString());
    mSeperateWindow->show();
    mSeperateWindow->raise();
    mSeperateWindow->activateWindow();
    mSeperateWindow->setMouseTracking(true);
    mQTmovieDisplayView->setFocus();
}

// Safe to call repeatedly, as it returns when no window is left. The view is taken out first, and
// the frame is read while the window still stands.
void QVMovieController::closeSeperateWindow()
{
    if (!mSeperateWindow)
        return;
    QWidget* window = mSeperateWindow.data();
    if (mQTmovieDisplayView && mQTmovieDisplayView->window() == window)
        detachDisplayView();
    watchDisplayWindow(nullptr);
    mSeperateWindowframe = window->geometry();
    // Cleared before hiding, so events caused by hide() no longer match in eventFilter and cannot
    // change the frame just saved.
    mSeperateWindow = nullptr;
    // An invalid size makes the resize rule take a fresh starting size for the next window.
    mSeperateWindowSize = QSize();
    window->hide();
    // It may be the window whose own event brought us here.
    window->deleteLater();
}

// Does nothing unless the preference has changed since the window was opened for play.
void QVMovieController::removeSeperateWindow()
{
    if (mPreferenceOptionIsChanged)
        removeLastPlayWindow();
}

// Uses up the changed-preference flag even when no window exists. A view inside the window is
// deleted with it, and its QPointer then reads null; the engine is not stopped here.
void QVMovieController::removeLastPlayWindow()
{
    setPreferenceOptionIsChanged(false);
    if (!mSeperateWindow)
        return;
    if (mQTmovieDisplayView && mQTmovieDisplayView->window() == mSeperateWindow) {
        detachDisplayView();
        delete mQTmovieDisplayView.data();
    }
    closeSeperateWindow();
}

// Differs from removeLastPlayWindow in ending the movie through removeQtView and switching the
// observers off, instead of just deleting the view.
void QVMovieController::removeSeperateWindowAndRemoveMovie()
{
    if (!mPreferenceOptionIsChanged)
        return;
    setPreferenceOptionIsChanged(false);
    if (!mSeperateWindow)
        return;
    removeQtView();
    addAndRemoveObserver(false);
    QVAppStatus::appStatus().setAppMode(mPlayMode);
    closeSeperateWindow();
}

void QVMovieController::applySeperateWindowResizeRule()
{
    if (!mSeperateWindow || !mSeperateWindow->isVisible())
        return;
    // Measured from the size last agreed, not the event's: the window system may still deliver sizes that our
    // own correction has already replaced.
    const QSize proposed = mSeperateWindow->size();
    // The first drag event has nothing to be measured against, so its size becomes the agreed one
    // and passes unchanged.
    if (!mSeperateWindowSize.isValid())
        mSeperateWindowSize = proposed;
    // Also ends the round after a correction, when the corrected size comes back as an event.
    if (proposed == mSeperateWindowSize)
        return;
    // Agreed 800 x 600 and delivered 800 x 650, the rule gets both sizes; its answer becomes the
    // agreed size, and the window is resized if it differs from 800 x 650.
    mSeperateWindowSize = windowWillResizeToSize(kModeSeparateWindow, mSeperateWindowSize, proposed);
    if (mSeperateWindowSize != proposed)
        mSeperateWindow->resize(mSeperateWindowSize);
}

// Follows the separate window's close, resize and move, then hands every event on to the base
// class, whose answer is returned.
bool QVMovieController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mSeperateWindow) {
        switch (event->type()) {
        case QEvent::Close:
            // The separate window may always close; its movie ends with it.
            mSeperateWindowframe = mSeperateWindow->geometry();
            removeQtView();
            // Deletion is deferred, so the watched pointer stays valid for the base class call at
            // the end.
            closeSeperateWindow();
            if (mPlayHandler)
                mPlayHandler->makeOrderFront();
            break;
        case QEvent::Resize:
            // Only the window system's resizes are a person's drag; ours (the remembered frame) are not.
            if (event->spontaneous())
                applySeperateWindowResizeRule();
            else
                mSeperateWindowSize = mSeperateWindow->size();
            // A hidden window's size is not remembered, so setting up or hiding it leaves the
            // saved frame alone.
            if (mSeperateWindow && mSeperateWindow->isVisible())
                mSeperateWindowframe = mSeperateWindow->geometry();
            break;
        case QEvent::Move:
            if (mSeperateWindow->isVisible())
                mSeperateWindowframe = mSeperateWindow->geometry();
            break;
        default:
            break;
        }
    }
    return QVPlayController::eventFilter(watched, event);
}
