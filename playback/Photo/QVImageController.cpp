/*
 * Shows photos full screen, steps through a list, runs a slideshow and moves on when the shown
 * photo is deleted. playItemOfAggregate() is the way in: the first photo waits for a fade to
 * black, after which finishFadeIn() builds the window, while later photos go straight to
 * imageQuicklook(), which decodes and displays them. mIsPlayFromApp chooses between these two
 * paths and is set again when the view is released. Leaving by changeToThumbNail() fades first
 * too, then changeToBrowserView() ends the slideshow, releases the view and closes the state.
 */
#include "playback/Photo/QVImageController.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "platform/NotificationCenter.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Photo/QVImageView.h"
#include "playback/Shared/QVControlBarOverlay.h"
#include "playback/Shared/QVFullscreenWindow.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {
inline const QString kPhotoMissing = QStringLiteral("This photo cannot be shown because its file is missing.");
inline const QString kPhotoUnreadable
    = QStringLiteral("This photo cannot be shown: its file is damaged or is not a picture this program can read.");

// "1600x1200" gives 1600 by 1200; anything else (one part, three parts, no numbers) gives an empty size.
QSizeF sizeFromDimension(const QString& dimension)
{
    const QStringList parts = dimension.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return {};
    const QSizeF size(parts.at(0).trimmed().toDouble(), parts.at(1).trimmed().toDouble());
    return size.width() > 0 && size.height() > 0 ? size : QSizeF();
}

QToolButton* makeBarButton(QWidget* bar, const QString& text)
{
    auto* button = new QToolButton(bar);
    button->setText(text);
    // Clicking a bar button must not take the keyboard focus from the photo view, which receives
    // the keys.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

QVImageController::QVImageController(QObject* parent)
    : QVPlayController(parent)
    , mPlayControllerViewForImage(new QWidget)
{
    mIsPlayFromApp = true;
    mPlayControllerViewForImage->setObjectName(QStringLiteral("photoBar"));
    mPlayControllerViewForImage->setAttribute(Qt::WA_StyledBackground);
    // White glyphs straight on the dark bar, as the movie bar draws its pictures: the style's light button faces
    // would hide them. A button without a photo to go to is dimmed.
    mPlayControllerViewForImage->setStyleSheet(
        QStringLiteral("#photoBar { background: rgba(20, 20, 20, 200); border-radius: 8px; }"
                       " QToolButton { color: white; background: transparent; border: none; padding: 2px 8px; }"
                       " QToolButton:pressed { color: rgb(170, 170, 170); }"
                       " QToolButton:disabled { color: rgba(255, 255, 255, 80); }"));
    auto* layout = new QHBoxLayout(mPlayControllerViewForImage);
    mPrevImage = makeBarButton(mPlayControllerViewForImage, QStringLiteral("\u25c0\u25c0"));
    mSlideShowPlayPause = makeBarButton(mPlayControllerViewForImage, QString());
    mNextImage = makeBarButton(mPlayControllerViewForImage, QStringLiteral("\u25b6\u25b6"));
    layout->addWidget(mPrevImage);
    layout->addWidget(mSlideShowPlayPause);
    layout->addWidget(mNextImage);
    mPlayControllerViewForImage->setFixedSize(mPlayControllerViewForImage->sizeHint());
    connect(mPrevImage, &QToolButton::clicked, this, &QVImageController::displayPreviousImage);
    connect(mNextImage, &QToolButton::clicked, this, &QVImageController::displayNextImage);
    connect(mSlideShowPlayPause, &QToolButton::clicked, this, &QVImageController::slideShow);
    // No photo is shown yet; updateNeighbourButtons() enables these once one is.
    mPrevImage->setEnabled(false);
    mNextImage->setEnabled(false);
    setPlayPauseImage();
}

QVImageController::~QVImageController()
{
    invalidateSlideShowTimer();
    // The windows go while this player can still answer their last events; the bar and header come back first.
    watchDisplayWindow(nullptr);
    controlBarOverlay()->takeDown(true);
    timerInvalidation();
    removeFullScreenWindow();
    delete mQuickImageView.data();
    delete mPlayControllerViewForImage;
}

// ---- showing ----

void QVImageController::playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    if (!item)
        return;
    // A copy for the call: the list may be our own, which the call replaces.
    QVPlayController::playItemOfAggregate(item, QVPlayList(list));
    setItemType(QVMediaItem::kPhotoItem);
    createDisplayView();
    // Remembered for mediaItemWasDeleted(): once a photo has left the list, its old place can no
    // longer be looked up.
    mShownIndex = mAggregate.indexOfObject(item);
    // A photo already on screen is replaced at once. Coming from the browser, nothing is decoded
    // here: finishFadeIn() loads the current item when the screen is black.
    if (!mIsPlayFromApp) {
        createFullScreenWindow();
        addSubviewToDisplayWindow(mQuickImageView);
        imageQuicklook(item->filePath());
    } else {
        playItemInFullScreen();
        mIsPlayFromApp = false;
    }
}

void QVImageController::createDisplayView()
{
    if (mQuickImageView)
        return;
    mQuickImageView = new QVImageView;
    mQuickImageView->setDelegate(this);
}

void QVImageController::releaseDisplayView()
{
    // The view may be the one whose key or remote button brought us here: it goes once that call is over.
    QVImageView* view = mQuickImageView.data();
    if (!view)
        return;
    controlBarOverlay()->takeDown(true);
    // Cleared while the old view still waits for its deletion, so getDisplayView() answers null
    // and createDisplayView() can make a new view straight away.
    mQuickImageView = nullptr;
    view->setDelegate(nullptr);
    view->hide();
    view->setParent(nullptr);
    view->deleteLater();
}

QWidget* QVImageController::getDisplayView() const
{
    return mQuickImageView.data();
}

QRect QVImageController::getViewRect() const
{
    return mPlayControllerViewForImage->isVisible() ? mPlayControllerViewForImage->geometry() : QRect();
}

void QVImageController::playItemInFullScreen()
{
    // Setting the state posts a notification, so it is not repeated for a state already held. It
    // must be set before the fade starts, because finishFadeIn() shows nothing in another state.
    if (getState() != kStatePhotoFullScreen)
        setState(kStatePhotoFullScreen);
    createFadeWindow();
    createFadeInTimer();
}

void QVImageController::fadeIn()
{
    fadeTick(true, &QVImageController::finishFadeIn);
}

void QVImageController::finishFadeIn()
{
    // Black at last: the photo takes the screen.
    if (mQuickImageView && getState() == kStatePhotoFullScreen && mMediaItem) {
        createFullScreenWindow();
        addSubviewToDisplayWindow(mQuickImageView);
        imageQuicklook(mMediaItem->filePath());
    }
    timerInvalidation();
}

void QVImageController::fadeTick(bool fadingIn, void (QVImageController::*finish)())
{
    // Both fades darken towards 1.0 and differ only in their finishing step. Without a fade window
    // there is nothing to darken, so the first tick goes on to finish.
    if (fadeWindow() && fadeAlpha() < 1.0) {
        setAlphaValueToFadeWindow();
        return;
    }
    // The fade's timer is ended outside its own tick, and only once.
    QMetaObject::invokeMethod(
        this,
        [this, fadingIn, finish] {
            // Further ticks may queue this call again before the first one has run; the check
            // turns away those that find the fade already ended.
            if (fadingIn ? isFadeInRunning() : isFadeOutRunning())
                (this->*finish)();
        },
        Qt::QueuedConnection);
}

QImage QVImageController::imageForScreen(const QString& path, const QSize& bounds)
{
    // Decoded straight at the size it is shown at: a photo of tens of millions of pixels never sits in memory whole.
    return readUprightImage(path, bounds);
}

void QVImageController::imageQuicklook(const QString& path)
{
    setItemType(QVMediaItem::kPhotoItem);
    createDisplayView();
    const QWidget* window = displayWindow();
    const qreal ratio = window ? window->devicePixelRatioF() : 1.0;
    // The window's size is in points and the decoder needs pixels: 1440 by 900 at a ratio of 2
    // asks for 2880 by 1800. Before there is a window, the main screen's size is used with a ratio
    // of 1.
    const QSize screen = (window ? window->size() : QVFullscreenWindow::mainScreenFrame().size()) * ratio;
    const QImage image = imageForScreen(path, screen);
    // The view is reused from photo to photo, so a null image is set as well; otherwise the
    // previous photo would stay up behind the message.
    mQuickImageView->setImage(image);
    if (image.isNull())
        mQuickImageView->setMessage(QFileInfo::exists(path) ? kPhotoUnreadable : kPhotoMissing);
    else
        mQuickImageView->setMessage(QString());

    // The size comes from the item's recorded text if that can be parsed, then from the file. The
    // decoded image is the last resort, since it was scaled for the screen and does not tell the
    // photo's real dimensions.
    QSizeF size = mMediaItem ? sizeFromDimension(mMediaItem->dimension()) : QSizeF();
    if (size.isEmpty()) {
        size = getDimensionsForImageAtPath(path);
        // A file that cannot be read has no size: the item keeps what it had rather than a made-up 0x0.
        if (size.width() > 0 && size.height() > 0 && mMediaItem)
            mMediaItem->setDimension(QVFullScreenInfoController::dimensionText(size));
        else if (!image.isNull())
            size = image.size();
    }
    mQuickImageView->setSize(size);
    mQuickImageView->update();

    acceptMouseEvent();
    // Starting the timer anew gives this photo a full interval, even if the user stepped to it by
    // hand just before the next tick. It also revives a slideshow whose timer was stopped while
    // its flag stayed on.
    if (mIsSlideShowInPogress)
        createSlideShowTimer();
    updateNeighbourButtons();
}

void QVImageController::acceptMouseEvent()
{
    // With the channel window up, the base class decides who gets the input; taking the focus for
    // the photo here would pull it away from that window.
    if (ischannelWindowPresent()) {
        QVPlayController::acceptMouseEvent();
        return;
    }
    QWidget* window = displayWindow();
    if (!window || !mQuickImageView)
        return;
    watchDisplayWindow(window);
    window->raise();
    window->activateWindow();
    mQuickImageView->setMouseTracking(true);
    mQuickImageView->setFocus();
}

void QVImageController::updateNeighbourButtons()
{
    // Only the direct neighbour counts. A video next to the photo dims the button, although the
    // slideshow would pass over it to a later photo.
    const auto next = getNextItem(mMediaItem);
    const auto previous = getPreviousItem(mMediaItem);
    mNextImage->setEnabled(next && next->isPhoto());
    mPrevImage->setEnabled(previous && previous->isPhoto());
}

void QVImageController::setState(int state)
{
    // The base class handles the change first, so observers hear of it only afterwards.
    QVPlayController::setState(state);
    NotificationCenter::defaultCenter().post(kPlayStateChangedNotification, QVariant(state));
}

// ---- next and previous ----

void QVImageController::displayNextImage()
{
    // The list may have changed since the photo was shown, so the buttons are brought up to date
    // before their state chooses between a step and the end sound.
    updateNeighbourButtons();
    if (mNextImage->isEnabled()) {
        const auto next = getNextItem(mMediaItem);
        if (next && next->isPhoto())
            playNextPreviousItem(next);
    } else if (mMediaItem && mMediaItem->isPhoto()) {
        giveSoundEffect(kEndSound);
    }
}

void QVImageController::displayPreviousImage()
{
    updateNeighbourButtons();
    if (mPrevImage->isEnabled()) {
        const auto previous = getPreviousItem(mMediaItem);
        if (previous && previous->isPhoto())
            playNextPreviousItem(previous);
    } else if (mMediaItem && mMediaItem->isPhoto()) {
        giveSoundEffect(kEndSound);
    }
}

void QVImageController::playNextPreviousItem(const std::shared_ptr<QVMediaItem>& item)
{
    playItemOfAggregate(item, mAggregate);
    showNextPreviousInfo();
    if (mIsSlideShowInPogress)
        createSlideShowTimer();
}

std::shared_ptr<QVMediaItem> QVImageController::nextPhotoFrom(const std::shared_ptr<QVMediaItem>& item) const
{
    // Videos are passed over: this player cannot show them, and reading one as a picture would only spoil its
    // dimensions.
    auto next = getNextItem(item);
    while (next && !next->isPhoto())
        next = getNextItem(next);
    return next;
}

std::shared_ptr<QVMediaItem> QVImageController::firstValidPhoto(qsizetype from) const
{
    // A negative start, as left by an item that was not found in the list, begins at the first
    // entry. Unlike nextPhotoFrom(), this search also requires isValidItem().
    for (qsizetype i = std::max<qsizetype>(from, 0); i < mAggregate.count(); ++i) {
        auto candidate = mAggregate.objectAtIndex(i);
        if (candidate && candidate->isPhoto() && isValidItem(candidate))
            return candidate;
    }
    return nullptr;
}

// ---- slideshow ----

void QVImageController::slideShow()
{
    // Starting does not change the photo at once: the shown one stays for one more interval.
    // Stopping must clear the flag here, because invalidateSlideShowTimer() leaves it on.
    if (mIsSlideShowInPogress) {
        invalidateSlideShowTimer();
        mIsSlideShowInPogress = false;
    } else {
        createSlideShowTimer();
    }
    setPlayPauseImage();
}

void QVImageController::createSlideShowTimer()
{
    // The old timer goes first, so two never run side by side and the interval counts from now.
    invalidateSlideShowTimer();
    mSlideShowTimer = new QTimer(this);
    mSlideShowTimer->setInterval(kSlideShowIntervalMs);
    connect(mSlideShowTimer, &QTimer::timeout, this, &QVImageController::doSlideShow);
    mSlideShowTimer->start();
    mIsSlideShowInPogress = true;
}

// Stops the ticking but leaves mIsSlideShowInPogress as it is. Flag on with no timer means a
// paused slideshow, which unhide() relies on; callers that end the show for good clear the flag
// themselves.
void QVImageController::invalidateSlideShowTimer()
{
    if (!mSlideShowTimer)
        return;
    mSlideShowTimer->stop();
    // It may be the timer whose tick is running now.
    mSlideShowTimer->deleteLater();
    mSlideShowTimer = nullptr;
}

bool QVImageController::isSlideShowTimerRunning() const
{
    return mSlideShowTimer && mSlideShowTimer->isActive();
}

void QVImageController::doSlideShow()
{
    // Armed before the search, so the show keeps ticking even when no photo is found this time.
    createSlideShowTimer();
    // With photo A, photo B and then a video, B has no photo after it, so the show starts over at
    // A. A list with a single photo shows that one again.
    auto next = nextPhotoFrom(mMediaItem);
    if (!next)
        next = firstValidPhoto();
    if (next)
        playItemOfAggregate(next, mAggregate);
    showNextPreviousInfo();
}

void QVImageController::setPlayPauseImage()
{
    mSlideShowPlayPause->setText(mIsSlideShowInPogress ? QStringLiteral("\u275a\u275a") : QStringLiteral("\u25b6"));
    mSlideShowPlayPause->setProperty("imageName", slideShowButtonImage());
    Q_EMIT nowPlayingChanged();
}

QString QVImageController::slideShowButtonImage() const
{
    return mIsSlideShowInPogress ? kPauseImage : kPlayImage;
}

void QVImageController::playFromCurrentPosition()
{
    // For a running slideshow, playing on means moving to the next photo now; otherwise the window
    // only takes the input back.
    if (mIsSlideShowInPogress)
        doSlideShow();
    else
        acceptMouseEvent();
}

// ---- deleting ----

void QVImageController::deleteItem()
{
    const auto collection = mAggregate.aggregate();
    const auto item = mMediaItem;
    if (!collection || !item || !item->isPhoto())
        return;
    // Deleting is limited to these three kinds of collection; in others the key does nothing, not
    // even a sound.
    const int type = collection->aggregateType();
    if (type != QVAggregate::kDefaultAggregate && type != QVAggregate::kSmartAggregate
        && type != QVAggregate::kUserAggregate)
        return;
    const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
    const auto handler = registry ? registry->itemHandler() : nullptr;
    if (!handler)
        return;

    // Looked up before the deletion, while the item is still in the list and has a successor to
    // find.
    const auto next = nextPhotoFrom(item);
    // The deletion can report back through mediaItemWasDeleted() before the handler returns. The
    // flag makes that call do nothing, so the display moves on once and not twice.
    mIsDeleting = true;
    handler->deleteMediaItemFromAggregateWithKey(item, collection->aggregateKey());
    mIsDeleting = false;
    giveSoundEffect(kDeleteSound);

    if (next) {
        playItemOfAggregate(next, mAggregate);
        showNextPreviousInfo();
        return;
    }
    // The last photo was deleted: a slideshow goes round to the first playable one, and without a
    // slideshow the display fades back to the browser.
    if (mIsSlideShowInPogress) {
        if (const auto first = firstValidPhoto()) {
            playItemOfAggregate(first, mAggregate);
            return;
        }
    }
    setMediaItem(nullptr);
    changeToThumbNail();
}

void QVImageController::mediaItemWasDeleted()
{
    // Our own Delete key has its own way on; a photo that is not on screen needs nothing.
    if (mIsDeleting || !mQuickImageView || getState() != kStatePhotoFullScreen)
        return;
    // An item still listed but no longer valid is skipped by starting at index + 1. One already
    // gone has its successor in its old place: if the photo at index 4 left, the former fifth is
    // now at 4, so the search starts there.
    const qsizetype index = mAggregate.indexOfObject(mMediaItem);
    if (index >= 0 && isValidItem(mMediaItem))
        return; // it left another collection; this list still shows it
    // The photo went from under us: the next playable photo takes its place, else back to the browser.
    if (const auto next = firstValidPhoto(index >= 0 ? index + 1 : mShownIndex)) {
        playNextPreviousItem(next);
        return;
    }
    setMediaItem(nullptr);
    changeToThumbNail();
}

// ---- leaving ----

void QVImageController::changeToThumbNail()
{
    createFadeWindow();
    createFadeOutTimer();
}

void QVImageController::fadeOut()
{
    fadeTick(false, &QVImageController::finishFadeOut);
}

void QVImageController::finishFadeOut()
{
    // The view is swapped for the browser while the screen is still black, and only then is the
    // fade ended. The application's mode changes last, when playback is really over.
    changeToBrowserView();
    timerInvalidation();
    QVAppStatus::appStatus().setAppMode(QVAppStatus::kModeNoPlayback);
}

void QVImageController::changeToBrowserView()
{
    QVPlayController::changeToBrowserView();
    // The base class does not know of the slideshow, so its timer, flag and button are reset here.
    // Setting mIsPlayFromApp makes the next photo fade in again.
    invalidateSlideShowTimer();
    mIsSlideShowInPogress = false;
    setPlayPauseImage();
    releaseDisplayView();
    mIsPlayFromApp = true;
    setState(kStatePhotoClosed);
    setPlayMode(kModeIdle);
}

// Takes the photo down at once, with no fade. Unlike changeToBrowserView(), it neither calls the
// base class to return to the browser nor sets the play mode to idle.
void QVImageController::removePhotoDisplay()
{
    releaseDisplayView();
    mIsPlayFromApp = true;
    setState(kStatePhotoClosed);
    removeFullScreenWindow();
    invalidateSlideShowTimer();
    mIsSlideShowInPogress = false;
}

void QVImageController::onChannelModeBtnClk()
{
    // Only the timer stops. The flag stays on, so the slideshow continues with the next photo
    // shown or with playFromCurrentPosition().
    invalidateSlideShowTimer();
    QVPlayController::onChannelModeBtnClk();
}

bool QVImageController::switchToNormalMode()
{
    // A fade in progress is cut off first, so its finishing step cannot run after the view has
    // been released.
    timerInvalidation();
    if (getPlayMode() == kModeFullScreen && mQuickImageView) {
        if (ischannelWindowPresent())
            channelController()->removeChannelWindow();
        changeToBrowserView();
        return true;
    }
    return false;
}

// Acts rather than asks: each call closes one layer, first the info panel, then the channel
// window, then the photo itself. The result tells whether there was a full-screen window to act
// on.
bool QVImageController::isWindowClosed()
{
    timerInvalidation();
    if (getPlayMode() != kModeFullScreen || !displayWindow())
        return false;
    if (isInfoPanelVisible()) {
        removeInfoPanel();
        acceptMouseEvent();
    } else if (ischannelWindowPresent()) {
        channelController()->removeChannelWindow();
    } else {
        changeToBrowserView();
    }
    return true;
}

// ---- the application's state ----

void QVImageController::applicationHide()
{
    // The slideshow pauses while the program is hidden and goes on when it is shown again.
    if (mIsSlideShowInPogress)
        invalidateSlideShowTimer();
    QVPlayController::applicationHide();
}

void QVImageController::unhide()
{
    // The flag outlived the hiding, so it tells that a show was running. The photo gets a whole
    // new interval, not the rest of the old one.
    if (mIsSlideShowInPogress)
        createSlideShowTimer();
    QVPlayController::unhide();
}

void QVImageController::resignActiveNow()
{
    // Hiding the program is left to applicationHide(), which only pauses the slideshow. Going on
    // from here would end it and close the photo, leaving unhide() nothing to resume.
    if (isApplicationHidden() || !isInFullScreen() || getState() == kStatePhotoClosed)
        return;
    invalidateSlideShowTimer();
    mIsSlideShowInPogress = false;
    timerInvalidation();
    changeToBrowserView();
}
