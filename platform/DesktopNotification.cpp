/*
 * Keeps at most one notice id, mId, and drives it with asynchronous calls to the notification
 * server. show() sends the texts and learns the id only from the reply; withdraw() needs that id,
 * so during a pending call it just leaves a mark that the reply handler acts on. The server's
 * signals then report a chosen action or a closed notice.
 */
#include "platform/DesktopNotification.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QVariantMap>

namespace {
// By the notification standard, "default" is the action invoked by a click on the notice itself.
const QString kOpenAction = QStringLiteral("default");
}

DesktopNotification::DesktopNotification(
    QString desktopEntry, QString icon, QObject* parent, const QDBusConnection& bus)
    : QObject(parent)
    , mBus(bus)
    , mDesktopEntry(std::move(desktopEntry))
    , mIcon(std::move(icon))
{
    mBus.connect(
        kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    mBus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
        SLOT(onNotificationClosed(uint, uint)));
}

DesktopNotification::~DesktopNotification()
{
    withdraw();
}

void DesktopNotification::show(const QString& summary, const QString& body, const QString& actionLabel)
{
    if (!mBus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // "resident" asks the server to keep the notice after its action is used.
    const QVariantMap hints { { QStringLiteral("desktop-entry"), mDesktopEntry },
        { QStringLiteral("resident"), true } };
    // Shown until withdrawn: the notice stands for a run that is still going.
    call << QCoreApplication::applicationName() << mId << mIcon << summary << body
         << QStringList { kOpenAction, actionLabel } << hints << 0;
    // A new show cancels an earlier mark to withdraw.
    mPending = true;
    mWithdrawn = false;
    auto* watcher = new QDBusPendingCallWatcher(mBus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        mPending = false;
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            return;
        mId = reply.value();
        if (mWithdrawn)
            withdraw();
    });
}

void DesktopNotification::withdraw()
{
    if (mPending) {
        mWithdrawn = true;
        return;
    }
    if (mId == 0)
        return;
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << mId;
    // Cleared at once, so isShown() turns false without waiting for the server.
    mId = 0;
    mBus.asyncCall(call);
}

void DesktopNotification::onActionInvoked(uint id, const QString& action)
{
    // The signal is broadcast for other programs' notices too, hence the id check; 0 means none is
    // shown.
    if (id != 0 && id == mId && action == kOpenAction)
        Q_EMIT activated();
}

void DesktopNotification::onNotificationClosed(uint id, uint)
{
    // Forgetting a closed id makes the next show() open a new notice.
    if (id != 0 && id == mId)
        mId = 0;
}
