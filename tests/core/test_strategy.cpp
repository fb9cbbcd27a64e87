/*
 * Gives QVConfigStrategy hand-made settings and checks how many workers it says to start
 * (positive), stop (negative) or leave alone (0). The load picks a row of the table, the row sets
 * the most workers allowed, and the requests per thread turn excess or spare load into a number of
 * workers. Further tests cover settings that are missing, zero or negative, and the last one loads
 * the strategy files from the resources folder.
 */
#include "core/ThreadPool/QVConfigStrategy.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// The table is a flat list read row by row. By default it has one column, so its two values are
// the limits below the ceiling and from the ceiling on.
QVariantMap strategy(int m, int ceiling, QVariantList table, bool preempt = false, int rows = 2, int cols = 1)
{
    return { { QStringLiteral("MAX_REQ_PER_THREAD"), m }, { QStringLiteral("REQ_CIELING"), ceiling },
        { QStringLiteral("NUMBER_ROWS"), rows }, { QStringLiteral("NUMBER_COLS"), cols },
        { QStringLiteral("DISTRIB_ARRAY"), table }, { QStringLiteral("PRE_EMPT_REQ"), preempt } };
}

} // namespace

TEST(ConfigStrategy, AccountOfThreadsTable)
{
    // m = 2, ceiling 10, row 0 allows 4 workers, row 1 allows 6.
    const QVConfigStrategy s(strategy(2, 10, { 4, 6 }));
    struct Case {
        int workers, load, expected;
        const char* why;
    };
    // First case: 2 workers carry 2 x 2 = 4 of the 7 requests, the excess 3 / 2 gives 1, and row 0
    // leaves room for 4 - 2 = 2, so 1 is started. Third case: 3 workers could carry 6, the spare 5
    // / 2 gives 2, so 2 are stopped.
    const Case cases[] = {
        { 2, 7, 1, "row 0: excess 3, want 1, can 2" },
        { 2, 12, 4, "row 1: excess 8, want 4, can 4 (want equal to can)" },
        { 3, 1, -2, "spare capacity: stop 2" },
        { 2, 0, -1, "k equals the worker count: keep the last worker" },
        { 1, 0, 0, "the last worker is never stopped" },
        { 2, 4, 0, "load exactly m x T" },
        { 4, 9, 0, "row 0 (load ceiling - 1): already at its maximum of 4" },
        { 4, 10, 1, "row 1 at the ceiling: maximum 6, excess 2 gives 1" },
        { 1, 3, 1, "excess below m still asks for one worker" },
        { 3, 100, 3, "want 47, can 3" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(c.workers, 0, c.load), c.expected)
            << c.why;
    // The idle count never changes the answer.
    EXPECT_EQ(s.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(2, 2, 7), 1);
}

TEST(ConfigStrategy, MoreWorkersThanTheRowAllowsNeitherAddsNorStops)
{
    // Row 1 allows fewer workers than row 0; with 5 workers under a high load "can" is negative.
    const QVConfigStrategy s(strategy(1, 10, { 6, 3 }));
    // Load 20 is past the ceiling of 10, so row 1 counts and "can" is 3 - 5 = -2. Passing that on
    // would stop two workers while 15 requests wait beyond what five can carry.
    EXPECT_EQ(s.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(5, 0, 20), 0);
}

TEST(ConfigStrategy, ZeroOrMissingValuesAreRaisedNotDividedBy)
{
    // The second argument is the lowest limit a row may have, so both rows read 2 here.
    const QVConfigStrategy empty(QVariantMap {}, 2);
    EXPECT_EQ(empty.maxRequestPerThread(), 1);
    EXPECT_FALSE(empty.requestsOneTooMany(0));
    EXPECT_TRUE(empty.requestsOneTooMany(1));
    EXPECT_EQ(empty.maxThreadsForRow(0), 2);
    EXPECT_EQ(empty.maxThreadsForRow(1), 2);
    // With one request per thread the excess is 5 - 1 = 4, but the limit of 2 leaves room for one
    // more worker.
    EXPECT_EQ(empty.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(1, 0, 5), 1);
    EXPECT_EQ(empty.accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(2, 0, 0), -1);

    const QVConfigStrategy negative(strategy(-3, 5, { -1, 0 }), 1);
    EXPECT_EQ(negative.maxRequestPerThread(), 1);
    EXPECT_EQ(negative.maxThreadsForRow(0), 1);
}

TEST(ConfigStrategy, TableIsFilledRowByRowAndMissingElementsReadZero)
{
    // Three values for a 2 x 2 table: 5 and 9 fill row 0, 7 starts row 1, and the last place reads
    // 0.
    const QVConfigStrategy s(strategy(3, 10, { 5, 9, 7 }, true, 2, 2));
    EXPECT_EQ(s.tableValue(0, 0), 5);
    EXPECT_EQ(s.tableValue(0, 1), 9);
    EXPECT_EQ(s.tableValue(1, 0), 7);
    EXPECT_EQ(s.tableValue(1, 1), 0);
    EXPECT_TRUE(s.canExistingReqBePreempted());
    // Reaching the limit of 3 already counts as too many; 2 is still below it.
    EXPECT_TRUE(s.requestsOneTooMany(3));
    EXPECT_FALSE(s.requestsOneTooMany(2));
}

TEST(ConfigStrategy, ShippedStrategyFilesAreReadable)
{
    struct Case {
        const char* name;
        int startWorkers;
    };
    for (const Case& c : { Case { "DataRequestConfigStrategy", 2 }, Case { "DownloadConfigStrategy", 1 },
             Case { "ThumbnailConfigStrategy", 1 }, Case { "ConversionConfigStrategy", 1 } }) {
        const QString path = AppPaths::resourcesDir() + QStringLiteral("/Application Support/") + QLatin1String(c.name);
        const PropertyList::ReadResult read = PropertyList::readFile(path);
        // Checked first because an empty map would still pass the limits below, as the test with
        // missing values shows.
        ASSERT_TRUE(read.ok()) << read.error.toStdString();
        const QVConfigStrategy s(read.value.toMap(), c.startWorkers);
        EXPECT_GE(s.maxRequestPerThread(), 1) << c.name;
        EXPECT_GE(s.maxThreadsForRow(0), c.startWorkers) << c.name;
        EXPECT_GE(s.maxThreadsForRow(1), c.startWorkers) << c.name;
        // Pre-empting a conversion or a listing would lose work; none of the shipped pools allows it.
        EXPECT_FALSE(s.canExistingReqBePreempted()) << c.name;
    }
}
