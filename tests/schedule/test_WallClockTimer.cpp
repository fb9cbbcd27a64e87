#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

TEST(WallClockTimer, FiresOnceAtItsDate)
{
    QVWallClockTimer timer;
    ASSERT_TRUE(timer.isUsable());
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(150);
    timer.start(when);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.fireDate(), when);
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_GE(QDateTime::currentDateTimeUtc(), when);
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(100);
    EXPECT_EQ(fired.count(), 1);
}

TEST(WallClockTimer, PastDatesFireAtOnceAndFarDatesWait)
{
    struct Case {
        const char* name;
        QDateTime when;
        bool fires;
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Case cases[] = {
        { "a second ago", now.addSecs(-1), true },
        { "before 1970", QDateTime(QDate(1960, 1, 1), QTime(0, 0), Qt::UTC), true },
        { "the year 1", QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC), true },
        // Far beyond what an interval timer of int milliseconds could hold (about 24.8 days).
        { "in 30 days", now.addDays(30), false },
        { "in the year 9999", QDateTime(QDate(9999, 12, 31), QTime(23, 59), Qt::UTC), false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVWallClockTimer timer;
        QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
        timer.start(c.when);
        if (c.fires) {
            EXPECT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
        } else {
            QTest::qWait(100);
            EXPECT_EQ(fired.count(), 0);
            EXPECT_TRUE(timer.isActive());
            EXPECT_EQ(timer.fireDate(), c.when);
        }
    }
}

TEST(WallClockTimer, StopAndRestart)
{
    QVWallClockTimer timer;
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    timer.start(QDateTime::currentDateTimeUtc().addMSecs(50));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    timer.start(QDateTime::currentDateTimeUtc().addDays(1));
    timer.start(QDateTime::currentDateTimeUtc().addMSecs(50)); // moved earlier
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    timer.start(QDateTime()); // an invalid date stops it
    EXPECT_FALSE(timer.isActive());
}

TEST(WallClockTimer, AClockStepReArmsForTheSameDate)
{
    QVWallClockTimer timer;
    ASSERT_TRUE(timer.hearsClockChanges() || !timer.isActive());
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    QSignalSpy changed(&timer, &QVWallClockTimer::clockChanged);
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(300);
    timer.start(when);
    EXPECT_TRUE(timer.hearsClockChanges());

    timer.clockWasSet();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.fireDate(), when);
    EXPECT_EQ(fired.count(), 0);
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_GE(QDateTime::currentDateTimeUtc(), when);

    // Stopped, a step is still reported and arms nothing.
    timer.clockWasSet();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(timer.isActive());
    QTest::qWait(50);
    EXPECT_EQ(fired.count(), 1);
}

TEST(TimerChangeNotif, ReportsClockStepsWhileRegistered)
{
    QVTimerChangeNotif handler;
    EXPECT_TRUE(handler.isRegistered());
    EXPECT_TRUE(handler.registerDateChangeEvent()); // the kernel reports clock steps
    QSignalSpy violated(&handler, &QVTimerChangeNotif::timerViolated);
    ASSERT_NE(handler.dateChangeEventHandlerRef(), nullptr);
    EXPECT_TRUE(handler.dateChangeEventHandlerRef()->isActive()); // listening, armed far ahead

    handler.dateChangeEventHandlerRef()->clockWasSet();
    EXPECT_EQ(violated.count(), 1);
    EXPECT_TRUE(handler.dateChangeEventHandlerRef()->isActive());

    handler.unRegisterDateChangeEvent();
    handler.dateChangeEventHandlerRef()->clockWasSet();
    EXPECT_EQ(violated.count(), 1);
}

} // namespace
