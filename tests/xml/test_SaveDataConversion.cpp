/*
 * Checks that values written as XML attributes through QVSaveDataConversion come back from a saved
 * file unchanged, or changed only as the saved form requires: empty text reads as null, characters
 * that XML cannot hold are dropped, and dates lose their milliseconds. Most tests build a table,
 * write case i into the i-th child element with RoundTrip::write, and read the elements back in
 * the same order, so the index alone ties a value to its expectation. Write and read must
 * therefore be given the same count. The static conversion functions are called directly for
 * malformed text, such as "12abc" or a date without an offset.
 */
#include "core/QVSaveDataConversion.h"
#include "core/QVSerializable.h"

#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The callers pass UTF-8 bytes as \x escapes. Inside QStringLiteral each escape would become a
// UTF-16 unit of its own, so a character of two bytes would turn into two characters.
QString str(const char* text)
{
    return QString::fromUtf8(text);
}

// Writes one attribute per value into its own "MediaItem_Node", saves, and hands each element's attribute
// back through a fresh adapter: the whole file path, as saving objects use it.
class RoundTrip {
public:
    // The file lies in a directory that lives only as long as this object, so write, read and
    // bytes must be called on the same trip.
    RoundTrip() { mPath = mDir.filePath(QStringLiteral("Save.xml")); }

    // Calls writeOne(writer, i) right after child i is created, so whatever the callback writes
    // lands on that child.
    template <typename Write> void write(int count, Write writeOne)
    {
        QVSaveDataConversion writer;
        writer.initializeXmlWriter();
        writer.createElementNodeForKey(QStringLiteral("Aggregate_Node"));
        for (int i = 0; i < count; ++i) {
            writer.createChildNodeForKey(QStringLiteral("MediaItem_Node"));
            writeOne(writer, i);
        }
        // Zero means saved. An ASSERT in a helper returns only from the helper, so after a failed
        // save the calling test still goes on to its read.
        ASSERT_EQ(writer.terminateXmlWriter(mPath), 0);
    }

    // Steps through the children in the order in which they were written, so readOne gets the same
    // index that writeOne had. A larger count than the one written would step past the last child.
    template <typename Read> void read(int count, Read readOne)
    {
        QVSaveDataConversion reader;
        // The result is false on success here, so a true value ends the read before any callback
        // runs.
        ASSERT_FALSE(reader.initializeXmlReader(mPath));
        reader.setNextNode(); // onto "Aggregate_Node"
        for (int i = 0; i < count; ++i) {
            reader.setNextNode();
            readOne(reader, i);
        }
        reader.terminateXmlReader();
    }

    // Gives the raw file, for checks on the written form that a reader would hide, such as an
    // escape or an empty attribute. A file that cannot be opened gives an empty array.
    QByteArray bytes() const
    {
        QFile file(mPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // Owns the directory on disk and deletes it, with the file that mPath names, when the trip
    // goes out of scope.
    QTemporaryDir mDir;
    QString mPath;
};

// Values of every kind are stored under this one name. The typed readers parse the attribute's
// text, so a number or date can also be read back as a string to check its written form.
const QString kValue = QStringLiteral("Media_Item_Title");

} // namespace

// ---- value forms ----

TEST(SaveDataValues, StringsRoundTrip)
{
    struct Case {
        QString written;
        QString read; // null: reads as absent
    };
    // Null, empty and control-only text all read back as null, the last because nothing is left
    // once its characters are dropped. \x7f stays, as XML 1.0 allows it. Line breaks and tabs must
    // be written as character references, since a parser turns raw ones in an attribute into
    // spaces. The literal with control characters is split after each escape because a following
    // "b" or "c" is a hex digit and would become part of it.
    const std::vector<Case> cases = {
        { QString(), QString() },
        { QStringLiteral(""), QString() },
        { QStringLiteral("plain"), QStringLiteral("plain") },
        { QStringLiteral(" "), QStringLiteral(" ") },
        { QStringLiteral("  two  spaces  "), QStringLiteral("  two  spaces  ") },
        { str("\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac"),
            str("\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xac") },
        { QStringLiteral("first\nsecond\n"), QStringLiteral("first\nsecond\n") },
        { QStringLiteral("dos\r\nline\rmac\ttab"), QStringLiteral("dos\r\nline\rmac\ttab") },
        { QStringLiteral("<b>\"quoted\" & 'single'</b> &amp;"), QStringLiteral("<b>\"quoted\" & 'single'</b> &amp;") },
        { QStringLiteral("a\x01"
                         "b\x08"
                         "c\x0b"
                         "d\x0c"
                         "e\x1f"
                         "f\x7f"),
            QStringLiteral("abcdef\x7f") },
        { QStringLiteral("\x02\x03"), QString() },
        { QString(QChar(0)) + QStringLiteral("z"), QStringLiteral("z") },
        { QString(5000, QChar(0x4E2D)), QString(5000, QChar(0x4E2D)) },
        { QStringLiteral("http://example.test/a?b=1&c=2#frag"), QStringLiteral("http://example.test/a?b=1&c=2#frag") },
    };
    RoundTrip trip;
    trip.write(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        a.writeStringToFile(cases[size_t(i)].written, kValue, QVMediaItemNodeType);
    });
    trip.read(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        const QString value = a.getStringValueForKey(kValue);
        EXPECT_EQ(value, cases[size_t(i)].read) << "case " << i;
        // QString's == holds null and empty equal, so whether the value is null needs a check of
        // its own.
        EXPECT_EQ(value.isNull(), cases[size_t(i)].read.isNull()) << "case " << i;
        // The reading that shares repeated values reads every value the same way.
        const QString shared = a.getSharedStringValueForKey(kValue);
        EXPECT_EQ(shared, cases[size_t(i)].read) << "case " << i;
        EXPECT_EQ(shared.isNull(), cases[size_t(i)].read.isNull()) << "case " << i;
    });
    // The character must be dropped and not written as a reference, because a reference to U+0001
    // is not well-formed in XML 1.0 and a parser would reject the file.
    EXPECT_FALSE(trip.bytes().contains("&#1;"));
}

TEST(SaveDataValues, RepeatedValuesReadThroughTheSharedReadingAreOneString)
{
    RoundTrip trip;
    // Elements 0 and 1 get equal text and element 2 differs, so the test covers both sharing and
    // keeping distinct values apart.
    trip.write(3, [](QVSaveDataConversion& a, int i) {
        a.writeStringToFile(i < 2 ? QStringLiteral("http://www.clipwell.example") : QStringLiteral("other"), kValue,
            QVMediaItemNodeType);
    });
    QList<QString> read;
    trip.read(3, [&read](QVSaveDataConversion& a, int) { read << a.getSharedStringValueForKey(kValue); });
    // The list is indexed below, so a read that stopped early must end the test here.
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(read[0], QStringLiteral("http://www.clipwell.example"));
    // isSharedWith holds only when both strings use the same data block; equal text in two
    // separate blocks would fail.
    EXPECT_TRUE(read[0].isSharedWith(read[1]));
    EXPECT_EQ(read[2], QStringLiteral("other"));
}

TEST(SaveDataValues, IntsRoundTripAndReadTheLeadingInteger)
{
    // The smallest int is included because it has no positive counterpart: a parser that built the
    // digits as a positive int and negated them at the end would overflow.
    const std::vector<int> values
        = { 0, 1, -1, 42, 2008, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };
    RoundTrip trip;
    trip.write(int(values.size()),
        [&](QVSaveDataConversion& a, int i) { a.writeIntToFile(values[size_t(i)], kValue, QVMediaItemNodeType); });
    trip.read(int(values.size()), [&](QVSaveDataConversion& a, int i) {
        EXPECT_EQ(a.getIntValueForKey(kValue), values[size_t(i)]);
        EXPECT_EQ(a.getStringValueForKey(kValue), QString::number(values[size_t(i)]));
        // A missing attribute reads as 0, so the integer reading alone cannot tell it from a
        // stored zero.
        EXPECT_EQ(a.getIntValueForKey(QStringLiteral("Missing")), 0);
    });

    struct Text {
        const char* text;
        int value;
    };
    // The reading skips leading white space, takes one sign, then the digits up to the first other
    // character. "4.5" stops at the point and gives 4, "1e3" gives 1, and "0x1F" gives 0 because
    // the x ends it. "--1" has no digit after its first sign, so it gives 0. Numbers out of range
    // are clamped: "99999999999" gives 2147483647.
    const Text texts[] = {
        { "4.5", 4 },
        { "12abc", 12 },
        { "  7", 7 },
        { "-3x", -3 },
        { "+9", 9 },
        { "abc", 0 },
        { "", 0 },
        { "1e3", 1 },
        { "0x1F", 0 },
        { "--1", 0 },
        { "99999999999", std::numeric_limits<int>::max() },
        { "-99999999999", std::numeric_limits<int>::min() },
    };
    for (const Text& t : texts)
        EXPECT_EQ(QVSaveDataConversion::intFromString(QString::fromLatin1(t.text)), t.value) << t.text;
}

TEST(SaveDataValues, FloatsRoundTripExactlyAsSinglePrecision)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float value;
        const char* text; // nullptr: any text, as long as it reads back exactly
    };
    // The given texts are the shortest decimals that still read back as the same float. 0.1f holds
    // about 0.100000001 but "0.1" is enough, while the float nearest to pi needs eight digits,
    // "3.1415927".
    const std::vector<Case> cases = {
        { 0.0f, "0" },
        { 1.0f, "1" },
        { 2.5f, "2.5" },
        { -2.5f, "-2.5" },
        { 0.1f, "0.1" },
        { 4.0f / 3.0f, nullptr },
        { 3.14159274f, "3.1415927" },
        { 16777216.0f, "16777216" },
        { 1e10f, "10000000000" },
        { 1e-7f, "0.0000001" },
        { std::numeric_limits<float>::max(), nullptr },
        { std::numeric_limits<float>::lowest(), nullptr },
        { std::numeric_limits<float>::min(), nullptr },
        { std::numeric_limits<float>::denorm_min(), nullptr },
        { -0.0f, "-0" },
        { inf, "inf" },
        { -inf, "-inf" },
    };
    RoundTrip trip;
    trip.write(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        a.writeFloatToFile(cases[size_t(i)].value, kValue, QVMediaItemNodeType);
    });
    trip.read(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        const Case& c = cases[size_t(i)];
        const float back = a.getFloatValueForKey(kValue);
        // The bytes are compared because == holds -0.0f equal to 0.0f and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << "case " << i << ": " << back;
        const QString text = a.getStringValueForKey(kValue);
        if (c.text) {
            EXPECT_EQ(text, QString::fromLatin1(c.text)) << "case " << i;
        }
        EXPECT_FALSE(text.contains(QLatin1Char('e'))) << text.toStdString(); // plain decimal, no exponent
    });
    // NaN is tested apart from the table, since its exact bits need not survive a trip through
    // text and == is false even against itself.
    EXPECT_TRUE(std::isnan(QVSaveDataConversion::floatFromString(
        QVSaveDataConversion::stringFromFloat(std::numeric_limits<float>::quiet_NaN()))));

    struct Text {
        const char* text;
        float value;
    };
    // Unlike the integer reading, an exponent counts: "1e3" gives 1000, but "1e" has no exponent
    // digits and gives 1. "1e39" lies above the largest float, about 3.4e38, and becomes infinity,
    // while "1e-999" becomes 0. A comma ends the number, so "1,5" gives 1, and hexadecimal is not
    // understood, so "0x10" gives 0.
    const Text texts[] = {
        { "2.5x", 2.5f },
        { "  1.25", 1.25f },
        { "+3", 3.0f },
        { "abc", 0.0f },
        { "", 0.0f },
        { "4", 4.0f },
        { "1e3", 1000.0f },
        { "1e", 1.0f },
        { ".5", 0.5f },
        { "1e999", inf },
        { "-1e999", -inf },
        { "1e-999", 0.0f },
        { "1e39", inf },
        { "+-2", 0.0f },
        { "0x10", 0.0f },
        { "1,5", 1.0f },
    };
    for (const Text& t : texts)
        EXPECT_EQ(QVSaveDataConversion::floatFromString(QString::fromLatin1(t.text)), t.value) << t.text;
}

TEST(SaveDataValues, BoolsAreOneAndZeroAndReadAsIntegerValue)
{
    RoundTrip trip;
    trip.write(2, [](QVSaveDataConversion& a, int i) { a.writeBoolToFile(i == 0, kValue, QVMediaItemNodeType); });
    trip.read(2, [](QVSaveDataConversion& a, int i) {
        EXPECT_EQ(a.getBoolValueForKey(kValue), i == 0);
        EXPECT_EQ(a.getStringValueForKey(kValue), i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_FALSE(a.getBoolValueForKey(QStringLiteral("Missing")));
    });
    // The text is read as an integer and compared with zero. "-1" is therefore true, "true" has no
    // leading digits and is false, and "0.9" stops at the point, gives 0 and is false.
    EXPECT_TRUE(QVSaveDataConversion::boolFromString(QStringLiteral("2")));
    EXPECT_TRUE(QVSaveDataConversion::boolFromString(QStringLiteral("-1")));
    EXPECT_FALSE(QVSaveDataConversion::boolFromString(QStringLiteral("true")));
    EXPECT_FALSE(QVSaveDataConversion::boolFromString(QStringLiteral("0.9")));
}

TEST(SaveDataValues, DatesRoundTripToTheSecondInTheFixedForm)
{
    const QDateTime utc(QDate(2008, 5, 21), QTime(8, 33, 0), Qt::UTC);
    struct Case {
        QDateTime value;
        const char* text;
    };
    // The offset is given in seconds: 5 * 3600 + 1800 is 19800, written +0530. Years are padded to
    // four digits but not cut, so year 1 gives 0001, -44 gives -0044 and 12345 keeps all five
    // digits. The 2038 case lies one second past what a signed 32-bit count of seconds since 1970
    // can hold.
    const std::vector<Case> cases = {
        { QDateTime(QDate(2008, 5, 21), QTime(14, 3, 0), Qt::OffsetFromUTC, 5 * 3600 + 1800),
            "2008-05-21 14:03:00 +0530" },
        { utc, "2008-05-21 08:33:00 +0000" },
        { QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC), "2024-02-29 23:59:59 +0000" },
        { QDateTime(QDate(1999, 12, 31), QTime(20, 0, 0), Qt::OffsetFromUTC, -(3 * 3600 + 1800)),
            "1999-12-31 20:00:00 -0330" },
        { QDateTime(QDate(2030, 1, 1), QTime(0, 0, 0), Qt::OffsetFromUTC, 14 * 3600), "2030-01-01 00:00:00 +1400" },
        { QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0), Qt::UTC), "1970-01-01 00:00:00 +0000" },
        { QDateTime(QDate(1, 1, 1), QTime(0, 0, 0), Qt::UTC), "0001-01-01 00:00:00 +0000" },
        { QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), "9999-12-31 23:59:59 +0000" },
        { QDateTime(QDate(12345, 6, 7), QTime(1, 2, 3), Qt::UTC), "12345-06-07 01:02:03 +0000" },
        { QDateTime(QDate(-44, 3, 15), QTime(12, 0, 0), Qt::UTC), "-0044-03-15 12:00:00 +0000" },
        { QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC), "2038-01-19 03:14:08 +0000" },
    };
    RoundTrip trip;
    trip.write(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        a.writeDateToFile(cases[size_t(i)].value, kValue, QVMediaItemNodeType);
    });
    trip.read(int(cases.size()), [&](QVSaveDataConversion& a, int i) {
        const Case& c = cases[size_t(i)];
        EXPECT_EQ(a.getStringValueForKey(kValue), QString::fromLatin1(c.text)) << "case " << i;
        const QDateTime back = a.getDateValueForKey(kValue);
        ASSERT_TRUE(back.isValid()) << c.text;
        // The text has no milliseconds, so they are taken off the expected value. For 23:59:59.999
        // this also shows that the fraction is cut and not rounded up into the next day.
        const QDateTime toSecond = c.value.addMSecs(-c.value.time().msec());
        EXPECT_EQ(back, toSecond) << c.text;
        // QDateTime's == compares moments in time, so 14:03 +0530 equals 08:33 UTC. The offset has
        // to be checked separately.
        EXPECT_EQ(back.offsetFromUtc(), c.value.offsetFromUtc()) << c.text;
    });
}

TEST(SaveDataValues, DatesInAZoneWithSecondsOfOffsetStillReadBackAsTheSameSecond)
{
    // Amsterdam kept local mean time (+00:19:32) until 1937: not a whole number of minutes.
    const QTimeZone amsterdam("Europe/Amsterdam");
    if (!amsterdam.isValid())
        GTEST_SKIP() << "no time zone data";
    const QDateTime value(QDate(1920, 6, 1), QTime(12, 0, 0), amsterdam);
    // The offset in the text has room for hours and minutes only. Dropping the 32 seconds while
    // keeping the wall time would read back as a moment 32 seconds off, so the time and offset in
    // the text must be made to agree.
    const QString text = QVSaveDataConversion::stringFromDate(value);
    EXPECT_EQ(QVSaveDataConversion::dateFromString(text), value) << text.toStdString();
    const QDateTime now(QDate(2008, 5, 21), QTime(14, 3, 0), amsterdam);
    // May falls in summer time, hence +0200 and not +0100.
    EXPECT_EQ(QVSaveDataConversion::stringFromDate(now), QStringLiteral("2008-05-21 14:03:00 +0200"));
    EXPECT_EQ(QVSaveDataConversion::dateFromString(QVSaveDataConversion::stringFromDate(now)), now);
}

TEST(SaveDataValues, InvalidOrMalformedDatesReadAsAbsent)
{
    EXPECT_EQ(QVSaveDataConversion::stringFromDate(QDateTime()), QString());
    // The texts cover missing parts, an offset without a sign or with a colon, trailing text, and
    // numbers out of range, such as 30 February, hour 24 or offset minutes of 60. A year of ten
    // digits is refused, though the five digits of 12345 are accepted above. The last text must
    // fail even though QChar::isDigit would accept its digits.
    const char* texts[] = {
        "", "2008-05-21", "2008-05-21 14:03:00", "2008-05-21T14:03:00Z", "2008-05-21 14:03:00 0530",
        "2008-05-21 14:03:00 +05:30", "2008-05-21 14:03:00 +0530 extra", "2008-02-30 10:00:00 +0000",
        "2008-13-01 10:00:00 +0000", "2008-05-21 24:00:00 +0000", "2008-05-21 14:60:00 +0000",
        "2008-5-21 14:03:00 +0000", "08-05-21 14:03:00 +0000", "2008-05-21 14:03:00 +2400", "2008-05-21 14:03:00 +0560",
        "1234567890-01-01 00:00:00 +0000",
        "\xd9\xa2\xd9\xa0\xd9\xa0\xd9\xa8-05-21 14:03:00 +0000", // digits of another script
    };
    for (const char* text : texts)
        EXPECT_FALSE(QVSaveDataConversion::dateFromString(QString::fromUtf8(text)).isValid()) << text;
    // Surrounding white space is forgiven.
    EXPECT_TRUE(QVSaveDataConversion::dateFromString(QStringLiteral(" 2008-05-21 14:03:00 +0530\n")).isValid());
}

TEST(SaveDataValues, EmptyAttributeReadsAsAbsentForEveryKind)
{
    RoundTrip trip;
    trip.write(1, [](QVSaveDataConversion& a, int) {
        a.writeStringToFile(QString(), kValue, QVMediaItemNodeType);
        a.writeDateToFile(QDateTime(), QStringLiteral("Media_Item_Date_Added"), QVMediaItemNodeType);
    });
    // Both attributes are present in the file, so the reads below meet an attribute without text
    // and not a missing one.
    EXPECT_TRUE(trip.bytes().contains("Media_Item_Title=\"\""));
    EXPECT_TRUE(trip.bytes().contains("Media_Item_Date_Added=\"\""));
    trip.read(1, [](QVSaveDataConversion& a, int) {
        EXPECT_TRUE(a.getStringValueForKey(kValue).isNull());
        EXPECT_EQ(a.getIntValueForKey(kValue), 0);
        EXPECT_EQ(a.getFloatValueForKey(kValue), 0.0f);
        EXPECT_FALSE(a.getBoolValueForKey(kValue));
        EXPECT_FALSE(a.getDateValueForKey(QStringLiteral("Media_Item_Date_Added")).isValid());
    });
}
