// The kit's text helpers: the web-page tests, the search-text folding and the guards for local file names.

#include "plugins/kit/QVConnectionHandler.h"
#include "plugins/kit/QVKitPaths.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/SizeText.h"
#include "plugins/kit/StringComparison.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StringComparison;

// Runs the kit's free and static helpers over tables of inputs and expected results. The tests
// share no fixture and no state, so their order does not matter. A typical test walks a local
// array of rows and streams the input into the failure message, which tells a reader which row
// broke. The test of size texts adds a second source of truth: besides fixed texts it computes a
// reference with QString::asprintf and sweeps two ranges of byte counts against it.
TEST(KitStrings, checkforHTMLDataJudgesTheFirstLine)
{
    struct Case {
        QByteArray body;
        bool html;
    };
    // Leading blanks are skipped and the tag may have any case, but what stands between the tag
    // and the line feed counts: a tab or a carriage return there makes the answer false. Trailing
    // spaces pass when no line feed follows, as in "<HtMl>   ". A body that starts with a line
    // feed has an empty first line, so a tag on its second line is not found.
    const Case cases[] = {
        { "   <HTML>\nmore text", true },
        { "\t<html>\n<head>", true },
        { "\t<html>\t\n<head>", false },
        { "<html>", true },
        { "<HtMl>   ", true },
        { "\n<html>", false },
        { "", false },
        { "<html>\r\n<head>", false },
        { "<html><body>down</body></html>", false },
        { "<html>  \nbody", false }, // trailing spaces before the line feed belong to the line
        { "<?xml version=\"1.0\"?>\n<rss>", false },
        { "<html>\n\xff\xfe\x80 binary after the first line", true },
        { "\xc3\xa9<html>\n", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkforHTMLData(c.body), c.html) << c.body.toStdString();
}

TEST(KitStrings, htmlChunkIsSmallAndStartsWithTheTag)
{
    const QByteArray page = "<Html><body>maintenance</body></Html>";
    EXPECT_TRUE(QVConnectionHandler::isHTMLChunk(page));
    // Padding changes nothing but the length, so these rows pin the limit: 200 bytes still count
    // as a chunk and 201 do not.
    EXPECT_TRUE(QVConnectionHandler::isHTMLChunk(page.leftJustified(200, ' ')));
    EXPECT_FALSE(QVConnectionHandler::isHTMLChunk(page.leftJustified(201, ' ')));
    EXPECT_FALSE(QVConnectionHandler::isHTMLChunk(page.leftJustified(300, ' ')));
    // Unlike checkforHTMLData, this check skips no leading blank: the tag has to begin at the
    // first byte. The next row is shorter than the tag and must give false as well.
    EXPECT_FALSE(QVConnectionHandler::isHTMLChunk(" <html>"));
    EXPECT_FALSE(QVConnectionHandler::isHTMLChunk("<htm"));
    EXPECT_FALSE(QVConnectionHandler::isHTMLChunk("<rss version=\"2.0\">"));
}

TEST(KitStrings, comparisonsIgnoreCase)
{
    EXPECT_TRUE(doesBeginsWith(QStringLiteral("Harbour at dusk"), QStringLiteral("HARBOUR")));
    // The text comes first and the part looked for second. Here the part is longer than the text,
    // which must give false; the same holds for the suffix check below.
    EXPECT_FALSE(doesBeginsWith(QStringLiteral("Har"), QStringLiteral("Harbour")));
    EXPECT_TRUE(doesEndsWith(QStringLiteral("clip.FLV"), QStringLiteral(".flv")));
    EXPECT_FALSE(doesEndsWith(QStringLiteral("flv"), QStringLiteral("clip.flv")));
    EXPECT_TRUE(doesContains(QStringLiteral("Cats and Dogs"), QStringLiteral("AND")));
    EXPECT_FALSE(doesContains(QStringLiteral("Cats"), QStringLiteral("dog")));
    EXPECT_TRUE(isEqualToTheString(QStringLiteral("Clipwell"), QStringLiteral("cLIPWELL")));
    EXPECT_TRUE(isEqualToTheString(QStringLiteral("VIDEO/MP4"), QStringLiteral("video/mp4")));
    EXPECT_FALSE(isEqualToTheString(QStringLiteral("video/mp4"), QStringLiteral("video/mp3")));
    // One string is the beginning of the other, so a comparison that stops at the shorter length
    // would wrongly call them equal.
    EXPECT_FALSE(isEqualToTheString(QStringLiteral("video/mp4"), QStringLiteral("video/mp4v")));
    // '[' and '{' are 0x20 apart, just as 'A' and 'a' are, so folding by that bit alone would make
    // them equal.
    EXPECT_FALSE(isEqualToTheString(QStringLiteral("[a]"), QStringLiteral("{A}"))); // not letters: no folding
    // Folding reaches beyond ASCII, U+00C9 matching U+00E9, but it does not strip accents, as the
    // next line shows.
    EXPECT_TRUE(isEqualToTheString(QStringLiteral("Caf\u00c9 Cr\u00c8me"), QStringLiteral("caf\u00e9 cr\u00e8ME")));
    EXPECT_FALSE(isEqualToTheString(QStringLiteral("caf\u00e9"), QStringLiteral("cafe")));
    EXPECT_TRUE(doesContainsCharacter(QStringLiteral("a&b"), '&'));
    EXPECT_FALSE(doesContainsCharacter(QStringLiteral("ab"), '&'));
}

TEST(KitStrings, searchTextFolding)
{
    struct Case {
        QString in;
        QString out;
    };
    // A run of spaces and ampersands becomes one '+'. In the first row the leading space gives
    // '+', the two spaces give '+', " & " gives '+', and the run at the end is dropped. Text made
    // up of such characters alone comes back unchanged.
    const Case cases[] = {
        { QStringLiteral(" new  cars & trucks "), QStringLiteral("+new+cars+trucks") },
        { QStringLiteral("cats&dogs"), QStringLiteral("cats+dogs") },
        { QStringLiteral("&&"), QStringLiteral("&&") },
        { QStringLiteral("   "), QStringLiteral("   ") },
        { QStringLiteral("plain"), QStringLiteral("plain") },
        { QStringLiteral(u"caf\u00e9 cr\u00e8me"), QStringLiteral(u"caf\u00e9+cr\u00e8me") },
    };
    for (const Case& c : cases) {
        // The output starts with old text to show that the function replaces it rather than
        // appending, also in the rows where the input comes back as it was.
        QString folded = QStringLiteral("stale");
        modifyForSearchCriteria(c.in, folded);
        EXPECT_EQ(folded, c.out) << c.in.toStdString();
    }
    // The second argument is a set of characters, not a sequence: "--" and "__" each shrink to one
    // '.'.
    EXPECT_EQ(
        replaceMultipleOccurenceOfCharacterWithChar(QStringLiteral("a--b__c"), QStringLiteral("-_"), QLatin1Char('.')),
        QStringLiteral("a.b.c"));
}

TEST(KitStrings, searchTextBecomesOneQueryValue)
{
    struct Case {
        QString in;
        QString out;
    };
    // The text is folded as above and the rest is percent-encoded as UTF-8, while the '+' signs
    // from the folding stay as they are. In "x=1&y=2" the '&' turns into '+' and each '=' into
    // %3D, so the whole text remains a single value.
    const Case cases[] = {
        { QStringLiteral(" new  cars & trucks "), QStringLiteral("+new+cars+trucks") },
        { QStringLiteral("a#b"), QStringLiteral("a%23b") }, // would cut the query
        { QStringLiteral("x=1&y=2"), QStringLiteral("x%3D1+y%3D2") }, // no parameters of its own
        { QStringLiteral("100%"), QStringLiteral("100%25") },
        { QStringLiteral("../up"), QStringLiteral("..%2Fup") },
        { QStringLiteral(u"caf\u00e9"), QStringLiteral("caf%C3%A9") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVKitTransport::searchQueryValue(c.in), c.out) << c.in.toStdString();
}

TEST(KitPaths, siteProvidedNamesStayOneFileName)
{
    struct Case {
        QString in;
        QString out;
    };
    // Slashes become underscores, control characters are dropped, and a result that is empty, "."
    // or ".." is replaced by "untitled". The row of two line feeds shows that the test for
    // emptiness has to follow the dropping. QStringLiteral takes its length from the array, so the
    // embedded NUL reaches the function instead of ending the string.
    const Case cases[] = {
        { QStringLiteral("clip"), QStringLiteral("clip") },
        { QStringLiteral(".."), QStringLiteral("untitled") },
        { QStringLiteral("."), QStringLiteral("untitled") },
        { QString(), QStringLiteral("untitled") },
        { QStringLiteral("../../etc/passwd"), QStringLiteral(".._.._etc_passwd") },
        { QStringLiteral("/abs"), QStringLiteral("_abs") },
        { QStringLiteral(u"a\u0000b\nc\td\u007f\u0085e"), QStringLiteral("abcde") },
        { QStringLiteral("\n\n"), QStringLiteral("untitled") },
        // Bidirectional embeddings, overrides and isolates, which can make "gpj.exe" read as "exe.jpg".
        { QStringLiteral(u"holiday\u202Egpj.exe"), QStringLiteral("holidaygpj.exe") },
        { QStringLiteral(u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i"), QStringLiteral("abcdefghi") },
        { QStringLiteral(u"\u2067\u2069"), QStringLiteral("untitled") },
        // Right-to-left letters themselves stay.
        { QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd.mp4"), QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd.mp4") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVKitPaths::safeFileName(c.in), c.out) << c.in.toStdString();
}

TEST(KitPaths, longNamesAreCutOnACharacterBoundaryKeepingTheExtension)
{
    const QString longTitle = QString(200, QChar(0x00e9)) + QStringLiteral(".flv"); // 404 bytes of UTF-8
    // The second argument holds back bytes: the name may take kMaxFileNameBytes less 6. The cut
    // therefore falls in the title, before the extension.
    const QString cut = QVKitPaths::safeFileName(longTitle, 6);
    EXPECT_LE(cut.toUtf8().size(), QVKitPaths::kMaxFileNameBytes - 6);
    EXPECT_TRUE(cut.endsWith(QStringLiteral(".flv")));
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut); // no broken character

    const QString emoji = QString::fromUtf8("\xf0\x9f\x8e\xac").repeated(100); // 4-byte characters
    // Two characters take 8 bytes and a third would need 12, so a limit of 10 leaves 8. Each is a
    // surrogate pair in the QString, and the cut must not fall between its halves.
    const QString cutEmoji = QVKitPaths::truncateUtf8(emoji, 10);
    EXPECT_EQ(cutEmoji.toUtf8().size(), 8);
}

TEST(KitPaths, onlyPlainExtensionsOfTheAddressAreKept)
{
    struct Case {
        const char* url;
        const char* ext;
    };
    // The extension is judged by its form, not by a list of media types, so "desktop" passes. Its
    // case is kept and the query is left out. Too long an ending, or one with an escaped slash or
    // NUL, gives an empty string, and so does a name whose only dot is its first character.
    const Case cases[] = {
        { "http://127.0.0.1/files/a.mov", "mov" },
        { "http://127.0.0.1/files/a.MP4?x=1", "MP4" },
        { "http://127.0.0.1/files/clip-noext", "" },
        { "http://127.0.0.1/files/a.desktop", "desktop" },
        { "http://127.0.0.1/files/a.verylongextension", "" },
        { "http://127.0.0.1/files/a.fl%2Fv", "" },
        { "http://127.0.0.1/files/a.sh%00", "" },
        { "http://127.0.0.1/files/", "" },
        { "http://127.0.0.1/files/.hidden", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVKitPaths::urlExtension(QString::fromLatin1(c.url)), QString::fromLatin1(c.ext)) << c.url;
}

TEST(KitPaths, downloadFoldersMustBeAbsoluteWithoutDotComponents)
{
    EXPECT_TRUE(QVKitPaths::isSafeFolder(QStringLiteral("/home/u/Downloads")));
    EXPECT_FALSE(QVKitPaths::isSafeFolder(QStringLiteral("Downloads")));
    // Absolute, yet it leads to /etc: parent components are refused, not resolved.
    EXPECT_FALSE(QVKitPaths::isSafeFolder(QStringLiteral("/home/u/../../etc")));
    EXPECT_FALSE(QVKitPaths::isSafeFolder(QString()));
}

// The dictionaries' size texts are what QString::asprintf("%.1f") made of the single-precision megabytes, halves
// and all: a byte count must keep its text from one version to the next.
TEST(KitStrings, MegabytesAreWrittenAsPrintfWroteThem)
{
    // The byte count is narrowed to float before the division, because single-precision rounding
    // is part of the expected text. The reference has to be QString::asprintf: the C library's
    // printf commonly rounds an exact 0.25 to the even digit, "0.2", while the table expects
    // "0.3".
    const auto printf1 = [](double bytes) { return QString::asprintf("%.1f", double(float(bytes) / 1048576.0f)); };
    struct Case {
        double bytes;
        const char* text;
    };
    const Case cases[] = {
        { 0, "0.0" },
        { 262144, "0.3" }, // a quarter: the half goes up
        { 786432, "0.8" },
        { 1048576, "1.0" },
        { 1572864, "1.5" },
        { 5242880, "5.0" },
        { 104857, "0.1" },
        { -104857, "-0.1" },
        { -1, "-0.0" },
        { 1e300, "inf" },
    };
    for (const Case& c : cases) {
        // The fixed text would expose a change in the reference itself; the comparison below ties
        // the same row to that reference.
        EXPECT_EQ(SizeText::megabytes(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
        EXPECT_EQ(SizeText::megabytes(c.bytes), printf1(c.bytes)) << c.bytes;
    }
    EXPECT_EQ(SizeText::megabytes(std::nan("")), printf1(std::nan("")));
    // Across the sizes files have, and a few far beyond.
    for (double bytes = 1; bytes < 1e13; bytes = bytes * 1.37 + 4093)
        ASSERT_EQ(SizeText::megabytes(bytes), printf1(bytes)) << bytes;
    // A step of 32768 would land on exact 32nds of a megabyte; the extra 7 moves the sweep off
    // them, so values on both sides of the rounding points are met. ASSERT stops at the first
    // mismatch instead of reporting hundreds.
    for (long long bytes = 0; bytes < 40000000; bytes += 32768 + 7)
        ASSERT_EQ(SizeText::megabytes(double(bytes)), printf1(double(bytes))) << bytes;
}
