#pragma once

#include "core/QVScheduleDaemonProtocol.h"

#include <QDBusContext>
#include <QObject>

class QVSDController;

// The daemon's face on the session bus: checks who calls and what they send, then hands the call to the
// controller. Calls from another user's connection are refused with AccessDenied; entries out of bounds with
// InvalidArgs; updates from a connection not holding the schedule with NotInControl; each leaving everything as
// it was. Main thread only.
class QVScheduleDaemonService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvel.ScheduleDaemonProtocol")
public:
    explicit QVScheduleDaemonService(QVSDController* controller);

public Q_SLOTS:
    QList<QVScheduleDaemonProtocol::WireEntry> getScheduleDownloadArray();
    void setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDaemonProtocol::WireEntry>& entries, bool launch);
    void updateSDArray(const QList<QVScheduleDaemonProtocol::WireEntry>& entries);
    void quit();

private:
    bool callerIsOwner();
    std::optional<QList<QVScheduleDownload>> entriesOrError(const QList<QVScheduleDaemonProtocol::WireEntry>& wire);

    QVSDController* m_Controller;
};
