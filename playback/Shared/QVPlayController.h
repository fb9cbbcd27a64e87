#pragma once

#include "playback/Handler/QVPlayList.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <array>
#include <memory>

class QLabel;
class QTimer;
class QVChannelController;
class QVControlBarOverlay;
class QVFullScreenInfoController;
class QVFullscreenWindow;
class QVMediaItem;
class QVPlayHandler;
class SoundPlayer;

// What the movie player and the photo player share: the current item and the list it came from, the play mode
// and state, the header (title, site, stars), the "playing" status bit, the next and previous playable items,
// the black fade window with its timers, the full-screen display window, and the way back to the browser.
// The players derive from it and fill in the operations it leaves open. Main thread only.
class QVPlayController : public QObject {
    Q_OBJECT
public:
    enum PlayMode : int { kModeMainWindow = 0, kModeFullScreen = 1, kModeSeparateWindow = 2, kModeIdle = 3 };
    enum PlayState : int { kStatePlaying = 0, kStatePaused = 1, kStateNothingLoaded = 2 };

    static inline const QString kRatingEnable = QStringLiteral("ratings.tiff");
    static inline const QString kRatingDisable = QStringLiteral("rating_star_disable.tif");
    static constexpr int kStarCount = 5;
    static constexpr double kFadeStep = 0.05;
    static constexpr int kFadeIntervalMs = 10;

    explicit QVPlayController(QObject* parent = nullptr);
    ~QVPlayController() override;

    // ---- accessors ----
    void setPlayMode(int mode) { mPlayMode = mode; }
    int getPlayMode() const { return mPlayMode; }
    virtual void setState(int state)
    {
        mPlayState = state;
        Q_EMIT nowPlayingChanged();
    }
    int getState() const { return mPlayState; }
    void setItemType(int type) { mItemType = type; }
    int getItemType() const { return mItemType; }
    void setMediaItem(const std::shared_ptr<QVMediaItem>& item);
    std::shared_ptr<QVMediaItem> getMediaItem() const { return mMediaItem; }
    void setAggregate(const QVPlayList& list) { mAggregate = list; }
    const QVPlayList& getAggregate() const { return mAggregate; }
    void setPlayHandler(QVPlayHandler* handler) { mPlayHandler = handler; }
    QVPlayHandler* playHandler() const { return mPlayHandler; }
    void setLastAppStatus(int status) { mLastAppstatus = status; }
    int lastAppStatus() const { return mLastAppstatus; }
    void setPlayFirstTime(bool fromApp) { mIsPlayFromApp = fromApp; }
    bool isPlayFromApp() const { return mIsPlayFromApp; }
    bool isInFullScreen() const { return mPlayMode == kModeFullScreen; }
    // The sounds go through this player; without one, through the program's installed player, looked up as each
    // sound plays (so both players sound alike, and a player installed later is heard). Not owned.
    void setSoundPlayer(SoundPlayer* player) { mSoundPlayer = player; }

    // ---- starting an item ----
    // The shared first steps of every start: the "playing" bit, the header, and a downloaded item that was
    // never viewed is marked viewed. The players call it first, then load and show the item.
    virtual void playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list);

    // Downloaded (state 3 or 4), its file exists, and not held back by the parental restriction.
    bool isValidItem(const std::shared_ptr<QVMediaItem>& item) const;
    // The nearest playable item after / before the given one in the current list; nullptr when there is none or
    // the item is not in the list.
    std::shared_ptr<QVMediaItem> getNextItem(const std::shared_ptr<QVMediaItem>& item) const;
    std::shared_ptr<QVMediaItem> getPreviousItem(const std::shared_ptr<QVMediaItem>& item) const;

    // ---- header ----
    void setMediaTitle();
    void setRating();
    // The picture name each star shows now.
    QStringList ratingImageNames() const { return mStarNames; }
    QWidget* headerView() const { return mRatingHeaderViewForMovie; }
    QString headerTitle() const;
    QString headerSiteName() const;
    static void setFontAndColorToText(QLabel* field);

    void giveSoundEffect(const QString& soundName);

    // ---- fade window and full-screen window ----
    void createFadeWindow();
    void setAlphaValueToFadeWindow();
    void createFadeInTimer();
    void createFadeOutTimer();
    void timerInvalidation();
    QWidget* fadeWindow() const;
    double fadeAlpha() const { return mFadeAlpha; }
    bool isFadeInRunning() const;
    bool isFadeOutRunning() const;

    void createFullScreenWindow();
    void removeFullScreenWindow();
    QWidget* displayWindow() const;
    // The window the item plays in: the full-screen one, or the one that holds the display view.
    QWidget* playWindow() const;
    void addSubviewToDisplayWindow(QWidget* view);

    // ---- the full-screen information panel ----
    // Opens the panel on the current item and the collection it plays from (else the source list's selection).
    void showItemInfo();
    // While the panel is up, its edits are saved and it moves on to the current item.
    void showNextPreviousInfo();
    bool isInfoPanelVisible() const;
    void removeInfoPanel();
    // Made on first use; owned.
    QVFullScreenInfoController* infoController();

    // ---- channel mode ----
    // Opens the channel list over full-screen playback on the current item and its list.
    virtual void onChannelModeBtnClk();
    // Made on first use; owned.
    QVChannelController* channelController();
    bool ischannelWindowPresent() const;
    // Gives the display window the keyboard and pointer; while the channel list is up, the list takes them.
    virtual void acceptMouseEvent();
    // Ends this player's full-screen display because the other player has taken the screen over.
    virtual void closeFullScreenDisplay();

    // ---- leaving playback ----
    virtual void changeToBrowserView();

    // The size a display window may take when the user drags its edge: only the height change counts and is
    // applied to both sides, then the mode's minimum (main window 850 x 645, separate window 500 x 400).
    static QSize windowWillResizeToSize(int playMode, const QSize& current, const QSizeF& proposed);

    // The window that shows the display view now reports its moves, resizes, key changes and minimising here.
    void watchDisplayWindow(QWidget* window);
    // The main window's menu commands keep their shortcuts while this playback window has the keyboard.
    void shareMenuShortcuts(QWidget* window) const;
    // The window is one of this player's: the full-screen or separate window, the information panel, the
    // channel list.
    bool ownsWindow(const QWidget* window) const;

    // ---- the header and control bar over the picture ----
    QVControlBarOverlay* controlBarOverlay() const { return mOverlay; }
    // The display view reports pointer movement over the picture and the pointer leaving it.
    void mouseMovedOnScreen();
    void decreaseTimer();
    // A bar control was used: the bar's idle time starts again.
    void timerForMouseMovement();
    void invalidataMouseTimer();
    // Takes the overlay down at once; a full-screen information panel keeps it (the movie player adds its own).
    virtual void removeAnimationWindow();
    virtual void removeCustomWindowForNotification();
    void removeChildWindowForDelegate() { removeCustomWindowForNotification(); }
    // Takes the overlay down whatever is open.
    virtual void removeOverlayWindow();

    // ---- what the subclasses fill in ----
    virtual QWidget* getDisplayView() const = 0;
    // The bar that floats over the picture; none: no overlay.
    virtual QWidget* controlBarView() const { return nullptr; }
    // The bar's display-mode buttons are usable only while no sheet hangs on the main window.
    virtual void setModeButtonsEnabled(bool /*enabled*/) { }
    virtual QRect getViewRect() const { return {}; }
    virtual void setPlayPauseImage() { }
    virtual void playFromCurrentPosition() { }
    // Closes the topmost playback layer and answers true; false when no playback window is up.
    virtual bool isWindowClosed() { return false; }
    // Leaves full-screen playback and answers true; false otherwise.
    virtual bool switchToNormalMode() { return false; }
    virtual void onPauseBtnClk() { }
    virtual void onRewindBtnClk() { }
    virtual void onForwardBtnClk() { }
    virtual void playNextItem() { }
    virtual void playPreviousItem() { }
    virtual void changeVolume(bool /*up*/) { }
    virtual void muteMovieVolume(bool /*mute*/) { }
    virtual void changeToThumbNail() { }
    virtual void changeToFullScreen() { }
    virtual void displayNextImage() { }
    virtual void displayPreviousImage() { }
    virtual void fadeIn() { }
    virtual void fadeOut() { }
    virtual void removeQtView() { }
    // The current item was deleted while shown.
    virtual void mediaItemWasDeleted() { }
    // Movie player only (the photo player keeps these answers).
    virtual bool getPlayState() const { return false; }
    virtual float getMovieVolume() const { return 1.0f; }
    virtual QRect getWindowFrame() const { return {}; }
    virtual QWidget* getSeperateWindow() const { return nullptr; }
    virtual void removeSeperateWindow() { }
    virtual void removeSeperateWindowAndRemoveMovie() { }

    // ---- the application's state ----
    void resolutionChanged();
    virtual void applicationHide();
    virtual void unhide();
    // The program lost the user to another one; what that ends runs from the event loop (resignActiveNow).
    void resignActive();
    bool isApplicationHidden() const { return mApplicationHidden; }

Q_SIGNALS:
    // What plays, or whether it plays, may have changed: the item, the state, a movie running or a slideshow.
    void nowPlayingChanged();

protected:
    // Still inactive a moment after the switch: full-screen playback ends.
    virtual void resignActiveNow();
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void windowDidResize(QWidget* window);
    virtual void windowDidResignKey(QWidget* window);
    virtual void windowDidBecomeKey(QWidget* window);
    virtual void windowDidMove(QWidget* window);
    virtual void windowWillMiniaturize(QWidget* window);
    // The fade's black jumps straight to this (a movie that has ended leaves at once).
    void setFadeAlpha(double alpha);
    void stopFadeInTimer();

    QLabel* mMovieHeaderString = nullptr; // child of the header
    QLabel* mSiteName = nullptr; // child of the header
    QPointer<QWidget> mRatingHeaderViewForMovie; // owned; over the picture while the overlay shows
    std::array<QLabel*, kStarCount> mRatingMatrix {}; // children of the header
    int mItemType = 0;
    int mPlayMode = kModeIdle;
    QVPlayHandler* mPlayHandler = nullptr; // not owned
    bool mIsPlayFromApp = false;
    bool mIsPressed = false; // leaving has begun; a second request waits until the browser is back
    int mPlayState = kStateNothingLoaded;
    std::shared_ptr<QVMediaItem> mMediaItem;
    QVPlayList mAggregate;
    int mLastAppstatus = 0;
    QVFullScreenInfoController* mInfoController = nullptr; // child, made on first use
    QVChannelController* mChannelModeController = nullptr; // child, made on first use
    QVControlBarOverlay* mOverlay = nullptr; // child

private:
    void onApplicationStateChanged(Qt::ApplicationState state);
    void restartFadeTimer(QTimer*& timer, void (QVPlayController::*step)());

    QPointer<QVFullscreenWindow> mDisplayWindow; // owned
    QPointer<QVFullscreenWindow> mFadeWindow; // owned
    QPointer<QWidget> mFocusBeforePlay; // the focus when playing began, given back when it ends
    QTimer* mFadeOutTimer = nullptr; // child while running
    QTimer* mFadeInTimer = nullptr; // child while running
    double mFadeAlpha = 0.0;
    QStringList mStarNames;
    SoundPlayer* mSoundPlayer = nullptr; // not owned
    QPointer<QWidget> mWatchedWindow;
    bool mApplicationHidden = false;
};
