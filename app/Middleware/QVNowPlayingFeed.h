#pragma once

#include "platform/MprisRemoteListener.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QVPlayHandler;
class RemoteListener;

// Tells the desktop's media controls what plays: while a player shows an item, the program is on the bus as a
// media player with the item's title, its length (a movie's, once loaded), whether it plays and whether there is
// an item before or after it; once playback is over, it leaves the bus. What it tells is gathered from the
// play handler's current player, once the event loop is back after a change, so a switch between players or
// display modes that ends and starts playback in one go is told as the state it ends in. Main thread only.
class QVNowPlayingFeed : public QObject {
    Q_OBJECT

public:
    // Not owned; the listener may be the parent.
    QVNowPlayingFeed(QVPlayHandler& handler, MprisRemoteListener& listener, QObject* parent = nullptr);
    ~QVNowPlayingFeed() override;

    // A feed for the desktop's media controls among the remote's listeners (QVRemotePreferences::makeListener),
    // owned by that listener; nullptr when there is none.
    static QVNowPlayingFeed* attach(QVPlayHandler& handler, RemoteListener& listeners);

    // What the desktop is to be told now.
    MprisRemoteListener::NowPlaying nowPlaying() const;

private:
    void refreshSoon();
    void refresh();

    QPointer<QVPlayHandler> mHandler;
    MprisRemoteListener& mListener;
    QTimer mRefresh;
};
