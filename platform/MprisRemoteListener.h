#pragma once

#include "platform/RemoteListener.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

class QObject;

// The remote as the desktop's media controls: on GNOME and KDE the settings daemon takes the media keys and hands
// them to the media players on the session bus (MPRIS), and the desktop's player panel does the same with its
// buttons. While something plays, the program is on the bus as such a player (org.mpris.MediaPlayer2 and its
// .Player interface) and tells the desktop what plays; the calls it gets become the remote's buttons: Play,
// Pause and PlayPause the play button (where it plays and pauses), Next and a forward Seek the right button,
// Previous and a backward Seek the left one, Stop the menu button. The program offers no seeking to a position of
// its own, so CanSeek is false.
// Main thread only.
class MprisRemoteListener : public RemoteListener {
    Q_OBJECT

public:
    static inline const QString kServiceName = QStringLiteral("org.mpris.MediaPlayer2.quorvel");
    static inline const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString kRootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    enum class Playback { Stopped, Playing, Paused };

    // What the desktop is told. Nothing plays unless `present`: then the program is not on the bus as a player.
    struct NowPlaying {
        bool present = false;
        Playback playback = Playback::Stopped;
        QString title;
        // Any text that tells the item apart from the others; made into the track's object path.
        QString trackKey;
        qint64 lengthMs = 0; // 0: not known
        // The play button plays and pauses it (a movie does; a photo has nothing to play).
        bool canPlay = false;
        bool canGoNext = false;
        bool canGoPrevious = false;
        bool operator==(const NowPlaying&) const = default;
    };

    // identity: the program's name as the desktop shows it; desktopEntry: its desktop file's name without
    // ".desktop".
    MprisRemoteListener(const QDBusConnection& bus, QString identity, QString desktopEntry, QObject* parent = nullptr);
    ~MprisRemoteListener() override;

    // Comes on the bus, goes from it or tells the desktop what changed (PropertiesChanged).
    void setNowPlaying(const NowPlaying& now);
    const NowPlaying& nowPlaying() const { return mNow; }
    // The bus name the program is heard under; empty while it is not on the bus.
    QString registeredName() const { return mRegisteredName; }

    // ---- what the bus objects answer ----
    QString identity() const { return mIdentity; }
    QString desktopEntry() const { return mDesktopEntry; }
    QString playbackStatus() const;
    QVariantMap metadata() const;
    // The track's object path for a key.
    static QString trackPath(const QString& trackKey);
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offsetUs);

protected:
    // Calls come over the bus while the program is on it; listening only decides whether they count.
    bool openSource() override { return true; }
    void closeSource() override { }

private:
    void press(RemoteButton button);
    void comeOnBus();
    void leaveBus();
    void announce(const QString& interface, const QVariantMap& changed);

    QDBusConnection mBus;
    QString mIdentity;
    QString mDesktopEntry;
    QObject* mExported = nullptr; // child; carries the two interfaces
    NowPlaying mNow;
    QString mRegisteredName;
};
