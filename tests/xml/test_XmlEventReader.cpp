#include "platform/XmlEventReader.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Records the events as one line each; stops at the element named stopAt.
class Recorder : public XmlEventHandler {
public:
    bool startElement(const QString& name, const QXmlStreamAttributes& attributes) override
    {
        flushText();
        QStringList parts { QLatin1Char('+') + name };
        for (const QXmlStreamAttribute& attribute : attributes)
            parts.append(attribute.qualifiedName().toString() + QLatin1Char('=') + attribute.value().toString());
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
};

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
                            "<undeclared:tag k=\"v\"/><!-- a comment --><?pi data?>"
                            "</item></rss>";
    EXPECT_EQ(read(feed, true),
        (QStringList { QStringLiteral("+rss xmlns:media=urn:sim:media"), QStringLiteral("+item"),
            QStringLiteral("+title"), QStringLiteral("\"Tom & Jerry \u00e9 <b>bold</b>\""), QStringLiteral("-title"),
            QStringLiteral("+media:thumbnail url=http://x.example/a?b=1&c=2&d w=a<b"),
            QStringLiteral("-media:thumbnail"), QStringLiteral("+undeclared:tag k=v"),
            QStringLiteral("-undeclared:tag"), QStringLiteral("-item"), QStringLiteral("-rss") }));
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
