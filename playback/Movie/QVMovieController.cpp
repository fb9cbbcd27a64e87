/*
 * Plays videos through a MovieEngine in the main window, full screen or a separate window, and
 * runs the movie bar. playItemOfAggregate picks the place and normally ends in playMovie; when
 * coming from the browser to full screen it starts a fade and returns first. Loading is
 * asynchronous, so movieLoaded and movieFailed go on only while mLoading is set. Buttons, sliders,
 * notifications and the end of the movie then pause, run or seek the engine. mIsMoviePlaying and
 * the controller's state are kept apart from the engine's own, so code that starts or stops the
 * movie has to update them as well.
 */
#include "playback/Movie/QVMovieController.h"

#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieMessage.h"
#include "playback/Movie/QVMovieTimeText.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/Movie/QVRemoteFeedbackWindow.h"
#include "playback/Movie/QtMovieEngine.h"
#include "playback/MovieBar/QVPlayControlButton.h"
#include "playback/MovieBar/QVPlayerPictures.h"
#include "playback/MovieBar/QVSlider.h"
#include "playback/Shared/QVControlBarOverlay.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {
Q_LOGGING_CATEGORY(lcMovie, "quorvel.playback.movie", QtInfoMsg)

constexpr int kBarHeight = 44;

// The button takes no focus, so a click on the bar leaves the keyboard with the widget that had it
// before.
QPushButton* pictureButton(QWidget* parent, const QString& picture)
{
    auto* button = new QPushButton(parent);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QPixmap::fromImage(QVPlayerPictures::picture(picture))));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(28, 28);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    return button;
}

QLabel* timeLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 11px; background: transparent;"));
    // The minimum width keeps the neighbouring controls from shifting when the text changes length
    // or is empty.
    label->setMinimumWidth(56);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Menu texts can carry ampersands as shortcut marks; "&Mute" has to become "Mute" before it can
// equal a plain title.
QString menuTitle(const QString& text)
{
    QString plain = text;
    plain.remove(QLatin1Char('&'));
    return plain;
}
} // namespace

// Takes ownership of the engine by making it a child, so it must not be null and nobody else may
// delete it. The bar is built before the engine's signals are connected, because the slots write
// into its labels and sliders.
QVMovieController::QVMovieController(MovieEngine* engine, QObject* parent)
    : QVPlayController(parent)
    , mEngine(engine)
    , mAppleRemoteWindow(new QVRemoteFeedbackWindow(this))
{
    Q_ASSERT(engine);
    mEngine->setParent(this);
    setState(kStateNothingLoaded);
    setPlayFirstTime(true);
    buildControlBar();

    connect(mEngine, &MovieEngine::loaded, this, &QVMovieController::movieLoaded);
    connect(mEngine, &MovieEngine::failed, this, &QVMovieController::movieFailed);
    // The engine reports only its own movie's end, so a slideshow's music ending never reaches here.
    connect(mEngine, &MovieEngine::ended, this, &QVMovieController::moviePlayDidEnd);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // fastRewind posts this notification with the same controller as its object;
    // isMovieInStartPosition is the answer to it.
    center.addObserver(
        kMovieStartedNotification, QVariant::fromValue(static_cast<QObject*>(this)),
        [this](const QVNotification&) { isMovieInStartPosition(); }, this);
    center.addObserver(
        kVideoDisplayModeChangedNotification, {}, [this](const QVNotification&) { playModeChanged(); }, this);
    center.addObserver(
        QString(kQVAppStatusChangedNotification), {},
        [this](const QVNotification& note) { appStatusSchanged(note.object.toInt()); }, this);

    // The saved volume and separate-window frame.
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QVariant volume = defaults.value(kMovieVolume);
    bool ok = false;
    const float saved = volume.isValid() ? volume.toFloat(&ok) : 0.0f;
    // A missing value leaves ok false, and so does text that is not a number; mMovieVolume then
    // keeps its initial value, which finishLoading checks. The finite test is needed because
    // std::clamp lets NaN through, while a number outside the slider's range is simply pulled to
    // the nearer end.
    if (ok && std::isfinite(saved))
        mMovieVolume = std::clamp(saved, 0.0f, static_cast<float>(kMovieOwnVolume + kVolumeHeadroom));
    const QVariant frame = defaults.value(kSeperateWindowFrame);
    // A saved frame for which frameOnScreens gives no result becomes an empty rectangle.
    if (frame.isValid())
        mSeperateWindowframe
            = WindowFrameText::frameOnScreens(frame.toString(), WindowFrameText::screenAreas()).value_or(QRect());
}

QVMovieController::~QVMovieController()
{
    // The windows go while this player can still answer their last events; the bar and header come back first.
    watchDisplayWindow(nullptr);
    controlBarOverlay()->takeDown(true);
    NotificationCenter::defaultCenter().removeObserver(mPlayStateToken);
    NotificationCenter::defaultCenter().removeObserver(mSelectionToken);
    stopTimers();
    // The engine is a child and is deleted only in the QObject base destructor. Its signals are
    // cut here, before the members that the slots use are gone.
    if (mEngine)
        disconnect(mEngine, nullptr, this, nullptr);
    delete mQTmovieDisplayView.data();
    delete mSeperateWindow.data();
    delete mPlayControllerViewForMovie;
}

// The new engine passes straight to the controller, which becomes its parent and deletes it.
std::unique_ptr<QVPlayController> QVMovieController::makeMovieController()
{
    return std::make_unique<QVMovieController>(new QtMovieEngine);
}

// ---- the movie bar ----

void QVMovieController::buildControlBar()
{
    // The bar starts without a parent. createDisplayView hands it to the movie view, and
    // removeQtView takes it out again before deleting that view, so the same bar serves one view
    // after another.
    mPlayControllerViewForMovie = new QWidget;
    mPlayControllerViewForMovie->setObjectName(QStringLiteral("movieBar"));
    mPlayControllerViewForMovie->setAttribute(Qt::WA_StyledBackground);
    mPlayControllerViewForMovie->setStyleSheet(
        QStringLiteral("#movieBar { background: rgba(20, 20, 20, 200); border-radius: 8px; }"));
    mPlayControllerViewForMovie->setFixedHeight(kBarHeight);

    mFastRewindBtn = new QVPlayControlButton(QVPlayControlButton::kRewindTag, mPlayControllerViewForMovie);
    mFastRewindBtn->setPicture(QVPlayerPictures::picture(QVPlayerPictures::kRewindImage));
    mFastRewindBtn->setDelegate(this);
    mPlayBtn = pictureButton(mPlayControllerViewForMovie, QVPlayerPictures::kPlayImage);
    // The button changes no playing state itself. onPauseBtnClk decides from mIsMoviePlaying
    // whether a press pauses or plays, and toggleMoviePlay then changes the picture.
    connect(mPlayBtn, &QPushButton::clicked, this, [this] {
        timerForMouseMovement();
        onPauseBtnClk();
    });
    mFastForwardBtn = new QVPlayControlButton(QVPlayControlButton::kForwardTag, mPlayControllerViewForMovie);
    mFastForwardBtn->setPicture(QVPlayerPictures::picture(QVPlayerPictures::kForwardImage));
    mFastForwardBtn->setDelegate(this);
    mMovieTime = timeLabel(mPlayControllerViewForMovie);
    mDuration = timeLabel(mPlayControllerViewForMovie);
    mPlayRateText = timeLabel(mPlayControllerViewForMovie);
    mPlayRateText->setMinimumWidth(28);
    mModeBtn = pictureButton(mPlayControllerViewForMovie, QVPlayerPictures::kfullScreenModeImage);
    connect(mModeBtn, &QPushButton::clicked, this, [this] {
        timerForMouseMovement();
        changeToFullScreen();
    });
    mChannelModeBtn = pictureButton(mPlayControllerViewForMovie, QVPlayerPictures::kChannelModeImage);
    mChannelModeBtn->hide();
    connect(mChannelModeBtn, &QPushButton::clicked, this, [this] { onChannelModeBtnClk(); });
    // The sliders must exist before the layout below can place them.
    drawSliderInView();

    auto* layout = new QHBoxLayout(mPlayControllerViewForMovie);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->setSpacing(6);
    layout->addWidget(mVolumeSlider);
    layout->addSpacing(8);
    layout->addWidget(mFastRewindBtn);
    layout->addWidget(mPlayBtn);
    layout->addWidget(mFastForwardBtn);
    layout->addWidget(mPlayRateText);
    layout->addWidget(mMovieTime);
    // The position slider draws only its knob; the bar shows the groove it runs along.
    auto* groove = new QWidget(mPlayControllerViewForMovie);
    groove->setObjectName(QStringLiteral("positionGroove"));
    groove->setAttribute(Qt::WA_StyledBackground);
    // The gradient is opaque only from 0.45 to 0.55 of the height, which makes a line through the
    // middle: in a groove 30 pixels high it is about 3 pixels thick.
    groove->setStyleSheet(QStringLiteral("#positionGroove { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                         "stop:0 transparent, stop:0.44 transparent, stop:0.45 #8a8a8a, "
                                         "stop:0.55 #8a8a8a, stop:0.56 transparent, stop:1 transparent); }"));
    auto* grooveLayout = new QHBoxLayout(groove);
    grooveLayout->setContentsMargins(0, 0, 0, 0);
    mPlayControlSlider->setParent(groove);
    grooveLayout->addWidget(mPlayControlSlider);
    layout->addWidget(groove, 1);
    layout->addWidget(mDuration);
    layout->addWidget(mChannelModeBtn);
    layout->addWidget(mModeBtn);
    showKeysInToolTips();
    setPlayPauseImage();
}

void QVMovieController::showKeysInToolTips()
{
    // Native text gives each platform its own key names; on macOS Qt shows ControlModifier as the
    // Command key.
    const auto key = [](const QKeySequence& sequence) { return sequence.toString(QKeySequence::NativeText); };
    // Escape ends playback, as the remote's Menu does; the mode button is the way between full screen and window.
    mPlayControllerViewForMovie->setToolTip(
        QStringLiteral("%1: stop and go back to the browser (full screen and main window)").arg(key(Qt::Key_Escape)));
    mPlayBtn->setToolTip(QStringLiteral("Play or pause (%1)").arg(key(Qt::Key_Space)));
    mFastForwardBtn->setToolTip(QStringLiteral("Next video, or one frame on while paused; hold to fast-forward (%1)")
                                    .arg(key(Qt::ControlModifier | Qt::Key_Right)));
    mFastRewindBtn->setToolTip(QStringLiteral("Previous video, or one frame back while paused; hold to rewind (%1)")
                                   .arg(key(Qt::ControlModifier | Qt::Key_Left)));
    mModeBtn->setToolTip(QStringLiteral("Full screen or window"));
    mChannelModeBtn->setToolTip(QStringLiteral("Channels"));
}

void QVMovieController::drawSliderInView()
{
    mVolumeSlider = new QVSlider(QVSlider::kVolumeTag, mPlayControllerViewForMovie);
    const QImage track = QVPlayerPictures::picture(QVPlayerPictures::kVolumeTrack);
    // The width comes from the picture's size in logical pixels, so a high-resolution picture does
    // not double the slider: 200 pixels at a ratio of 2 give 100, plus 10.
    mVolumeSlider->setFixedSize(qRound(track.deviceIndependentSize().width()) + 10, 30);
    mVolumeSlider->settingImageToSliderCellImageforKnob(
        track, QVPlayerPictures::picture(QVPlayerPictures::kVolumeController));
    mVolumeSlider->setDelegate(this);
    mVolumeSlider->setRange(0.0, kMovieOwnVolume + kVolumeHeadroom);
    connect(mVolumeSlider, &QVSlider::sliderAction, this, &QVMovieController::setVolumeController);
    connect(mVolumeSlider, &QVSlider::sliderAction, this, &QVPlayController::timerForMouseMovement);

    mPlayControlSlider = new QVSlider(QVSlider::kPositionTag, mPlayControllerViewForMovie);
    mPlayControlSlider->setMinimumSize(120, 25);
    // The position slider has no bar picture of its own: a thin line shows where it runs.
    mPlayControlSlider->settingImageToSliderCellImageforKnob(
        QImage(), QVPlayerPictures::picture(QVPlayerPictures::kPlayerSroll));
    mPlayControlSlider->setDelegate(this);
    // Two slots hang on the same signal: the first seeks the movie, the second counts the drag as
    // mouse activity. The volume slider is wired in the same way.
    connect(mPlayControlSlider, &QVSlider::sliderAction, this, &QVMovieController::setPlayController);
    connect(mPlayControlSlider, &QVSlider::sliderAction, this, &QVPlayController::timerForMouseMovement);
}

QRect QVMovieController::getViewRect() const
{
    return mPlayControllerViewForMovie->isVisible() ? mPlayControllerViewForMovie->geometry() : QRect();
}

// The point must be in the coordinates of the bar's parent, because geometry() is given in those.
// A hidden bar contains no point.
bool QVMovieController::mouseInRect(const QPoint& pointInView) const
{
    return mPlayControllerViewForMovie->isVisible() && mPlayControllerViewForMovie->geometry().contains(pointInView);
}

QVPlayControlButton* QVMovieController::getBtnController(bool forward) const
{
    return forward ? mFastForwardBtn : mFastRewindBtn;
}

// ---- starting a video ----

QWidget* QVMovieController::getDisplayView() const
{
    return mQTmovieDisplayView.data();
}

QVQTMovieView* QVMovieController::movieView() const
{
    return mQTmovieDisplayView.data();
}

// Does nothing while a view exists, so playItemOfAggregate can call it for each item. After the
// old view has been deleted, mQTmovieDisplayView must read as null here for a new one to be made.
void QVMovieController::createDisplayView()
{
    if (mQTmovieDisplayView)
        return;
    auto* view = new QVQTMovieView;
    view->setPlayer(this);
    view->attach(mEngine);
    view->setControlBar(mPlayControllerViewForMovie);
    connect(view, &QVQTMovieView::mouseMovedOnScreen, this, &QVPlayController::mouseMovedOnScreen);
    connect(view, &QVQTMovieView::itemInfoRequested, this, &QVPlayController::showItemInfo);
    mQTmovieDisplayView = view;
}

// Sets up the item and its list, makes sure there is a view, puts the view where mPlayMode says
// and starts the file. Callers that move on to another item clear the change-of-mode state first;
// otherwise playMovie would go on with the movie already loaded instead of loading the new one.
void QVMovieController::playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    addObserverToPlaystateChangeNotification(true);
    setItemType(QVMediaItem::kVideoItem);
    setMediaItem(item);
    // The list's own collection gives the key; a list without one falls back to the collection
    // selected in the browser, and with neither the key stays empty.
    setAggregate(list);
    QString key;
    if (const auto collection = list.aggregate())
        key = collection->aggregateKey();
    else if (mPlayHandler)
        if (const auto selected = mPlayHandler->getSelectedAggregate())
            key = selected->aggregateKey();
    setSelectedAggregateKey(key);
    QVPlayController::playItemOfAggregate(item, list);

    if (mSeperateWindow && mSeperateWindow->isVisible() && mPlayMode == kModeFullScreen) {
        // The separate window's movie moves to full screen: remember where the window was and start afresh.
        mSeperateWindowframe = mSeperateWindow->geometry();
        mSeperateWindow->hide();
        detachDisplayView();
        // Deleting the view here makes createDisplayView below build a new one for the full
        // screen.
        delete mQTmovieDisplayView.data();
    }
    createDisplayView();

    if (mIsPlayFromApp && mPlayMode == kModeFullScreen) {
        // From the browser to full screen through black; the end of the fade opens the screen and loads.
        createFadeWindow();
        createFadeOutTimer();
        return;
    }
    if (mPlayMode == kModeFullScreen) {
        // Only a movie in the main window shares its pane with the browser, so the two other modes
        // stop listening for a changed selection.
        addAndRemoveObserver(false);
        createFullScreenWindow();
        addSubviewToDisplayWindow(mQTmovieDisplayView);
        mModeBtn->setIcon(QIcon(QPixmap::fromImage(QVPlayerPictures::picture(QVPlayerPictures::kWindowModeImage))));
    } else if (mPlayMode == kModeSeparateWindow) {
        addAndRemoveObserver(false);
        createSeperateWindowAndAddQTView();
        mModeBtn->setIcon(QIcon(QPixmap::fromImage(QVPlayerPictures::picture(QVPlayerPictures::kfullScreenModeImage))));
    } else {
        addAndRemoveObserver(true);
        mQTmovieDisplayView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        if (mPlayHandler)
            mPlayHandler->addSubViewToContentView(mQTmovieDisplayView);
    }
    // Without an item the path is empty, and playMovie runs all the same.
    playMovie(item ? item->filePath() : QString());
}

void QVMovieController::playMovie(const QString& path)
{
    // Has two paths. After a change of display mode the loaded movie carries on as it was:
    // finished, playing or paused. Otherwise the flags and timers of the last movie are cleared
    // and the file is loaded, and this returns before anything plays.
    acceptMouseEvent();
    mIsPlayFromApp = false;
    if (mIsChangeToFullScreenBtnClkd) {
        // The same movie goes on after a change of display mode.
        if (mIsMovieDone) {
            mIsPressed = false;
            changeToThumbNail();
        } else if (mIsMoviePlaying) {
            playFromCurrentPosition();
        } else {
            viewPause();
            setPlayState(false);
        }
    } else {
        mIsMovieDone = false;
        mIsMovieStarted = false;
        // A state remembered for the previous movie during a slideshow or photo must not start or
        // hold back this one.
        mLastMoviePlayState = kStateNothingLoaded;
        stopTimers();
        // Set before load() so that the answer, when it comes, is accepted by movieLoaded or
        // movieFailed.
        mLoading = true;
        // The rest happens when the movie has loaded or failed (movieLoaded, movieFailed).
        mEngine->load(path);
    }
    setChangeToFullScreenState(false);
    setChannelModeBtnState();
}

void QVMovieController::movieLoaded()
{
    // removeQtView clears mLoading, so an answer that arrives after the player has been closed
    // starts nothing.
    if (!mLoading)
        return;
    mLoading = false;
    mMovieTime->setText(QStringLiteral("00:00"));
    // The slider counts whole seconds. Its range can be set only now, since movieDurationInSeconds
    // gives 0 until the engine reports the movie as loaded.
    mPlayControlSlider->setRange(0, movieDurationInSeconds());
    mPlayControlSlider->setDoubleValue(0);
    viewPlay();
    setState(kStatePlaying);
    setPlayState(true);
    finishLoading();
}

void QVMovieController::movieFailed(const QString& message)
{
    if (!mLoading)
        return;
    mLoading = false;
    qCWarning(lcMovie).noquote() << "Error" << message;
    // The view shows the reason; the bar stays usable so the user can leave as always.
    mMovieTime->setText(QStringLiteral("00:00"));
    // With nothing to seek in, the slider is left with an empty range.
    mPlayControlSlider->setRange(0, 0);
    finishLoading();
}

void QVMovieController::finishLoading()
{
    mVolumeSlider->setRange(0.0, kMovieOwnVolume + kVolumeHeadroom);
    // The constructor clamps a saved volume to zero or more, so a negative value here means that
    // none was taken over. The slider's middle is used then: a maximum of 1.3 would give 0.65.
    // Either way slider and engine get the same level.
    if (mMovieVolume < 0) {
        const float half = static_cast<float>(mVolumeSlider->maxValue()) / 2;
        mVolumeSlider->setDoubleValue(half);
        mMovieVolume = half;
        mEngine->setVolume(half);
    } else {
        mVolumeSlider->setDoubleValue(mMovieVolume);
        mEngine->setVolume(mMovieVolume);
    }
    setPlayState(true);
    // The play button shows what a press would do: pause, now that the movie plays.
    setPlayPauseImage();
    setDurationDisplay();
    // The timers come last because the slider's interval depends on the loaded duration.
    createTimerForMovieDuration();
}

bool QVMovieController::isMovieLoaded() const
{
    // An ended movie still counts as loaded, because its duration and position remain readable. In
    // the other states the time methods give 0.
    const auto status = mEngine->status();
    return status == MovieEngine::Status::Loaded || status == MovieEngine::Status::Ended;
}

// ---- time ----

int QVMovieController::sliderTimerInterval() const
{
    // One second divided by the length in seconds, but never less than kMinSliderIntervalMs. A
    // movie of 2 seconds gives 500 ms and one of 4 seconds 250 ms, unless the minimum is larger. 0
    // means there is no duration and so no slider timer.
    const int seconds = movieDurationInSeconds();
    if (seconds <= 0)
        return 0;
    return std::max(kMinSliderIntervalMs, static_cast<int>(1000.0f / static_cast<float>(seconds)));
}

void QVMovieController::createTimerForMovieDuration()
{
    // Dropping the old timers first lets this be called again for the same movie, as
    // playStateChanged does, without two sets running side by side.
    stopTimers();
    mTimerForPlay = new QTimer(this);
    mTimerForPlay->setInterval(kTimeLabelIntervalMs);
    connect(mTimerForPlay, &QTimer::timeout, this, &QVMovieController::setCurrentTimeDisplay);
    mTimerForPlay->start();
    // A movie without a duration has nothing for the slider to follow.
    const int interval = sliderTimerInterval();
    if (interval > 0) {
        mTimerForSlider = new QTimer(this);
        mTimerForSlider->setInterval(interval);
        connect(mTimerForSlider, &QTimer::timeout, this, &QVMovieController::setSliderPosition);
        mTimerForSlider->start();
    }
}

void QVMovieController::stopTimers()
{
    delete mTimerForPlay;
    mTimerForPlay = nullptr;
    delete mTimerForSlider;
    mTimerForSlider = nullptr;
}

void QVMovieController::setCurrentTimeDisplay()
{
    if (isMovieLoaded()) {
        mMovieTime->setText(QVMovieTimeText::labelText(mEngine->position()));
        mPlayControllerViewForMovie->update();
    }
    setDurationDisplay();
}

void QVMovieController::setDurationDisplay()
{
    // The remaining time needs a known duration; without one the label is left alone.
    if (!isMovieLoaded() || mEngine->duration() <= 0)
        return;
    mDuration->setText(QVMovieTimeText::remainingText(mEngine->duration(), mEngine->position()));
}

int QVMovieController::movieDurationInSeconds() const
{
    return isMovieLoaded() ? QVMovieTimeText::wholeSeconds(mEngine->duration()) : 0;
}

int QVMovieController::getCurrentMovieTime() const
{
    return isMovieLoaded() ? QVMovieTimeText::wholeSeconds(mEngine->position()) : 0;
}

QString QVMovieController::elapsedText() const
{
    return mMovieTime->text();
}

QString QVMovieController::remainingText() const
{
    return mDuration->text();
}

QString QVMovieController::rateText() const
{
    return mPlayRateText->text();
}

void QVMovieController::setSliderPosition()
{
    // The slider follows the movie while it plays or while a button is held for fast movement. In
    // other cases it stays where the user or a frame step put it.
    if (getState() == kStatePlaying || mFastForwardBtn->isFastForwarded() || mFastRewindBtn->isFastRewinded())
        mPlayControlSlider->setDoubleValue(getCurrentMovieTime());
    // Once the slider has left zero the movie is no longer at its start, so fastRewind may work
    // again.
    if (mPlayControlSlider->doubleValue() > 0)
        mIsMovieStarted = false;
}

void QVMovieController::setPlayController()
{
    // Dragging to the very end counts as stopping: mIsMoviePlaying turns false, and the branch
    // below pauses after the seek.
    if (mPlayControlSlider->doubleValue() == mPlayControlSlider->maxValue())
        setPlayState(false);
    // The engine takes milliseconds and the slider holds seconds, so the fraction is dropped
    // first: 12.7 seeks to 12000.
    mEngine->setPosition(static_cast<qint64>(std::trunc(mPlayControlSlider->doubleValue())) * 1000);
    if (mIsMoviePlaying)
        viewPlay();
    else
        viewPause();
    setPlayPauseImage();
    mPlayControllerViewForMovie->update();
}

// ---- transport ----

void QVMovieController::setMovieRate(double rate)
{
    // Zero is turned into a pause and never reaches setPlaybackRate. For other rates the rate is
    // set before play(), so the movie starts at the wanted speed.
    if (rate == 0) {
        mEngine->pause();
        return;
    }
    mEngine->setPlaybackRate(rate);
    mEngine->play();
}

void QVMovieController::viewPause()
{
    mEngine->pause();
}

void QVMovieController::gotoBeginning()
{
    mEngine->setPosition(0);
}

// Keeps four things in step: the engine, mIsMoviePlaying, the controller's state and the button's
// picture. The slideshow and photo handlers use it too, so the bar also shows their pauses.
void QVMovieController::toggleMoviePlay(bool pause)
{
    if (pause) {
        viewPause();
        setPlayState(false);
        setState(kStatePaused);
    } else {
        viewPlay();
        setPlayState(true);
        setState(kStatePlaying);
    }
    setPlayPauseImage();
}

// Only records and announces the state; the engine is not touched. Callers pause or run the engine
// themselves.
void QVMovieController::setPlayState(bool playing)
{
    mIsMoviePlaying = playing;
    if (mQTmovieDisplayView)
        mQTmovieDisplayView->setClickState(playing);
    Q_EMIT nowPlayingChanged();
}

void QVMovieController::setPlayPauseImage()
{
    mPlayPauseImageName = mIsMoviePlaying ? QVPlayerPictures::kPauseImage : QVPlayerPictures::kPlayImage;
    mPlayBtn->setIcon(QIcon(QPixmap::fromImage(QVPlayerPictures::picture(mPlayPauseImageName))));
}

void QVMovieController::onPauseBtnClk()
{
    // Both flags hold back fast movement, at the end or the start of the movie. A press of the
    // button lifts them.
    mIsMovieDone = false;
    mIsMovieStarted = false;
    // The current playing flag is passed as the wish to pause, so a playing movie stops and a
    // paused one runs.
    toggleMoviePlay(mIsMoviePlaying);
}

void QVMovieController::playFromCurrentPosition()
{
    if (mIsMoviePlaying)
        viewPlay();
}

// What a click does depends on the state: paused, it steps one frame; finished, it goes back to
// the start and waits there; playing, it moves to the next video of the list.
void QVMovieController::onForwardBtnClk()
{
    timerForMouseMovement();
    mPlayRateText->clear();
    if (!mIsMoviePlaying && !mIsMovieDone) {
        mEngine->stepFrames(1);
        // The slider gets whole seconds, so a step of 40 ms moves it only when the whole-second
        // value changes.
        mPlayControlSlider->setDoubleValue(getCurrentMovieTime());
        return;
    }
    viewPause();
    const auto next = getNextItem(getMediaItem());
    if (mIsMovieDone) {
        viewPause();
        setPlayState(false);
        setPlayPauseImage();
        gotoBeginning();
        mIsMovieDone = false;
    } else if (next && next->itemType() == QVMediaItem::kVideoItem) {
        // Cleared so that playMovie loads the next file instead of carrying on with this one.
        setChangeToFullScreenState(false);
        playItemOfAggregate(next, getAggregate());
        showNextPreviousInfo();
    } else {
        // Nothing later to play (or only a photo): the movie moves on one frame and keeps playing.
        mEngine->stepFrames(1);
        // stepFrames leaves the engine paused, so it has to be started again.
        viewPlay();
    }
}

void QVMovieController::onRewindBtnClk()
{
    mPlayRateText->clear();
    timerForMouseMovement();
    if (!mIsMoviePlaying) {
        mEngine->stepFrames(-1);
        mPlayControlSlider->setDoubleValue(getCurrentMovieTime());
        return;
    }
    // This press ends a fast rewind, so the movie plays on from here instead of jumping to the
    // previous item.
    if (mFastRewindBtn->isFastRewinded()) {
        viewPlay();
        mIsMovieStarted = false;
        return;
    }
    viewPause();
    const auto previous = getPreviousItem(getMediaItem());
    if (previous && previous->itemType() == QVMediaItem::kVideoItem) {
        setChangeToFullScreenState(false);
        playItemOfAggregate(previous, getAggregate());
        showNextPreviousInfo();
        timerForMouseMovement();
    } else {
        // The movie was paused above to look for a previous video; with none found it goes on.
        viewPlay();
    }
}

// Takes the same path as the button, so on a paused movie this steps one frame and does not change
// the item. playPreviousItem behaves the same way.
void QVMovieController::playNextItem()
{
    setChangeToFullScreenState(false);
    onForwardBtnClk();
}

void QVMovieController::playPreviousItem()
{
    setChangeToFullScreenState(false);
    onRewindBtnClk();
}

void QVMovieController::moviePlayDidEnd()
{
    // Set first, because a change of display mode reads it in playMovie, and fastForward and
    // playWithNormalRate stop on it.
    mIsMovieDone = true;
    const QWidget* window = mQTmovieDisplayView ? mQTmovieDisplayView->window() : nullptr;
    const bool hidden = QGuiApplication::applicationState() == Qt::ApplicationHidden;
    const bool minimized = window && window->isMinimized();
    // In the main window or full screen the player closes towards the browser, but only if the
    // user can see it happen: not while the application is hidden, the window minimized or a fade
    // running. Otherwise, and in a separate window, the movie stays open and stops.
    if (!hidden && !isFadeInRunning() && !isFadeOutRunning() && !minimized
        && (mPlayMode == kModeMainWindow || mPlayMode == kModeFullScreen)) {
        changeToThumbNail();
        return;
    }
    viewPause();
    setPlayState(false);
    setState(kStatePaused);
    // While fast-forward is still held, the movie stays at its end with mIsMovieDone set.
    // fastForward then does nothing more, and playWithNormalRate pauses instead of playing.
    if (!mFastForwardBtn->isFastForwarded()) {
        setPlayPauseImage();
        gotoBeginning();
        mPlayControlSlider->setDoubleValue(0);
        mIsMovieDone = false;
    }
}

// Closes the player but keeps the controller ready for another item: the view is deleted, while
// the bar, the engine and a separate window remain.
void QVMovieController::removeQtView()
{
    setPlayMode(kModeIdle);
    if (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying)
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kPlaying);
    setChangeToFullScreenState(false);
    mIsPlayFromApp = true;
    // Cleared before unload() so that a late answer to the load is ignored.
    mLoading = false;
    mEngine->unload();
    setState(kStateNothingLoaded);
    addObserverToPlaystateChangeNotification(false);
    controlBarOverlay()->takeDown(true);
    if (mQTmovieDisplayView) {
        // The bar is the player's own and outlives the view.
        mPlayControllerViewForMovie->hide();
        // A deleted widget takes its children with it, so the bar has to leave the view before the
        // view is deleted.
        mPlayControllerViewForMovie->setParent(nullptr);
        mQTmovieDisplayView->hide();
        mQTmovieDisplayView->setParent(nullptr);
        delete mQTmovieDisplayView.data();
    }
    stopTimers();
    // The held buttons run timers of their own, which must not go on driving an unloaded movie.
    mFastForwardBtn->timerInvalidation();
    mFastRewindBtn->timerInvalidation();
    removeVisualFeedbackWindow();
    setPlayState(false);
    addAndRemoveObserver(false);
}

void QVMovieController::onChannelModeBtnClk()
{
    setChangeToFullScreenState(false);
    removeVisualFeedbackWindow();
    viewPause();
    setState(kStatePaused);
    QVPlayController::onChannelModeBtnClk();
}

void QVMovieController::setChannelModeBtnState()
{
    mChannelModeBtn->setVisible(mPlayMode != kModeMainWindow && mPlayMode != kModeSeparateWindow);
}

// ---- volume and held rates ----

void QVMovieController::setVolumeController()
{
    // The slider is the source of the volume: its value goes to the player, to the engine and to
    // the tick of the mute menu item, which is set exactly when the value is 0.
    const double value = mVolumeSlider->doubleValue();
    setVolumeForMovie(static_cast<float>(value));
    mEngine->setVolume(static_cast<float>(value));
    mPlayControllerViewForMovie->update();
    if (QAction* mute = muteMenuItem()) {
        mute->setCheckable(true);
        mute->setChecked(value == 0);
    }
}

// Finds the item by its localized title, one level below the Control menu of the main window.
// Ampersands are removed from the menu texts only, so the localized titles must be free of them.
// The result is null without a player handler, a main window or a matching item.
QAction* QVMovieController::muteMenuItem() const
{
    QWidget* mainWindow = mPlayHandler ? mPlayHandler->getMainWindow() : nullptr;
    if (!mainWindow)
        return nullptr;
    const QString controlTitle = Localization::string(QStringLiteral("Control"));
    const QString muteTitle = Localization::string(QStringLiteral("Mute_Item"));
    for (const QMenuBar* bar : mainWindow->findChildren<QMenuBar*>()) {
        for (QAction* top : bar->actions()) {
            if (!top->menu() || menuTitle(top->text()) != controlTitle)
                continue;
            for (QAction* item : top->menu()->actions())
                if (menuTitle(item->text()) == muteTitle)
                    return item;
        }
    }
    return nullptr;
}

void QVMovieController::changeVolume(bool up)
{
    double value = mVolumeSlider->doubleValue();
    if (up && mVolumeSlider->maxValue() > value)
        value += kVolumeStep;
    else if (!up && value >= mVolumeSlider->minValue())
        value -= kVolumeStep;
    mVolumeSlider->setDoubleValue(value);
    // Called directly so that the player's volume, the engine and the mute tick follow the
    // slider's new value.
    setVolumeController();
}

// Mutes by level and not through the engine's setMuted(). A slider at 0.8 is remembered, slider
// and engine drop to the minimum, and unmuting brings both back to 0.8.
void QVMovieController::muteMovieVolume(bool mute)
{
    if (mute) {
        mPrevVolumeLevel = static_cast<float>(mVolumeSlider->doubleValue());
        mVolumeSlider->setDoubleValue(mVolumeSlider->minValue());
        mEngine->setVolume(static_cast<float>(mVolumeSlider->minValue()));
    } else {
        mVolumeSlider->setDoubleValue(mPrevVolumeLevel);
        mEngine->setVolume(mPrevVolumeLevel);
    }
    // Kept equal to the slider, so finishLoading gives the next movie the same level.
    mMovieVolume = static_cast<float>(mVolumeSlider->doubleValue());
}

void QVMovieController::fastForward(int level)
{
    timerForMouseMovement();
    // At the end there is nothing ahead, and play() here would set the finished movie going again.
    if (mIsMovieDone)
        return;
    mPlayRateText->setStyleSheet(QStringLiteral("color: white; font-size: 11px; background: transparent;"));
    mPlayRateText->setText(QString::asprintf("%i", level) + QLatin1Char('X'));
    // The label shows the level and the engine runs at twice that number: level 2 reads "2X" and
    // plays at 4.0. fastRewind does the same with a negative rate.
    setMovieRate(2.0 * level);
}

void QVMovieController::fastRewind(int level)
{
    // At zero the movie cannot go back any further. isMovieInStartPosition answers this
    // notification by pausing and setting mIsMovieStarted, the flag tested below.
    if (mPlayControlSlider->doubleValue() == 0)
        NotificationCenter::defaultCenter().post(
            kMovieStartedNotification, QVariant::fromValue(static_cast<QObject*>(this)));
    timerForMouseMovement();
    if (mIsMovieStarted)
        return;
    mPlayRateText->setStyleSheet(QStringLiteral("color: white; font-size: 11px; background: transparent;"));
    mPlayRateText->setText(QString::asprintf("%i", level) + QLatin1Char('X'));
    setMovieRate(-2.0 * level);
}

void QVMovieController::playWithNormalRate()
{
    mPlayRateText->clear();
    // Goes back to what was there before the fast movement: speed 1.0 if the movie was playing,
    // and a pause if it was paused or has reached its end.
    setMovieRate(mIsMoviePlaying && !mIsMovieDone ? 1.0 : 0.0);
}

// Despite its name this asks nothing: it pauses the movie and sets the flag that makes fastRewind
// give up until the slider has moved off zero, a new file is loaded or play is pressed.
void QVMovieController::isMovieInStartPosition()
{
    viewPause();
    mIsMovieStarted = true;
}

// ---- outside events ----

void QVMovieController::appStatusSchanged(int bits)
{
    // A slideshow and the movie must not run together. If the movie is playing when the slideshow
    // starts, its state is remembered and it is paused; when the slideshow bit is gone, it plays
    // again and its view gets the focus.
    if ((bits & QVAppStatus::kSlideshowPlaying) && getState() != kStateNothingLoaded) {
        mLastMoviePlayState = getState();
        if (getState() == kStatePlaying)
            toggleMoviePlay(true);
        setLastAppStatus(bits);
    } else if ((lastAppStatus() & QVAppStatus::kSlideshowPlaying) && mLastMoviePlayState == kStatePlaying) {
        toggleMoviePlay(false);
        if (mPlayHandler)
            mPlayHandler->setItemType(QVMediaItem::kVideoItem);
        setLastAppStatus(0);
        mLastMoviePlayState = kStateNothingLoaded;
        if (mQTmovieDisplayView)
            mQTmovieDisplayView->setFocus();
    }
}

void QVMovieController::addObserverToPlaystateChangeNotification(bool observe)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removing the old observer first keeps a single registration, although playItemOfAggregate
    // asks for one with each item.
    center.removeObserver(mPlayStateToken);
    mPlayStateToken = 0;
    if (observe)
        mPlayStateToken = center.addObserver(
            kPlayStateChangedNotification, {},
            [this](const QVNotification& note) { playStateChanged(note.object.toInt()); }, this);
}

void QVMovieController::playStateChanged(int photoState)
{
    constexpr int kPhotoShownFullScreen = 3;
    constexpr int kPhotoViewClosed = 4;
    if (getState() == kStateNothingLoaded)
        return;
    if (photoState == kPhotoShownFullScreen) {
        // Only the first notification stores the state. A second one would find the movie already
        // paused and overwrite the memory that it had been playing.
        if (mLastMoviePlayState == kStateNothingLoaded) {
            mLastMoviePlayState = getState();
            if (getState() == kStatePlaying)
                toggleMoviePlay(true);
        }
    } else if (photoState == kPhotoViewClosed) {
        // A movie that was paused before the photo opened stays paused; only one that was playing
        // starts again.
        if (mLastMoviePlayState == kStatePlaying)
            toggleMoviePlay(false);
        mLastMoviePlayState = kStateNothingLoaded;
        createSeperateWindowAndAddQTView();
        if (mPlayHandler)
            mPlayHandler->setItemType(QVMediaItem::kVideoItem);
        mIsMovieDone = false;
        mIsMovieStarted = false;
        setDurationDisplay();
        // The timers are set up anew for the movie in its separate window.
        createTimerForMovieDuration();
        setPlayMode(kModeSeparateWindow);
        QVAppStatus::appStatus().setAppStatus(QVAppStatus::kPlaying);
        if (mPlayHandler)
            mPlayHandler->makeOrderFront();
    }
}

void QVMovieController::playModeChanged()
{
    setPreferenceOptionIsChanged(true);
}

void QVMovieController::addAndRemoveObserver(bool observe)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // The same pattern as for the play state: drop the old registration, then add one if wanted,
    // so repeated calls never stack up.
    center.removeObserver(mSelectionToken);
    mSelectionToken = 0;
    if (observe)
        mSelectionToken = center.addObserver(
            kHierarchySelectionChangedNotification, {},
            [this](const QVNotification& note) {
                removeQtViewForSelection(note.userInfo.value(kAggregateKey).toString());
            },
            this);
}

void QVMovieController::removeQtViewForSelection(const QString& selectedKey)
{
    // Selecting the movie's own collection again changes nothing. Movies in full screen or in a
    // separate window do not depend on the selection.
    if (mPlayMode != kModeMainWindow || selectedKey == mSelectedAggregateKey)
        return;
    // Another collection was selected: the movie gives the content pane back.
    changeToBrowserView();
    removeQtView();
    if (mPlayHandler)
        mPlayHandler->makeOrderFront();
    addAndRemoveObserver(false);
    // removeQtView has set the mode to idle by now, and that is the mode reported here.
    QVAppStatus::appStatus().setAppMode(mPlayMode);
}

void QVMovieController::mediaItemWasDeleted()
{
    const auto item = getMediaItem();
    // Only a video in the separate window is handled. The window stays open and shows a message
    // where the movie was.
    if (!item || mPlayMode != kModeSeparateWindow || item->itemType() != QVMediaItem::kVideoItem || !mSeperateWindow)
        return;
    auto* message = new QVMovieMessage;
    // The view's place has to be read before removeQtView deletes the view.
    if (mQTmovieDisplayView)
        message->setGeometry(mQTmovieDisplayView->geometry());
    removeQtView();
    setMediaItem(nullptr);
    mSeperateWindow->setWindowTitle(Localization::string(QStringLiteral("Nowplaying")));
    message->setMessage(Localization::string(QStringLiteral("NothingToDisplay")));
    message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Both branches give the message to the window, which then owns it. Under a layout the layout
    // decides its place; without one the geometry copied above is what counts.
    if (QLayout* layout = mSeperateWindow->layout())
        layout->addWidget(message);
    else
        message->setParent(mSeperateWindow);
    message->show();
}

// ---- remote feedback ----

int QVMovieController::volumeLevel(double value)
{
    // In double: in single precision 1.0 can come out as 15.
    return static_cast<int>(10.0 * (value / 0.625));
}

QString QVMovieController::imageName(int index) const
{
    switch (index) {
    case kFeedbackPause:
        return QVPlayerPictures::kAppleRemotePause;
    case kFeedbackPlay:
        return QVPlayerPictures::kAppleRemotePlay;
    case kFeedbackForward:
        return QVPlayerPictures::kAppleRemoteForward;
    case kFeedbackRewind:
        return QVPlayerPictures::kAppleRemoteRewind;
    default:
        // Any other index shows the volume picture for the slider's present value. The level is
        // cut to a whole number: 0.5 gives 8, and 0.3 gives 4.8 and so 4.
        return QVPlayerPictures::volumePictureName(volumeLevel(mVolumeSlider->doubleValue()));
    }
}

QImage QVMovieController::getImage(int index) const
{
    return QVPlayerPictures::picture(imageName(index));
}

void QVMovieController::displayVisualFeedback(int index)
{
    // Feedback belongs to full screen only, and the view must exist because its window gives the
    // picture its place and parent.
    if (mPlayMode != kModeFullScreen || !mQTmovieDisplayView || mQTmovieDisplayView->isMouseExited())
        return;
    mAppleRemoteWindow->showPicture(
        getImage(index), mQTmovieDisplayView->window()->geometry(), mQTmovieDisplayView->window());
}

void QVMovieController::removeVisualFeedbackWindow()
{
    mAppleRemoteWindow->removeVisualFeedbackWindow();
    if (QWidget* window = mAppleRemoteWindow->window())
        window->hide();
}
