#pragma once

// A stand-in for the desktop's notification server on the test's session bus, on a connection of its own as the
// desktop's would be: it keeps the notices it is sent, and can press a notice's action as a person does.

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qvtest {

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Notice {
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    FakeNotificationServer();
    ~FakeNotificationServer() override;
    bool isServing() const { return mServing; }

    // The notices shown and not closed, by id.
    QMap<uint, Notice> shown() const { return mShown; }
    int closedCount() const { return mClosed; }
    // The person chooses the notice's action.
    void invoke(uint id, const QString& action);

public Q_SLOTS:
    uint Notify(const QString& application, uint replacesId, const QString& icon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

private:
    QDBusConnection mBus;
    bool mServing = false;
    uint mNextId = 0;
    QMap<uint, Notice> mShown;
    int mClosed = 0;
};

} // namespace qvtest
