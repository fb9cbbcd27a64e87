// Reading a saved item: the one-pass reading of an element's attributes gives what the reads by name give, for
// every kind of value and odd text; the compact reading of a date gives the very QDateTime the general reading
// gives (same instant, same offset, same kind) and saves back as the same text; dates set at run time are handed
// back as they were set.

#include "core/QVElementValues.h"
#include "core/QVItemDate.h"
#include "core/QVMediaItem.h"
#include "core/QVSaveDataConversion.h"

#include <QTimeZone>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The flag says whether the general reading should accept the text. The expected date itself is
// not listed, as the general reading supplies it.
struct DateCase {
    const char* text; // as the file holds it
    bool valid;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DateCase; otherwise a failure would show the raw bytes of the struct instead of its text.
void PrintTo(const DateCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class LoadedItemDateTest : public ::testing::TestWithParam<DateCase> { };

// An item read from a one-item document whose two dates carry the text.
QVMediaItemPtr itemWithDates(const QString& text)
{
    // Escaping keeps the document well formed whatever the text holds. The one arg() call below
    // fills both date attributes, since it replaces every %1.
    QString escaped = text.toHtmlEscaped();
    const QByteArray document
        = QStringLiteral("<Quorvel><MediaItem_Node Media_Item_ID=\"a\" Media_Item_Type=\"1\" "
                         "Media_Item_Date_Added=\"%1\" Media_Item_Download_Date=\"%1\"/></Quorvel>")
              .arg(escaped)
              .toUtf8();
    QVSaveDataConversion adapter;
    // The call answers true on failure, so a document that cannot be read gives null here.
    if (adapter.initializeXmlReaderWithData(document, false))
        return nullptr;
    adapter.setNextNode();
    auto item = std::make_shared<QVMediaItem>();
    item->deserializeWithObject(adapter);
    return item;
}

TEST_P(LoadedItemDateTest, ReadsAsTheGeneralReadingAndSavesTheSameText)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const QDateTime expected = QVSaveDataConversion::dateFromString(text);
    // If the general reading disagrees with the table, the case is wrong and comparing the item
    // with it would mean nothing.
    ASSERT_EQ(expected.isValid(), GetParam().valid) << "the case's own premise";
    const QVMediaItemPtr item = itemWithDates(text);
    ASSERT_TRUE(item);
    for (const QDateTime& loaded : { item->dateAdded(), item->dateDownloaded() }) {
        EXPECT_EQ(loaded.isValid(), expected.isValid());
        // Two invalid dates have nothing further to compare.
        if (!expected.isValid())
            continue;
        // Equality of QDateTime looks only at the instant: 14:03 at +0530 equals 08:33 UTC. The
        // kind, the offset and the local date and time are therefore checked one by one below.
        EXPECT_EQ(loaded, expected);
        EXPECT_EQ(loaded.timeSpec(), expected.timeSpec());
        EXPECT_EQ(loaded.offsetFromUtc(), expected.offsetFromUtc());
        EXPECT_EQ(loaded.date(), expected.date());
        EXPECT_EQ(loaded.time(), expected.time());
        EXPECT_EQ(QVSaveDataConversion::stringFromDate(loaded), QVSaveDataConversion::stringFromDate(expected));
    }
}

// The texts sit on both sides of each limit: 29 February exists in 2000 but not in 1900 or 2001,
// offsets run up to 2359 while 2400 and 0060 are refused, and there is no year 0. Blanks around
// the text, years before 1 and years of five digits are accepted.
INSTANTIATE_TEST_SUITE_P(Texts, LoadedItemDateTest,
    ::testing::Values(DateCase { "2008-05-21 14:03:00 +0530", true }, DateCase { "2009-01-02 03:04:05 +0100", true },
        DateCase { "1970-01-01 00:00:00 +0000", true }, DateCase { "1969-12-31 23:59:59 -0800", true },
        DateCase { "2000-02-29 12:00:00 -0930", true }, DateCase { "1900-03-01 00:00:00 +2359", true },
        DateCase { "0001-01-01 00:00:00 +0000", true }, DateCase { "9999-12-31 23:59:59 -2359", true },
        DateCase { " 2008-05-21 14:03:00 +0530\t", true }, DateCase { "-0044-03-15 12:00:00 +0100", true },
        DateCase { "12345-01-01 00:00:00 +0000", true }, DateCase { "2001-02-29 00:00:00 +0000", false },
        DateCase { "1900-02-29 00:00:00 +0000", false }, DateCase { "0000-01-01 00:00:00 +0000", false },
        DateCase { "2008-05-21 24:00:00 +0000", false }, DateCase { "2008-05-21 14:60:00 +0000", false },
        DateCase { "2008-05-21 14:03:60 +0000", false }, DateCase { "2008-05-21 14:03:00 +2400", false },
        DateCase { "2008-05-21 14:03:00 +0060", false }, DateCase { "2008-05-21 14:03:00 0530", false },
        DateCase { "2008-13-01 00:00:00 +0000", false }, DateCase { "2008-05-2x 14:03:00 +0000", false },
        DateCase { "2008-05-21T14:03:00 +0000", false }, DateCase { "garbage", false }, DateCase { "", false }));

// One element whose attribute "v" holds the text (as XML source, so entity references can be given), read both
// ways.
class ElementValuesTest : public ::testing::TestWithParam<const char*> { };

TEST_P(ElementValuesTest, OnePassGivesWhatTheReadsByNameGive)
{
    // The parameter goes in unescaped, so entity references are resolved by the XML reader:
    // "&#52;2" is read as 42.
    const QByteArray document = QByteArray("<Quorvel><E a=\"1\" v=\"") + GetParam() + "\" z=\"2\"/></Quorvel>";
    QVSaveDataConversion adapter;
    ASSERT_FALSE(adapter.initializeXmlReaderWithData(document, false)) << document.constData();
    adapter.setNextNode();
    // A value is asked for by its index in this list. The order differs from that of the
    // attributes in the document, and one name has no attribute at all.
    static constexpr QLatin1String kNames[] = { QLatin1String("z"), QLatin1String("v"), QLatin1String("missing") };
    const QVElementValues values(adapter, kNames);
    for (const std::size_t i : { std::size_t(1), std::size_t(2) }) {
        const QString name = QString(kNames[i]);
        const QString expected = adapter.getStringValueForKey(name);
        EXPECT_EQ(values.string(i), expected);
        // A null QString compares equal to an empty one, so a missing attribute can be told from
        // an empty one only by this check.
        EXPECT_EQ(values.string(i).isNull(), expected.isNull());
        EXPECT_EQ(values.sharedString(i), adapter.getSharedStringValueForKey(name));
        EXPECT_EQ(values.intValue(i), adapter.getIntValueForKey(name));
        EXPECT_EQ(values.boolValue(i), adapter.getBoolValueForKey(name));
        const float floatValue = values.floatValue(i);
        const float expectedFloat = adapter.getFloatValueForKey(name);
        // NaN is not equal even to itself, so two NaN results have to be accepted separately.
        EXPECT_TRUE(floatValue == expectedFloat || (std::isnan(floatValue) && std::isnan(expectedFloat)))
            << floatValue << " " << expectedFloat;
        // Minus zero equals zero, so "-0.0" needs its sign compared on its own.
        EXPECT_EQ(std::signbit(floatValue), std::signbit(expectedFloat));
        EXPECT_EQ(values.itemDate(i).toDateTime(), adapter.getDateValueForKey(name));
    }
    EXPECT_EQ(values.intValue(0), 2) << "an attribute out of the names' order is still found";
}

// No results are listed, because the reads by name define them. Among the edges are 2147483648 and
// -2147483649, each one step outside a 32-bit int, 3.4028236e38, just over the largest float, and
// 1e-50, too small for one.
INSTANTIATE_TEST_SUITE_P(Texts, ElementValuesTest,
    ::testing::Values("", "0", "4", "-17", "+3", "-0", " 4", "4 ", "4.5", "4abc", "2147483648", "-2147483649",
        "99999999999999999999999", "1e3", "2.5", "-0.0", "0.1", "3.4028236e38", "1e-50", ".5", "5.", "+-1",
        "\u00a0"
        "7",
        "a&amp;b", "&#52;2", "caf\u00e9", "2008-05-21 14:03:00 +0530", "x&lt;y&gt;z"));

TEST(ItemDateTest, ADateSetAtRunTimeComesBackAsItWasSet)
{
    QVMediaItem item;
    // Neither date is a plain offset from UTC: one follows the machine's local time and the other
    // a named zone. Keeping only an instant and an offset would lose that.
    const QDateTime local(QDate(2008, 5, 21), QTime(14, 3, 0), Qt::LocalTime);
    const QDateTime zoned(QDate(2009, 1, 2), QTime(3, 4, 5), QTimeZone(QByteArrayLiteral("Europe/Berlin")));
    item.setDateAdded(local);
    item.setDateDownloaded(zoned);
    EXPECT_EQ(item.dateAdded().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(item.dateAdded(), local);
    EXPECT_EQ(item.dateDownloaded().timeSpec(), zoned.timeSpec());
    EXPECT_EQ(item.dateDownloaded().timeZone(), zoned.timeZone());
    // An invalid date replaces the earlier one rather than being ignored.
    item.setDateAdded(QDateTime());
    EXPECT_FALSE(item.dateAdded().isValid());
}

TEST(ItemDateTest, OnlyTheSavedFormIsReadCompactly)
{
    EXPECT_TRUE(QVItemDate::fromSavedText("2008-05-21 14:03:00 +0530"));
    // The compact reading takes no blanks around the text, although a loaded item accepts them, as
    // the table above shows; such a text has to be read the general way.
    EXPECT_FALSE(QVItemDate::fromSavedText(" 2008-05-21 14:03:00 +0530"));
    EXPECT_FALSE(QVItemDate::fromSavedText("2008-05-21 14:03:00 +053"));
    EXPECT_FALSE(QVItemDate::fromSavedText("2008-02-30 14:03:00 +0530"));
    const std::optional<QVItemDate> date = QVItemDate::fromSavedText("2008-05-21 14:03:00 -0230");
    ASSERT_TRUE(date);
    // 14:03 at two and a half hours behind UTC is 16:33 UTC.
    EXPECT_EQ(date->toDateTime().toSecsSinceEpoch(),
        QDateTime(QDate(2008, 5, 21), QTime(16, 33, 0), Qt::UTC).toSecsSinceEpoch());
    // The sign covers the minutes too: -(2 * 3600 + 30 * 60) is -9000, whereas applying it to the
    // hours alone would give -5400.
    EXPECT_EQ(date->toDateTime().offsetFromUtc(), -9000);
}

} // namespace
