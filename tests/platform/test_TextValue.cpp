/*
 * Pins down how text and variants become numbers and how a number becomes text. Reading takes the
 * number at the start and ignores what follows, gives zero where there is none, and stays at the
 * limit when an integer is too large. Most tests run a table of inputs through one function, and
 * the formatting test also reads its own output back.
 */
#include "platform/TextValue.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>

namespace {
constexpr long long kMax = std::numeric_limits<long long>::max();
constexpr long long kMin = std::numeric_limits<long long>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

TEST(TextValue, IntValueTakesTheLeadingDigits)
{
    struct Case {
        const char* text;
        long long expected;
    };
    // Blanks and one sign may come before the digits: "+-3" stops at the second sign and gives 0.
    // One past the largest value, 9223372036854775808, stays at kMax instead of wrapping to a
    // negative number.
    const Case cases[] = {
        { "4.5", 4 }, { " -12x", -12 }, { "", 0 }, { "abc", 0 }, { "+7", 7 }, { "12abc", 12 }, { "\t\n 0042", 42 },
        { "-", 0 }, { "+-3", 0 }, { "1 2", 1 }, { "x12", 0 }, { "9223372036854775807", kMax },
        { "99999999999999999999", kMax }, { "9223372036854775808", kMax }, { "-9223372036854775808", kMin },
        { "-99999999999999999999", kMin }, { "\u0663", 0 }, // digits of other scripts do not count
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextValue::intValue(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(TextValue, DoubleValueTakesTheLeadingNumber)
{
    struct Case {
        const char* text;
        double expected;
    };
    // An exponent counts only if digits follow it: "12e2" is 1200, but "2e+x" is 2. Digits on one
    // side of the point are enough, and none at all give 0. Too large a number becomes infinity
    // here, not a limit.
    const Case cases[] = {
        { "3.75x", 3.75 },
        { "abc", 0.0 },
        { "", 0.0 },
        { " -2.5", -2.5 },
        { "+.5", 0.5 },
        { "5.", 5.0 },
        { "2e3", 2000.0 },
        { "2e", 2.0 },
        { "2e+x", 2.0 },
        { "1.5E-2", 0.015 },
        { ".", 0.0 },
        { "-e5", 0.0 },
        { "0.1", 0.1 },
        { "1e999", kInf },
        { "-1e999", -kInf },
        { "1e-999", 0.0 },
        // Whole numbers, with what may follow them.
        { "1048576", 1048576.0 },
        { " 42 MB", 42.0 },
        { "-7", -7.0 },
        { "+12", 12.0 },
        { "12e2", 1200.0 },
        { "999999999999999", 999999999999999.0 },
        { "12345678901234567891", 12345678901234567891.0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextValue::doubleValue(QString::fromUtf8(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(TextValue, IntValueOfPropertyListValues)
{
    struct Case {
        QVariant value;
        long long expected;
    };
    // Fractions are cut toward zero, so -7.9 gives -7. Reals and unsigned values beyond the range
    // stay at the limits, and not-a-number gives 0. Bytes are read as text, while a list gives 0
    // whatever it holds.
    const Case cases[] = {
        { QVariant(true), 1 },
        { QVariant(false), 0 },
        { QVariant(7.9), 7 },
        { QVariant(-7.9), -7 },
        { QVariant(1e300), kMax },
        { QVariant(-1e300), kMin },
        { QVariant(std::nan("")), 0 },
        { QVariant(qulonglong(18446744073709551615ULL)), kMax },
        { QVariant(qlonglong(-5)), -5 },
        { QVariant(QStringLiteral("4.5")), 4 },
        { QVariant(QByteArray("31 days")), 31 },
        { QVariant(), 0 },
        { QVariant(QVariantList { 1 }), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextValue::intValue(c.value), c.expected) << c.value.typeName();
}

TEST(TextValue, FormatDoubleIsLocaleFreeAndExact)
{
    // German writes a decimal comma, so a function that followed the default locale would give
    // "2,5".
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(TextValue::formatDouble(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(TextValue::formatDouble(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(TextValue::formatDouble(3.0), QStringLiteral("3"));
    // The default locale belongs to the whole process and would otherwise carry over into later
    // tests.
    QLocale::setDefault(QLocale::c());
    // The sum is a little more than 0.3, about 0.30000000000000004. Text with too few digits would
    // read back as 0.3 and fail the exact comparison.
    const double tricky = 0.1 + 0.2;
    EXPECT_EQ(TextValue::doubleValue(TextValue::formatDouble(tricky)), tricky);
}

TEST(TextValue, NumberKindOfEveryQtNumberType)
{
    using TextValue::NumberKind;
    struct Case {
        QVariant value;
        NumberKind kind;
    };
    // Only the sign and kind count, not the width: short and qlonglong are both Signed. A bool and
    // the text "1" are no numbers here, though intValue converts both.
    const Case cases[] = {
        { QVariant(int(1)), NumberKind::Signed },
        { QVariant(qlonglong(1)), NumberKind::Signed },
        { QVariant::fromValue(short(1)), NumberKind::Signed },
        { QVariant(uint(1)), NumberKind::Unsigned },
        { QVariant(qulonglong(1)), NumberKind::Unsigned },
        { QVariant::fromValue(ushort(1)), NumberKind::Unsigned },
        { QVariant(1.0), NumberKind::Real },
        { QVariant(1.0f), NumberKind::Real },
        { QVariant(true), NumberKind::NotANumber },
        { QVariant(QStringLiteral("1")), NumberKind::NotANumber },
        { QVariant(), NumberKind::NotANumber },
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextValue::numberKind(c.value), c.kind) << c.value.typeName();
}
