/*
 * Answers org.freedesktop.Notifications calls on the session bus from within the test process.
 * Notify files each notice in mShown under its id and CloseNotification takes it out again, while
 * invoke sends ActionInvoked back over the same connection. The constructor claims the bus name
 * last, so whoever finds the name also finds the object behind it.
 */
#include "support/FakeNotificationServer.h"

#include <QDBusMessage>

namespace qvtest {

namespace {
const QString kConnectionName = QStringLiteral("fake-notification-server");
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
} // namespace

FakeNotificationServer::FakeNotificationServer()
    : mBus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName))
{
    mServing = mBus.isConnected() && mBus.registerObject(kPath, this, QDBusConnection::ExportAllSlots)
        && mBus.registerService(kService);
}

FakeNotificationServer::~FakeNotificationServer()
{
    mBus.unregisterService(kService);
    mBus.unregisterObject(kPath);
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FakeNotificationServer::invoke(uint id, const QString& action)
{
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
    signal << id << action;
    mBus.send(signal);
}

uint FakeNotificationServer::Notify(const QString&, uint replacesId, const QString&, const QString& summary,
    const QString& body, const QStringList& actions, const QVariantMap& hints, int)
{
    // An id is reused only while its notice is still shown. With notice 1 shown, replacing 1
    // overwrites it and returns 1, while replacing 7 returns the new id 2.
    const uint id = replacesId != 0 && mShown.contains(replacesId) ? replacesId : ++mNextId;
    mShown.insert(id, { summary, body, actions, hints });
    return id;
}

void FakeNotificationServer::CloseNotification(uint id)
{
    // Closing an unknown or already closed id leaves the count alone.
    if (mShown.remove(id) > 0)
        ++mClosed;
}

QStringList FakeNotificationServer::GetCapabilities()
{
    return { QStringLiteral("actions"), QStringLiteral("body") };
}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("fake");
}

} // namespace qvtest
