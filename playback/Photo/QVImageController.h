#pragma once

#include "playback/Photo/QVImageView.h"
#include "playback/Shared/QVPlayController.h"

#include <QImage>
#include <QPointer>
#include <QSize>

class QToolButton;

// Posted with the photo player's new play state (an int) as its object: 3 a photo went full screen, 4 the photo
// player has gone.
inline const QString kPlayStateChangedNotification = QStringLiteral("QVPlayStateChangedNotification");

// The photo player: shows one downloaded photo at a time full screen on black, steps to the previous or next
// playable photo of the list it was started from, runs a slideshow that moves on every 2 seconds, deletes the
// shown photo from its collection, and opens the information panel. Photos are decoded at the screen's size, so
// a large photo never sits in memory whole. Main thread only.
class QVImageController : public QVPlayController {
    Q_OBJECT
public:
    enum PhotoState : int { kStatePhotoFullScreen = 3, kStatePhotoClosed = 4 };
    static constexpr int kSlideShowIntervalMs = 2000;
    static inline const QString kEndSound = QStringLiteral("Cut.aiff");
    static inline const QString kDeleteSound = QStringLiteral("empty trash.aif");
    static inline const QString kPauseImage = QStringLiteral("pause.tif");
    static inline const QString kPlayImage = QStringLiteral("playButton.tif");

    explicit QVImageController(QObject* parent = nullptr);
    ~QVImageController() override;

    void playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list) override;
    void displayNextImage() override;
    void displayPreviousImage() override;
    // The Control menu's Next Item and Previous Item (and their keys): the neighbouring photo.
    void playNextItem() override { displayNextImage(); }
    void playPreviousItem() override { displayPreviousImage(); }
    void playNextPreviousItem(const std::shared_ptr<QVMediaItem>& item);

    // ---- slideshow ----
    void slideShow();
    void doSlideShow();
    void createSlideShowTimer();
    void invalidateSlideShowTimer();
    void setSlideShowProgress(bool running) { mIsSlideShowInPogress = running; }
    bool isSlideshowInProgress() const { return mIsSlideShowInPogress; }
    bool isSlideShowTimerRunning() const;
    void setPlayPauseImage() override;
    QString slideShowButtonImage() const;

    // ---- showing ----
    void imageQuicklook(const QString& path);
    void createDisplayView();
    QWidget* getDisplayView() const override;
    QVImageView* imageView() const { return mQuickImageView.data(); }
    QRect getViewRect() const override;
    QWidget* controlBarView() const override { return mPlayControllerViewForImage; }
    void playItemInFullScreen();
    void playFromCurrentPosition() override;
    void setState(int state) override;
    // The photo bar's buttons; they are enabled for a photo neighbour only.
    QToolButton* previousButton() const { return mPrevImage; }
    QToolButton* nextButton() const { return mNextImage; }

    // The photo at `path` decoded upright and no larger than `bounds` (keeping its aspect); null when it cannot be
    // read.
    static QImage imageForScreen(const QString& path, const QSize& bounds);

    // ---- leaving ----
    void changeToThumbNail() override;
    void fadeIn() override;
    void fadeOut() override;
    void changeToBrowserView() override;
    void removePhotoDisplay();
    void closeFullScreenDisplay() override { removePhotoDisplay(); }
    void acceptMouseEvent() override;
    void onChannelModeBtnClk() override;
    bool switchToNormalMode() override;
    bool isWindowClosed() override;
    void deleteItem();
    void mediaItemWasDeleted() override;

    // ---- the application's state ----
    void applicationHide() override;
    void unhide() override;

protected:
    // Replaces the base's: the slideshow stops and the photo fades to the browser.
    void resignActiveNow() override;

private:
    // The nearest playable photo after the item, or the first playable photo of the list; nullptr when none.
    std::shared_ptr<QVMediaItem> nextPhotoFrom(const std::shared_ptr<QVMediaItem>& item) const;
    std::shared_ptr<QVMediaItem> firstValidPhoto(qsizetype from = 0) const;
    void fadeTick(bool fadingIn, void (QVImageController::*finish)());
    void finishFadeIn();
    void finishFadeOut();
    void releaseDisplayView();
    void updateNeighbourButtons();

    QPointer<QTimer> mSlideShowTimer; // child while scheduled
    QPointer<QVImageView> mQuickImageView; // owned while a viewing lasts
    bool mIsSlideShowInPogress = false;

    QWidget* mPlayControllerViewForImage = nullptr; // owned: the photo bar
    QToolButton* mPrevImage = nullptr; // child of the photo bar
    QToolButton* mNextImage = nullptr; // child of the photo bar
    QToolButton* mSlideShowPlayPause = nullptr; // child of the photo bar
    qsizetype mShownIndex = -1; // the shown photo's place in the list when it was shown
    bool mIsDeleting = false; // our own deletion is under way
};
