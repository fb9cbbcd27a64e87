// The parental lock against polkit on a private bus standing in for the system bus, where the program's polkit
// action was never installed (a person's own installation), or where no authentication agent runs to ask for the
// password: the lock stays shut and the preferences window says why. A test program of its own, since the system
// bus connection is made once per process.

#include "app/QVPreferenceWindowController.h"
#include "app/SysctlTask.h"
#include "platform/Localization.h"
#include "support/ProgramProcesses.h"
#include "support/ScriptedAlerts.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// polkit, answering every check in one way.
class FakePolkit : public QDBusVirtualObject {
public:
    enum class Way { ActionNotRegistered, ChallengeWithoutAgent };
    explicit FakePolkit(Way way)
        : mWay(way)
    {
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        ++checks;
        if (mWay == Way::ActionNotRegistered) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Failed"),
                QStringLiteral("Action %1 is not registered").arg(message.arguments().value(1).toString())));
            return true;
        }
        // Not authorised, "challenge": what polkit says when no agent of the session could ask the person.
        QDBusArgument result;
        result.beginStructure();
        result << false << true << QMap<QString, QString> {};
        result.endStructure();
        connection.send(message.createReply(QVariant::fromValue(result)));
        return true;
    }

    std::atomic<int> checks { 0 };

private:
    const Way mWay;
};

// Serves polkit on the private bus from a thread of its own (the program waits for its answer on this one).
class PolkitOnTheBus {
public:
    PolkitOnTheBus(const QString& address, FakePolkit::Way way)
        : mPolkit(new FakePolkit(way))
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, kConnection);
        registered = bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1"))
            && bus.registerVirtualObject(kPath, mPolkit);
        mPolkit->moveToThread(&mThread);
        mThread.start();
    }
    ~PolkitOnTheBus()
    {
        {
            QDBusConnection bus(kConnection);
            bus.unregisterObject(kPath);
            bus.unregisterService(QStringLiteral("org.freedesktop.PolicyKit1"));
        }
        mThread.quit();
        mThread.wait();
        delete mPolkit;
        QDBusConnection::disconnectFromBus(kConnection);
    }
    int checks() const { return mPolkit->checks.load(); }

    bool registered = false;

private:
    inline static const QString kConnection = QStringLiteral("fake-polkit");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");
    FakePolkit* mPolkit;
    QThread mThread;
};

// One private bus for the whole program: it connects to its system bus once.
class ParentalLock : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sHome = new QTemporaryDir;
        sProcesses = new qvtest::ProgramProcesses(sHome->path());
        ASSERT_TRUE(sProcesses->startBus());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", sProcesses->busAddress().toUtf8());
    }
    static void TearDownTestSuite()
    {
        delete sProcesses;
        sProcesses = nullptr;
        delete sHome;
        sHome = nullptr;
    }
    static QString busAddress() { return sProcesses->busAddress(); }

    static inline QTemporaryDir* sHome = nullptr;
    static inline qvtest::ProgramProcesses* sProcesses = nullptr;
};

TEST_F(ParentalLock, WithoutItsPolkitActionStaysShutAndSaysTheActionIsNotInstalled)
{
    PolkitOnTheBus polkit(busAddress(), FakePolkit::Way::ActionNotRegistered);
    ASSERT_TRUE(polkit.registered);

    PolkitAuthority authority;
    QString message;
    EXPECT_EQ(authority.checkAdministrator(false, &message), AdminAuthority::Answer::Unavailable);
    EXPECT_EQ(polkit.checks(), 1);
    EXPECT_TRUE(message.contains(PolkitAuthority::kActionId)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("/usr/share/polkit-1/actions"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("stay locked"))) << message.toStdString();
}

// The lock button of the preferences window, on a computer whose polkit cannot let the person answer: the window
// tells why the lock stays shut instead of staying silent as after a refusal.
TEST_F(ParentalLock, ThePreferencesWindowSaysWhyPolkitCouldNotAskForThePassword)
{
    struct Case {
        const char* what;
        FakePolkit::Way way;
        QString message;
    };
    const Case cases[] = {
        { "no authentication agent", FakePolkit::Way::ChallengeWithoutAgent,
            Localization::string(QStringLiteral("Parental_Lock_No_Agent")) },
        { "action not installed", FakePolkit::Way::ActionNotRegistered,
            Localization::string(QStringLiteral("Parental_Lock_Action_Missing")).arg(PolkitAuthority::kActionId) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PolkitOnTheBus polkit(busAddress(), c.way);
        ASSERT_TRUE(polkit.registered);
        const auto alerts = qvtest::ScriptedAlerts::install();
        SysctlTask task(std::make_shared<PolkitAuthority>(), [] { return false; });
        QVPreferenceWindowController window({}, task);
        window.toggleAuthorization();
        EXPECT_EQ(polkit.checks(), 1);
        EXPECT_FALSE(task.isAuthenticated());
        EXPECT_FALSE(window.mViewingRestrictedVideo->isEnabled()) << "still locked";
        ASSERT_EQ(alerts->shown.size(), 1);
        EXPECT_EQ(alerts->shown.front().key, QStringLiteral("Parental_Lock_Unavailable"));
        EXPECT_EQ(alerts->shown.front().message, c.message);
        qvtest::ScriptedAlerts::uninstall();
    }
}

} // namespace
