/*
 * Checks how a schedule entry keeps its dates in order and moves a repeating date on past a given
 * moment. setDate and setDates keep the list ascending, and dateofDownload and removeDate work on
 * its first date. The static nextDateAfter does the calendar arithmetic, and reUseDate applies the
 * same kind of move to the entry's first date and puts the result back in order. The current time
 * and the time zone are passed in, so the expected dates don't depend on the day the tests run.
 */
#include "core/QVScheduleDownload.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using namespace QVSmartFolderRules;

// Text with "Z" or an offset keeps it; text without one comes back as local time, which the table
// test below uses to tell the two apart.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

TEST(ScheduleDownload, KeepsDatesAscending)
{
    QVScheduleDownload entry;
    EXPECT_EQ(entry.downloadOption(), kScheduleOnce);
    EXPECT_FALSE(entry.anyPending());
    EXPECT_FALSE(entry.dateofDownload().isValid());
    entry.removeDate(); // nothing to remove: no harm

    entry.setDate(at("2030-05-01T10:00:00Z"));
    entry.setDate(at("2030-01-01T10:00:00+05:00"));
    entry.setDate(QDateTime()); // no place in the order
    // Its clock time is earlier than the 10:00+05:00 above, but its instant is an hour later
    // (06:00 against 05:00 UTC). Sorting by clock time would swap the two.
    entry.setDate(at("2030-01-01T06:00:00Z"));
    // Four dates were set and three are kept: the invalid one is dropped.
    ASSERT_EQ(entry.scheduledDates().size(), 3);
    EXPECT_EQ(entry.dateofDownload(), at("2030-01-01T10:00:00+05:00")); // 05:00 UTC, the earliest instant
    entry.removeDate();
    EXPECT_EQ(entry.dateofDownload(), at("2030-01-01T06:00:00Z"));

    // Replaces the list: the two dates of 2030 still held are gone afterwards, the invalid date is
    // dropped and the rest are sorted.
    entry.setDates({ at("2031-01-01T00:00:00Z"), QDateTime(), at("2029-01-01T00:00:00Z") });
    EXPECT_EQ(entry.scheduledDates(), (QList<QDateTime> { at("2029-01-01T00:00:00Z"), at("2031-01-01T00:00:00Z") }));
}

struct AdvanceCase {
    const char* name;
    int option;
    const char* date; // in Europe/Berlin wall-clock time unless it carries its own offset
    const char* now;
    const char* expected; // an instant, with its offset; empty when the date does not move on
};

TEST(ScheduleDownload, MovesRepeatingDatesOnAsATable)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // The result must lie strictly after now, so a date equal to now moves on a full period.
    // Monthly steps count from the original day: Jan 31 seen on Mar 15 gives Mar 31, whereas
    // stepping on from the clamped Feb 29 would give Mar 29. The time of day counts too: Jan 31
    // 1999 at 10:00, seen on Feb 29 2024 at 11:00, has missed that day by an hour and lands on Mar
    // 31.
    const AdvanceCase cases[] = {
        { "daily", kScheduleDaily, "2024-06-10T09:00:00", "2024-06-10T09:00:00", "2024-06-11T09:00:00+02:00" },
        { "weekly", kScheduleWeekly, "2024-06-10T09:00:00", "2024-06-10T09:30:00", "2024-06-17T09:00:00+02:00" },
        { "monthly", kScheduleMonthly, "2024-06-10T09:00:00", "2024-06-10T09:00:00", "2024-07-10T09:00:00+02:00" },
        // Daylight saving: the wall-clock time survives both changes.
        { "daily into summer time", kScheduleDaily, "2024-03-30T09:00:00", "2024-03-30T09:00:01",
            "2024-03-31T09:00:00+02:00" },
        { "weekly into winter time", kScheduleWeekly, "2024-10-21T09:00:00", "2024-10-21T09:00:00",
            "2024-10-28T09:00:00+01:00" },
        { "fixed offset read from a file", kScheduleDaily, "2024-03-30T09:00:00+01:00", "2024-03-30T10:00:00",
            "2024-03-31T09:00:00+02:00" },
        { "time in the spring gap moves forward", kScheduleDaily, "2024-03-30T02:30:00", "2024-03-30T03:00:00",
            "2024-03-31T03:30:00+02:00" },
        // Month ends are clamped; several missed months count from the original day.
        { "Jan 31 in a leap year", kScheduleMonthly, "2024-01-31T10:00:00", "2024-02-01T00:00:00",
            "2024-02-29T10:00:00+01:00" },
        { "Jan 31 in a common year", kScheduleMonthly, "2023-01-31T10:00:00", "2023-02-01T00:00:00",
            "2023-02-28T10:00:00+01:00" },
        { "Mar 31", kScheduleMonthly, "2024-03-31T10:00:00", "2024-04-01T00:00:00", "2024-04-30T10:00:00+02:00" },
        { "Jan 31 missed twice", kScheduleMonthly, "2024-01-31T10:00:00", "2024-03-15T00:00:00",
            "2024-03-31T10:00:00+02:00" },
        { "Dec 31 over the year end", kScheduleMonthly, "2024-12-31T23:30:00", "2025-01-01T00:00:00",
            "2025-01-31T23:30:00+01:00" },
        // Missed many times while the machine was off: one move, straight past now.
        { "daily missed 300 times", kScheduleDaily, "2023-01-01T09:00:00", "2023-10-28T12:00:00",
            "2023-10-29T09:00:00+01:00" },
        { "daily missed, later today", kScheduleDaily, "2023-01-01T09:00:00", "2023-10-28T08:00:00",
            "2023-10-28T09:00:00+02:00" },
        { "weekly missed for years", kScheduleWeekly, "2001-01-01T09:00:00", "2024-06-12T12:00:00",
            "2024-06-17T09:00:00+02:00" },
        { "daily from long ago", kScheduleDaily, "1900-01-01T09:00:00", "2024-06-12T12:00:00",
            "2024-06-13T09:00:00+02:00" },
        { "monthly missed for years", kScheduleMonthly, "1999-01-31T10:00:00", "2024-02-29T11:00:00",
            "2024-03-31T10:00:00+02:00" },
        // Not yet due: one period on.
        { "daily not yet due", kScheduleDaily, "2024-06-10T09:00:00", "2024-06-01T00:00:00",
            "2024-06-11T09:00:00+02:00" },
        // The first repeating bit wins; the others do not repeat.
        { "daily and monthly", kScheduleDaily | kScheduleMonthly, "2024-06-10T09:00:00", "2024-06-10T09:00:00",
            "2024-06-11T09:00:00+02:00" },
        { "once", kScheduleOnce, "2024-06-10T09:00:00", "2024-06-10T09:00:00", "" },
        { "now", kScheduleNow, "2024-06-10T09:00:00", "2024-06-10T09:00:00", "" },
        { "no bits", 0, "2024-06-10T09:00:00", "2024-06-10T09:00:00", "" },
    };
    for (const AdvanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A time without an offset is rebuilt with the same clock reading in Berlin, whatever the
        // machine's zone; one with its own offset passes unchanged.
        const auto local = [&](const char* text) {
            const QDateTime parsed = at(text);
            return parsed.timeSpec() == Qt::LocalTime ? QDateTime(parsed.date(), parsed.time(), berlin) : parsed;
        };
        const QDateTime next = QVScheduleDownload::nextDateAfter(local(c.date), c.option, local(c.now), berlin);
        if (*c.expected == '\0') {
            EXPECT_FALSE(next.isValid());
            continue;
        }
        ASSERT_TRUE(next.isValid());
        EXPECT_EQ(next, at(c.expected)) << qPrintable(next.toString(Qt::ISODate));
        // Equality of QDateTime compares instants only, so 07:00 UTC would pass for 09:00+02:00.
        // The offset check makes sure that the result is expressed in Berlin time.
        EXPECT_EQ(next.offsetFromUtc(), at(c.expected).offsetFromUtc());
    }
}

TEST(ScheduleDownload, KeepsTheWallClockTimeInTheAutumnFold)
{
    // 02:30 comes twice that night; either is the same wall-clock time.
    const QTimeZone berlin("Europe/Berlin");
    const QDateTime date(QDate(2024, 10, 26), QTime(2, 30), berlin);
    // The date doubles as now, so it is just due and must move to the next day. Only the clock
    // reading is checked below, because the two 02:30s are different instants an hour apart.
    const QDateTime next = QVScheduleDownload::nextDateAfter(date, kScheduleDaily, date, berlin);
    ASSERT_TRUE(next.isValid());
    EXPECT_EQ(next.toTimeZone(berlin).date(), QDate(2024, 10, 27));
    EXPECT_EQ(next.toTimeZone(berlin).time(), QTime(2, 30));
}

TEST(ScheduleDownload, ReUseDateMovesOnlyTheFirstDate)
{
    const QTimeZone utc = QTimeZone::utc();
    QVScheduleDownload entry;
    entry.setDownloadOption(kScheduleDaily);
    entry.setDates({ at("2030-01-01T09:00:00Z"), at("2030-01-01T12:00:00Z") });
    // At 10:00 the 09:00 date is past and moves to 09:00 the next day, which puts it behind the
    // untouched 12:00 date, so the list changes order.
    ASSERT_TRUE(entry.reUseDate(at("2030-01-01T10:00:00Z"), utc));
    EXPECT_EQ(entry.scheduledDates(), (QList<QDateTime> { at("2030-01-01T12:00:00Z"), at("2030-01-02T09:00:00Z") }));

    QVScheduleDownload once;
    // No option is set, so the default kScheduleOnce applies and there is no next date.
    once.setDate(at("2030-01-01T09:00:00Z"));
    EXPECT_FALSE(once.reUseDate(at("2030-01-02T00:00:00Z"), utc));
    EXPECT_EQ(once.scheduledDates().size(), 1); // used up: the caller removes it

    QVScheduleDownload empty;
    empty.setDownloadOption(kScheduleWeekly);
    // A repeating option alone is not enough: without a date there is nothing to move.
    EXPECT_FALSE(empty.reUseDate(at("2030-01-02T00:00:00Z"), utc));
}

} // namespace
