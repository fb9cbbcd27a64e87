/*
 * Pins down the property list reader and writer, mostly by writing a value to XML and reading it
 * back. The writer maps Qt types to a smaller set of kinds and refuses what that set cannot hold,
 * giving empty output and an error text. The reader turns malformed, oversized or too deeply
 * nested input into an error with no value. File tests add that a failed write keeps the earlier
 * file and that error texts name the path.
 */
#include "platform/PropertyList.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPointF>
#include <QSizeF>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVariantHash>

#include <cmath>
#include <limits>

namespace {

// Writes the value and reads it back, reporting errors from either half. The checks are non-fatal,
// so after a failure the caller still gets a value, possibly an invalid one, and its own
// comparisons show which case broke.
QVariant roundTrip(const QVariant& value)
{
    QString error;
    const QByteArray xml = PropertyList::toXml(value, &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    const PropertyList::ReadResult result = PropertyList::readData(xml);
    EXPECT_TRUE(result.ok()) << result.error.toStdString() << "\n" << xml.toStdString();
    return result.value;
}

// Expected dates are built in UTC because that is the form in which the reader returns them.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc());
}

} // namespace

TEST(PropertyList, EveryValueTypeSurvivesWritingAndReading)
{
    // The number is an int here and a 64-bit integer after reading. The type check in the loop
    // looks at top-level entries only, and QVariant equality compares the nested numbers by value.
    const QVariantMap inner { { QStringLiteral("Deep"), QVariantList { QVariantMap { { QStringLiteral("x"), 1 } } } } };
    // The extremes are deliberate: the lowest 64-bit integer, written as a subtraction because its
    // magnitude does not fit a signed literal, and the smallest and largest positive doubles. The
    // binary data starts with a zero byte, so its length of 10 is passed explicitly; otherwise the
    // array would end at once.
    const QVariantMap value {
        { QStringLiteral("string"), QStringLiteral("a & b < c > d \"e\" 'f' \u00e9\u4e2d \U0001F600") },
        { QStringLiteral("empty string"), QString() },
        { QStringLiteral("lines"), QStringLiteral("one\ntwo\r\nthree\tfour") },
        { QStringLiteral("  spaced key & <odd>  "), QStringLiteral("  spaced value  ") },
        { QStringLiteral("integer"), qlonglong(-9223372036854775807LL - 1) },
        { QStringLiteral("real"), 0.1 },
        { QStringLiteral("tiny real"), 5e-324 },
        { QStringLiteral("huge real"), 1.7976931348623157e308 },
        { QStringLiteral("true"), true },
        { QStringLiteral("false"), false },
        { QStringLiteral("date"), utc(2026, 1, 2, 3, 4, 5) },
        { QStringLiteral("data"), QByteArray("\x00\x01\xff binary", 10) },
        { QStringLiteral("empty data"), QByteArray() },
        { QStringLiteral("array"), QVariantList { QStringLiteral("x"), 2LL, false, QVariantList {}, QVariantMap {} } },
        { QStringLiteral("dict"), inner },
    };
    const QVariant back = roundTrip(value);
    ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
    const QVariantMap map = back.toMap();
    // Comparing the keys first makes a lost or altered key fail here, rather than as an invalid
    // value inside the loop.
    ASSERT_EQ(map.keys(), value.keys());
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        const QVariant& got = map.value(it.key());
        // Equality alone is not enough, since QVariant treats numbers of different types as equal;
        // a real that came back as an integer would go unnoticed.
        EXPECT_EQ(got.typeId(), it.value().typeId()) << it.key().toStdString();
        EXPECT_EQ(got, it.value()) << it.key().toStdString();
    }
    // Reals read back bit for bit.
    EXPECT_EQ(map.value(QStringLiteral("real")).toDouble(), 0.1);
    EXPECT_EQ(map.value(QStringLiteral("tiny real")).toDouble(), 5e-324);
}

TEST(PropertyList, WriterTakesTheOtherQtTypesAsTheirPropertyListKinds)
{
    // A hash has no fixed order, so the expected value is a map, which compares by key whatever
    // order the entries were written in.
    QVariantHash hash { { QStringLiteral("b"), 1 }, { QStringLiteral("a"), 2u } };
    struct Case {
        QVariant in;
        QVariant expected;
    };
    // Signed and unsigned 32-bit numbers both come back as qlonglong, while 18446744073709551615
    // exceeds the signed range and stays qulonglong. A plain date becomes midnight UTC. The last
    // case is 05:04:05 at an offset of 7200 seconds, which is 03:04:05 in UTC.
    const Case cases[] = {
        { QVariant(int(-7)), QVariant(qlonglong(-7)) },
        { QVariant(uint(7)), QVariant(qlonglong(7)) },
        { QVariant(qulonglong(18446744073709551615ULL)), QVariant(qulonglong(18446744073709551615ULL)) },
        { QVariant(float(0.5f)), QVariant(0.5) },
        { QVariant(QStringList { QStringLiteral("p"), QStringLiteral("q") }),
            QVariant(QVariantList { QStringLiteral("p"), QStringLiteral("q") }) },
        { QVariant(hash), QVariant(QVariantMap { { QStringLiteral("a"), 2LL }, { QStringLiteral("b"), 1LL } }) },
        { QVariant(QDate(2025, 12, 31)), QVariant(utc(2025, 12, 31, 0, 0, 0)) },
        { QVariant(QDateTime(QDate(2026, 1, 2), QTime(5, 4, 5), QTimeZone(7200))), QVariant(utc(2026, 1, 2, 3, 4, 5)) },
    };
    for (const Case& c : cases) {
        const QVariant back = roundTrip(c.in);
        EXPECT_EQ(back.typeId(), c.expected.typeId()) << c.in.typeName();
        EXPECT_EQ(back, c.expected) << c.in.typeName();
    }
}

TEST(PropertyList, SpecialRealsRoundTrip)
{
    // NaN is not equal to itself, so it needs isnan; the infinities can be compared directly.
    EXPECT_TRUE(std::isnan(roundTrip(std::numeric_limits<double>::quiet_NaN()).toDouble()));
    EXPECT_EQ(roundTrip(std::numeric_limits<double>::infinity()).toDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(roundTrip(-std::numeric_limits<double>::infinity()).toDouble(), -std::numeric_limits<double>::infinity());
}

TEST(PropertyList, WrittenFileHasTheUsualShape)
{
    // Fixes the exact header, the tab indentation and the final newline, so a change in layout
    // shows up here even though the reader would accept it.
    const QByteArray xml = PropertyList::toXml(QVariantMap { { QStringLiteral("k"), 1 } });
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                               "<plist version=\"1.0\">\n"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains("\t<key>k</key>\n\t<integer>1</integer>\n")) << xml.toStdString();
    EXPECT_TRUE(xml.endsWith("</plist>\n"));
}

TEST(PropertyList, ValuesAPropertyListCannotHoldAreRefused)
{
    // One bad value anywhere refuses the whole document, as the map holding an invalid entry
    // shows. The strings fail because XML 1.0 has no place for the bell control character or for
    // half of a surrogate pair.
    const QVariant cases[] = {
        QVariant(),
        QVariant(QVariantMap { { QStringLiteral("k"), QVariant() } }),
        QVariant(QVariantList { QVariant(QPointF(1, 2)) }),
        QVariant(QStringLiteral("bell \a")),
        QVariant(QString(QChar(0xD800))),
        QVariant(QDateTime()),
    };
    for (const QVariant& value : cases) {
        QString error;
        // A refusal shows in two ways, empty output and a filled error text, and callers may rely
        // on either.
        EXPECT_TRUE(PropertyList::toXml(value, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.plist"));
    // writeFile returns the error text itself, so a non-empty result means failure, and no file
    // may appear at the path.
    EXPECT_FALSE(PropertyList::writeFile(path, QVariant()).isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PropertyList, HandWrittenFixtureWithEveryType)
{
    // This input does not come from the project's writer, so a mistake shared by writer and reader
    // cannot hide here as it could in a round trip.
    const auto result = PropertyList::readFile(qvtest::fixturesDir() + QStringLiteral("/plist/every-type.plist"));
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    const QVariantMap map = result.value.toMap();
    EXPECT_EQ(map.value(QStringLiteral("Text")), QVariant(QStringLiteral("Caf\u00e9 & <Bar> \u201cquoted\u201d")));
    EXPECT_EQ(map.value(QStringLiteral("EmptyText")), QVariant(QString()));
    // The type is checked separately because toLongLong would also convert a real or a numeric
    // string.
    EXPECT_EQ(map.value(QStringLiteral("Count")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(map.value(QStringLiteral("Count")).toLongLong(), -42);
    EXPECT_EQ(map.value(QStringLiteral("Big")).toLongLong(), 9223372036854775807LL);
    EXPECT_EQ(map.value(QStringLiteral("Ratio")).typeId(), QMetaType::Double);
    EXPECT_EQ(map.value(QStringLiteral("Ratio")).toDouble(), 0.1);
    EXPECT_EQ(map.value(QStringLiteral("Exponent")).toDouble(), -1.5e-7);
    EXPECT_EQ(map.value(QStringLiteral("Enabled")), QVariant(true));
    EXPECT_EQ(map.value(QStringLiteral("Hidden")), QVariant(false));
    EXPECT_EQ(map.value(QStringLiteral("Added")), QVariant(utc(2026, 1, 2, 3, 4, 5)));
    // QDateTime equality compares moments in time, so a local time for the same instant would pass
    // the line above; this check requires UTC itself.
    EXPECT_EQ(map.value(QStringLiteral("Added")).toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(map.value(QStringLiteral("Blob")), QVariant(QByteArray("\x00\x01\x02\xff", 4)));
    const QVariantList list = map.value(QStringLiteral("List")).toList();
    // Fatal on a wrong size, because the at() calls below need valid indexes.
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list.at(0), QVariant(QStringLiteral("one")));
    EXPECT_EQ(list.at(1), QVariant(2LL));
    EXPECT_EQ(list.at(2), QVariant(QVariantList {}));
    EXPECT_EQ(list.at(3), QVariant(QVariantMap { { QStringLiteral("Inner"), true } }));
    EXPECT_EQ(map.value(QStringLiteral("Nothing")), QVariant(QVariantMap {}));
}

TEST(PropertyList, FileWriteIsAtomicAndReadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.plist"));
    const QVariantMap first { { QStringLiteral("v"), 1 } };
    // Leaves a good file in place, which the refused write that follows must not damage.
    ASSERT_EQ(PropertyList::writeFile(path, first), QString());
    // A refused value leaves the earlier file untouched.
    EXPECT_FALSE(PropertyList::writeFile(path, QVariantMap { { QStringLiteral("v"), QVariant(QSizeF()) } }).isEmpty());
    const auto result = PropertyList::readFile(path);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    // The file still holds the first value, now as a 64-bit integer.
    EXPECT_EQ(result.value, QVariant(QVariantMap { { QStringLiteral("v"), 1LL } }));
    // A missing folder is reported, not created.
    const QString error = PropertyList::writeFile(dir.filePath(QStringLiteral("no/such/out.plist")), first);
    EXPECT_TRUE(error.contains(QStringLiteral("out.plist"))) << error.toStdString();
}

TEST(PropertyList, FragmentsRoundTrip)
{
    const QVariant value = QVariantMap { { QStringLiteral("a"), QVariantList { 1, 2.5, QStringLiteral("x") } } };
    // A fragment is the bare value on one line, with no plist element around it, and so it has a
    // reader function of its own.
    const QByteArray fragment = PropertyList::toXmlFragment(value);
    EXPECT_FALSE(fragment.contains('\n'));
    EXPECT_FALSE(fragment.contains("<plist"));
    const auto result = PropertyList::readFragment(fragment);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.value,
        QVariant(QVariantMap { { QStringLiteral("a"), QVariantList { 1LL, 2.5, QStringLiteral("x") } } }));
}

TEST(PropertyList, MalformedInputGivesAnErrorNotACrash)
{
    // Shared opening for most cases, so that each one differs from a valid document only in the
    // part under test.
    const QByteArray head = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    // Well-formed but 1000 levels deep, so what refuses it must be the depth limit and not the XML
    // syntax.
    QByteArray deep = head;
    for (int i = 0; i < 1000; ++i)
        deep += "<array>";
    for (int i = 0; i < 1000; ++i)
        deep += "</array>";
    deep += "</plist>";
    // The same depth through dictionaries, which need a key at each level and a value at the
    // innermost one to be valid apart from their depth.
    QByteArray deepDict = head;
    for (int i = 0; i < 1000; ++i)
        deepDict += "<dict><key>k</key>";
    deepDict += "<true/>";
    for (int i = 0; i < 1000; ++i)
        deepDict += "</dict>";
    deepDict += "</plist>";
    // Each entity repeats the one before it ten times: 20 characters in the first grow to 200,
    // 2000, 20000, 200000 and finally 2000000. The document must be refused for declaring
    // entities, before such growth matters.
    const QByteArray laughs
        = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]><plist><string>&f;</string></plist>";
    // Here the entity names a local file in place of text, and the declaration alone is again
    // reason to refuse.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<plist><string>&x;</string></plist>";
    // errorPart is a piece of the message and not the whole, so the wording around it may change
    // without breaking the test.
    struct Case {
        const char* name;
        QByteArray xml;
        const char* errorPart;
    };
    // The cases go from input with no element, through wrong structure, to bad content in a single
    // element. The oversized integer has twenty digits and is above 18446744073709551615, the
    // largest unsigned 64-bit value. A decimal comma makes a bad real.
    const Case cases[] = {
        { "empty", "", "empty" },
        { "white space only", "  \n ", "empty" },
        { "not xml", "just some words", "" },
        { "truncated", head + "<dict><key>a</key><string>b", "" },
        { "wrong root", "<dict><key>a</key><string>b</string></dict>", "not <plist>" },
        { "empty plist", head + "</plist>", "holds no value" },
        { "two values", head + "<true/><false/></plist>", "more than one value" },
        { "unknown tag", head + "<dict><key>a</key><number>1</number></dict></plist>", "unknown element <number>" },
        { "bad integer", head + "<integer>12abc</integer></plist>", "bad integer" },
        { "integer too big", head + "<integer>99999999999999999999</integer></plist>", "bad integer" },
        { "empty integer", head + "<integer/></plist>", "bad integer" },
        { "bad real", head + "<real>1,5</real></plist>", "bad real" },
        { "bad date", head + "<date>yesterday</date></plist>", "bad date" },
        { "bad data", head + "<data>!!!</data></plist>", "bad base64" },
        { "text in true", head + "<true>yes</true></plist>", "must be empty" },
        { "key without value", head + "<dict><key>a</key></dict></plist>", "has no value" },
        { "value without key", head + "<dict><string>a</string></dict></plist>", "expected <key>" },
        { "element in string", head + "<string>a<b/>c</string></plist>", "" },
        { "stray text", head + "<array>text<true/></array></plist>", "unexpected text" },
        { "mismatched tags", head + "<array></dict></plist>", "" },
        { "1000-deep arrays", deep, "deeper than 256" },
        { "1000-deep dicts", deepDict, "deeper than 256" },
        { "entity expansion", laughs, "entity declarations" },
        { "external entity", external, "entity declarations" },
        { "undeclared entity", head + "<string>&nope;</string></plist>", "" },
        { "text after root", head + "<true/></plist>trailing", "" },
        { "binary junk", QByteArray("\x00\xff\xfe<plist>\x01", 10), "" },
    };
    for (const Case& c : cases) {
        const PropertyList::ReadResult result = PropertyList::readData(c.xml);
        EXPECT_FALSE(result.ok()) << c.name;
        // A failed read must not hand out what was parsed before the error, so the value has to be
        // invalid as well.
        EXPECT_FALSE(result.value.isValid()) << c.name;
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.errorPart)))
            << c.name << ": " << result.error.toStdString();
        // The external entity's target never reaches the value.
        EXPECT_FALSE(result.value.toString().contains(QStringLiteral("root:"))) << c.name;
    }
}

TEST(PropertyList, FileErrorsNameTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.plist"));
    auto result = PropertyList::readFile(missing);
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(missing)) << result.error.toStdString();

    const QString truncated = dir.filePath(QStringLiteral("truncated.plist"));
    QFile file(truncated);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text stops right after an opening tag, so the XML itself is incomplete.
    file.write("<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>a</key>\n<integer>");
    file.close();
    result = PropertyList::readFile(truncated);
    EXPECT_FALSE(result.ok());
    // For a parse error the message starts with the path and then the line, so a user can find the
    // spot in the file.
    EXPECT_TRUE(result.error.startsWith(truncated + QStringLiteral(": line "))) << result.error.toStdString();

    // The path exists but cannot be read as a file, which must also end as an error.
    result = PropertyList::readFile(dir.path()); // a folder, not a file
    EXPECT_FALSE(result.ok());
}

TEST(PropertyList, FilesAreReadWholeAndEndlessOnesOnlyUpToTheLimit)
{
    // Several read chunks' worth, with the last text at the very end of the file.
    QVariantList texts;
    for (int i = 0; i < 20000; ++i)
        texts.append(QStringLiteral("text %1").arg(i));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.plist"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray xml = PropertyList::toXml(texts);
    // Guards the test itself: the XML must be above 262144 bytes, or a reader that stopped after
    // an early part could still pass.
    ASSERT_GT(xml.size(), 4 * 64 * 1024);
    file.write(xml);
    file.close();
    const auto whole = PropertyList::readFile(path);
    ASSERT_TRUE(whole.ok()) << whole.error.toStdString();
    // Comparing the full list also proves that the last text, at the end of the file, was read.
    EXPECT_EQ(whole.value.toList(), texts);

    // A device that reports no size and never ends is refused once the limit is passed.
    const auto endless = PropertyList::readFile(QStringLiteral("/dev/zero"));
    EXPECT_FALSE(endless.ok());
    // The error must come from the size limit, which shows that reading stopped there and that the
    // zero bytes were not simply rejected as bad XML.
    EXPECT_TRUE(endless.error.contains(QStringLiteral("larger than"))) << endless.error.toStdString();
}

TEST(PropertyList, NestingUpToTheLimitIsRead)
{
    // The innermost value counts as a level: true plus the 255 lists wrapped round it by the loop
    // makes exactly 256.
    QVariant value = true;
    for (int i = 1; i < 256; ++i)
        value = QVariantList { value };
    const QVariant back = roundTrip(value);
    EXPECT_EQ(back, value);
    QString error;
    // One more list makes 257 levels, which the writer refuses, so it does not produce a document
    // its own reader would reject.
    EXPECT_TRUE(PropertyList::toXml(QVariantList { value }, &error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("deeper"))) << error.toStdString();
}

TEST(PropertyList, DatesOutsideTheFourDigitYearsAreRefusedByTheWriter)
{
    // Qt's calendar has no year 0, so year -1 comes directly before year 1. The last case hides
    // the date inside a map to show that nested values are checked too.
    const QVariant cases[] = {
        QVariant(utc(10000, 1, 1, 0, 0, 0)),
        QVariant(utc(-1, 12, 31, 23, 59, 59)), // the last second before year 1
        QVariant(utc(-5, 1, 1, 0, 0, 0)),
        QVariant(QDate(10000, 1, 1)),
        QVariant(QVariantMap { { QStringLiteral("LastUpdate"), utc(12000, 6, 1, 0, 0, 0) } }),
    };
    for (const QVariant& value : cases) {
        QString error;
        EXPECT_TRUE(PropertyList::toXml(value, &error).isEmpty());
        // The message has to mention the year, so a refusal for some other reason does not pass.
        EXPECT_TRUE(error.contains(QStringLiteral("year"))) << error.toStdString();
        EXPECT_TRUE(PropertyList::toXmlFragment(value).isEmpty());
    }
    // The first and last writable seconds still round-trip.
    EXPECT_EQ(roundTrip(utc(1, 1, 1, 0, 0, 0)).toDateTime(), utc(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(roundTrip(utc(9999, 12, 31, 23, 59, 59)).toDateTime(), utc(9999, 12, 31, 23, 59, 59));
    // A time zone east of UTC that moves the date into year 10000 is checked in UTC.
    const QDateTime east(QDate(9999, 12, 31), QTime(23, 0), QTimeZone(3600 * 2));
    EXPECT_EQ(roundTrip(east).toDateTime(), east.toUTC());
}

TEST(PropertyList, NegativeZeroKeepsItsSign)
{
    const QByteArray xml = PropertyList::toXml(-0.0);
    EXPECT_TRUE(xml.contains("<real>-0</real>")) << xml.toStdString();
    const double back = roundTrip(-0.0).toDouble();
    // Negative and positive zero compare equal, so this line cannot tell them apart and the sign
    // bit is checked next.
    EXPECT_EQ(back, 0.0);
    EXPECT_TRUE(std::signbit(back));
    // The opposite direction: plain zero must not pick up a sign.
    EXPECT_FALSE(std::signbit(roundTrip(0.0).toDouble()));
}

TEST(PropertyList, ReaderEdgesOfNumbersAndData)
{
    const QByteArray head = "<plist version=\"1.0\">";
    struct Case {
        const char* value;
        QVariant expected; // invalid: refused
    };
    // Base64 works in groups of four characters, so AAECA has one left over and is refused, while
    // AAEC followed by Aw== gives the bytes 0, 1, 2 and 3 despite the line break between them.
    // White space around an integer is accepted but not inside it. 1e-400 underflows to zero, yet
    // a trailing letter still makes it invalid.
    const Case cases[] = {
        // Base64 groups cut short would drop bytes.
        { "<data>AAECA</data>", QVariant() },
        { "<data>o</data>", QVariant() },
        { "<data>AAE</data>", QVariant() },
        { "<data>AA=A</data>", QVariant() },
        { "<data>AAEC\n\tAw==</data>", QByteArray("\x00\x01\x02\x03", 4) },
        { "<data>AAE=</data>", QByteArray("\x00\x01", 2) },
        // A real too small for a double is 0 of its sign; one too large is still refused.
        { "<real>1e-400</real>", 0.0 },
        { "<real>-1e-400</real>", -0.0 },
        { "<real>4.9e-324</real>", 4.9e-324 },
        { "<real>1e400</real>", QVariant() },
        { "<real>1e-400x</real>", QVariant() },
        // Integers: a sign must touch its digits.
        { "<integer>+ 5</integer>", QVariant() },
        { "<integer>- 5</integer>", QVariant() },
        { "<integer>5 5</integer>", QVariant() },
        { "<integer>+5</integer>", 5LL },
        { "<integer> -5 </integer>", -5LL },
        { "<integer>+18446744073709551615</integer>", QVariant(qulonglong(18446744073709551615ULL)) },
    };
    for (const Case& c : cases) {
        // Adds the input text to each failure message inside the loop, as the checks below do not
        // all name their case.
        SCOPED_TRACE(c.value);
        const PropertyList::ReadResult result = PropertyList::readData(head + c.value + "</plist>");
        // An invalid expected value stands for refusal, so there is nothing further to compare.
        if (!c.expected.isValid()) {
            EXPECT_FALSE(result.ok());
            continue;
        }
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.value.typeId(), c.expected.typeId());
        EXPECT_EQ(result.value, c.expected);
        // Needed for the underflow cases, where 0.0 and -0.0 would pass the equality check above
        // in either direction.
        if (c.expected.typeId() == QMetaType::Double) {
            EXPECT_EQ(std::signbit(result.value.toDouble()), std::signbit(c.expected.toDouble()));
        }
    }
}
