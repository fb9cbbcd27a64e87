#include "platform/XmlEventReader.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>

namespace {

// Records the events as one line each; stops at the element named stopAt.
class Recorder : public XmlEventHandler {
public:
    bool startElement(const QString& name, const XmlAttributes& attributes) override
    {
        flushText();
        QStringList parts { QLatin1Char('+') + name };
        for (qsizetype i = 0; i < attributes.size(); ++i) {
            // Found again by its name: the first of that name, as the value at its place.
            EXPECT_EQ(attributes.value(attributes.name(i)), attributes.value(attributes.indexOf(attributes.name(i))));
            parts.append(attributes.name(i) + QLatin1Char('=') + attributes.value(i));
            // Read into a buffer kept from value to value, longer and shorter ones: the same text.
            attributes.readValue(i, mBuffer);
            EXPECT_EQ(mBuffer, attributes.value(i));
        }
        attributes.readValue(attributes.size(), mBuffer);
        EXPECT_TRUE(mBuffer.isEmpty()) << "no attribute there";
        events.append(parts.join(QLatin1Char(' ')));
        return name != stopAt;
    }
    bool characters(QStringView text) override
    {
        mText.append(text);
        return true;
    }
    bool endElement(const QString& name) override
    {
        flushText();
        events.append(QLatin1Char('-') + name);
        return true;
    }
    void flushText()
    {
        if (!mText.isEmpty())
            events.append(QLatin1Char('"') + mText + QLatin1Char('"'));
        mText.clear();
    }

    QStringList events;
    QString stopAt;

private:
    QString mText;
    QString mBuffer;
};

// What a reading told and how it ended.
struct Outcome {
    QStringList events;
    bool read = false;
    QString error;
};

Outcome readWhole(const QByteArray& bytes, const QString& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    Outcome outcome;
    outcome.read = XmlEventReader::read(bytes, recorder, &outcome.error);
    recorder.flushText();
    outcome.events = recorder.events;
    return outcome;
}

// The same bytes fed to a reader object `chunk` bytes at a time (all at once for 0).
Outcome readInChunks(const QByteArray& bytes, qsizetype chunk, const QString& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    XmlEventReader reader(recorder);
    const qsizetype step = chunk > 0 ? chunk : std::max<qsizetype>(bytes.size(), 1);
    for (qsizetype at = 0; at < bytes.size(); at += step)
        reader.feed(bytes.sliced(at, std::min(step, bytes.size() - at)));
    Outcome outcome;
    outcome.read = reader.finish(&outcome.error);
    recorder.flushText();
    outcome.events = recorder.events;
    return outcome;
}

// The same bytes fed to a reader object in pieces of the given sizes (the rest in one last piece), every piece
// fed even after the reading has ended, as a transfer goes on arriving.
Outcome readInPieces(const QByteArray& bytes, const QList<qsizetype>& sizes, const QString& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    XmlEventReader reader(recorder);
    qsizetype at = 0;
    for (const qsizetype size : sizes) {
        const qsizetype length = std::min(size, bytes.size() - at);
        reader.feed(bytes.sliced(at, length));
        at += length;
    }
    reader.feed(bytes.sliced(at));
    Outcome outcome;
    outcome.read = reader.finish(&outcome.error);
    recorder.flushText();
    outcome.events = recorder.events;
    return outcome;
}

// Text after the last markup of a document that breaks off is not always told when the document comes in pieces:
// the parser waits for the rest of it. No element it belongs to has ended, so nobody can have taken it.
QString withoutTextAtAFault(const Outcome& outcome)
{
    QStringList events = outcome.events;
    if (!outcome.read && !events.isEmpty() && events.last().startsWith(QLatin1Char('"')))
        events.removeLast();
    return events.join(QLatin1Char('|'));
}

void expectSameOutcome(const Outcome& pushed, const Outcome& whole)
{
    EXPECT_EQ(withoutTextAtAFault(pushed).toStdString(), withoutTextAtAFault(whole).toStdString());
    EXPECT_EQ(pushed.read, whole.read);
    EXPECT_EQ(pushed.error.toStdString(), whole.error.toStdString());
}

QStringList read(const QByteArray& bytes, bool expectRead, const QString& stopAt = {})
{
    Recorder recorder;
    recorder.stopAt = stopAt;
    QString error;
    const bool ok = XmlEventReader::read(bytes, recorder, &error);
    EXPECT_EQ(ok, expectRead) << error.toStdString();
    EXPECT_EQ(ok, error.isEmpty()) << error.toStdString();
    recorder.flushText();
    return recorder.events;
}

} // namespace

TEST(XmlEventReader, TellsOfElementsTextAndAttributesAsWritten)
{
    const QByteArray feed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<rss xmlns:media=\"urn:sim:media\"><item>"
                            "<title>Tom &amp; Jerry &#233; <![CDATA[<b>bold</b>]]></title>"
                            "<media:thumbnail url=\"http://x.example/a?b=1&amp;c=2&#38;d\" w=\"a&lt;b\"/>"
                            "<undeclared:tag k=\"v\xc3\xa9\"/><!-- a comment --><?pi data?>"
                            "</item></rss>";
    EXPECT_EQ(read(feed, true),
        (QStringList { QStringLiteral("+rss xmlns:media=urn:sim:media"), QStringLiteral("+item"),
            QStringLiteral("+title"), QStringLiteral("\"Tom & Jerry \u00e9 <b>bold</b>\""), QStringLiteral("-title"),
            QStringLiteral("+media:thumbnail url=http://x.example/a?b=1&c=2&d w=a<b"),
            QStringLiteral("-media:thumbnail"), QStringLiteral("+undeclared:tag k=v\u00e9"),
            QStringLiteral("-undeclared:tag"), QStringLiteral("-item"), QStringLiteral("-rss") }));
}

TEST(XmlEventReader, FindsAttributesByTheirQualifiedNames)
{
    // Asks each element for the same names; records "name=value" for those it has, "name?" for the others.
    class Lookups : public XmlEventHandler {
    public:
        bool startElement(const QString& name, const XmlAttributes& attributes) override
        {
            QStringList parts { name };
            for (const QString& asked : { QStringLiteral("url"), QStringLiteral("media:url"), QStringLiteral("xmlns"),
                     QStringLiteral("xmlns:media"), QStringLiteral("URL") }) {
                parts.append(attributes.hasAttribute(asked) ? asked + QLatin1Char('=') + attributes.value(asked)
                                                            : asked + QLatin1Char('?'));
            }
            found.append(parts.join(QLatin1Char(' ')));
            return true;
        }
        bool characters(QStringView) override { return true; }
        bool endElement(const QString&) override { return true; }
        QStringList found;
    } lookups;
    const QByteArray feed = "<rss xmlns=\"urn:d\" xmlns:media=\"urn:m\">"
                            "<media:content media:url=\"a&amp;b\" url=\"plain\"/><item url=\"\"/></rss>";
    ASSERT_TRUE(XmlEventReader::read(feed, lookups));
    EXPECT_EQ(lookups.found,
        (QStringList { QStringLiteral("rss url? media:url? xmlns=urn:d xmlns:media=urn:m URL?"),
            QStringLiteral("media:content url=plain media:url=a&b xmlns? xmlns:media? URL?"),
            QStringLiteral("item url= media:url? xmlns? xmlns:media? URL?") }));
}

TEST(XmlEventReader, EndsAtTheFirstFaultWithWhatCameBefore)
{
    struct Case {
        const char* document;
        QStringList events;
    };
    const Case cases[] = {
        { "<r><i>one</i><i>two</x></r>",
            { QStringLiteral("+r"), QStringLiteral("+i"), QStringLiteral("\"one\""), QStringLiteral("-i"),
                QStringLiteral("+i"), QStringLiteral("\"two\"") } },
        { "<r><i>&nbsp;</i></r>", { QStringLiteral("+r"), QStringLiteral("+i") } },
        { "<r><i>cut", { QStringLiteral("+r"), QStringLiteral("+i"), QStringLiteral("\"cut\"") } },
        { "not xml", {} },
        { "<!DOCTYPE r [<!ENTITY a \"aaaa\">]><r>&a;</r>", {} },
        { "<!DOCTYPE r [<!ENTITY s SYSTEM \"file:///etc/passwd\">]><r>&s;</r>", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.document);
        EXPECT_EQ(read(c.document, false), c.events);
    }
    Recorder recorder;
    EXPECT_FALSE(XmlEventReader::read(QByteArray(), recorder));
}

TEST(XmlEventReader, StopsWhenTheHandlerAsks)
{
    EXPECT_EQ(read("<r><a/><b>text</b><c/></r>", true, QStringLiteral("b")),
        (QStringList { QStringLiteral("+r"), QStringLiteral("+a"), QStringLiteral("-a"), QStringLiteral("+b") }));
}

namespace {

// A listing page of the kind the sites send, longer than the chunks below.
QByteArray listingPage(int items)
{
    QByteArray page = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<rss version=\"2.0\" xmlns:media=\"urn:sim:media\" xmlns:cw=\"urn:sim:clipwell\">\n"
                      " <channel>\n  <title>Posts</title>\n  <cw:nextpage>2</cw:nextpage>\n";
    for (int i = 0; i < items; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "  <item>\n   <title>Clip " + n + " &amp; caf\xc3\xa9</title>\n   <guid isPermaLink=\"false\">cw-" + n
            + "</guid>\n   <category><![CDATA[Travel <&>]]></category>\n"
              "   <pubDate>Tue, 05 Feb 2008 10:20:30 +0000</pubDate>\n"
              "   <media:thumbnail url=\"http://x.example/thumbs/"
            + n + ".jpg?a=1&amp;b=2\" width=\"120\"/>\n   <enclosure url=\"http://x.example/files/" + n
            + ".mp4\" type=\"video/mp4\" length=\"104857" + n + "\"/>\n  </item>\n";
    }
    return page + " </channel>\n</rss>\n";
}

} // namespace

TEST(XmlEventReader, FedInChunksTellsWhatTheWholeDocumentTells)
{
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">caf\xe9</r>";
    const QByteArray documents[] = {
        listingPage(40),
        latin1,
        "<r/>",
        "<r><i>one</i><i>two</x></r>",
        listingPage(30).replace("<guid isPermaLink=\"false\">cw-17</guid>", "<guid>cw-17</gid>"),
        "<r><i>&nbsp;</i></r>",
        "<r><i>cut",
        "not xml",
        "<r",
        "<!DOCTYPE r [<!ENTITY a \"aaaa\">]><r>&a;</r>",
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.left(80).toStdString());
        const Outcome whole = readWhole(document);
        for (const qsizetype chunk : { 0, 1, 7, 4096 }) {
            SCOPED_TRACE(chunk);
            expectSameOutcome(readInChunks(document, chunk), whole);
        }
    }
    // The page really is read: its items and its text with references replaced.
    const Outcome page = readWhole(listingPage(40));
    EXPECT_TRUE(page.read) << page.error.toStdString();
    EXPECT_EQ(page.events.count(QStringLiteral("+item")), 40);
    EXPECT_TRUE(page.events.contains(QStringLiteral("\"Clip 39 & caf\u00e9\"")));
    EXPECT_TRUE(readWhole(latin1).events.contains(QStringLiteral("\"caf\u00e9\"")));
    // A fault in the middle of a page ends the reading there, with the items before it.
    const Outcome broken = readInChunks(listingPage(30).replace("cw-17</guid>", "cw-17</gid>"), 7);
    EXPECT_FALSE(broken.read);
    EXPECT_EQ(broken.events.count(QStringLiteral("-item")), 17);
    EXPECT_TRUE(broken.error.contains(QStringLiteral("guid"))) << broken.error.toStdString();
}

TEST(XmlEventReader, FedInChunksAPageCutAnywhereEndsAsTheWholeCutPage)
{
    const QByteArray page = listingPage(2);
    for (qsizetype length = 1; length < page.size() - 1; ++length) { // the last cut ends with the root element
        const QByteArray cut = page.left(length);
        SCOPED_TRACE(cut.toStdString());
        const Outcome whole = readWhole(cut);
        EXPECT_FALSE(whole.read);
        for (const qsizetype chunk : { 1, 7 })
            expectSameOutcome(readInChunks(cut, chunk), whole);
    }
}

TEST(XmlEventReader, FedInChunksStopsWhenTheHandlerAsksAndRefusesNothingFed)
{
    const QByteArray document = "<r><a/><b>text</b><c/></r>";
    for (const qsizetype chunk : { 0, 1, 7 }) {
        const Outcome pushed = readInChunks(document, chunk, QStringLiteral("b"));
        EXPECT_TRUE(pushed.read);
        EXPECT_EQ(pushed.events,
            (QStringList { QStringLiteral("+r"), QStringLiteral("+a"), QStringLiteral("-a"), QStringLiteral("+b") }));
    }
    Recorder recorder;
    XmlEventReader reader(recorder);
    QString error;
    EXPECT_FALSE(reader.finish(&error));
    EXPECT_EQ(error, QStringLiteral("the document is empty"));
    EXPECT_TRUE(recorder.events.isEmpty());
}

// Documents in another encoding than UTF-8, and broken UTF-8, cut where a reading in pieces used to part from the
// whole document's: a conversion fault that halted the push parser without a word (the document then read as
// well-formed), a byte-order mark or a character cut between pieces, a fault the push parser met sooner or later
// than the whole parse.
TEST(XmlEventReader, FedInPiecesReadsEveryEncodingAsTheWholeDocument)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QList<qsizetype> pieces;
        QString stopAt;
    };
    const QByteArray latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xe9\">caf\xe9<i>na\xefve</i></r>";
    const QString utf16Text
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00e9\">\u4e2d<i/></r>");
    const QByteArray utf16 = QByteArray("\xff\xfe", 2)
        + QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * qsizetype(sizeof(char16_t)));
    const Case cases[] = {
        // Refused whole, read as well-formed in pieces before: the push parser's conversion halted silently.
        { "EUC-JP declared, a byte it cannot convert",
            "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><Quorvel><Aggregate_Node "
            "Aggregate_Name=\"\x8f\xff\xff\"/></Quorvel>",
            { 4, 6, 28, 0, 19, 1, 7, 5, 12, 14 }, {} },
        { "EUC-JP declared, a fault inside a tag", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><a\xbf[\xa2</a>",
            { 19, 14, 3, 1, 7, 4 }, {} },
        { "UTF-7 declared",
            "<?xml version=\"1.0\" encoding=\"UTF-7\"?><Quorvel><Aggregate_Node Name=\"caf\xe9 \xff\xfe\"/></Quorvel>",
            { 4, 4, 53, 15, 9, 4, 5 }, {} },
        { "ISO-8859-1 declared in a document that starts as UCS-4",
            QByteArray::fromHex(
                "3c000000000000000000000000000060000000000000000000000000000000000000000000000000000000000000"
                "00000000000000000000000000000000000000000000000000000000656e636f64696e673d2249534f2d383835"
                "392d31220000000000000000000000c2c3443f783c6c207621"),
            { 7, 13, 10, 8, 34, 1, 3, 2, 3, 4, 3, 0, 9, 20 }, {} },
        { "a UCS-4 start cut short", QByteArray("<\0\0\0m", 5), { 0, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0, 1 }, {} },
        { "UTF-16 (little-endian mark), broken",
            QByteArray::fromHex(
                "fffe3c003f0078006d006c00203c3c006100200062003d002200e90a20003e002d4e3c00e90a22003e002d4e3c"
                "002f0061003e00b5db4167677265676174655f4b65795f435459207365637265742053595354454d756e7420"),
            { 5, 3, 6, 8, 7, 6, 2, 0, 2, 1, 10, 2, 12, 1, 0, 21, 3 }, {} },
        { "UTF-16 (big-endian mark), broken, fed in one piece",
            QByteArray::fromHex(
                "feff003c0061003e007800e90067677265676174655f4e6126237831db756e74204167677265676174655f4b65"
                "795f436f756e743d22333f204170706c69636174696f6e5f56676722204167e77265676174655f547970563d22"
                "3422b3b3b3b3b3b3b3b3b3b3b3b3b3acb3b3b3b3b3b32f51752261464d63656469615f4974656d5f446174655f"
                "41646465643d22e9212f0061003e"),
            {}, {} },
        { "EBCDIC by its first bytes", QByteArray("Lo\xa7\x94<a/>") + QByteArray(40, '\x9c'), { 0, 2, 1, 42, 10 }, {} },
        { "an unknown encoding named", "<?xml version=\"1.0\" encoding=\"UTF08\"?>\n<!-- note -->\n<a>b</a>",
            { 43, 14 }, {} },
        // Read alike before as well; the pieces cut a declaration, a byte-order mark or a character.
        { "ISO-8859-1 declared, cut inside the declaration", latin1, { 3, 20, 1, 1, 2 }, {} },
        { "ISO-8859-1 declared, the handler stops", latin1, { 45, 1, 1, 1 }, QStringLiteral("i") },
        { "UTF-16 with its byte-order mark cut", utf16, { 1, 1, 3, 9, 2 }, {} },
        { "UTF-16 cut short inside a character", utf16.left(utf16.size() - 5), { 1, 40, 7 }, {} },
        { "a name no encoding has", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><r>b</r>", { 2, 30, 3 }, {} },
        { "UTF-8 byte-order mark cut", "\xef\xbb\xbf<r>\xc3\xa9</r>", { 1, 1, 1, 5 }, {} },
        { "a UTF-8 character cut", "<r>\xe2\x82\xac and \xf0\x9f\x98\x80</r>", { 4, 1, 6, 2, 1 }, {} },
        { "broken UTF-8 after text, the handler stopping there",
            "<a><b>te\xff\xff\xff\xffhn=\"1.0\" encoding=\"UTF-8\"?><Quorvel>", { 3, 1, 1, 6, 7, 6, 4, 1, 2, 5 },
            QStringLiteral("b") },
        { "broken UTF-8 within reach of a piece's end", "<a>\xe2\x82<![CdATA[a>", { 1, 2, 1, 2, 5, 2, 1, 2 }, {} },
        { "a lead byte alone in a name", "<Quorv\x91l><-m", { 0, 1, 6, 2, 1, 0, 1 }, {} },
        { "line ends in a CDATA section, one cut between its CR and LF", "<r><![CDATA[a\r\nb\rc\r\n]]>d\r\ne</r>",
            { 14, 3, 2 }, {} },
        { "elements nested deeper than the parser reads", QByteArray("<a>").repeated(300) + "text", { 700, 1, 1 }, {} },
        { "a surrogate written in UTF-8", "<r>\xed\xa0\x80</r>", { 4, 1 }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Recorder recorder;
        recorder.stopAt = c.stopAt;
        Outcome whole;
        whole.read = XmlEventReader::read(c.bytes, recorder, &whole.error);
        recorder.flushText();
        whole.events = recorder.events;
        expectSameOutcome(readInPieces(c.bytes, c.pieces, c.stopAt), whole);
        for (const qsizetype chunk : { 1, 2, 3 }) {
            SCOPED_TRACE(chunk);
            QList<qsizetype> even(c.bytes.size() / chunk, chunk);
            expectSameOutcome(readInPieces(c.bytes, even, c.stopAt), whole);
        }
    }
    // What the other encodings say is read, not only alike.
    const Outcome readLatin1 = readInPieces(latin1, { 3, 20, 1 });
    EXPECT_TRUE(readLatin1.read) << readLatin1.error.toStdString();
    EXPECT_TRUE(readLatin1.events.contains(QStringLiteral("+r a=\u00e9")));
    EXPECT_EQ(readInPieces("<r><![CDATA[a\r\nb\rc\r\n]]>d\r\ne</r>", { 14, 3, 2 }).events,
        (QStringList { QStringLiteral("+r"), QStringLiteral("\"a\nb\nc\nd\ne\""), QStringLiteral("-r") }));
    const Outcome readUtf16 = readInPieces(utf16, { 1, 1, 3 });
    EXPECT_TRUE(readUtf16.read) << readUtf16.error.toStdString();
    EXPECT_TRUE(readUtf16.events.contains(QStringLiteral("\"\u4e2d\"")));
}

// A run of text may begin with U+FEFF (a zero-width no-break space): it is text like any other, not a
// byte-order mark to drop, at the start of the first run and of every later one alike.
TEST(XmlEventReader, TellsOfATextThatBeginsWithAZeroWidthNoBreakSpace)
{
    const QByteArray document = "<r><a>\xef\xbb\xbfone</a><b>\xef\xbb\xbf</b><c>x\xef\xbb\xbf</c></r>";
    const QStringList expected { QStringLiteral("+r"), QStringLiteral("+a"), QStringLiteral("\"\ufeffone\""),
        QStringLiteral("-a"), QStringLiteral("+b"), QStringLiteral("\"\ufeff\""), QStringLiteral("-b"),
        QStringLiteral("+c"), QStringLiteral("\"x\ufeff\""), QStringLiteral("-c"), QStringLiteral("-r") };
    EXPECT_EQ(read(document, true), expected);
    for (const qsizetype chunk : { 0, 1, 7 })
        EXPECT_EQ(readInChunks(document, chunk).events, expected) << chunk;
}
