/*
 * Runs what the players share while an item plays: the current item and its list, the header, the
 * fade and full-screen windows, the information panel and channel mode. playItemOfAggregate stores
 * item and list and raises the playing status; changeToBrowserView takes the display down, gives
 * the keyboard back and clears that status. In between, acceptMouseEvent puts an event filter on
 * the window showing the picture, whose moves, resizes and loss of focus then take header and bar
 * down. Pointer and idle-time calls go straight on to the overlay. The play mode decides what
 * happens when the user leaves the application.
 */
#include "playback/Shared/QVPlayController.h"

#include "core/QVAggregateRegistryInterface.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "platform/NotificationCenter.h"
#include "platform/SoundPlayer.h"
#include "platform/Typography.h"
#include "platform/UserDefaults.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Shared/QVControlBarOverlay.h"
#include "playback/Shared/QVFullscreenWindow.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kHeaderFontSize = 14.0;

void showStar(QLabel* star, bool lit)
{
    // Our own drawing of the two star pictures: a lit and a dimmed star.
    star->setText(QStringLiteral("\u2605"));
    star->setStyleSheet(
        lit ? QStringLiteral("color: #f5c518; font-size: 16px;") : QStringLiteral("color: #5a5a5a; font-size: 16px;"));
}
} // namespace

QVPlayController::QVPlayController(QObject* parent)
    : QObject(parent)
    , mRatingHeaderViewForMovie(new QWidget)
{
    // One translucent strip: title, site and stars side by side, so it fits above the picture's top edge.
    mRatingHeaderViewForMovie->setObjectName(QStringLiteral("playHeader"));
    // Lets the style sheet paint the strip's background, rounded corners included, on a plain
    // QWidget.
    mRatingHeaderViewForMovie->setAttribute(Qt::WA_StyledBackground);
    mRatingHeaderViewForMovie->setStyleSheet(
        QStringLiteral("#playHeader { background: rgba(20, 20, 20, 200); border-radius: 8px; }"));
    mMovieHeaderString = new QLabel(mRatingHeaderViewForMovie);
    mSiteName = new QLabel(mRatingHeaderViewForMovie);
    setFontAndColorToText(mMovieHeaderString);
    setFontAndColorToText(mSiteName);
    // The style sheet colour wins over the white palette colour set just before, so the site reads
    // greyer than the title.
    mSiteName->setStyleSheet(QStringLiteral("color: #c8c8c8;"));
    auto* layout = new QHBoxLayout(mRatingHeaderViewForMovie);
    layout->setContentsMargins(14, 4, 14, 4);
    layout->setSpacing(12);
    layout->addWidget(mMovieHeaderString);
    layout->addWidget(mSiteName);
    auto* stars = new QHBoxLayout;
    stars->setSpacing(2);
    // The loop variable is a reference to the array slot, so each new label lands in mRatingMatrix
    // itself. mStarNames gets one entry per label and so keeps the same length and order.
    for (QLabel*& star : mRatingMatrix) {
        star = new QLabel(mRatingHeaderViewForMovie);
        showStar(star, false);
        stars->addWidget(star);
        mStarNames << kRatingDisable;
    }
    layout->addLayout(stars);
    mRatingHeaderViewForMovie->hide();
    // Created after the header, so that the player handed over already has its header widget.
    mOverlay = new QVControlBarOverlay(*this);

    const auto* app = qGuiApp;
    connect(app, &QGuiApplication::applicationStateChanged, this, &QVPlayController::onApplicationStateChanged);
    // A changed screen layout takes header and bar down through resolutionChanged.
    connect(app, &QGuiApplication::primaryScreenChanged, this, &QVPlayController::resolutionChanged);
    connect(app, &QGuiApplication::screenAdded, this, &QVPlayController::resolutionChanged);
    connect(app, &QGuiApplication::screenRemoved, this, &QVPlayController::resolutionChanged);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::geometryChanged, this, &QVPlayController::resolutionChanged);

    NotificationCenter::defaultCenter().addObserver(
        kQVItemIsDeletedNotification, {},
        [this](const QVNotification& note) {
            // A note carrying another type yields a null pointer here and is ignored. Shared
            // pointers are compared, so only the deletion of the very item being played counts,
            // not that of another object with equal contents.
            const auto item = note.object.value<std::shared_ptr<QVMediaItem>>();
            if (item && item == mMediaItem)
                mediaItemWasDeleted();
        },
        this);
    // Edits in the information panel (and any window closing) refresh the header.
    NotificationCenter::defaultCenter().addObserver(
        kInfoChangedNotification, {}, [this](const QVNotification&) { setMediaTitle(); }, this);
}

QVPlayController::~QVPlayController()
{
    // The event filter comes off first, so that the windows closed below no longer call the window
    // handlers of a player being destroyed.
    watchDisplayWindow(nullptr);
    timerInvalidation();
    // Header and bar leave the picture before the header widget itself is deleted, which has no
    // QObject owner of its own to do it.
    mOverlay->takeDown(true);
    delete mDisplayWindow.data();
    delete mRatingHeaderViewForMovie.data();
}

void QVPlayController::setMediaItem(const std::shared_ptr<QVMediaItem>& item)
{
    // Setting the same item again emits nothing, so nowPlayingChanged reports real changes only, a
    // change to no item included.
    if (item == mMediaItem)
        return;
    mMediaItem = item;
    Q_EMIT nowPlayingChanged();
}

void QVPlayController::playItemOfAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    setMediaItem(item);
    setAggregate(list);
    // Where the keyboard was when playing began (the next item of a playback keeps the first one's).
    if (!(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying))
        mFocusBeforePlay = QApplication::focusWidget();
    // Raised only after the focus check above: set earlier, the status would make each start look
    // like a continued playback and the focus would not be remembered.
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kPlaying);
    setMediaTitle();
    // Reports the view to the item handler and sets state 4; an item already viewed is not reported again.
    if (item && item->state() == QVMediaItem::kDownloaded)
        item->markAsViewed();
}

// Decides whether Next and Previous may stop at an item: its state must be downloaded or viewed,
// the restriction setting must allow it, and its file must exist now. The disk is asked last, only
// for items that passed the other tests.
bool QVPlayController::isValidItem(const std::shared_ptr<QVMediaItem>& item) const
{
    if (!item)
        return false;
    const int state = item->state();
    if (state != QVMediaItem::kDownloaded && state != QVMediaItem::kViewed)
        return false;
    // A restricted item is refused while the setting equals 1; with any other value it goes on to
    // the file test.
    if (item->isRestricted() && UserDefaults::standardUserDefaults().integerValue(kViewRestrictedVideos) == 1)
        return false;
    const QString path = item->filePath();
    return !path.isEmpty() && QFileInfo::exists(path);
}

// Searches forward from the item and skips what isValidItem refuses. In a list A, B, C, D with C's
// file gone, the next item of B is D. There is no wrap-around, so D has none, and an item that is
// not in the list gives null instead of the first entry.
std::shared_ptr<QVMediaItem> QVPlayController::getNextItem(const std::shared_ptr<QVMediaItem>& item) const
{
    const qsizetype index = mAggregate.indexOfObject(item);
    if (index < 0)
        return nullptr;
    for (qsizetype i = index + 1; i < mAggregate.count(); ++i) {
        auto candidate = mAggregate.objectAtIndex(i);
        if (isValidItem(candidate))
            return candidate;
    }
    return nullptr;
}

std::shared_ptr<QVMediaItem> QVPlayController::getPreviousItem(const std::shared_ptr<QVMediaItem>& item) const
{
    const qsizetype index = mAggregate.indexOfObject(item);
    if (index < 0)
        return nullptr;
    // For the first entry, index 0, the loop starts at -1 and does not run, so the result is null,
    // as at the end of the list in getNextItem.
    for (qsizetype i = index - 1; i >= 0; --i) {
        auto candidate = mAggregate.objectAtIndex(i);
        if (isValidItem(candidate))
            return candidate;
    }
    return nullptr;
}

void QVPlayController::setMediaTitle()
{
    // Without an item the title is emptied and setRating dims the stars, while the site field is
    // left as it was.
    mMovieHeaderString->setText(mMediaItem ? mMediaItem->titleForDisplay() : QString());
    const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
    if (mMediaItem && registry) {
        // A site that is not loaded has no name; the field then keeps what it showed.
        const QString site = registry->siteTitleOfSiteWithKey(mMediaItem->siteKey());
        if (!site.isEmpty())
            mSiteName->setText(site);
    }
    setRating();
    // Comes last because the overlay sizes the header by the texts just set.
    mOverlay->fitHeader();
}

void QVPlayController::setRating()
{
    const double rating = mMediaItem ? mMediaItem->rating() : 0.0;
    // Stars are lit whole: a rating of 2.7 is cut to 2 and lights indexes 0 and 1. Negative
    // ratings light none, and ratings above kStarCount light all. NaN and infinity are sorted out
    // first and count as 0, since converting NaN to int is undefined.
    const int lit = std::isfinite(rating) ? static_cast<int>(std::clamp(rating, 0.0, double(kStarCount))) : 0;
    // Rebuilt from empty on each call, so that the names match the labels one to one and do not
    // pile up.
    mStarNames.clear();
    for (int i = 0; i < kStarCount; ++i) {
        showStar(mRatingMatrix[i], i < lit);
        mStarNames << (i < lit ? kRatingEnable : kRatingDisable);
    }
}

QString QVPlayController::headerTitle() const
{
    return mMovieHeaderString->text();
}

QString QVPlayController::headerSiteName() const
{
    return mSiteName->text();
}

void QVPlayController::setFontAndColorToText(QLabel* field)
{
    QFont font = Typography::interfaceFont();
    font.setPointSizeF(kHeaderFontSize);
    font.setBold(true);
    field->setFont(font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    field->setPalette(palette);
}

void QVPlayController::giveSoundEffect(const QString& soundName)
{
    // Sounds play only when the setting is exactly 1; any other value keeps the player silent.
    if (UserDefaults::standardUserDefaults().integerValue(kPlaySoundEffects) != 1)
        return;
    // A sound player set on this object takes precedence over the shared one.
    SoundPlayer& player = mSoundPlayer ? *mSoundPlayer : SoundPlayer::shared();
    player.play(soundName);
}

// ---- fade window ----

void QVPlayController::createFadeWindow()
{
    // A fade window already up is kept with its alpha, so a second call does not throw a running
    // fade back to clear.
    if (mFadeWindow)
        return;
    mFadeWindow = new QVFullscreenWindow;
    mFadeAlpha = 0.0;
    // The window's constructor sets full opacity; clearing it before show() keeps the black from
    // flashing over the screen.
    mFadeWindow->setWindowOpacity(0.0);
    mFadeWindow->show();
    mFadeWindow->raise();
    mFadeWindow->activateWindow();
}

void QVPlayController::setAlphaValueToFadeWindow()
{
    if (!mFadeWindow)
        return;
    mFadeAlpha += kFadeStep;
    // Only the opacity is capped, not the running sum: a sum of 1.05 is kept as it is and shown as
    // 1.0.
    mFadeWindow->setWindowOpacity(std::min(mFadeAlpha, 1.0));
    if (!mFadeWindow->isActiveWindow())
        mFadeWindow->raise();
}

namespace {
// A fade timer may be dropped from inside its own tick: it stops now and goes once the tick is over.
void dropTimer(QTimer*& timer)
{
    if (!timer)
        return;
    timer->stop();
    timer->deleteLater();
    // The parameter refers to the caller's member, so the member is null at once and
    // isFadeInRunning or isFadeOutRunning answers false, although the timer object lives on until
    // the event loop deletes it.
    timer = nullptr;
}
} // namespace

// Drops the old timer before making the new one, so each direction has at most one timer, and
// starting it again begins a full interval. Fading in and fading out have separate members;
// starting one does not stop the other.
void QVPlayController::restartFadeTimer(QTimer*& timer, void (QVPlayController::*step)())
{
    dropTimer(timer);
    timer = new QTimer(this);
    timer->setInterval(kFadeIntervalMs);
    connect(timer, &QTimer::timeout, this, step);
    timer->start();
}

void QVPlayController::createFadeInTimer()
{
    restartFadeTimer(mFadeInTimer, &QVPlayController::fadeIn);
}

void QVPlayController::createFadeOutTimer()
{
    restartFadeTimer(mFadeOutTimer, &QVPlayController::fadeOut);
}

// Ends fading altogether: the window is deleted along with both timers, so a later
// createFadeWindow builds a fresh one that starts clear. The call does nothing when no fade
// exists.
void QVPlayController::timerInvalidation()
{
    if (mFadeWindow) {
        mFadeWindow->hide();
        delete mFadeWindow.data();
    }
    dropTimer(mFadeOutTimer);
    dropTimer(mFadeInTimer);
}

// Unlike timerInvalidation, this leaves the fade window up at the opacity it has reached, and the
// fade-out timer running.
void QVPlayController::stopFadeInTimer()
{
    dropTimer(mFadeInTimer);
}

void QVPlayController::setFadeAlpha(double alpha)
{
    // Kept even without a fade window and without clamping; setAlphaValueToFadeWindow adds its
    // next step to this value.
    mFadeAlpha = alpha;
    if (mFadeWindow)
        mFadeWindow->setWindowOpacity(std::clamp(alpha, 0.0, 1.0));
}

QWidget* QVPlayController::fadeWindow() const
{
    return mFadeWindow.data();
}

bool QVPlayController::isFadeInRunning() const
{
    return mFadeInTimer && mFadeInTimer->isActive();
}

bool QVPlayController::isFadeOutRunning() const
{
    return mFadeOutTimer && mFadeOutTimer->isActive();
}

// ---- full-screen display window ----

void QVPlayController::createFullScreenWindow()
{
    // Geometry and menu shortcuts are set once, when the window is made; a later call only shows
    // it again and brings it to the front.
    if (!mDisplayWindow) {
        mDisplayWindow = new QVFullscreenWindow;
        mDisplayWindow->setGeometry(QVFullscreenWindow::mainScreenFrame());
        shareMenuShortcuts(mDisplayWindow);
    }
    mDisplayWindow->show();
    mDisplayWindow->raise();
    mDisplayWindow->activateWindow();
}

void QVPlayController::removeFullScreenWindow()
{
    if (!mDisplayWindow)
        return;
    // Hiding a window can deactivate it; with the filter off, that event no longer reaches
    // windowDidResignKey.
    mDisplayWindow->removeEventFilter(this);
    mDisplayWindow->hide();
    // The display view inside belongs to the player; take it out before the window goes.
    for (QWidget* child : mDisplayWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child == getDisplayView())
            child->setParent(nullptr);
    delete mDisplayWindow.data();
}

QWidget* QVPlayController::displayWindow() const
{
    return mDisplayWindow.data();
}

// The full-screen window takes precedence whenever it exists, even if the display view is not in
// it. Otherwise this is the top-level window the view lies in, or null without a view.
QWidget* QVPlayController::playWindow() const
{
    if (mDisplayWindow)
        return mDisplayWindow.data();
    const QWidget* view = getDisplayView();
    return view ? view->window() : nullptr;
}

void QVPlayController::addSubviewToDisplayWindow(QWidget* view)
{
    if (!mDisplayWindow || !view)
        return;
    view->setGeometry(mDisplayWindow->rect());
    // The view moves in only while the window has no direct child. A repeated call for a view
    // already inside therefore just fits it to the window and gives it the keyboard, without
    // re-parenting it.
    if (mDisplayWindow->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).isEmpty()) {
        view->setParent(mDisplayWindow);
        // setParent() hides a widget, so the view has to be shown again.
        view->show();
    }
    view->setFocus();
}

// ---- the full-screen information panel ----

QVFullScreenInfoController* QVPlayController::infoController()
{
    if (!mInfoController)
        mInfoController = new QVFullScreenInfoController(this);
    return mInfoController;
}

void QVPlayController::showItemInfo()
{
    // The play list's own collection comes first; the handler's selected one stands in only when
    // the list has none. Both may be missing, and the panel then gets a null collection.
    std::shared_ptr<QVAggregate> collection = mAggregate.aggregate();
    if (!collection && mPlayHandler)
        collection = mPlayHandler->getSelectedAggregate();
    infoController()->setPlayItemWithAggregate(mMediaItem, collection);
    // mInfoController can be used directly from here on, because infoController() above has
    // created it if needed.
    shareMenuShortcuts(mInfoController->panel());
    mInfoController->showItemInfo(playWindow());
}

void QVPlayController::showNextPreviousInfo()
{
    if (!isInfoPanelVisible())
        return;
    // Saving comes before showItemInfo(), which hands the panel the item playing now; in the other
    // order the panel would already have changed items when asked to save.
    mInfoController->saveItemData();
    showItemInfo();
}

bool QVPlayController::isInfoPanelVisible() const
{
    return mInfoController && mInfoController->isInfoPanelVisible();
}

void QVPlayController::removeInfoPanel()
{
    if (mInfoController)
        mInfoController->removeInfoPanel();
}

// ---- channel mode ----

QVChannelController* QVPlayController::channelController()
{
    if (!mChannelModeController)
        mChannelModeController = new QVChannelController(this);
    return mChannelModeController;
}

bool QVPlayController::ischannelWindowPresent() const
{
    return mChannelModeController && mChannelModeController->isChannelModeWindowVisible();
}

void QVPlayController::onChannelModeBtnClk()
{
    // The information panel and channel mode do not stay up together: opening the channel list
    // closes the panel.
    if (isInfoPanelVisible())
        removeInfoPanel();
    mIsPlayFromApp = false;
    QVChannelController* channel = channelController();
    channel->setPlayHandler(mPlayHandler);
    removeAnimationWindow();
    if (QWidget* view = getDisplayView())
        view->clearFocus();
    // Done before the list is displayed: a channel window still hidden takes its new transient
    // parent without being hidden and shown again.
    QVFullscreenWindow::keepOver(channel->channelWindow(), playWindow());
    channel->displayChannelModeList(mMediaItem, mAggregate);
    shareMenuShortcuts(channel->channelWindow());
}

// Makes the picture ready for mouse and keyboard: its window comes to the front and the view gets
// the focus. While the channel window is up the call goes to channel mode instead, and the player
// takes neither window nor focus.
void QVPlayController::acceptMouseEvent()
{
    if (ischannelWindowPresent()) {
        mChannelModeController->acceptMouseEvent();
        return;
    }
    QWidget* view = getDisplayView();
    if (!view || !view->window())
        return;
    // The window showing the picture now reports its moves, resizes and focus changes to this player.
    watchDisplayWindow(view->window());
    view->window()->raise();
    view->window()->activateWindow();
    // Without tracking, Qt reports pointer moves only while a button is held down.
    view->setMouseTracking(true);
    view->setFocus();
}

void QVPlayController::closeFullScreenDisplay()
{
    removeQtView();
    removeFullScreenWindow();
}

// ---- the header and control bar over the picture ----

void QVPlayController::mouseMovedOnScreen()
{
    mOverlay->mouseMovedOnScreen();
}

void QVPlayController::decreaseTimer()
{
    mOverlay->decreaseTimer();
}

void QVPlayController::timerForMouseMovement()
{
    mOverlay->timerForMouseMovement();
}

void QVPlayController::invalidataMouseTimer()
{
    mOverlay->invalidataMouseTimer();
}

void QVPlayController::removeAnimationWindow()
{
    mOverlay->removeAnimationWindow();
}

void QVPlayController::removeCustomWindowForNotification()
{
    // With the information panel up, header and bar are left as they are, whatever moved, resized
    // or lost focus.
    if (isInfoPanelVisible())
        return;
    mOverlay->takeDown(true);
}

void QVPlayController::removeOverlayWindow()
{
    // In contrast to removeCustomWindowForNotification, a slide under way is not stopped, and an
    // open information panel does not hold the call back.
    mOverlay->takeDown(false);
}

// ---- leaving playback ----

void QVPlayController::changeToBrowserView()
{
    mIsPressed = false;
    // Panels and overlay go before the picture they lie over; the keyboard is handed back after
    // that, and the full-screen window closes near the end.
    if (isInfoPanelVisible())
        removeInfoPanel();
    if (ischannelWindowPresent())
        mChannelModeController->removeChannelWindow();
    removeAnimationWindow();
    if (mPlayHandler)
        mPlayHandler->removeQTviewForThumbnail(true);
    if (mPlayHandler)
        mPlayHandler->selectThumbnilAggregate(mMediaItem, mAggregate);
    if (mPlayHandler) {
        // The keyboard goes back to the view playing started from, so its arrows and Return work at once.
        QWidget* mainWindow = mPlayHandler->getMainWindow();
        // The remembered widget gets the focus only if it still exists and still lies in the main
        // window; otherwise the main window takes it.
        if (mFocusBeforePlay && mainWindow && mFocusBeforePlay->window() == mainWindow)
            mFocusBeforePlay->setFocus(Qt::OtherFocusReason);
        else if (mainWindow)
            mainWindow->setFocus();
        // After a switch to another program the window stays behind that program, whose focus it is.
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            mPlayHandler->makeOrderFront();
    }
    // Forgotten even when it was not used, so that the next playback remembers its own starting
    // point.
    mFocusBeforePlay.clear();
    // Full screen took no chat status to give back and hid no menu bar here, so only the window goes.
    if (mPlayMode == kModeFullScreen)
        removeFullScreenWindow();
    // playItemOfAggregate reads this status to tell a new playback from the next item of a running
    // one, so it must be down before another start may record the focus.
    if (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying)
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kPlaying);
}

// Only the height of the proposal counts, and its whole-pixel change is applied to width and
// height alike. In the main window, 900 x 700 with a proposed height of 720.6 gives a step of 20
// and so 920 x 720. Shrinking 860 x 650 to a height of 600 gives 810 x 600, which the minimum
// lifts to 850 x 645. The separate window stops at 500 x 400; other modes have no minimum here.
QSize QVPlayController::windowWillResizeToSize(int playMode, const QSize& current, const QSizeF& proposed)
{
    QSize size = current;
    const double change = proposed.height() - current.height();
    const int step = static_cast<int>(std::trunc(std::abs(change)));
    if (change > 0)
        size += QSize(step, step);
    else if (change < 0)
        size -= QSize(step, step);
    if (playMode == kModeMainWindow)
        size = size.expandedTo(QSize(850, 645));
    else if (playMode == kModeSeparateWindow)
        size = size.expandedTo(QSize(500, 400));
    return size;
}

// ---- window duties ----

void QVPlayController::watchDisplayWindow(QWidget* window)
{
    // One window is watched at a time, and asking for the same one again changes nothing. A null
    // window just ends the watching.
    if (mWatchedWindow == window)
        return;
    if (mWatchedWindow)
        mWatchedWindow->removeEventFilter(this);
    mWatchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

bool QVPlayController::ownsWindow(const QWidget* window) const
{
    // Tested first because the pointers compared below may be null themselves, and a null window
    // would then count as one of the player's own.
    if (!window)
        return false;
    return window == mDisplayWindow || window == getSeperateWindow()
        || (mInfoController && window == mInfoController->panel())
        || (mChannelModeController && window == mChannelModeController->channelWindow());
}

void QVPlayController::shareMenuShortcuts(QWidget* window) const
{
    const auto* mainWindow = mPlayHandler ? qobject_cast<QMainWindow*>(mPlayHandler->getMainWindow()) : nullptr;
    if (!window || !mainWindow || !mainWindow->menuWidget())
        return;
    // Close, Quit and the other commands are shortcuts of the main window alone; playback's own windows take
    // the same actions, so the commands (and their checks) stay one.
    QList<QAction*> pending = mainWindow->menuWidget()->actions();
    // Walks the menus level by level: an entry with a submenu is replaced by that submenu's
    // entries at the end of the list, so nested menus are reached too, and the loop ends when no
    // entry is left.
    while (!pending.isEmpty()) {
        QAction* action = pending.takeFirst();
        if (QMenu* menu = action->menu())
            pending << menu->actions();
        else if (!action->shortcuts().isEmpty() && action->shortcutContext() != Qt::WidgetShortcut
            && !window->actions().contains(action))
            window->addAction(action);
    }
}

bool QVPlayController::eventFilter(QObject* watched, QEvent* event)
{
    auto* window = qobject_cast<QWidget*>(watched);
    // Events from a window that is no longer the watched one are passed over, even if this filter
    // is still installed on it.
    if (window && window == mWatchedWindow) {
        switch (event->type()) {
        case QEvent::Resize:
            windowDidResize(window);
            break;
        case QEvent::Move:
            windowDidMove(window);
            break;
        case QEvent::WindowDeactivate:
            windowDidResignKey(window);
            break;
        case QEvent::WindowActivate:
            windowDidBecomeKey(window);
            break;
        case QEvent::WindowStateChange:
            // Maximizing and restoring send the same event; only a window that is now minimized
            // takes the overlay down.
            if (window->isMinimized())
                windowWillMiniaturize(window);
            break;
        default:
            break;
        }
    }
    // The events are only observed: the base class returns false, so the window still handles them
    // itself.
    return QObject::eventFilter(watched, event);
}

void QVPlayController::windowDidResize(QWidget* window)
{
    const QWidget* view = getDisplayView();
    // Matters only while the picture lies in the resized window; the overlay over a picture that
    // has moved elsewhere stays.
    if (view && view->window() == window)
        removeCustomWindowForNotification();
}

void QVPlayController::windowDidResignKey(QWidget* window)
{
    // Losing the focus is treated like a resize, with the same test for the window the picture
    // lies in.
    windowDidResize(window);
}

// Puts the item's title on the separate window when that becomes active; in other modes the window
// keeps its own title. A null title changes nothing either.
void QVPlayController::windowDidBecomeKey(QWidget* window)
{
    const QWidget* view = getDisplayView();
    if (!view || view->window() != window || mPlayMode != kModeSeparateWindow)
        return;
    if (mMediaItem && !mMediaItem->titleForDisplay().isNull())
        window->setWindowTitle(mMediaItem->titleForDisplay());
}

void QVPlayController::windowDidMove(QWidget*)
{
    removeCustomWindowForNotification();
}

void QVPlayController::windowWillMiniaturize(QWidget*)
{
    removeCustomWindowForNotification();
}

// ---- the application's state ----

void QVPlayController::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationHidden) {
        // Set before anything else and kept until the next activation: resignActiveNow reads it,
        // so that hiding the application does not end full-screen playback.
        mApplicationHidden = true;
        applicationHide();
    } else if (state == Qt::ApplicationActive) {
        // An activation without a hide before it, such as a switch between the player's own
        // windows, brings nothing to the front.
        if (mApplicationHidden) {
            mApplicationHidden = false;
            unhide();
        }
    } else if (state == Qt::ApplicationInactive || state == Qt::ApplicationSuspended) {
        resignActive();
    }
}

void QVPlayController::resolutionChanged()
{
    removeCustomWindowForNotification();
}

void QVPlayController::applicationHide()
{
    // The channel window stays in place here; only its timer is stopped while the application is
    // hidden.
    if (ischannelWindowPresent())
        mChannelModeController->invalidateTimer();
    removeCustomWindowForNotification();
}

void QVPlayController::unhide()
{
    // Only an existing full-screen window is brought forward; the call does not create one.
    if (mPlayMode == kModeFullScreen && mDisplayWindow) {
        mDisplayWindow->raise();
        mDisplayWindow->activateWindow();
    }
}

void QVPlayController::resignActive()
{
    // Qt reports the switch from inside its own handling of the activation, which still uses the windows that
    // ending playback deletes: the work waits for the event loop. The focus also passes through "no window" when
    // it moves between our own windows (the fade window, the display window, the information panel), so only a
    // program still inactive then has lost the user.
    QTimer::singleShot(0, this, [this] {
        if (QGuiApplication::applicationState() != Qt::ApplicationActive)
            resignActiveNow();
    });
}

void QVPlayController::resignActiveNow()
{
    // Full-screen playback ends when the user switches to another program; hiding does not count.
    if (mApplicationHidden || mPlayMode != kModeFullScreen)
        return;
    // changeToBrowserView runs while the mode is still full screen, so it also takes the display
    // view out of the full-screen window and deletes that window. The fade window and its timers
    // go last, which ends a fade the switch may have interrupted.
    changeToBrowserView();
    removeQtView();
    timerInvalidation();
}
