/*
 * Turns a stored NowPlaying snapshot into a presence on D-Bus. setNowPlaying compares each new
 * snapshot with the one before, then registers, withdraws or signals the difference. Two adaptors
 * on one exported child object answer property reads from that same snapshot. Transport calls run
 * the other way: an adaptor slot calls a listener method, which may press a button through the
 * RemoteListener base. A non-empty mRegisteredName is the mark of being on the bus, and comeOnBus,
 * leaveBus and announce all test it.
 */
#include "platform/MprisRemoteListener.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QStringList>

#include <utility>

namespace {

// org.mpris.MediaPlayer2: the program as the desktop names it. It cannot be raised or quit from the desktop.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

public:
    MprisRootAdaptor(QObject* exported, const MprisRemoteListener& listener)
        : QDBusAbstractAdaptor(exported)
        , mListener(listener)
    {
    }

    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return mListener.identity(); }
    QString desktopEntry() const { return mListener.desktopEntry(); }
    QStringList supportedUriSchemes() const { return {}; }
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    // The interface requires both methods, so they can be called, but they do nothing, in line
    // with CanRaise and CanQuit being false.
    void Raise() { }
    void Quit() { }

private:
    const MprisRemoteListener& mListener;
};

// org.mpris.MediaPlayer2.Player: what plays, and the transport the desktop's keys and panel use.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ canGoNext)
    Q_PROPERTY(bool CanGoPrevious READ canGoPrevious)
    Q_PROPERTY(bool CanPlay READ canPlay)
    Q_PROPERTY(bool CanPause READ canPlay)
    Q_PROPERTY(bool CanSeek READ canSeek)
    Q_PROPERTY(bool CanControl READ canControl)

public:
    MprisPlayerAdaptor(QObject* exported, MprisRemoteListener& listener)
        : QDBusAbstractAdaptor(exported)
        , mListener(listener)
    {
    }

    QString playbackStatus() const { return mListener.playbackStatus(); }
    // MinimumRate and MaximumRate read this as well, which tells the desktop that the speed is
    // fixed.
    double rate() const { return 1.0; }
    QVariantMap metadata() const { return mListener.metadata(); }
    double volume() const { return 1.0; }
    qlonglong position() const { return 0; }
    // Also read for CanPause, so a change of canPlay has to be announced under both names.
    bool canPlay() const { return mListener.nowPlaying().canPlay; }
    bool canGoNext() const { return mListener.nowPlaying().canGoNext; }
    bool canGoPrevious() const { return mListener.nowPlaying().canGoPrevious; }
    bool canSeek() const { return false; }
    bool canControl() const { return true; }

public Q_SLOTS:
    void Play() { mListener.play(); }
    void Pause() { mListener.pause(); }
    void PlayPause() { mListener.playPause(); }
    void Stop() { mListener.stop(); }
    void Next() { mListener.next(); }
    void Previous() { mListener.previous(); }
    void Seek(qlonglong offset) { mListener.seek(offset); }
    // Ignored, as CanSeek is false; a relative Seek is still taken, as a button press.
    void SetPosition(const QDBusObjectPath&, qlonglong) { }
    void OpenUri(const QString&) { }

Q_SIGNALS:
    void Seeked(qlonglong position);

private:
    MprisRemoteListener& mListener;
};

} // namespace

MprisRemoteListener::MprisRemoteListener(
    const QDBusConnection& bus, QString identity, QString desktopEntry, QObject* parent)
    : RemoteListener(parent)
    , mBus(bus)
    , mIdentity(std::move(identity))
    , mDesktopEntry(std::move(desktopEntry))
    , mExported(new QObject(this))
{
    // Qt finds adaptors among the direct children of the object it exports, so both must have
    // mExported as parent. It owns them, and no pointer needs keeping.
    new MprisRootAdaptor(mExported, *this);
    new MprisPlayerAdaptor(mExported, *this);
}

MprisRemoteListener::~MprisRemoteListener()
{
    // Withdraws while the members the adaptors read are still whole; mExported and its adaptors
    // are deleted later, by the QObject base.
    leaveBus();
}

void MprisRemoteListener::setNowPlaying(const NowPlaying& now)
{
    if (now == mNow)
        return;
    // mNow must be replaced before anything goes out: playbackStatus(), metadata() and the
    // adaptors all read it, and would otherwise report the old state.
    const NowPlaying before = std::exchange(mNow, now);
    if (!now.present) {
        leaveBus();
        return;
    }
    // A player that has just appeared needs no change signal, since its properties can be read
    // afresh. If registering fails, the next attempt comes only after a snapshot that is not
    // present.
    if (!before.present) {
        comeOnBus();
        return;
    }
    QVariantMap changed;
    if (now.playback != before.playback)
        changed.insert(QStringLiteral("PlaybackStatus"), playbackStatus());
    // Metadata is a single property, so a change in one part sends the whole map again.
    if (now.title != before.title || now.trackKey != before.trackKey || now.lengthMs != before.lengthMs)
        changed.insert(QStringLiteral("Metadata"), metadata());
    if (now.canPlay != before.canPlay) {
        changed.insert(QStringLiteral("CanPlay"), now.canPlay);
        changed.insert(QStringLiteral("CanPause"), now.canPlay);
    }
    if (now.canGoNext != before.canGoNext)
        changed.insert(QStringLiteral("CanGoNext"), now.canGoNext);
    if (now.canGoPrevious != before.canGoPrevious)
        changed.insert(QStringLiteral("CanGoPrevious"), now.canGoPrevious);
    announce(kPlayerInterface, changed);
}

void MprisRemoteListener::comeOnBus()
{
    if (!mRegisteredName.isEmpty())
        return;
    if (!mBus.isConnected()) {
        Q_EMIT listenerError(tr("The desktop's media keys cannot reach the player: there is no session bus."));
        return;
    }
    // The object goes up before the name is claimed, so whoever sees the name appear finds the
    // object already there.
    if (!mBus.registerObject(kObjectPath, mExported, QDBusConnection::ExportAdaptors)) {
        Q_EMIT listenerError(tr("The desktop's media keys cannot reach the player: the bus refused its object."));
        return;
    }
    // A second copy of the program (another user's display, say) is a second player under a name of its own.
    const QStringList names = { kServiceName,
        kServiceName + QStringLiteral(".instance") + QString::number(QCoreApplication::applicationPid()) };
    // The first name the bus grants is kept. With the plain name taken, process 4321 asks for the
    // same name followed by ".instance4321".
    for (const QString& name : names) {
        if (mBus.registerService(name)) {
            mRegisteredName = name;
            return;
        }
    }
    // Without a name the object is taken back; left in place, it would make registerObject refuse
    // the path at the next attempt.
    mBus.unregisterObject(kObjectPath);
    Q_EMIT listenerError(tr("The desktop's media keys cannot reach the player: the bus name %1 is taken: %2")
                             .arg(kServiceName, mBus.lastError().message()));
}

void MprisRemoteListener::leaveBus()
{
    if (mRegisteredName.isEmpty())
        return;
    // The reverse of coming on: the name goes first, so it is not left pointing at a missing
    // object.
    mBus.unregisterService(mRegisteredName);
    mBus.unregisterObject(kObjectPath);
    mRegisteredName.clear();
}

void MprisRemoteListener::announce(const QString& interface, const QVariantMap& changed)
{
    if (changed.isEmpty() || mRegisteredName.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(
        kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
    // The third argument lists properties that changed without their value being sent; it is empty
    // because the values are all in the map.
    signal << interface << changed << QStringList();
    mBus.send(signal);
}

QString MprisRemoteListener::playbackStatus() const
{
    // No default case, so a compiler can warn when Playback gains a value that is not handled
    // here.
    switch (mNow.playback) {
    case Playback::Playing:
        return QStringLiteral("Playing");
    case Playback::Paused:
        return QStringLiteral("Paused");
    case Playback::Stopped:
        break;
    }
    return QStringLiteral("Stopped");
}

// Each UTF-8 byte becomes two hex digits after the "t": the key "a/1" has the bytes 61 2f 31 and
// ends the path as "t612f31". An empty key would leave a bare "t", but metadata() does not pass
// one.
QString MprisRemoteListener::trackPath(const QString& trackKey)
{
    // Object path elements take only [A-Za-z0-9_]: the key is written out in hexadecimal.
    return QStringLiteral("/org/quorvel/Quorvel/track/t") + QString::fromLatin1(trackKey.toUtf8().toHex());
}

QVariantMap MprisRemoteListener::metadata() const
{
    QVariantMap map;
    // The track id is present even without a key, and is wrapped as QDBusObjectPath so that it
    // travels as an object path and not as a string.
    map.insert(QStringLiteral("mpris:trackid"),
        QVariant::fromValue(
            QDBusObjectPath(mNow.trackKey.isEmpty() ? QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack")
                                                    : trackPath(mNow.trackKey))));
    if (!mNow.title.isEmpty())
        map.insert(QStringLiteral("xesam:title"), mNow.title);
    // MPRIS counts in microseconds: 90000 ms is sent as 90000000, as a 64-bit integer. An unknown
    // length is left out rather than sent as 0.
    if (mNow.lengthMs > 0)
        map.insert(QStringLiteral("mpris:length"), QVariant::fromValue(qlonglong(mNow.lengthMs * 1000)));
    return map;
}

void MprisRemoteListener::press(RemoteButton button)
{
    // A press and its release at once: the remote's plain button, never its held form.
    buttonDown(button);
    buttonUp(button);
}

void MprisRemoteListener::play()
{
    // The play button toggles, so pressing it while something already plays would pause it; such a
    // call is dropped.
    if (mNow.canPlay && mNow.playback != Playback::Playing)
        press(RemoteButton::Play);
}

void MprisRemoteListener::pause()
{
    // The same toggle the other way: pressed when paused or stopped, it would start playback.
    if (mNow.canPlay && mNow.playback == Playback::Playing)
        press(RemoteButton::Play);
}

void MprisRemoteListener::playPause()
{
    if (mNow.canPlay)
        press(RemoteButton::Play);
}

void MprisRemoteListener::stop()
{
    press(RemoteButton::Menu);
}

void MprisRemoteListener::next()
{
    press(RemoteButton::Right);
}

void MprisRemoteListener::previous()
{
    press(RemoteButton::Left);
}

void MprisRemoteListener::seek(qint64 offsetUs)
{
    // Only the sign counts: an offset of 5000000 and one of 1 both give a single press to the
    // right, and 0 gives none.
    if (offsetUs > 0)
        press(RemoteButton::Right);
    else if (offsetUs < 0)
        press(RemoteButton::Left);
}

#include "MprisRemoteListener.moc"
