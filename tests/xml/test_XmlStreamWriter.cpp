// The writer produces text as it goes instead of building a libxml2 tree: its bytes must stay those of the
// libxml2 dump of the same tree, and a streamed save must stay atomic.
#include "core/QVXmlWriter.h"
#include "platform/XmlDocument.h"

#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Reads UTF-8, unlike a Latin-1 helper, because the values below contain multi-byte characters.
QString s(const char* text)
{
    return QString::fromUtf8(text);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from one that is empty, and shows
    // up in the failure message.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(XmlStreamWriter, AttributeValuesAreWrittenAsLibxml2WritesThem)
{
    // Covers null and empty text, markup characters, text that already looks escaped, line ends
    // and tabs, control characters, code points XML forbids, unpaired surrogates, and characters
    // at the edges of the two-, three- and four-byte UTF-8 ranges.
    const QString values[] = {
        QString(),
        s(""),
        s("plain text"),
        s("quote \" apostrophe ' less < greater > amp & semicolon ;"),
        s("&amp; already &#10; escaped"),
        s("line\nfeed\rreturn\ttab\r\n"),
        s("ctl") + QChar(0x01) + QChar(0x1F) + QChar(0x7F) + s("end"),
        s("non") + QChar(0xFFFE) + QChar(0xFFFF) + QChar(0xFFFD) + s("chars"),
        s("lone ") + QChar(0xD83D) + s(" high, lone ") + QChar(0xDE00) + s(" low, at end ") + QChar(0xD83D),
        s("pair \xF0\x9F\x98\x80 and \xF0\x90\x80\x80"),
        s("latin \xC3\xA9\xC3\x9F, greek \xCE\xB1, cjk \xE4\xB8\xAD\xE6\x96\x87, edge \xEF\xBF\xBD \xC2\x80 \xDF\xBF"),
    };
    for (const QString& value : values) {
        XmlDocument tree = XmlDocument::withRoot(s("Quorvel"));
        // The expected bytes come from the tree and are not spelled out, so the writer has to
        // follow libxml2 even where a character is replaced or left out.
        ASSERT_TRUE(tree.root().appendChildElement(s("Aggregate_Node")).setAttribute(s("Aggregate_Name"), value));

        QVXmlWriter writer;
        writer.createRootElement(s("Quorvel"));
        writer.createElement(s("Aggregate_Node"));
        writer.writeStringAttribute(value, s("Aggregate_Name"), QVAggregateNodeType);
        EXPECT_EQ(writer.documentBytes(), tree.toBytes()) << value.toStdString();
    }
}

// Builds one document through the writer and the same tree by hand, with the changes the routing allows
// after an element has children: attributes set late, replaced, elements left and come back to.
TEST(XmlStreamWriter, LateAttributesAndFinishedElementsGiveTheTreeDump)
{
    XmlDocument tree = XmlDocument::withRoot(s("Quorvel"));
    const XmlNode root = tree.root();
    const XmlNode header = root.appendChildElement(s("Aggregate_Key_Count"));
    const XmlNode first = root.appendChildElement(s("Aggregate_Node"));
    const XmlNode item1 = first.appendChildElement(s("MediaItem_Node"));
    item1.appendChildElement(s("Media_Item_Parent_Aggregates"))
        .setAttribute(s("Aggregate_ParentAggregate_Id"), s("K1"));
    item1.appendChildElement(s("Media_Item_Parent_Aggregates"));
    item1.setAttribute(s("Media_Item_ID"), s("1"));
    item1.setAttribute(s("Late"), s("<1>"));
    const XmlNode item2 = first.appendChildElement(s("MediaItem_Node"));
    item2.appendChildElement(s("VideoItem_Node"));
    first.appendChildElement(s("Authentication_Node")).setAttribute(s("Aggregate_User_Name"), s("joe"));
    // The tree sets the name once, before the item count. The writer sets it twice, and its second
    // value must keep the first one's place ahead of the count for the bytes to match.
    first.setAttribute(s("Aggregate_Name"), s("second")); // replaced in place after its children
    first.setAttribute(s("Aggregate_Items_Count"), s("2"));
    header.setAttribute(s("Aggregate_Key_Count"), s("9")); // set after later top-level elements
    root.appendChildElement(s("Aggregate_Node"));
    root.appendChildElement(s("End"));

    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    writer.createElement(s("Aggregate_Key_Count"));
    writer.createElement(s("Aggregate_Node"));
    writer.writeStringAttribute(s("first"), s("Aggregate_Name"), QVAggregateNodeType);
    writer.createChildElement(s("MediaItem_Node"));
    writer.createChildElement(s("Media_Item_Parent_Aggregates"));
    writer.writeStringAttribute(s("K1"), s("Aggregate_ParentAggregate_Id"), QVMediaItemNodeType);
    writer.createChildElement(s("Media_Item_Parent_Aggregates"));
    // Two child elements are already written by now, so the writer has to go back and add this to
    // the start tag of the item around them.
    writer.writeStringAttribute(s("1"), s("Media_Item_ID"), QVMediaItemNodeType);
    writer.writeStringAttribute(s("<1>"), s("Late"), QVMediaItemNodeType);
    writer.createChildElement(s("MediaItem_Node"));
    writer.createChildElement(s("VideoItem_Node"));
    writer.createChildElement(s("Authentication_Node"));
    writer.writeStringAttribute(s("joe"), s("Aggregate_User_Name"), QVAggregateNodeType);
    writer.writeStringAttribute(s("bad name"), s("a b"), QVAggregateNodeType); // not an XML name: dropped
    writer.writeStringAttribute(s("second"), s("Aggregate_Name"), QVAggregateNodeType);
    // The number 2 has to come out as the same text the tree was given as a string.
    writer.writeObjectAttribute(QVariant(2), s("Aggregate_Items_Count"), QVAggregateNodeType);
    // The header accepts this although a whole collection follows it, because its attributes were
    // never declared finished.
    writer.writeStringAttribute(s("9"), s("Aggregate_Key_Count"), QVFileHeaderNodeType);
    // Stays empty in the tree, so nothing from the first collection may carry over to it.
    writer.createElement(s("Aggregate_Node"));
    writer.createElement(s("End"));
    EXPECT_EQ(writer.documentBytes(), tree.toBytes());

    QTemporaryDir dir;
    const QString path = dir.filePath(s("Save.xml"));
    // Works on the same writer after documentBytes was called, so asking for the bytes does not
    // use them up.
    ASSERT_EQ(writer.writeDataToXml(path), 0);
    EXPECT_EQ(readAll(path), tree.toBytes());
}

// Finishing a collection's attributes lets its items go out early; the bytes stay the same, a childless kind
// is let go at once, and attributes for a finished element are dropped.
TEST(XmlStreamWriter, FinishingAttributesLeavesTheBytesAsTheyWere)
{
    // Runs the same calls twice, with the finishing calls as the only difference, so any deviation
    // in the bytes comes from them.
    auto build = [](QVXmlWriter& writer, bool finish) {
        writer.createRootElement(s("Quorvel"));
        writer.createElement(s("Aggregate_Key_Count"));
        writer.writeStringAttribute(s("3"), s("Aggregate_Key_Count"), QVFileHeaderNodeType);
        if (finish)
            writer.finishAttributesOfNodeType(QVFileHeaderNodeType);
        for (int a = 0; a < 3; ++a) {
            writer.createElement(s("Aggregate_Node"));
            writer.writeStringAttribute(QString::number(a), s("Aggregate_Name"), QVAggregateNodeType);
            // Called after the collection's last attribute and before its first child. It has to
            // be repeated for each collection, as the next one starts out open again.
            if (finish)
                writer.finishAttributesOfNodeType(QVAggregateNodeType);
            for (int i = 0; i < a; ++i) { // the first collection has no items at all
                writer.createChildElement(s("MediaItem_Node"));
                writer.createChildElement(s("Media_Item_Parent_Aggregates"));
                // Set after the item already has a child: finishing the collection's attributes
                // must not close those of its items.
                writer.writeStringAttribute(s("\"x\""), s("Media_Item_ID"), QVMediaItemNodeType);
            }
            writer.createChildElement(s("Authentication_Node"));
        }
        writer.createElement(s("End"));
    };
    QVXmlWriter plain;
    build(plain, false);
    QVXmlWriter finished;
    build(finished, true);
    EXPECT_EQ(finished.documentBytes(), plain.documentBytes());

    // Without the finishing calls both values would still be applied, as the elements of their
    // kinds exist; here they must leave the bytes unchanged.
    finished.writeStringAttribute(s("late"), s("Aggregate_Name"), QVAggregateNodeType);
    finished.writeStringAttribute(s("9"), s("Aggregate_Key_Count"), QVFileHeaderNodeType);
    EXPECT_EQ(finished.documentBytes(), plain.documentBytes());
}

TEST(XmlStreamWriter, AnEmptyRootIsWrittenSelfClosed)
{
    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    EXPECT_EQ(writer.documentBytes(), XmlDocument::withRoot(s("Quorvel")).toBytes());
    QVXmlWriter invalid;
    invalid.createRootElement(s("not a name"));
    // An invalid root name creates no root, so there is no document and not even a declaration is
    // returned.
    EXPECT_TRUE(invalid.documentBytes().isEmpty());
}

// Streamed saves: the old file stays whole until the new one is complete, and a save given up (the writer
// dropped, another path named, an unwritable folder) leaves nothing behind.
TEST(XmlStreamWriter, AStreamedSaveReplacesTheFileOnlyWhenComplete)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("Save.xml"));
    {
        // The inner scope closes the file, so its content is on disk before the saves start.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto build = [](QVXmlWriter& writer) {
        // The values alone come to 3000 times 400, or 1,200,000 characters.
        for (int i = 0; i < 3000; ++i) { // more than one piece handed to the file
            writer.createElement(s("Aggregate_Node"));
            writer.writeStringAttribute(QString(400, QLatin1Char('x')), s("Aggregate_Name"), QVAggregateNodeType);
        }
        writer.createElement(s("End"));
    };
    // Never streams, so it can supply the complete bytes that the streamed file is compared with
    // at the end.
    QVXmlWriter reference;
    reference.createRootElement(s("Quorvel"));
    build(reference);
    const QByteArray expected = reference.documentBytes();

    {
        // Goes out of scope without writeDataToXml, which is the only call that completes a
        // streamed save.
        QVXmlWriter dropped;
        dropped.createRootElement(s("Quorvel"));
        ASSERT_TRUE(dropped.streamTo(path));
        build(dropped);
    }
    EXPECT_EQ(readAll(path), "old");
    {
        QVXmlWriter elsewhere;
        elsewhere.createRootElement(s("Quorvel"));
        ASSERT_TRUE(elsewhere.streamTo(path));
        // A streamed save can only be completed under the path it was started with. Naming another
        // one fails and gives up the stream.
        EXPECT_EQ(elsewhere.writeDataToXml(dir.filePath(s("Other.xml"))), -1);
    }
    EXPECT_EQ(readAll(path), "old");
    {
        QVXmlWriter unwritable;
        unwritable.createRootElement(s("Quorvel"));
        EXPECT_FALSE(unwritable.streamTo(dir.filePath(s("no/such/Save.xml"))));
        EXPECT_EQ(unwritable.writeDataToXml(dir.filePath(s("no/such/Save.xml"))), -1);
    }
    // Hidden files are listed too, so a leftover temporary file would be noticed under a dotted
    // name as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { s("Save.xml") });

    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    ASSERT_TRUE(writer.streamTo(path));
    build(writer);
    // Once streaming has begun the text goes to the file, so the writer has no full document to
    // return.
    EXPECT_TRUE(writer.documentBytes().isEmpty());
    // The last element is built, yet the old content stands until the call below puts the new file
    // in its place.
    EXPECT_EQ(readAll(path), "old");
    ASSERT_EQ(writer.writeDataToXml(path), 0);
    EXPECT_EQ(readAll(path), expected);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { s("Save.xml") });
}

} // namespace
