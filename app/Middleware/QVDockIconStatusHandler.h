#pragma once

#include "app/Middleware/QVDockTile.h"
#include "app/Middleware/QVLauncherEntry.h"
#include "platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>

struct QVNotification;

// Keeps the program's icon telling what a hidden scheduled launch is doing: the download progress and the
// number of items downloaded (drawn on the tile, and announced to the desktop's launcher), and whether the
// network is there. Counters follow the registry's notifications from any thread; every drawing is queued to
// the main thread. The progress display starts hidden; while hidden the counters still follow.
class QVDockIconStatusHandler : public QObject {
    Q_OBJECT

public:
    static inline const QString kNormalIcon = QStringLiteral("zerath");
    static inline const QString kNetworkFailureIcon = QStringLiteral("zerath_network_failure");

    // Observes the network for the life of the handler, and the downloads until unregisterNotifications.
    explicit QVDockIconStatusHandler(
        const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~QVDockIconStatusHandler() override;

    void setHidden(bool hidden);
    bool isHidden() const { return mIsHidden; }
    // Adds n to the number of items expected.
    void setMaxValue(int n);
    void setIntValue(int value);
    int intValue() const { return mCurrent; }
    int minValue() const { return mMin; }
    int maxValue() const { return mMax; }
    int successfullyDownloaded() const { return mSuccessfullyDownloaded; }

    void loadApplicationIcon();
    void loadNetworkErrorApplicationIcon();
    // The downloads are no longer followed (the network still is).
    void unregisterNotifications();

    // Draws the tile and makes it the icon. Main thread.
    void updateDockTile();

    // What the icon shows now, and by which picture name (empty: the drawn tile). Main thread.
    QImage applicationIcon() const { return mIcon; }
    QString applicationIconName() const { return mIconName; }
    QVDockTile::Counters counters() const;

Q_SIGNALS:
    void applicationIconChanged(const QImage& icon);

private:
    void networkStatus(const QVNotification& notification);
    void updateTag(const QVNotification& notification);
    void progressBarLimit(const QVNotification& notification);
    void queueRedraw();
    void setIcon(const QString& name);
    void showIcon(const QImage& icon, const QString& name);
    void announce();

    std::atomic<int> mMax { 0 };
    std::atomic<int> mMin { 0 };
    std::atomic<int> mCurrent { 0 };
    std::atomic<int> mSuccessfullyDownloaded { 0 };
    std::atomic<bool> mIsHidden { true };
    std::atomic<bool> mRedrawQueued { false };
    std::atomic<bool> mNetworkDown { false }; // the network-failure icon was asked for last
    NotificationCenter::Token mNetworkObserver = 0;
    NotificationCenter::Token mRemovedObserver = 0;
    NotificationCenter::Token mLimitObserver = 0;
    QVLauncherEntry mLauncherEntry;
    QImage mIcon;
    QString mIconName;
};
