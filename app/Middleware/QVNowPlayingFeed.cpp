/*
 * Turns player and status changes into one snapshot for the desktop's media controls. Signals from
 * the play handler and status notifications only start a timer; when it fires, the state is read
 * afresh from the current controller and handed to the listener. No earlier snapshot is kept or
 * compared, so a missed intermediate state does no harm.
 */
#include "app/Middleware/QVNowPlayingFeed.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"
#include "platform/NotificationCenter.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Shared/QVPlayController.h"

QVNowPlayingFeed::QVNowPlayingFeed(QVPlayHandler& handler, MprisRemoteListener& listener, QObject* parent)
    : QObject(parent)
    , mHandler(&handler)
    , mListener(listener)
{
    mRefresh.setSingleShot(true);
    // A zero interval fires once pending events are handled, so a stop and a start in the same
    // call are both over when the state is read.
    mRefresh.setInterval(0);
    connect(&mRefresh, &QTimer::timeout, this, &QVNowPlayingFeed::refresh);
    connect(&handler, &QVPlayHandler::nowPlayingChanged, this, &QVNowPlayingFeed::refreshSoon);
    // Playback's start and end are the "playing" bit of the program's status.
    NotificationCenter::defaultCenter().addObserver(
        QString(kQVAppStatusChangedNotification), {}, [this](const QVNotification&) { refreshSoon(); }, this);
    refreshSoon();
}

QVNowPlayingFeed::~QVNowPlayingFeed() = default;

QVNowPlayingFeed* QVNowPlayingFeed::attach(QVPlayHandler& handler, RemoteListener& listeners)
{
    // The given listener may be the wanted one itself or hold it somewhere among its children.
    // Making it the feed's parent also ties the lifetimes, since the feed keeps a plain reference
    // to it.
    auto* mpris = qobject_cast<MprisRemoteListener*>(&listeners);
    if (!mpris)
        mpris = listeners.findChild<MprisRemoteListener*>();
    return mpris ? new QVNowPlayingFeed(handler, *mpris, mpris) : nullptr;
}

void QVNowPlayingFeed::refreshSoon()
{
    // Three changes in a row start the timer once and give one refresh.
    if (!mRefresh.isActive())
        mRefresh.start();
}

void QVNowPlayingFeed::refresh()
{
    mListener.setNowPlaying(nowPlaying());
}

MprisRemoteListener::NowPlaying QVNowPlayingFeed::nowPlaying() const
{
    using Playback = MprisRemoteListener::Playback;
    MprisRemoteListener::NowPlaying now;
    const QVPlayController* player = mHandler ? mHandler->getCurrentController() : nullptr;
    const auto item = player ? player->getMediaItem() : nullptr;
    // An item alone is not enough: without the playing bit the default value goes out, with
    // present left as it was made.
    if (!item || !(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying))
        return now;
    now.present = true;
    now.title = item->titleForDisplay();
    // The site key keeps equal item IDs from different sites apart: "a/12" and "b/12" are two
    // tracks.
    now.trackKey = item->siteKey() + QLatin1Char('/') + item->itemID();
    now.canGoNext = player->getNextItem(item) != nullptr;
    now.canGoPrevious = player->getPreviousItem(item) != nullptr;
    if (const auto* movie = qobject_cast<const QVMovieController*>(player)) {
        // Asked before the play state, which by itself would report a movie with nothing loaded as
        // paused.
        if (movie->getState() == QVPlayController::kStateNothingLoaded)
            now.playback = Playback::Stopped;
        else
            now.playback = movie->getPlayState() ? Playback::Playing : Playback::Paused;
        if (const MovieEngine* engine = movie->engine())
            now.lengthMs = engine->duration();
        now.canPlay = true;
    } else if (const auto* photos = qobject_cast<const QVImageController*>(player)) {
        // A photo shown without a running slideshow counts as paused.
        now.playback = photos->isSlideshowInProgress() ? Playback::Playing : Playback::Paused;
    } else {
        now.playback = player->getPlayState() ? Playback::Playing : Playback::Paused;
    }
    return now;
}
