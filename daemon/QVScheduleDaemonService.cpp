/*
 * Every slot first compares the caller's user id with the daemon's; slots that receive entries
 * then convert the whole list before the controller sees any of it. A check that fails sends its
 * own error reply, so the slot only has to return. The caller's unique bus name goes along where
 * control matters: when the schedule is taken and when it is updated.
 */
#include "daemon/QVScheduleDaemonService.h"

#include "daemon/QVSDController.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

QVScheduleDaemonService::QVScheduleDaemonService(QVSDController* controller)
    : QObject(controller)
    , m_Controller(controller)
{
}

bool QVScheduleDaemonService::callerIsOwner()
{
    // The session bus is the user's own already; the check also keeps out a bus shared by mistake.
    const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
    // An invalid reply, as for a caller that has already left the bus, counts as a refusal.
    if (uid.isValid() && uid.value() == uint(::geteuid()))
        return true;
    // sendErrorReply also marks the call as answered, so whatever the slot returns afterwards is
    // not sent as a second reply.
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the daemon's own user may call it"));
    return false;
}

// An empty list is a value and passes; only a missing one is answered with an error.
std::optional<QList<QVScheduleDownload>> QVScheduleDaemonService::entriesOrError(
    const QList<QVScheduleDaemonProtocol::WireEntry>& wire)
{
    QString error;
    std::optional<QList<QVScheduleDownload>> entries = QVScheduleDaemonProtocol::fromWire(wire, &error);
    if (!entries)
        sendErrorReply(QDBusError::InvalidArgs, error);
    return entries;
}

QList<QVScheduleDaemonProtocol::WireEntry> QVScheduleDaemonService::getScheduleDownloadArray()
{
    if (!callerIsOwner())
        return {};
    return QVScheduleDaemonProtocol::toWire(m_Controller->getScheduleDownloadArray(message().service()));
}

void QVScheduleDaemonService::setScheduleDownLoadArrayAndLaunch(
    const QList<QVScheduleDaemonProtocol::WireEntry>& entries, bool launch)
{
    if (!callerIsOwner())
        return;
    if (const auto list = entriesOrError(entries))
        m_Controller->setScheduleDownLoadArrayAndLaunch(*list, launch);
}

void QVScheduleDaemonService::updateSDArray(const QList<QVScheduleDaemonProtocol::WireEntry>& entries)
{
    if (!callerIsOwner())
        return;
    const auto list = entriesOrError(entries);
    // The list is tested first: a failed conversion has already been answered and must not get a
    // second error.
    if (list && !m_Controller->updateSDArray(*list, message().service()))
        sendErrorReply(QVScheduleDaemonProtocol::kErrorNotInControl,
            QStringLiteral("This connection does not hold the schedule; take it first"));
}

void QVScheduleDaemonService::quit()
{
    if (!callerIsOwner())
        return;
    // After the reply has gone out.
    QMetaObject::invokeMethod(m_Controller, &QVSDController::quitRequested, Qt::QueuedConnection);
}
