/*
 * Checks the plain form in which schedule entries cross to the daemon and back. toWire reduces
 * each date to milliseconds since the epoch, and fromWire rebuilds the entries or refuses the
 * whole list and gives an error text.
 */
#include "core/QVScheduleDaemonProtocol.h"

#include <gtest/gtest.h>

namespace {

using namespace QVScheduleDaemonProtocol;

TEST(ScheduleWire, EntriesCrossByValue)
{
    QVScheduleDownload entry;
    entry.setString(QStringLiteral("aggr"));
    entry.setDownloadOption(8 | 1);
    // Given latest first, yet the wire holds them ascending, because the entry sorts them. The
    // two-hour offset is not sent; the entries still compare equal afterwards because the
    // instants, down to the 123 milliseconds, are the same.
    entry.setDates({ QDateTime::fromMSecsSinceEpoch(1900000000123, Qt::UTC),
        QDateTime::fromMSecsSinceEpoch(1800000000000, Qt::OffsetFromUTC, 7200) });
    const QList<QVScheduleDownload> list { entry, QVScheduleDownload() };
    const WireList wire = toWire(list);
    ASSERT_EQ(wire.size(), 2);
    EXPECT_EQ(wire[0].dates, (QList<qint64> { 1800000000000, 1900000000123 }));
    const auto back = fromWire(wire);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, list);
}

TEST(ScheduleWire, RefusesWhatIsOutOfBounds)
{
    const auto one = [](QString key, int option, QList<qint64> dates) {
        return WireList { WireEntry { std::move(key), option, std::move(dates) } };
    };
    struct Case {
        const char* name;
        WireList wire;
        bool accepted;
    };
    // Limits are tried in pairs, the last value taken and the first refused: a key of
    // kMaxKeyLength against one longer, 1000 entries against 1001, 100 dates in an entry against
    // 101. The largest list accepted here holds 1000 x 100 = 100,000 dates.
    const Case cases[] = {
        { "plain", one(QStringLiteral("k"), 32, { 0 }), true },
        { "every known bit", one(QStringLiteral("k"), kOptionMask, {}), true },
        { "earliest and latest dates", one(QStringLiteral("k"), 8, { kEarliestDateMs, kLatestDateMs }), true },
        { "longest key", one(QString(kMaxKeyLength, QLatin1Char('k')), 8, {}), true },
        { "negative option", one(QStringLiteral("k"), -1, {}), false },
        { "unknown bit", one(QStringLiteral("k"), 64, {}), false },
        { "date before the year 1", one(QStringLiteral("k"), 8, { kEarliestDateMs - 1 }), false },
        { "date after 9999", one(QStringLiteral("k"), 8, { std::numeric_limits<qint64>::max() }), false },
        { "key too long", one(QString(kMaxKeyLength + 1, QLatin1Char('k')), 8, {}), false },
        { "too many dates", one(QStringLiteral("k"), 8, QList<qint64>(kMaxDatesPerEntry + 1, 0)), false },
        { "too many entries", WireList(kMaxEntries + 1), false },
        // What a person can make is taken; what would block the daemon for minutes is not.
        { "1000 entries of 100 dates", WireList(1000, WireEntry { QStringLiteral("k"), 8, QList<qint64>(100, 0) }),
            true },
        { "1001 entries", WireList(1001), false },
        { "101 dates", one(QStringLiteral("k"), 8, QList<qint64>(101, 0)), false },
        { "ten million dates", WireList(1000, WireEntry { QStringLiteral("k"), 8, QList<qint64>(10000, 0) }), false },
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(fromWire(c.wire, &error).has_value(), c.accepted) << c.name;
        // The error text must agree with the result: filled in for a refusal, left empty on
        // success.
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.name;
    }
}

} // namespace
