/*
 * Decides where an item plays and passes playback commands to the player in charge.
 * playItemInAggregate reads the stored display modes, picks the desktop's default application, the
 * photo player or the movie player, and makes both players on first need. The item type it records
 * decides which player getCurrentController returns, and most commands go through that. Calls from
 * the players towards the main window are forwarded to the host, and do nothing or return null
 * while there is none.
 */
#include "playback/Handler/QVPlayHandler.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "playback/Handler/QVPlayHandlerHost.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Shared/QVPlayController.h"
#include "views/Commands/QVDesktopOpen.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QWidget>

namespace {
Q_LOGGING_CATEGORY(lcPlay, "quorvel.playback", QtInfoMsg)

constexpr int kDefaultApplicationMode = 3;

// A downloaded file is handed to the desktop only when it is a picture, a movie or sound: a site could send a
// launcher or a script under any name, and the desktop's opener would run it.
bool isMediaFile(const QString& path)
{
    const QFileInfo info(path);
    // False for a missing path and for a directory as well.
    if (!info.isFile())
        return false;
    const QString mime = QMimeDatabase().mimeTypeForFile(info).name();
    // Ogg is listed by itself because its container type has neither a video nor an audio prefix.
    return mime.startsWith(QLatin1String("video/")) || mime.startsWith(QLatin1String("image/"))
        || mime.startsWith(QLatin1String("audio/")) || mime == QLatin1String("application/ogg");
}

// A stored mode outside the known ones plays in the main window rather than in a mode no player has.
int videoDisplayMode()
{
    const long long mode = UserDefaults::standardUserDefaults().integerValue(kWindowForVideoDisplay);
    // Modes 0 to 3 pass unchanged; -1 or 7 becomes 0.
    return mode >= 0 && mode <= kDefaultApplicationMode ? static_cast<int>(mode) : 0;
}
} // namespace

// There is no movie maker by default, so canPlayInApplication stays false until setPlayerMakers
// supplies one. The opener looks up the main window at each call, because the host is set only
// after construction.
QVPlayHandler::QVPlayHandler(QObject* parent)
    : QObject(parent)
    , mMakeImageController([] { return std::make_unique<QVImageController>(); })
    , mFileOpener([this](const QUrl& url) { return QVDesktopOpen::openOrTell(url, getMainWindow()); })
{
}

QVPlayHandler::~QVPlayHandler() = default;

// Affects players made from now on; a pair that already exists is kept.
void QVPlayHandler::setPlayerMakers(PlayerMaker makeMovieController, PlayerMaker makeImageController)
{
    mMakeMovieController = std::move(makeMovieController);
    mMakeImageController = std::move(makeImageController);
}

bool QVPlayHandler::canPlayInApplication() const
{
    // Both are required because makePlayers accepts only a complete pair.
    return (mMovieController && mImageController) || (mMakeMovieController && mMakeImageController);
}

void QVPlayHandler::setFileOpener(FileOpener opener)
{
    mFileOpener = std::move(opener);
}

// Depends on its arguments alone. The two preferences use different numbers for the default
// application: 1 for photos, 3 for videos. An item type other than photo follows the video
// preference.
QVPlayHandler::Route QVPlayHandler::routeFor(int itemType, int videoDisplayMode, int photoDisplayMode)
{
    if (itemType == QVMediaItem::kPhotoItem)
        return photoDisplayMode == 1 ? Route::DefaultApplication : Route::PhotoPlayer;
    return videoDisplayMode == kDefaultApplicationMode ? Route::DefaultApplication : Route::MoviePlayer;
}

void QVPlayHandler::playItemInAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    if (!item)
        return;
    const int videoMode = videoDisplayMode();
    const int photoMode = static_cast<int>(UserDefaults::standardUserDefaults().integerValue(kPlayPhotoModeKey));
    const Route route = routeFor(item->itemType(), videoMode, photoMode);

    if (route == Route::DefaultApplication) {
        // A separate window left from an earlier display mode goes when the preference changed since.
        if (videoMode == kDefaultApplicationMode && mMovieController)
            mMovieController->removeSeperateWindowAndRemoveMovie();
        // Item type and application mode are left alone on this route, so menu commands still
        // reach the player that was current before.
        openInDefaultApplication(item->filePath());
        return;
    }

    // Both players are made even when the item needs just one. If that fails both stay null, the
    // item is not played, and the next request tries again.
    if (!mMovieController || !mImageController)
        makePlayers();
    if (!mMovieController || !mImageController)
        return;

    if (route == Route::PhotoPlayer) {
        // The type must be set before getCurrentController is called below, which picks the player
        // by it.
        setItemType(QVMediaItem::kPhotoItem);
        // Photos play full screen whatever the video display mode says.
        mImageController->setPlayMode(QVPlayController::kModeFullScreen);
        QVAppStatus::appStatus().setAppMode(QVAppStatus::kModeFullScreen);
    } else {
        setItemType(QVMediaItem::kVideoItem);
        // Player and application status get the same mode, and both have it before the item
        // starts.
        mMovieController->setPlayMode(videoMode);
        QVAppStatus::appStatus().setAppMode(videoMode);
        mMovieController->removeSeperateWindow();
    }
    getCurrentController()->playItemOfAggregate(item, list);
}

void QVPlayHandler::makePlayers()
{
    if (!mMakeMovieController || !mMakeImageController) {
        qCWarning(lcPlay) << "no players to play inside the program";
        return;
    }
    mMovieController = mMakeMovieController();
    mImageController = mMakeImageController();
    // Keeps the pair all or nothing: if one maker returns null, the other player is destroyed too.
    if (!mMovieController || !mImageController) {
        mMovieController.reset();
        mImageController.reset();
        return;
    }
    // Done once per pair, before either player is given an item, so that they can reach the
    // handler from the start.
    mImageController->setPlayHandler(this);
    mMovieController->setPlayHandler(this);
    // Both players report through the handler, so a listener connects to one object and need not
    // know which is current.
    connect(mMovieController.get(), &QVPlayController::nowPlayingChanged, this, &QVPlayHandler::nowPlayingChanged);
    connect(mImageController.get(), &QVPlayController::nowPlayingChanged, this, &QVPlayHandler::nowPlayingChanged);
}

void QVPlayHandler::openInDefaultApplication(const QString& path)
{
    if (!isMediaFile(path)) {
        qCWarning(lcPlay).noquote() << "not opened in the default application:" << path;
        return;
    }
    // The path is made absolute because a file URL cannot depend on the working directory.
    if (!mFileOpener(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        qCWarning(lcPlay).noquote() << "the default application did not open" << path;
}

// Like the commands below it, this does nothing until the players have been made.
void QVPlayHandler::togglePlay()
{
    if (QVPlayController* player = getCurrentController())
        player->onPauseBtnClk();
}

void QVPlayHandler::playNextItemFromMenu()
{
    if (QVPlayController* player = getCurrentController())
        player->playNextItem();
}

void QVPlayHandler::playPreviousItemFromMenu()
{
    if (QVPlayController* player = getCurrentController())
        player->playPreviousItem();
}

void QVPlayHandler::increaseVolume()
{
    if (QVPlayController* player = getCurrentController())
        player->changeVolume(true);
}

void QVPlayHandler::decreaseVolume()
{
    if (QVPlayController* player = getCurrentController())
        player->changeVolume(false);
}

void QVPlayHandler::muteVolume(bool mute)
{
    if (QVPlayController* player = getCurrentController())
        player->muteMovieVolume(mute);
}

bool QVPlayHandler::getPlayState() const
{
    // Asks the movie player even when a photo is the current item; false before the players exist.
    return mMovieController && mMovieController->getPlayState();
}

// Checks run from general to specific: a player must exist, it must be playing or paused, and one
// of its windows must be in front. Only then does the action itself matter.
bool QVPlayHandler::validateMenuItem(Action action) const
{
    const QVPlayController* player = getCurrentController();
    if (!player)
        return false;
    const int state = player->getState();
    if (state != QVPlayController::kStatePlaying && state != QVPlayController::kStatePaused)
        return false;
    const QWidget* mainWindow = getMainWindow();
    const QWidget* separate = player->getSeperateWindow();
    // Full screen is enough by itself, without an active window.
    const bool keyWindow = (mainWindow && mainWindow->isActiveWindow()) || (separate && separate->isActiveWindow())
        || player->isInFullScreen();
    if (!keyWindow)
        return false;
    // While paused, Next and Previous step one frame, so they stay on without a neighbour.
    switch (action) {
    case Action::PlayNext:
        // While playing, a neighbour of the current item is required.
        return state == QVPlayController::kStatePaused || player->getNextItem(player->getMediaItem());
    case Action::PlayPrevious:
        return state == QVPlayController::kStatePaused || player->getPreviousItem(player->getMediaItem());
    case Action::IncreaseVolume:
    case Action::DecreaseVolume:
    case Action::Mute:
        return true;
    case Action::Other:
        break;
    }
    return false;
}

void QVPlayHandler::setAppController(QVPlayHandlerHost* controller)
{
    // The first host stays: while one is set, later calls change nothing, and that includes a call
    // with nullptr.
    if (!mAppController)
        mAppController = controller;
}

bool QVPlayHandler::isWindowClosed()
{
    QVPlayController* player = getCurrentController();
    // Without a player the answer is false, which does not mean that a window is open.
    return player && player->isWindowClosed();
}

bool QVPlayHandler::switchToNormalMode()
{
    QVPlayController* player = getCurrentController();
    return player && player->switchToNormalMode();
}

void QVPlayHandler::saveVolumeToUserDefaults()
{
    // Without a movie player the values stored earlier are kept.
    if (!mMovieController)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setValue(kMovieVolume, QVariant::fromValue(mMovieController->getMovieVolume()));
    const QRect frame = mMovieController->getWindowFrame();
    // An all-zero frame is not written, so the last saved frame survives.
    if (frame != QRect(0, 0, 0, 0))
        defaults.setValue(kSeperateWindowFrame, WindowFrameText::toString(frame));
}

QWidget* QVPlayHandler::getPlayWindow() const
{
    return mMovieController ? mMovieController->getSeperateWindow() : nullptr;
}

bool QVPlayHandler::isPlayWindowKey() const
{
    const QWidget* active = QApplication::activeWindow();
    // Checks both players rather than the current one, since either may own the active window.
    return active
        && ((mMovieController && mMovieController->ownsWindow(active))
            || (mImageController && mImageController->ownsWindow(active)));
}

QVPlayController* QVPlayHandler::getCurrentController() const
{
    // A type other than video gives the image player. The result is null until makePlayers has
    // succeeded, so callers must test it.
    return getItemType() != QVMediaItem::kVideoItem ? mImageController.get() : mMovieController.get();
}

// ---- forwarded to the application controller ----

void QVPlayHandler::addSubViewToContentView(QWidget* view)
{
    if (mAppController)
        mAppController->addSubViewToContentView(view);
}

void QVPlayHandler::removeQTviewForThumbnail(bool restoreToolbar)
{
    if (mAppController)
        mAppController->removeQTviewForThumbnail(restoreToolbar);
}

std::shared_ptr<QVAggregate> QVPlayHandler::getSelectedAggregate() const
{
    return mAppController ? mAppController->getSelectedAggregate() : nullptr;
}

QWidget* QVPlayHandler::getMainWindow() const
{
    // Null until a host is set; validateMenuItem and makeOrderFront allow for that.
    return mAppController ? mAppController->getMainWindow() : nullptr;
}

void QVPlayHandler::makeOrderFront()
{
    const QWidget* mainWindow = getMainWindow();
    // A minimized main window is left minimized. When the host has no main window the request
    // still goes through.
    if (mAppController && !(mainWindow && mainWindow->isMinimized()))
        mAppController->makeOrderFront();
}

void QVPlayHandler::selectOutLineNode(const std::shared_ptr<QVAggregate>& collection)
{
    if (mAppController)
        mAppController->selectOutLineNode(collection);
}

void QVPlayHandler::selectThumbnilAggregate(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    if (mAppController)
        mAppController->selectThumbnilAggregate(item, list);
}

void QVPlayHandler::tellToolBarToDisableSearch()
{
    if (mAppController)
        mAppController->tellToolBarToDisableSearch();
}
