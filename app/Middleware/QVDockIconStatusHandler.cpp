/*
 * Turns notifications about the network and about processed items into an application icon and a
 * launcher progress display. Counter changes arrive through atomics from any thread; while the
 * display is shown they queue a single redraw, which runs on the handler's thread, renders the
 * tile and announces the same counters. Network changes take another path: they remember the state
 * in mNetworkDown and set a named picture. Both paths end in showIcon, so the later one decides
 * what the icon shows.
 */
#include "app/Middleware/QVDockIconStatusHandler.h"

#include "app/Middleware/QVSpyLog.h"
#include "core/Network/QVNetworkMonitor.h"
#include "core/QVImageStore.h"
#include "core/QVItemHandler.h"
#include "core/QVSmartAggregate.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QThread>

namespace {

// The removal states of "DownloadOrFavoriteDownlodedState".
constexpr int kRemovedDownloaded = 1;
constexpr int kRemovedFavourite = 2;

bool onMainThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

QVDockIconStatusHandler::QVDockIconStatusHandler(const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , mLauncherEntry(bus)
{
    // mIsHidden is already true, so nothing is logged; the call is made for its other effects, the
    // first icon and the first launcher announcement.
    setHidden(true);
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    mNetworkObserver = centre.addObserver(
        kNetworkStatusChangedNotification, {}, [this](const QVNotification& n) { networkStatus(n); }, this);
    mRemovedObserver = centre.addObserver(
        kQVItemIsRemovedNotification, {}, [this](const QVNotification& n) { updateTag(n); }, this);
    mLimitObserver = centre.addObserver(
        kQVMaximumItemsForDownloadNotification, {}, [this](const QVNotification& n) { progressBarLimit(n); }, this);
}

QVDockIconStatusHandler::~QVDockIconStatusHandler()
{
    NotificationCenter::defaultCenter().removeObserver(mNetworkObserver);
    unregisterNotifications();
}

void QVDockIconStatusHandler::setHidden(bool hidden)
{
    // exchange gives back the former value, so only a real change is logged, even when two threads
    // call at once.
    if (hidden != mIsHidden.exchange(hidden))
        QVSpyLog::note(hidden ? QStringLiteral("dock progress hidden") : QStringLiteral("dock progress shown"));
    if (hidden) {
        // Without the progress the icon says whether the network is there, as it did before the progress showed.
        setIcon(mNetworkDown ? kNetworkFailureIcon : QVDockTile::kApplicationIcon);
        // The launcher shows no progress either once the display is off.
        QMetaObject::invokeMethod(
            this, [this] { announce(); }, Qt::QueuedConnection);
    }
}

// Adds to the total, so successive batches pile up: limits of 10 and then 5 make 15. setIntValue,
// by contrast, replaces the current value.
void QVDockIconStatusHandler::setMaxValue(int n)
{
    mMax += n;
    if (!mIsHidden)
        queueRedraw();
}

void QVDockIconStatusHandler::setIntValue(int value)
{
    mCurrent = value;
    if (!mIsHidden)
        queueRedraw();
}

void QVDockIconStatusHandler::loadApplicationIcon()
{
    // The flag is set before the icon because setHidden reads it later to choose the picture to go
    // back to.
    mNetworkDown = false;
    setIcon(kNormalIcon);
}

void QVDockIconStatusHandler::loadNetworkErrorApplicationIcon()
{
    mNetworkDown = true;
    setIcon(kNetworkFailureIcon);
}

void QVDockIconStatusHandler::unregisterNotifications()
{
    NotificationCenter& centre = NotificationCenter::defaultCenter();
    centre.removeObserver(mRemovedObserver);
    centre.removeObserver(mLimitObserver);
    // The destructor calls this method again, so the tokens are cleared to keep it from passing on
    // ones already removed.
    mRemovedObserver = mLimitObserver = 0;
}

// Each counter is read on its own, so a snapshot can fall between the two increments of one
// removal. While the display is shown, the redraw queued after them brings the picture up to date.
QVDockTile::Counters QVDockIconStatusHandler::counters() const
{
    return { mMax, mMin, mCurrent, mSuccessfullyDownloaded };
}

void QVDockIconStatusHandler::updateDockTile()
{
    // Cleared before the counters are read: a change that arrives during the drawing then queues
    // another redraw. Cleared afterwards, that change could go undrawn.
    mRedrawQueued = false;
    if (!QCoreApplication::instance())
        return;
    // The empty name marks the icon as a drawn tile rather than a stored picture.
    showIcon(QVDockTile::render(counters(), QVImageStore::imageStore()), {});
    announce();
}

void QVDockIconStatusHandler::networkStatus(const QVNotification& notification)
{
    if (notification.object.toBool())
        loadApplicationIcon();
    else
        loadNetworkErrorApplicationIcon();
}

void QVDockIconStatusHandler::updateTag(const QVNotification& notification)
{
    const QVariant state = notification.userInfo.value(kDownloadOrFavoriteDownlodedState);
    // A missing state becomes -1, which matches neither constant: the item moves the progress on
    // but is not counted as downloaded. A removed favourite changes nothing.
    const int value = state.isValid() ? state.toInt() : -1;
    if (value == kRemovedFavourite)
        return;
    if (value == kRemovedDownloaded)
        ++mSuccessfullyDownloaded;
    // One step on, counted atomically: removals arrive from several workers at once.
    ++mCurrent;
    if (!mIsHidden)
        queueRedraw();
}

void QVDockIconStatusHandler::progressBarLimit(const QVNotification& notification)
{
    setMaxValue(notification.userInfo.value(kMaxItemsForDownload).toInt());
}

void QVDockIconStatusHandler::queueRedraw()
{
    // Many removals in a row make one redraw.
    if (mRedrawQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { updateDockTile(); }, Qt::QueuedConnection);
}

void QVDockIconStatusHandler::setIcon(const QString& name)
{
    // Called from another thread, the method queues itself to the handler's thread, so the picture
    // lookup and the icon fields are not touched from the caller's thread.
    if (!onMainThread()) {
        QMetaObject::invokeMethod(
            this, [this, name] { setIcon(name); }, Qt::QueuedConnection);
        return;
    }
    showIcon(QVImageStore::imageStore().imageNamed(name), name);
}

void QVDockIconStatusHandler::showIcon(const QImage& icon, const QString& name)
{
    mIcon = icon;
    mIconName = name;
    // Pixmaps and window icons need a GUI application. Under a plain QCoreApplication the icon is
    // still stored and the signal still sent.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    Q_EMIT applicationIconChanged(icon);
}

void QVDockIconStatusHandler::announce()
{
    const QVDockTile::Counters c = counters();
    QVLauncherEntry::State state;
    if (!mIsHidden) {
        // The same condition as the tile's bar, and it keeps the division below from having a zero
        // divisor. With min 0, max 10 and current 4 the progress is 0.4; at 10 the progress
        // disappears while the count stays.
        state.progressVisible = c.current < c.max && c.max > c.min;
        state.progress = state.progressVisible ? double(c.current - c.min) / (c.max - c.min) : 0.0;
        state.count = c.downloaded;
        state.countVisible = c.downloaded > 0;
    }
    mLauncherEntry.update(state);
}
