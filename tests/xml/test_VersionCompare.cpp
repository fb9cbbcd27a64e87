/*
 * Checks the order that VersionCompare::compare gives to version strings, first on pairs with
 * known results and then as an order for sorting. Only the sign of a result matters, so results
 * are reduced by sign() or tested against zero. The triple loop runs before the sort because
 * std::sort needs a consistent order to work at all.
 */
#include "platform/VersionCompare.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

// Gives -1, 0 or 1. For -7 the two comparisons give 0 - 1, which is -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

TEST(VersionCompare, OrdersVersionStrings)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Parts compare as numbers, so "3.10" is above "3.9"; missing parts count as zero and leading
    // zeros are ignored. A suffix ranks higher: "3.0a" is above "3.0". The long runs of nines do
    // not fit in 64 bits, so they cannot be compared by converting them to an integer.
    const Case cases[] = {
        { "3.0", "3.0", 0 },
        { "3.0", "3.0.1", -1 },
        { "3.0.1", "3.1", -1 },
        { "3.1", "3.0", 1 },
        { "10.2", "3.0", 1 },
        { "9.9", "10.0", -1 },
        { "3.10", "3.9", 1 },
        { "3.0", "3.0.0", 0 },
        { "3", "3.0", 0 },
        { "3.00", "3.0", 0 },
        { "03.0", "3.0", 0 },
        { "3.0.0.1", "3.0.1", -1 },
        { "2.9.9", "3.0", -1 },
        { "0.1.38 (Beta)", "3.0", -1 },
        { "0.1.38", "0.1.38 (Beta)", -1 },
        { "0.1.37 (Beta)", "0.1.38 (Beta)", -1 },
        { "0.1.100 (Beta)", "0.1.38 (Beta)", 1 },
        { "", "3.0", -1 },
        { "", "", 0 },
        { "3.0a", "3.0", 1 },
        { "3.0a", "3.0b", -1 },
        { "99999999999999999999999.1", "99999999999999999999998.9", 1 },
        { "1.000000000000000000000000000002", "1.1", 1 },
    };
    for (const Case& c : cases) {
        const QString a = QString::fromLatin1(c.a);
        const QString b = QString::fromLatin1(c.b);
        EXPECT_EQ(sign(VersionCompare::compare(a, b)), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign and change nothing else.
        EXPECT_EQ(sign(VersionCompare::compare(b, a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(VersionCompare, IsAConsistentOrderForSorting)
{
    // Every triple of a mixed set must be transitive, or sorting with it is undefined.
    const QStringList versions = {
        QStringLiteral("3"),
        QStringLiteral("3.0"),
        QStringLiteral("3.0.0"),
        QStringLiteral("3.0 (Beta)"),
        QStringLiteral("3.0.1"),
        QStringLiteral("3.0a"),
        QStringLiteral("3."),
        QStringLiteral("10"),
        QStringLiteral("0.1.38 (Beta)"),
        QStringLiteral("0.1.38"),
        QStringLiteral(""),
        QStringLiteral("a"),
        QStringLiteral("3.0.0.0.1"),
        QStringLiteral("003"),
        QStringLiteral(".0"),
    };
    // The 15 versions give 3375 triples, including those that repeat a version.
    for (const QString& a : versions) {
        for (const QString& b : versions) {
            for (const QString& c : versions) {
                const int ab = sign(VersionCompare::compare(a, b));
                const int bc = sign(VersionCompare::compare(b, c));
                const int ac = sign(VersionCompare::compare(a, c));
                if (ab <= 0 && bc <= 0) {
                    EXPECT_LE(ac, 0) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
                }
                // Equality must carry over too, as for "3", "3.0" and "3.0.0", because std::sort
                // requires it.
                if (ab == 0 && bc == 0) {
                    EXPECT_EQ(ac, 0) << a.toStdString() << " " << b.toStdString() << " " << c.toStdString();
                }
            }
        }
    }
    QStringList sorted = versions;
    std::sort(sorted.begin(), sorted.end(),
        [](const QString& x, const QString& y) { return VersionCompare::compare(x, y) < 0; });
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
        [](const QString& x, const QString& y) { return VersionCompare::compare(x, y) < 0; }));
}
