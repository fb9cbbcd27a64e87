#pragma once

#include "playback/Movie/MovieEngine.h"
#include "playback/MovieBar/QVPlayControlDelegate.h"
#include "playback/Shared/QVPlayController.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>

class MovieEngine;
class QAction;
class QLabel;
class QPushButton;
class QTimer;
class QVMovieMessage;
class QVPlayControlButton;
class QVQTMovieView;
class QVRemoteFeedbackWindow;
class QVSlider;

// The movie player: plays one downloaded video at a time in the mode the play handler chose, with the movie bar's
// transport (play and pause, frame steps, next and previous video, held fast rates), the elapsed and remaining
// time, the position and volume sliders, the remote feedback pictures, and its answers to the rest of the
// program (a slideshow or a full-screen photo pausing it, the source list changing under it, its item deleted).
// Main thread only.
class QVMovieController : public QVPlayController, public QVPlayControlDelegate {
    Q_OBJECT
public:
    static inline const QString kMovieStartedNotification = QStringLiteral("QVMovieStarteNotification");
    static inline const QString kVideoDisplayModeChangedNotification
        = QStringLiteral("QVVideoPlayModeChangedNotification");
    static inline const QString kPlayStateChangedNotification = QStringLiteral("QVPlayStateChangedNotification");
    static inline const QString kHierarchySelectionChangedNotification
        = QStringLiteral("QVHierarchySelectionChangedNotification");
    static inline const QString kAggregateKey = QStringLiteral("aggr_key");

    static constexpr float kVolumeStep = 0.0625f;
    // Our movies carry no volume of their own; a movie plays at 1.0, and the slider goes 0.3 above it.
    static constexpr double kMovieOwnVolume = 1.0;
    static constexpr double kVolumeHeadroom = 0.3;
    static_assert(static_cast<float>(kMovieOwnVolume + kVolumeHeadroom) == MovieEngine::kMaximumVolume);
    static constexpr int kTimeLabelIntervalMs = 900;
    // The position slider follows every 1/d seconds for a d-second movie, but never faster than this (a long
    // movie would otherwise spin the timer).
    static constexpr int kMinSliderIntervalMs = 100;
    // Remote feedback picture indexes.
    enum Feedback : int { kFeedbackPause = 0, kFeedbackPlay, kFeedbackForward, kFeedbackRewind, kFeedbackVolume };

    // Takes the engine (made a child of the controller).
    explicit QVMovieController(MovieEngine* engine, QObject* parent = nullptr);
    ~QVMovieController() override;

    // The player of the program, over the Qt movie engine; for the play handler's makers.
    static std::unique_ptr<QVPlayController> makeMovieController();

    MovieEngine* engine() const { return mEngine; }

    // ---- starting ----
    void playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list) override;
    void playMovie(const QString& path);
    void createDisplayView();
    QWidget* getDisplayView() const override;
    QVQTMovieView* movieView() const;
    QRect getViewRect() const override;
    // The movie bar with its buttons, labels and sliders.
    QWidget* controlBar() const { return mPlayControllerViewForMovie; }
    QWidget* controlBarView() const override { return mPlayControllerViewForMovie; }
    void setModeButtonsEnabled(bool enabled) override;
    QPushButton* modeButton() const { return mModeBtn; }
    bool mouseInRect(const QPoint& pointInView) const;

    // ---- time ----
    void createTimerForMovieDuration();
    void setCurrentTimeDisplay();
    void setDurationDisplay();
    int movieDurationInSeconds() const;
    int getCurrentMovieTime() const;
    void setSliderPosition();
    void setPlayController();
    QString elapsedText() const;
    QString remainingText() const;
    QString rateText() const;
    int sliderTimerInterval() const;
    bool hasTimeTimers() const { return mTimerForPlay != nullptr; }

    // ---- transport ----
    void toggleMoviePlay(bool pause);
    void onPauseBtnClk() override;
    void setPlayState(bool playing) override;
    bool getPlayState() const override { return mIsMoviePlaying; }
    void setPlayPauseImage() override;
    QString playPauseImageName() const { return mPlayPauseImageName; }
    void playFromCurrentPosition() override;
    void onForwardBtnClk() override;
    void onRewindBtnClk() override;
    void playNextItem() override;
    void playPreviousItem() override;
    void moviePlayDidEnd();
    void removeQtView() override;
    void changeToThumbNail() override;
    void setChannelModeBtnState();
    // Pauses the movie and opens the channel list.
    void onChannelModeBtnClk() override;
    QPushButton* channelModeButton() const { return mChannelModeBtn; }
    void setChangeToFullScreenState(bool state) { mIsChangeToFullScreenBtnClkd = state; }
    bool isMovieDone() const override { return mIsMovieDone; }
    bool isMovieStarted() const override { return mIsMovieStarted; }
    std::shared_ptr<QVMediaItem> getPlayItem() const { return getMediaItem(); }

    // ---- volume and held rates ----
    void setVolumeController();
    void changeVolume(bool up) override;
    void muteMovieVolume(bool mute) override;
    void setVolumeForMovie(float volume) { mMovieVolume = volume; }
    float getMovieVolume() const override { return mMovieVolume; }
    void fastForward(int level) override;
    void fastRewind(int level) override;
    void playWithNormalRate() override;
    void isMovieInStartPosition();
    // The forward button for true, the rewind button for false.
    QVPlayControlButton* getBtnController(bool forward) const;
    QVSlider* volumeSlider() const { return mVolumeSlider; }
    QVSlider* positionSlider() const { return mPlayControlSlider; }
    QPushButton* playButton() const { return mPlayBtn; }

    // ---- outside events ----
    void appStatusSchanged(int bits);
    void addObserverToPlaystateChangeNotification(bool observe);
    void playStateChanged(int photoState);
    void playModeChanged();
    void setPreferenceOptionIsChanged(bool changed) { mPreferenceOptionIsChanged = changed; }
    bool isPreferenceOptionChanged() const { return mPreferenceOptionIsChanged; }
    void addAndRemoveObserver(bool observe);
    void removeQtViewForSelection(const QString& selectedKey);
    void setSelectedAggregateKey(const QString& key) { mSelectedAggregateKey = key; }
    QString selectedAggregateKey() const { return mSelectedAggregateKey; }
    void mediaItemWasDeleted() override;
    int lastMoviePlayState() const { return mLastMoviePlayState; }

    // ---- display modes ----
    // The mode button: full screen to the window mode of the preferences and back, through black.
    void changeToFullScreen() override;
    void fadeOut() override;
    void fadeIn() override;
    // Moves the same movie between full screen and the window modes; it goes on where it was.
    void PlayMovieInDifferentState();
    // The first full-screen start from the browser, once the screen is black.
    void playMovieWithFadeEffect();
    void changeToBrowserView() override;
    bool isWindowClosed() override;
    bool switchToNormalMode() override;
    void removeCustomWindowForNotification() override;
    void removeOverlayWindow() override;
    bool isModeSwitchUnderWay() const { return mIsChangeToFullScreenBtnClkd; }
    bool isLeaving() const { return mIsPressed; }

    // ---- the separate window ----
    QWidget* getSeperateWindow() const override { return mSeperateWindow.data(); }
    QRect getWindowFrame() const override { return mSeperateWindowframe; }
    void setNewWindowFrame(const QRect& frame) { mSeperateWindowframe = frame; }
    void createSeperateWindowAndAddQTView();
    void removeSeperateWindow() override;
    void removeLastPlayWindow();
    void removeSeperateWindowAndRemoveMovie() override;

    // ---- remote feedback ----
    void displayVisualFeedback(int index);
    QImage getImage(int index) const;
    QString imageName(int index) const;
    // The volume picture's level for a slider value: 16 per 1.0, truncated.
    static int volumeLevel(double value);
    void removeVisualFeedbackWindow();
    QVRemoteFeedbackWindow* remoteFeedback() const { return mAppleRemoteWindow; }

    // The Control menu's Mute item when the main window has one.
    QAction* muteMenuItem() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void stopTimers();
    void movieLoaded();
    void movieFailed(const QString& message);
    void finishLoading();
    void setMovieRate(double rate);
    void viewPlay() { setMovieRate(1.0); }
    void viewPause();
    void gotoBeginning();
    bool isMovieLoaded() const;
    void buildControlBar();
    // The bar's controls say which keys do the same; Escape, which has no button, is on the bar itself.
    void showKeysInToolTips();
    void drawSliderInView();
    void showModeButtonPicture(const QString& picture);
    // Remembers the separate window's frame and closes it; the movie view, when inside, is kept.
    void closeSeperateWindow();
    // Takes the movie view out of whatever window holds it.
    void detachDisplayView();
    // A drag of the separate window's edge: only its height change counts, on both sides, down to 500 x 400.
    void applySeperateWindowResizeRule();

private:
    MovieEngine* mEngine = nullptr; // child
    QWidget* mPlayControllerViewForMovie = nullptr; // owned; lives on the movie view while one is shown
    QVSlider* mVolumeSlider = nullptr; // child of the bar
    QVSlider* mPlayControlSlider = nullptr; // child of the bar
    QVPlayControlButton* mFastForwardBtn = nullptr; // child of the bar
    QVPlayControlButton* mFastRewindBtn = nullptr; // child of the bar
    QPushButton* mPlayBtn = nullptr; // child of the bar
    QPushButton* mModeBtn = nullptr; // child of the bar
    QPushButton* mChannelModeBtn = nullptr; // child of the bar
    QLabel* mMovieTime = nullptr; // child of the bar
    QLabel* mDuration = nullptr; // child of the bar
    QLabel* mPlayRateText = nullptr; // child of the bar
    bool mIsMovieDone = false;
    bool mIsMovieStarted = false;
    QTimer* mTimerForPlay = nullptr; // child while running
    QTimer* mTimerForSlider = nullptr; // child while running
    bool mIsMoviePlaying = false;
    float mMovieVolume = -1.0f;
    float mPrevVolumeLevel = 0.0f;
    int mLastMoviePlayState = kStateNothingLoaded;
    bool mIsChangeToFullScreenBtnClkd = false;
    QPointer<QVQTMovieView> mQTmovieDisplayView; // owned
    QRect mSeperateWindowframe;
    QPointer<QWidget> mSeperateWindow; // owned
    QString mSelectedAggregateKey;
    bool mPreferenceOptionIsChanged = false;
    QString mPlayPauseImageName;
    QVRemoteFeedbackWindow* mAppleRemoteWindow = nullptr; // child
    quint64 mPlayStateToken = 0;
    quint64 mSelectionToken = 0;
    bool mLoading = false;
    QSize mSeperateWindowSize; // the separate window's size as last set by us or agreed by the resize rule
    // How far the volume slider drops on each tick of a fade back to the browser. Taken once, from the first
    // fade that finds the slider above 0, and kept for the rest of the run.
    double mFadeVolumeStep = -1.0;
};
