/*
 * Checks a timer that fires at a calendar date, first against the real clock and then against an
 * offset that the test moves by hand. The early cases arm it with near, past and remote dates and
 * count timeout signals with a QSignalSpy. Later cases install a FakeClockOffset, whose step
 * changes the offset and then calls clockWasSet, so that the timer reports and re-arms as it would
 * for a set clock. The last case takes the same path through the timer that QVTimerChangeNotif
 * exposes and counts timerViolated instead.
 */
#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdlib>

using namespace std::chrono_literals;

namespace {

TEST(WallClockTimer, FiresOnceAtItsDate)
{
    QVWallClockTimer timer;
    ASSERT_TRUE(timer.isUsable());
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    // fireDate must compare equal to this value, so a timer that dropped the milliseconds would
    // fail here.
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(150);
    timer.start(when);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.fireDate(), when);
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_GE(QDateTime::currentDateTimeUtc(), when);
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return fired.count() == 1; }, 100ms)) << "fired again";
}

TEST(WallClockTimer, PastDatesFireAtOnceAndFarDatesWait)
{
    struct Case {
        const char* name;
        QDateTime when;
        bool fires;
    };
    // One reading serves all rows. "in 30 days" is 2,592,000,000 ms ahead, above the int limit of
    // 2,147,483,647.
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
            // An interval that wrapped to a small or negative number would show up as a timeout
            // within this window.
            EXPECT_TRUE(qvtest::staysTrueFor([&] { return fired.count() == 0; }, 100ms)) << "fired early";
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
    // Starting an armed timer replaces its date. If the date one day ahead were kept, the wait
    // below would run out.
    timer.start(QDateTime::currentDateTimeUtc().addDays(1));
    timer.start(QDateTime::currentDateTimeUtc().addMSecs(50)); // moved earlier
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    timer.start(QDateTime()); // an invalid date stops it
    EXPECT_FALSE(timer.isActive());
}

// A clock offset of the test's own: only the steps a test makes move it, whatever the machine's time service does
// to the real clock meanwhile (the kernel's reports still arrive, and then find the offset unchanged).
struct FakeClockOffset {
    qint64 ms = 0;
    // The returned function holds this object's address and reads ms when called, so later steps
    // are seen without installing it again. A copy of the object would not move it.
    QVWallClockTimer::ClockOffset source()
    {
        return [this] { return ms; };
    }
    void step(QVWallClockTimer& timer, qint64 by)
    {
        // The offset has to change first: the timer reads its source during clockWasSet and would
        // otherwise find no step.
        ms += by;
        timer.clockWasSet();
    }
};

TEST(WallClockTimer, AClockStepReArmsForTheSameDate)
{
    QVWallClockTimer timer;
    FakeClockOffset offset;
    timer.setClockOffset(offset.source());
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    QSignalSpy changed(&timer, &QVWallClockTimer::clockChanged);
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(300);
    timer.start(when);
    EXPECT_TRUE(timer.hearsClockChanges());

    // An hour back is -3,600,000 ms, in the fake offset only. The real clock has not moved, so the
    // date is still some 300 ms away and must be met there, not an hour later.
    offset.step(timer, -3600 * 1000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.fireDate(), when);
    EXPECT_EQ(fired.count(), 0);
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_GE(QDateTime::currentDateTimeUtc(), when);

    // Stopped, a step is still reported and arms nothing.
    offset.step(timer, 5000);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return fired.count() == 1; }, 50ms)) << "a stopped timer fired";
}

TEST(WallClockTimer, OnlyStepsBeyondTheToleranceAreChanges)
{
    struct Case {
        const char* name;
        qint64 stepMs;
        bool change;
    };
    // Read from the class so that the rows follow a changed tolerance. The limit itself still
    // counts as no change; one millisecond more, either way, is a change.
    const qint64 tolerance = QVWallClockTimer::kClockStepTolerance.count();
    const Case cases[] = {
        { "none", 0, false },
        { "a millisecond back", -1, false },
        { "just within, forward", tolerance, false },
        { "just within, back", -tolerance, false },
        { "just beyond, forward", tolerance + 1, true },
        { "just beyond, back", -tolerance - 1, true },
        { "a day forward", 86400 * 1000, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVWallClockTimer timer;
        FakeClockOffset offset;
        timer.setClockOffset(offset.source());
        QSignalSpy changed(&timer, &QVWallClockTimer::clockChanged);
        // No date is armed here, so steps are judged whether or not the timer runs. The signal is
        // counted right after the call, with no events processed.
        offset.step(timer, c.stepMs);
        EXPECT_EQ(changed.count(), c.change ? 1 : 0);
    }
}

TEST(WallClockTimer, ManyTinyStepsAreNoChangeAndTheDateStillComes)
{
    QVWallClockTimer timer;
    FakeClockOffset offset;
    timer.setClockOffset(offset.source());
    QSignalSpy fired(&timer, &QVWallClockTimer::timeout);
    QSignalSpy changed(&timer, &QVWallClockTimer::clockChanged);
    const QDateTime when = QDateTime::currentDateTimeUtc().addMSecs(200);
    timer.start(when);
    // A time service stepping the clock back and forth by under a millisecond, a hundred times.
    for (int i = 0; i < 100; ++i)
        offset.step(timer, i % 2 == 0 ? 1 : -1);
    // The steps alternate +1 and -1, so the offset swings between 1 and 0 and ends at 0.
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(timer.fireDate(), when);
    ASSERT_TRUE(qvtest::waitUntil([&] { return fired.count() == 1; }));
    EXPECT_EQ(changed.count(), 0);
}

TEST(WallClockTimer, TheSystemOffsetStaysPutWhileTimePasses)
{
    // Only the difference from this reading matters. If elapsed time leaked into the offset,
    // ordinary running would look like a clock step.
    const qint64 before = QVWallClockTimer::systemClockOffset();
    // Only a step of the machine's clock could move it; those are far below the tolerance on any sane machine.
    EXPECT_TRUE(qvtest::staysTrueFor(
        [&] {
            return std::abs(QVWallClockTimer::systemClockOffset() - before)
                <= QVWallClockTimer::kClockStepTolerance.count();
        },
        50ms));
}

TEST(TimerChangeNotif, ReportsClockStepsWhileRegistered)
{
    QVTimerChangeNotif handler;
    EXPECT_TRUE(handler.isRegistered());
    // The handler is registered already, so this also checks that registering again succeeds.
    EXPECT_TRUE(handler.registerDateChangeEvent()); // the kernel reports clock steps
    QSignalSpy violated(&handler, &QVTimerChangeNotif::timerViolated);
    ASSERT_NE(handler.dateChangeEventHandlerRef(), nullptr);
    QVWallClockTimer& watch = *handler.dateChangeEventHandlerRef();
    EXPECT_TRUE(watch.isActive()); // listening, armed far ahead
    FakeClockOffset offset;
    watch.setClockOffset(offset.source());

    offset.step(watch, 2 * 3600 * 1000);
    EXPECT_EQ(violated.count(), 1);
    EXPECT_TRUE(watch.isActive());
    // Judged against the offset left by the last step, this is 3 ms and no change. Against the
    // first offset it would be 7,200,003 ms and would be reported.
    offset.step(watch, 3);
    EXPECT_EQ(violated.count(), 1);

    // Unregistering must end the reports yet leave the timer object in place, since watch still
    // refers to it.
    handler.unRegisterDateChangeEvent();
    offset.step(watch, -2 * 3600 * 1000);
    EXPECT_EQ(violated.count(), 1);
}

} // namespace
