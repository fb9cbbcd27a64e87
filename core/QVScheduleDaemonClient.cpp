/*
 * Talks to the schedule daemon over D-Bus, addressing it by the unique name of one connection kept
 * in m_DaemonConnection. Taking the list resolves the bus name to its owner, checks that owner's
 * user, fetches and validates the entries, and only then stores the connection. Updating and
 * handing back need that stored connection and return false without it. It is dropped when the
 * owner changes, when an update fails, or when the list is handed back, and taking the list again
 * is the way to restore it.
 */
#include "core/QVScheduleDaemonClient.h"

#include "core/QVScheduleDaemonProtocol.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDebug>

#include <unistd.h>

namespace P = QVScheduleDaemonProtocol;

namespace {

QDBusMessage busDaemonCall(const QString& method, const QString& argument)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    message << argument;
    return message;
}

// QtDBus takes its timeout as an int, so longer values are capped at one day: 30 days would be
// 2,592,000,000 ms, beyond a 32-bit int, and becomes 86,400,000, while the default 2000 passes
// unchanged.
int milliseconds(std::chrono::milliseconds timeout)
{
    return int(std::min<std::chrono::milliseconds::rep>(timeout.count(), 24LL * 3600 * 1000));
}

} // namespace

QVScheduleDaemonClient::QVScheduleDaemonClient(
    const QDBusConnection& bus, const QString& busName, std::chrono::milliseconds callTimeout, QObject* parent)
    : QObject(parent)
    , m_Bus(bus)
    , m_BusName(busName.isEmpty() ? P::busName() : busName)
    , m_CallTimeout(callTimeout)
{
    P::registerTypes();
    if (m_Bus.isConnected()) {
        m_Watcher = new QDBusServiceWatcher(m_BusName, m_Bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        // The new owner is deliberately not adopted, since it has not given us its list. When the
        // name first appears, the old owner is empty and lose does nothing.
        connect(m_Watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) { lose(oldOwner); });
    }
}

QVScheduleDaemonClient::~QVScheduleDaemonClient() = default;

QString QVScheduleDaemonClient::nameOwner() const
{
    const QDBusMessage reply = m_Bus.call(
        busDaemonCall(QStringLiteral("GetNameOwner"), m_BusName), QDBus::Block, milliseconds(m_CallTimeout));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().toString();
}

// Compares the user id the bus reports for the connection with our effective one. An error, a
// timeout or an unreadable answer counts as a different user.
bool QVScheduleDaemonClient::ownedByThisUser(const QString& connection) const
{
    const QDBusMessage reply = m_Bus.call(
        busDaemonCall(QStringLiteral("GetConnectionUnixUser"), connection), QDBus::Block, milliseconds(m_CallTimeout));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    bool ok = false;
    const uint uid = reply.arguments().constFirst().toUInt(&ok);
    return ok && uid == uint(::geteuid());
}

// Ignores connections other than the current one, so late news cannot end a newer connection: if
// an update to :1.5 fails after we moved to :1.9, :1.9 stays.
void QVScheduleDaemonClient::lose(const QString& connection)
{
    if (!connection.isEmpty() && connection == m_DaemonConnection)
        m_DaemonConnection.clear();
}

std::optional<QList<QVScheduleDownload>> QVScheduleDaemonClient::getScheduleDownloadArray()
{
    // Cleared first, so that each early return below leaves the client disconnected.
    m_DaemonConnection.clear();
    if (!m_Bus.isConnected())
        return std::nullopt;
    const QString owner = nameOwner();
    if (owner.isEmpty())
        return std::nullopt;
    // Whoever holds the name would get our schedules and could have us fire theirs.
    if (!ownedByThisUser(owner)) {
        qWarning("QVScheduleDaemonClient: %s is served by another user's program; not using it", qPrintable(m_BusName));
        return std::nullopt;
    }
    // Addressed to the unique name just checked, not the bus name, which another program could
    // acquire between the check and this call.
    const QDBusMessage call
        = QDBusMessage::createMethodCall(owner, P::kObjectPath, P::kInterfaceName, P::kGetScheduleDownloadArray);
    const QDBusMessage reply = m_Bus.call(call, QDBus::Block, milliseconds(m_CallTimeout));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("QVScheduleDaemonClient: the schedule daemon did not hand over its list: %s",
            qPrintable(reply.errorMessage()));
        return std::nullopt;
    }
    // Checked before the cast, which does not report a mismatch. An empty list still carries this
    // signature and is a valid answer, distinct from nullopt.
    if (reply.signature() != QLatin1String("a(siax)") || reply.arguments().size() != 1) {
        qWarning("QVScheduleDaemonClient: the schedule daemon answered with %s", qPrintable(reply.signature()));
        return std::nullopt;
    }
    const auto wire = qdbus_cast<P::WireList>(reply.arguments().constFirst());
    QString error;
    std::optional<QList<QVScheduleDownload>> entries = P::fromWire(wire, &error);
    if (!entries) {
        qWarning("QVScheduleDaemonClient: the schedule daemon's list is unusable: %s", qPrintable(error));
        return std::nullopt;
    }
    m_DaemonConnection = owner;
    return entries;
}

// True means the update was sent, not that the daemon accepted it; a refusal shows up later in the
// handler below.
bool QVScheduleDaemonClient::updateSDArray(const QList<QVScheduleDownload>& entries)
{
    if (!isConnected())
        return false;
    QDBusMessage call
        = QDBusMessage::createMethodCall(m_DaemonConnection, P::kObjectPath, P::kInterfaceName, P::kUpdateSDArray);
    call << QVariant::fromValue(P::toWire(entries));
    // No waiting: the bus keeps our calls in order, and a failure only means the next update must reconnect.
    const QString sentTo = m_DaemonConnection;
    auto* watcher = new QDBusPendingCallWatcher(m_Bus.asyncCall(call, milliseconds(m_CallTimeout)), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, sentTo](QDBusPendingCallWatcher* finished) {
        if (finished->isError()) {
            qWarning("QVScheduleDaemonClient: the schedule daemon did not take the list: %s",
                qPrintable(finished->error().message()));
            // Only the refusal that actually ends the connection reports lost control; further
            // ones arriving while disconnected stay silent. Other errors, such as a timeout, drop
            // the connection without calling the handler.
            const bool wasConnected = isConnected();
            lose(sentTo);
            if (wasConnected && !isConnected() && finished->error().name() == P::kErrorNotInControl)
                controlLost();
        }
        finished->deleteLater();
    });
    return true;
}

bool QVScheduleDaemonClient::setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch)
{
    if (!isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_DaemonConnection, P::kObjectPath, P::kInterfaceName, P::kSetScheduleDownLoadArrayAndLaunch);
    call << QVariant::fromValue(P::toWire(entries)) << launch;
    // Cleared before the call, so the connection is over whatever the reply; the message already
    // carries its destination.
    m_DaemonConnection.clear();
    const QDBusMessage reply = m_Bus.call(call, QDBus::Block, milliseconds(m_CallTimeout));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qWarning("QVScheduleDaemonClient: the schedule daemon did not take the list back: %s",
            qPrintable(reply.errorMessage()));
        return false;
    }
    return true;
}
