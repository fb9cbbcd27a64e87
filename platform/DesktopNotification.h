#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// One notice in the desktop's notification area ("org.freedesktop.Notifications" on the session bus), for the
// desktops that show no tray icons: shown until it is withdrawn, with one action that opens the program. Without
// a notification server nothing shows. Main thread.
class DesktopNotification : public QObject {
    Q_OBJECT
public:
    inline static const QString kService = QStringLiteral("org.freedesktop.Notifications");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

    // desktopEntry: the program's desktop entry id (its name on the notice); icon: its icon's name.
    DesktopNotification(QString desktopEntry, QString icon, QObject* parent = nullptr,
        const QDBusConnection& bus = QDBusConnection::sessionBus());
    ~DesktopNotification() override; // withdraws the notice

    // Shows the notice, or puts these texts in place of the shown one's.
    void show(const QString& summary, const QString& body, const QString& actionLabel);
    void withdraw();
    bool isShown() const { return mId != 0 || mPending; }

Q_SIGNALS:
    // The person chose the notice's action (or the notice itself).
    void activated();

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& action);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection mBus;
    const QString mDesktopEntry;
    const QString mIcon;
    uint mId = 0;
    bool mPending = false; // a Notify is on its way
    bool mWithdrawn = false; // withdrawn while it was: its answer is closed at once
};
