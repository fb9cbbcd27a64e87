#include "core/SleepNotificationHandler.h"
#include "schedule/PrivateBus.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>

namespace {

// A stand-in login manager on a private bus of the test's own: it owns logind's name on a connection of its own
// and announces sleep and wake.
class FakeLogin {
public:
    explicit FakeLogin(qvtest::PrivateBus& bus)
        : mBus(bus.connect())
    {
        mOwned = mBus.isConnected() && mBus.registerService(SleepNotificationHandler::loginService());
    }
    bool owned() const { return mOwned; }

    void announce(bool goingToSleep)
    {
        QDBusMessage signal = QDBusMessage::createSignal(SleepNotificationHandler::loginPath(),
            SleepNotificationHandler::loginInterface(), SleepNotificationHandler::sleepSignal());
        signal << goingToSleep;
        mBus.send(signal);
    }

private:
    QDBusConnection mBus;
    bool mOwned = false;
};

TEST(SleepNotificationHandler, WakeIsReportedAndSleepIsNot)
{
    qvtest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    FakeLogin login(bus);
    ASSERT_TRUE(login.owned());
    auto handler = SleepNotificationHandler::notification();
    ASSERT_TRUE(handler->installSleepNotification(bus.connect()));
    QSignalSpy violated(handler.get(), &SleepNotificationHandler::timerViolated);

    // The subscription reaches the bus asynchronously: announce wakes until one arrives.
    ASSERT_TRUE(qvtest::waitUntil([&] {
        login.announce(false);
        return qvtest::waitUntil([&] { return violated.count() > 0; }, std::chrono::milliseconds(100));
    }));
    // Let the wakes the loop above may still have in flight arrive (quiet for half a second), so that from here
    // on only the signals sent below count; they arrive in the order sent.
    for (qsizetype seen = -1; seen != violated.count();) {
        seen = violated.count();
        qvtest::waitUntil([&] { return violated.count() > seen; }, std::chrono::milliseconds(500));
    }
    violated.clear();
    login.announce(true);
    login.announce(false);
    ASSERT_TRUE(qvtest::waitUntil([&] { return violated.count() >= 1; }));
    EXPECT_EQ(violated.count(), 1);

    handler->unInstallSleepNotification();
    EXPECT_FALSE(handler->isInstalled());
}

TEST(SleepNotificationHandler, NoBusIsReportedNotFatal)
{
    SleepNotificationHandler handler;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(handler.installSleepNotification(QDBusConnection(QStringLiteral("no-such-connection"))));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "IORegisterForSystemPower failed\n");
    EXPECT_FALSE(handler.isInstalled());
}

} // namespace
