/*
 * Lets one copy per session own the bus name and turns a later launch into a call to that copy.
 * claim() exports this object, tries for the name until the grace time is over and, failing that,
 * withdraws the object and asks the holder over the bus. In the holder the call lands in one of
 * the Reopen slots, which compares the folders and queues the signal.
 */
#include "app/Middleware/QVSingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QMetaObject>
#include <QThread>

namespace {

constexpr int kReopenTimeoutMs = 3000;
constexpr int kClaimRetryMs = 100;

} // namespace

QVSingleInstance::QVSingleInstance(const QDBusConnection& bus, QString installPath, QObject* parent)
    : QObject(parent)
    , mBus(bus)
    , mInstallPath(std::move(installPath))
{
}

QVSingleInstance::Claim QVSingleInstance::claim(std::chrono::milliseconds grace)
{
    if (!mBus.isConnected() || mBus.interface() == nullptr) {
        qWarning("No session bus: a second copy of the program cannot be noticed");
        return Claim::Claimed;
    }
    // Exported before the name is taken, so whoever sees the name also finds the object behind it.
    mBus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots);
    const QDeadlineTimer deadline(grace);
    for (;;) {
        // Without queueing, the bus answers at once instead of handing this copy the name at some
        // later time.
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = mBus.interface()->registerService(
            kBusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
            return Claim::Claimed;
        // Tested after the attempt, so a grace of 0 still tries once; 250 ms gives tries at about
        // 0, 100, 200 and 300 ms.
        if (deadline.hasExpired())
            break;
        QThread::msleep(kClaimRetryMs);
    }
    mBus.unregisterObject(kObjectPath);

    QDBusMessage call = QDBusMessage::createMethodCall(
        kBusName, kObjectPath, kInterface, QStringLiteral("ReopenWithActivationToken"));
    call << mInstallPath << activationTokenOfThisLaunch();
    QDBusReply<bool> reopened = mBus.call(call, QDBus::Block, kReopenTimeoutMs);
    // Only an unknown method leads to the second call; a timeout or another error goes straight to
    // Refused.
    if (!reopened.isValid() && reopened.error().type() == QDBusError::UnknownMethod) {
        // A running copy of a version before tokens.
        QDBusMessage plain
            = QDBusMessage::createMethodCall(kBusName, kObjectPath, kInterface, QStringLiteral("Reopen"));
        plain << mInstallPath;
        reopened = mBus.call(plain, QDBus::Block, kReopenTimeoutMs);
    }
    return reopened.isValid() && reopened.value() ? Claim::Reopened : Claim::Refused;
}

bool QVSingleInstance::Reopen(const QString& installPath)
{
    return ReopenWithActivationToken(installPath, QString());
}

bool QVSingleInstance::ReopenWithActivationToken(const QString& installPath, const QString& activationToken)
{
    // The paths are compared as text, so one folder spelled in two ways counts as two
    // installations.
    if (installPath != mInstallPath)
        return false;
    // Answer the caller first; the window comes forward from the event loop.
    QMetaObject::invokeMethod(
        this, [this, activationToken] { Q_EMIT reopenRequested(activationToken); }, Qt::QueuedConnection);
    return true;
}

QString QVSingleInstance::activationTokenOfThisLaunch()
{
    const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return wayland.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : wayland;
}
