// The parental lock against polkit on a private bus standing in for the system bus, where the program's polkit
// action was never installed (a person's own installation): the lock stays shut and says why. A test program of
// its own, since the system bus connection is made once per process.

#include "app/SysctlTask.h"
#include "support/ProgramProcesses.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// polkit as it answers for an action it has no file of.
class PolkitWithoutTheAction : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        ++checks;
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
            QStringLiteral("Action %1 is not registered").arg(message.arguments().value(1).toString())));
        return true;
    }

    std::atomic<int> checks { 0 };
};

TEST(ParentalLockWithoutItsPolkitAction, StaysShutAndSaysTheActionIsNotInstalled)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qvtest::ProgramProcesses processes(home.path());
    ASSERT_TRUE(processes.startBus());
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", processes.busAddress().toUtf8());
    const QString connectionName = QStringLiteral("fake-polkit");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(processes.busAddress(), connectionName);
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
        auto* polkit = new PolkitWithoutTheAction;
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"), polkit));
        // The check waits for its answer on this thread, so polkit answers from another.
        QThread thread;
        polkit->moveToThread(&thread);
        thread.start();

        PolkitAuthority authority;
        QString message;
        EXPECT_EQ(authority.checkAdministrator(false, &message), AdminAuthority::Answer::Unavailable);
        EXPECT_EQ(polkit->checks.load(), 1);
        EXPECT_TRUE(message.contains(PolkitAuthority::kActionId)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("/usr/share/polkit-1/actions"))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("stay locked"))) << message.toStdString();

        bus.unregisterObject(QStringLiteral("/org/freedesktop/PolicyKit1/Authority"));
        thread.quit();
        thread.wait();
        delete polkit;
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

} // namespace
