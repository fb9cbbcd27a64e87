/*
 * Turns logind's D-Bus sleep signal into timerViolated, emitted on wake only. Installing stores
 * the bus and whether the subscription took; uninstalling uses that stored pair to undo it. Both
 * must pass identical service, path, interface, signal and slot, so they share the four static
 * strings.
 */
#include "core/SleepNotificationHandler.h"

#include <cstdio>

// QDBusConnection has no default constructor, so m_Bus starts as a connection looked up by name
// until installSleepNotification assigns the bus to use.
SleepNotificationHandler::SleepNotificationHandler(QObject* parent)
    : QObject(parent)
    , m_Bus(QStringLiteral("quorvel-no-bus"))
{
}

SleepNotificationHandler::~SleepNotificationHandler()
{
    unInstallSleepNotification();
}

std::unique_ptr<SleepNotificationHandler> SleepNotificationHandler::notification()
{
    return std::make_unique<SleepNotificationHandler>();
}

QString SleepNotificationHandler::loginService()
{
    return QStringLiteral("org.freedesktop.login1");
}

QString SleepNotificationHandler::loginPath()
{
    return QStringLiteral("/org/freedesktop/login1");
}

QString SleepNotificationHandler::loginInterface()
{
    return QStringLiteral("org.freedesktop.login1.Manager");
}

QString SleepNotificationHandler::sleepSignal()
{
    return QStringLiteral("PrepareForSleep");
}

bool SleepNotificationHandler::installSleepNotification(const QDBusConnection& bus)
{
    // Must come before the assignment: the old subscription can only be removed through the bus it
    // was made on.
    unInstallSleepNotification();
    m_Bus = bus;
    m_Installed = m_Bus.isConnected()
        && m_Bus.connect(
            loginService(), loginPath(), loginInterface(), sleepSignal(), this, SLOT(prepareForSleep(bool)));
    if (!m_Installed) {
        std::fputs("IORegisterForSystemPower failed\n", stdout);
        std::fflush(stdout);
    }
    return m_Installed;
}

void SleepNotificationHandler::unInstallSleepNotification()
{
    // Makes repeated calls, and destruction without an install, harmless no-ops.
    if (!m_Installed)
        return;
    m_Bus.disconnect(loginService(), loginPath(), loginInterface(), sleepSignal(), this, SLOT(prepareForSleep(bool)));
    m_Installed = false;
}

void SleepNotificationHandler::prepareForSleep(bool goingToSleep)
{
    // The same signal announces sleep (true) and wake (false); only the wake matters.
    if (!goingToSleep)
        Q_EMIT timerViolated();
}
