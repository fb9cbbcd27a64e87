#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

// The wake handler: tells its owner `timerViolated` when the machine has woken from sleep, so that timers
// armed for wall-clock dates are checked again at once. It listens to logind's PrepareForSleep signal on the
// system bus; where there is no system bus (containers, test machines) it reports the failure and stays silent.
// Signals arrive on the thread that made it.
class SleepNotificationHandler : public QObject {
    Q_OBJECT
public:
    explicit SleepNotificationHandler(QObject* parent = nullptr);
    ~SleepNotificationHandler() override;

    // A new handler; the caller keeps it.
    static std::unique_ptr<SleepNotificationHandler> notification();

    // Subscribes to the sleep signal on the bus (the system bus unless a test gives another). On failure writes
    // "IORegisterForSystemPower failed" and a line end to standard output and answers false.
    bool installSleepNotification(const QDBusConnection& bus = QDBusConnection::systemBus());
    void unInstallSleepNotification();
    bool isInstalled() const { return m_Installed; }

    // logind's service, object and interface, and the signal listened to.
    static QString loginService();
    static QString loginPath();
    static QString loginInterface();
    static QString sleepSignal();

Q_SIGNALS:
    void timerViolated();

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);

private:
    QDBusConnection m_Bus;
    bool m_Installed = false;
};
