#pragma once

#include "core/QVScheduleDownload.h"

#include <QList>

#include <functional>
#include <optional>

// What the scheduled-download director needs of the schedule daemon: take the daemon's list (and with it control
// of the schedule), mirror the list after changes, and hand it back at quit. The program talks to the real daemon
// over the session bus (QVScheduleDaemonClient); tests put a recorder in its place. Main thread only.
class QVScheduleDaemonConnection {
public:
    virtual ~QVScheduleDaemonConnection() = default;

    // The daemon's list; from then on the application controls the schedule and the connection counts as made.
    // Nothing when no daemon answered (soon enough) or its answer could not be read.
    virtual std::optional<QList<QVScheduleDownload>> getScheduleDownloadArray() = 0;
    // Sends the whole list to the daemon holding it for us. False, and nothing sent, without a connection.
    virtual bool updateSDArray(const QList<QVScheduleDownload>& entries) = 0;
    // Hands the list back to the daemon (launch: the daemon starts the application again shortly); the connection
    // is over afterwards. False when nothing reached the daemon.
    virtual bool setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch) = 0;
    // Whether the list was taken and the daemon that gave it is still the one serving.
    virtual bool isConnected() const = 0;

    // Called (on the main thread) when the daemon refused an update because this connection no longer holds the
    // schedule: another connection took it, or it was handed back. The connection then counts as lost.
    void setControlLostHandler(std::function<void()> handler) { mControlLost = std::move(handler); }

protected:
    void controlLost()
    {
        if (mControlLost)
            mControlLost();
    }

    QVScheduleDaemonConnection() = default;
    QVScheduleDaemonConnection(const QVScheduleDaemonConnection&) = default;
    QVScheduleDaemonConnection& operator=(const QVScheduleDaemonConnection&) = default;

private:
    std::function<void()> mControlLost;
};
