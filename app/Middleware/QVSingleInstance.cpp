#include "app/Middleware/QVSingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

namespace {

constexpr int kReopenTimeoutMs = 3000;

} // namespace

QVSingleInstance::QVSingleInstance(const QDBusConnection& bus, QString installPath, QObject* parent)
    : QObject(parent)
    , mBus(bus)
    , mInstallPath(std::move(installPath))
{
}

QVSingleInstance::Claim QVSingleInstance::claim()
{
    if (!mBus.isConnected() || mBus.interface() == nullptr) {
        qWarning("No session bus: a second copy of the program cannot be noticed");
        return Claim::Claimed;
    }
    mBus.registerObject(kObjectPath, this, QDBusConnection::ExportScriptableSlots);
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = mBus.interface()->registerService(
        kBusName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered)
        return Claim::Claimed;
    mBus.unregisterObject(kObjectPath);

    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, kObjectPath, kInterface, QStringLiteral("Reopen"));
    call << mInstallPath;
    const QDBusReply<bool> reopened = mBus.call(call, QDBus::Block, kReopenTimeoutMs);
    return reopened.isValid() && reopened.value() ? Claim::Reopened : Claim::Refused;
}

bool QVSingleInstance::Reopen(const QString& installPath)
{
    if (installPath != mInstallPath)
        return false;
    // Answer the caller first; the window comes forward from the event loop.
    QMetaObject::invokeMethod(this, &QVSingleInstance::reopenRequested, Qt::QueuedConnection);
    return true;
}
