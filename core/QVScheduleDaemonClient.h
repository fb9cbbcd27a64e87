#pragma once

#include "core/QVScheduleDaemonConnection.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>

class QDBusServiceWatcher;

// The application's side of the schedule daemon's bus interface (QVScheduleDaemonProtocol).
//
// Taking the list looks up which connection owns the daemon's bus name, makes sure it belongs to this user, and
// from then on speaks to that connection only: a daemon that restarts has forgotten that we hold the schedule and
// would ignore our updates, so its successor must be taken over again (the connection then counts as lost).
// Calls never hold up the interface for long: taking and handing back wait a short time at most, updates do not
// wait at all (their failure is noticed when the reply arrives, and the next update reconnects).
// Main thread only.
class QVScheduleDaemonClient : public QObject, public QVScheduleDaemonConnection {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultCallTimeout { 2000 };

    explicit QVScheduleDaemonClient(const QDBusConnection& bus = QDBusConnection::sessionBus(),
        const QString& busName = QString(), std::chrono::milliseconds callTimeout = kDefaultCallTimeout,
        QObject* parent = nullptr);
    ~QVScheduleDaemonClient() override;

    std::optional<QList<QVScheduleDownload>> getScheduleDownloadArray() override;
    bool updateSDArray(const QList<QVScheduleDownload>& entries) override;
    bool setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch) override;
    bool isConnected() const override { return !m_DaemonConnection.isEmpty(); }

    // The bus name served by the daemon (QVScheduleDaemonProtocol::busName() unless given).
    const QString& busName() const { return m_BusName; }
    // The unique name of the daemon's connection while connected.
    const QString& daemonConnection() const { return m_DaemonConnection; }

private:
    QString nameOwner() const;
    bool ownedByThisUser(const QString& connection) const;
    void lose(const QString& connection);

    QDBusConnection m_Bus;
    QString m_BusName;
    std::chrono::milliseconds m_CallTimeout;
    QString m_DaemonConnection; // empty: not connected
    QDBusServiceWatcher* m_Watcher = nullptr;
};
