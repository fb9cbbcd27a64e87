/*
 * Tests the XML save format from three sides: how the writer places elements and attributes by
 * name and node type, how whole collections survive a save and a load, and how the reader's cursor
 * moves over intact and damaged files. Saving opens an element and then sends attributes to it,
 * whereas loading reads attributes at one shared cursor that walks in document order. A load
 * therefore has to step over exactly the elements its save opened, in the same order, which is why
 * counts and flags are stored on the enclosing element. Most writer tests parse the bytes back and
 * compare a one-line text of the tree.
 */
#include "core/QVSaveDataConversion.h"
#include "core/QVSerializable.h"
#include "core/QVXmlReader.h"
#include "core/QVXmlWriter.h"

#include "XmlTestUtil.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using xmltest::fixture;

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

// The element tree a writer built, as "Name{attr=value,...}[children]" with attributes sorted, so that
// tests can state whole trees.
QString describe(const XmlNode& node)
{
    QStringList attributes;
    // Only the names listed here reach the text, and they come out in list order, so b stands
    // before Aggregate_Name. An attribute with any other name stays invisible to tree comparisons;
    // a test that depends on a new name has to add it here and expect it at its place in the list.
    for (const char* name : { "a", "b", "Aggregate_Name", "Aggregate_User_Name", "Aggregate_User_Password",
             "Media_Item_ID", "Aggregate_ParentAggregate_Id", "Video_Item_Play_Time", "Smart_Folder_Download_State",
             "Smart_Folder_Download_Action", "Smart_Folder_Filter_Value", "SlideShow_Audio_File_Path",
             "SlideShow_Transition", "SlideShow_Time_Delay", "Aggregate_Key_Count", "Application_Version_Number",
             "ScheduledDownload_Date", "Other" }) {
        // The test is on the optional and not on the text, so an attribute holding an empty string
        // would still print, as "a=".
        if (const std::optional<QString> value = node.attribute(s(name)))
            attributes << s(name) + QLatin1Char('=') + *value;
    }
    QString text = node.name();
    if (!attributes.isEmpty())
        text += QLatin1Char('{') + attributes.join(QLatin1Char(',')) + QLatin1Char('}');
    QStringList children;
    // Recursion goes depth first and keeps document order. An element without child elements gets
    // no brackets at all, so a bare name in an expected string also states that nothing is inside
    // it.
    for (XmlNode child = node.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        children << describe(child);
    if (!children.isEmpty())
        text += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    return text;
}

QString treeOf(const QVXmlWriter& writer)
{
    // Going through the parser means the tests see what a reader of the file would see. Bytes that
    // do not parse give a null string, which matches none of the expected trees.
    const XmlDocument document = XmlDocument::fromBytes(writer.documentBytes(), XmlDocument::ReadOptions {});
    return document.isNull() ? QString() : describe(document.root());
}

// ---- small saved objects, shaped like the real ones: a collection holding items ----

struct TestItem : QVSerializable {
    QString id;
    QString title;
    float rating = 0;
    int state = 0;
    bool restricted = false;
    QDateTime added;
    QStringList parents;
    QString playTime; // non-empty: a video

    void serializeWithObject(QVSaveDataConversion& a) override
    {
        // The element has to be opened before the attribute calls below, because each of them goes
        // to the current element for its node type; without it they would land on the previous
        // item or nowhere.
        a.createChildNodeForKey(s("MediaItem_Node"));
        a.writeStringToFile(id, s("Media_Item_ID"), QVMediaItemNodeType);
        a.writeStringToFile(title, s("Media_Item_Title"), QVMediaItemNodeType);
        // Stores 1 for a plain item and 0 for a video. TestCollection reads this value before it
        // creates the object, since it decides which class does the loading.
        a.writeIntToFile(playTime.isEmpty() ? 1 : 0, s("Media_Item_Type"), QVMediaItemNodeType);
        a.writeFloatToFile(rating, s("Media_Item_Rating"), QVMediaItemNodeType);
        a.writeIntToFile(state, s("Media_Item_State"), QVMediaItemNodeType);
        a.writeDateToFile(added, s("Media_Item_Date_Added"), QVMediaItemNodeType);
        // The loader uses this count to know how many parent elements to step over. With two
        // parents it stores 2 and the loop below opens two elements.
        a.writeIntToFile(int(parents.size()), s("Media_Item_Parent_Aggregates_Count"), QVMediaItemNodeType);
        for (const QString& parent : parents) {
            a.createChildNodeForKey(s("Media_Item_Parent_Aggregates"));
            // The node type is that of the item, yet the value lands on the parent element just
            // opened: this attribute name has its own target within the item route.
            a.writeStringToFile(parent, s("Aggregate_ParentAggregate_Id"), QVMediaItemNodeType);
        }
        // An item attribute after its children still lands on the item element.
        a.writeBoolToFile(restricted, s("Media_Item_Is_Restricted"), QVMediaItemNodeType);
        // The video element has to follow the parent elements, because TestVideoItem takes exactly
        // one more step after the last parent to find it.
        if (!playTime.isEmpty()) {
            a.createChildNodeForKey(s("VideoItem_Node"));
            a.writeStringToFile(playTime, s("Video_Item_Play_Time"), QVVideoItemNodeType);
        }
    }

    void deserializeWithObject(QVSaveDataConversion& a) override
    {
        // Expects the cursor on the item element. All of the item's own attributes are read before
        // the first setNextNode, because afterwards reads answer from a child element.
        id = a.getStringValueForKey(s("Media_Item_ID"));
        title = a.getStringValueForKey(s("Media_Item_Title"));
        rating = a.getFloatValueForKey(s("Media_Item_Rating"));
        state = a.getIntValueForKey(s("Media_Item_State"));
        restricted = a.getBoolValueForKey(s("Media_Item_Is_Restricted"));
        added = a.getDateValueForKey(s("Media_Item_Date_Added"));
        const int count = a.getIntValueForKey(s("Media_Item_Parent_Aggregates_Count"));
        parents.clear();
        for (int i = 0; i < count; ++i) {
            // The step comes before the read, so the loop ends on the last parent element. With a
            // count of 0 the cursor does not leave the item.
            a.setNextNode();
            parents << a.getStringValueForKey(s("Aggregate_ParentAggregate_Id"));
        }
    }
};

struct TestVideoItem : TestItem {
    void deserializeWithObject(QVSaveDataConversion& a) override
    {
        // The base class leaves the cursor on the last parent element, or on the item itself if it
        // has none. In both cases the next element in document order is the video element.
        TestItem::deserializeWithObject(a);
        a.setNextNode();
        playTime = a.getStringValueForKey(s("Video_Item_Play_Time"));
    }
};

struct TestCollection : QVSerializable {
    QString name;
    QString key;
    int type = 4;
    // Empty means no login: the presence flag is then stored as false and no Authentication_Node
    // is written.
    QString userName;
    std::vector<std::shared_ptr<TestItem>> items;

    void serializeWithObject(QVSaveDataConversion& a) override
    {
        // A collection is opened as a top-level element, not as a child. This also makes it the
        // target for the items and collection attributes that follow.
        a.createElementNodeForKey(s("Aggregate_Node"));
        a.writeStringToFile(name, s("Aggregate_Name"), QVAggregateNodeType);
        a.writeStringToFile(key, s("Aggregate_Key"), QVAggregateNodeType);
        a.writeIntToFile(type, s("Aggregate_Type"), QVAggregateNodeType);
        // Tells the loader whether an Authentication_Node follows the items. If flag and element
        // disagreed, the loader would take a wrong step and the next collection would be read from
        // the wrong element.
        a.writeBoolToFile(!userName.isEmpty(), s("Aggregate_User_Name_Is_Present"), QVAggregateNodeType);
        for (const auto& item : items)
            item->serializeWithObject(a);
        // Written after the items but still placed on the collection element, since the node type
        // picks the target and not the element opened last. The loader can thus read it before it
        // enters the items.
        a.writeIntToFile(int(items.size()), s("Aggregate_Items_Count"), QVAggregateNodeType);
        if (!userName.isEmpty()) {
            a.createChildNodeForKey(s("Authentication_Node"));
            // Although the node type is the collection's, the user name goes to the
            // Authentication_Node. The password on the next line is handed over in order to check
            // that the writer drops it.
            a.writeStringToFile(userName, s("Aggregate_User_Name"), QVAggregateNodeType);
            a.writeStringToFile(s("secret"), s("Aggregate_User_Password"), QVAggregateNodeType);
        }
    }

    void deserializeWithObject(QVSaveDataConversion& a) override
    {
        // Expects the cursor on the Aggregate_Node. The flag and the item count are fetched here
        // too, because the loop moves the cursor away and nothing moves it back.
        name = a.getStringValueForKey(s("Aggregate_Name"));
        key = a.getStringValueForKey(s("Aggregate_Key"));
        type = a.getIntValueForKey(s("Aggregate_Type"));
        const bool hasUser = a.getBoolValueForKey(s("Aggregate_User_Name_Is_Present"));
        const int count = a.getIntValueForKey(s("Aggregate_Items_Count"));
        items.clear();
        for (int i = 0; i < count; ++i) {
            // Moves from the last element the previous item consumed to the next item. An item
            // with two parents uses up three elements, so the fourth is the next item; an item
            // that consumed too few would shift everything after it.
            a.setNextNode();
            std::shared_ptr<TestItem> item;
            // The type is read while the cursor is on the item, before any object exists. Any
            // value other than 1 gives a video item, which takes the extra step to a video
            // element.
            if (a.getIntValueForKey(s("Media_Item_Type")) == 1)
                item = std::make_shared<TestItem>();
            else
                item = std::make_shared<TestVideoItem>();
            item->deserializeWithObject(a);
            items.push_back(item);
        }
        if (hasUser) {
            // Document order puts the Authentication_Node right after the last item's elements, so
            // one step from wherever the items ended is enough.
            a.setNextNode();
            userName = a.getStringValueForKey(s("Aggregate_User_Name"));
        }
    }
};

// Saves a set of collections the way the data file does: header, collections, "End".
int saveFile(std::vector<std::shared_ptr<TestCollection>>& collections, const QString& path)
{
    QVSaveDataConversion adapter;
    // Besides creating the writer this also opens the Quorvel root, which is why no root is
    // created here.
    adapter.initializeXmlWriter();
    // The header element shares its name with its first attribute. It has to come first in the
    // file because loadFile takes the first element after the root as the header.
    adapter.createElementNodeForKey(s("Aggregate_Key_Count"));
    adapter.writeIntToFile(17, s("Aggregate_Key_Count"), QVFileHeaderNodeType);
    adapter.writeStringToFile(s("3.0"), s("Application_Version_Number"), QVFileHeaderNodeType);
    for (const auto& collection : collections)
        collection->serializeWithObject(adapter);
    adapter.createElementNodeForKey(s("End"));
    // Gives 0 on success and -1 on failure, and the adapter lets go of its writer in either case.
    return adapter.terminateXmlWriter(path);
}

std::vector<std::shared_ptr<TestCollection>> loadFile(const QString& path, int* keyCount = nullptr)
{
    std::vector<std::shared_ptr<TestCollection>> collections;
    QVSaveDataConversion adapter;
    // A true result means the open failed. The caller then gets an empty list and its keyCount is
    // left as it was.
    if (adapter.initializeXmlReader(path))
        return collections;
    adapter.setNextNode(); // the header element
    if (keyCount)
        *keyCount = adapter.getIntValueForKey(s("Aggregate_Key_Count"));
    // Only children of the root are counted, wherever the cursor is, so taking the count here does
    // not disturb the walk.
    const int count = adapter.getNumberOfElementsForKey(s("Aggregate_Node"));
    for (int i = 0; i < count; ++i) {
        // Relies on the previous collection having stepped over everything below it; only then is
        // the next element in document order the next collection.
        adapter.setNextNode();
        auto collection = std::make_shared<TestCollection>();
        collection->deserializeWithObject(adapter);
        collections.push_back(collection);
    }
    adapter.terminateXmlReader();
    return collections;
}

std::shared_ptr<TestItem> makeItem(const char* id, const QString& title, QStringList parents, const char* playTime = "")
{
    // Both branches convert to a pointer to TestItem, while the object keeps its own class. An
    // empty play time makes a plain item, matching the type that serializeWithObject stores.
    auto item = playTime[0] ? std::make_shared<TestVideoItem>() : std::make_shared<TestItem>();
    item->id = s(id);
    item->title = title;
    // 3.5 has an exact binary form, so the round trip can compare ratings with plain equality.
    item->rating = 3.5f;
    item->state = 3;
    // Tied to the play time so that a set of plain and video items covers both boolean values.
    item->restricted = playTime[0] != 0;
    // The offset of 19800 seconds is 5 hours 30 minutes, so 14:03 here is 08:33 UTC. A save that
    // lost or misread the offset would shift the moment and fail the comparison.
    item->added = QDateTime(QDate(2008, 5, 21), QTime(14, 3, 0), Qt::OffsetFromUTC, 19800);
    item->parents = std::move(parents);
    item->playTime = s(playTime);
    return item;
}

} // namespace

// ---- writer routing ----

TEST(XmlWriterRouting, ElementsGoWhereTheirNameSays)
{
    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    writer.createElement(s("Aggregate_Key_Count"));
    writer.createElement(s("Aggregate_Node"));
    writer.createChildElement(s("MediaItem_Node"));
    writer.createChildElement(s("Media_Item_Parent_Aggregates"));
    // Becomes a sibling of the parent element above and not its child: the target is the current
    // MediaItem_Node, whatever was opened last.
    writer.createChildElement(s("VideoItem_Node"));
    // A folder element belongs to the collection, so this leaves the open item and attaches to the
    // Aggregate_Node again, with no call needed to close the item.
    writer.createChildElement(s("SmartFolder_Node"));
    writer.createChildElement(s("SmartFolder_ActionNode"));
    writer.createChildElement(s("SmartFolder_FilterNode"));
    writer.createChildElement(s("FavouriteFolder_Node"));
    writer.createChildElement(s("Favourite_Action"));
    writer.createChildElement(s("SlideShow_Node"));
    writer.createChildElement(s("SlideShow_OrderOfMediaItem"));
    writer.createChildElement(s("SlideShow_Transition"));
    writer.createChildElement(s("SlideShow_Time_Delay"));
    writer.createChildElement(s("Authentication_Node"));
    writer.createElement(s("Scheduled_Download_Node"));
    writer.createChildElement(s("ScheduledDownload_Date"));
    writer.createElement(s("XML_Version_Number"));
    // Unknown names, wrong case and a child name at the top level open nothing.
    writer.createElement(s("MediaItem_Node"));
    writer.createElement(s("aggregate_node"));
    writer.createChildElement(s("Aggregate_Node"));
    writer.createChildElement(s("Bogus"));
    writer.createElement(s("End"));
    // The calls for names that open nothing leave no trace here, and they do not disturb the
    // current position either: End still lands directly under the root.
    EXPECT_EQ(treeOf(writer),
        s("Quorvel[Aggregate_Key_Count,"
          "Aggregate_Node[MediaItem_Node[Media_Item_Parent_Aggregates,VideoItem_Node],"
          "SmartFolder_Node[SmartFolder_ActionNode,SmartFolder_FilterNode],FavouriteFolder_Node[Favourite_Action],"
          "SlideShow_Node[SlideShow_OrderOfMediaItem,SlideShow_Transition,SlideShow_Time_Delay],"
          "Authentication_Node],"
          "Scheduled_Download_Node[ScheduledDownload_Date],XML_Version_Number,End]"));
}

TEST(XmlWriterRouting, ChildrenWithoutTheirParentKindOpenNothing)
{
    QVXmlWriter writer;
    writer.createElement(s("Aggregate_Node")); // no root yet
    writer.createRootElement(s("Quorvel"));
    // An item needs an open collection, a video element needs an item, and a favourite action
    // needs its folder. With only the root present each request is ignored, as is the attribute
    // below, which has no element to go to.
    writer.createChildElement(s("MediaItem_Node"));
    writer.createChildElement(s("VideoItem_Node"));
    writer.createChildElement(s("Favourite_Action"));
    writer.writeStringAttribute(s("x"), s("a"), QVMediaItemNodeType);
    EXPECT_EQ(treeOf(writer), s("Quorvel"));
    QTemporaryDir dir;
    EXPECT_EQ(QVXmlWriter().writeDataToXml(dir.filePath(s("x.xml"))), -1); // no root: nothing to write
}

TEST(XmlWriterRouting, AttributesGoToTheCurrentElementOfTheirRoute)
{
    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    writer.createElement(s("Aggregate_Key_Count"));
    writer.writeStringAttribute(s("5"), s("Aggregate_Key_Count"), QVFileHeaderNodeType);
    writer.writeStringAttribute(s("3.0"), s("Application_Version_Number"), QVFileHeaderNodeType);
    // The header route accepts only certain attribute names and drops this one, while the schedule
    // route further down takes the same name.
    writer.writeStringAttribute(s("dropped"), s("Other"), QVFileHeaderNodeType);
    writer.createElement(s("Aggregate_Node"));
    writer.writeStringAttribute(s("A"), s("Aggregate_Name"), QVAggregateNodeType);
    // Two items: item attributes go to the second only.
    writer.createChildElement(s("MediaItem_Node"));
    writer.createChildElement(s("MediaItem_Node"));
    writer.writeStringAttribute(s("2"), s("Media_Item_ID"), QVMediaItemNodeType);
    writer.createChildElement(s("Media_Item_Parent_Aggregates"));
    // Same node type as the item ID above, but the attribute name sends it to the parent element.
    writer.writeStringAttribute(s("K1"), s("Aggregate_ParentAggregate_Id"), QVMediaItemNodeType);
    writer.createChildElement(s("VideoItem_Node"));
    writer.writeStringAttribute(s("00:01"), s("Video_Item_Play_Time"), QVVideoItemNodeType);
    writer.createChildElement(s("Authentication_Node"));
    writer.writeStringAttribute(s("joe"), s("Aggregate_User_Name"), QVAggregateNodeType);
    // The password has a valid target in the open Authentication_Node and is still dropped because
    // of its name; the user name beside it is kept.
    writer.writeStringAttribute(s("hunter2"), s("Aggregate_User_Password"), QVAggregateNodeType);
    writer.createChildElement(s("SmartFolder_Node"));
    writer.writeStringAttribute(s("1"), s("Smart_Folder_Download_State"), QVSmartFolderNodeType);
    writer.createChildElement(s("SmartFolder_ActionNode"));
    writer.writeStringAttribute(s("4"), s("Smart_Folder_Download_Action"), QVSmartFolderNodeType);
    writer.createChildElement(s("SmartFolder_FilterNode"));
    writer.writeStringAttribute(s("cats"), s("Smart_Folder_Filter_Value"), QVSmartFolderNodeType);
    writer.createChildElement(s("FavouriteFolder_Node"));
    // The same attribute name was used for the smart folder above. Here only the node type tells
    // the two folders apart, so the first value must stay 1.
    writer.writeStringAttribute(s("2"), s("Smart_Folder_Download_State"), QVFavouriteFolderNodeType);
    writer.createChildElement(s("Favourite_Action"));
    writer.writeStringAttribute(s("7"), s("Smart_Folder_Download_Action"), QVFavouriteFolderNodeType);
    writer.createChildElement(s("SlideShow_Node"));
    writer.writeStringAttribute(s("/m.mp3"), s("SlideShow_Audio_File_Path"), QVSlideShowNodeType);
    writer.writeStringAttribute(s("dropped"), s("Other"), QVSlideShowNodeType);
    writer.createChildElement(s("SlideShow_Transition"));
    writer.createChildElement(s("SlideShow_Time_Delay"));
    // Both values go to the SlideShow_Transition element, even though SlideShow_Time_Delay was
    // opened after it. The expected tree therefore shows the delay element without attributes.
    writer.writeStringAttribute(s("3"), s("SlideShow_Transition"), QVSlideShowNodeType);
    writer.writeStringAttribute(s("2.5"), s("SlideShow_Time_Delay"), QVSlideShowNodeType);
    // Node types nobody routes.
    for (int type : { 5, 8, -1, 10, 100 })
        writer.writeStringAttribute(s("dropped"), s("Aggregate_Name"), type);
    writer.createElement(s("Scheduled_Download_Node"));
    // Goes to the schedule element itself, whereas the ScheduledDownload_Date attribute below goes
    // to the child of that name.
    writer.writeStringAttribute(s("s"), s("Other"), QVScheduleNodeType);
    writer.createChildElement(s("ScheduledDownload_Date"));
    writer.writeStringAttribute(s("d"), s("ScheduledDownload_Date"), QVScheduleNodeType);
    writer.createElement(s("XML_Version_Number"));
    // The version attribute follows its node type: with the header type it went to
    // Aggregate_Key_Count above, with the schedule type it lands on XML_Version_Number.
    writer.writeStringAttribute(s("3.0"), s("Application_Version_Number"), QVScheduleNodeType);
    // A later attribute of an earlier-opened kind still finds its element.
    writer.writeStringAttribute(s("late"), s("b"), QVAggregateNodeType);

    EXPECT_EQ(treeOf(writer),
        s("Quorvel[Aggregate_Key_Count{Aggregate_Key_Count=5,Application_Version_Number=3.0},"
          "Aggregate_Node{b=late,Aggregate_Name=A}[MediaItem_Node,"
          "MediaItem_Node{Media_Item_ID=2}[Media_Item_Parent_Aggregates{Aggregate_ParentAggregate_Id=K1},"
          "VideoItem_Node{Video_Item_Play_Time=00:01}],"
          "Authentication_Node{Aggregate_User_Name=joe},"
          "SmartFolder_Node{Smart_Folder_Download_State=1}[SmartFolder_ActionNode{Smart_Folder_Download_Action=4},"
          "SmartFolder_FilterNode{Smart_Folder_Filter_Value=cats}],"
          "FavouriteFolder_Node{Smart_Folder_Download_State=2}[Favourite_Action{Smart_Folder_Download_Action=7}],"
          "SlideShow_Node{SlideShow_Audio_File_Path=/m.mp3}[SlideShow_Transition{SlideShow_Transition=3,"
          "SlideShow_Time_Delay=2.5},SlideShow_Time_Delay]],"
          "Scheduled_Download_Node{Other=s}[ScheduledDownload_Date{ScheduledDownload_Date=d}],"
          "XML_Version_Number{Application_Version_Number=3.0}]"));
    // Searching the raw bytes also finds a value that ended up under a name describe does not
    // list, which the tree comparison would miss.
    EXPECT_FALSE(writer.documentBytes().contains("hunter2"));
    EXPECT_FALSE(writer.documentBytes().contains("dropped"));
}

TEST(XmlWriterRouting, AWrittenAttributeNameAppearsOncePerElement)
{
    QVSaveDataConversion adapter;
    adapter.initializeXmlWriter();
    adapter.createElementNodeForKey(s("Aggregate_Node"));
    adapter.writeIntToFile(1, s("a"), QVAggregateNodeType);
    adapter.writeIntToFile(2, s("a"), QVAggregateNodeType);
    // The bytes are taken while the adapter still holds the writer, as terminateXmlWriter releases
    // it.
    const QByteArray bytes = adapter.xmlWriter()->documentBytes();
    // Counted in the raw text because an element with the same attribute twice is not well-formed
    // XML, so a parsed tree could not show the duplicate reliably.
    EXPECT_EQ(bytes.count("a=\""), 1) << bytes.constData();
    EXPECT_TRUE(bytes.contains("a=\"2\""));
}

TEST(XmlWriterRouting, ObjectValuesAreWrittenAsText)
{
    QVXmlWriter writer;
    writer.createRootElement(s("Quorvel"));
    writer.createElement(s("Aggregate_Node"));
    // A boolean is written as the word true, and 2.5 without padding or exponent.
    writer.writeObjectAttribute(QVariant(true), s("a"), QVAggregateNodeType);
    writer.writeObjectAttribute(QVariant(2.5), s("b"), QVAggregateNodeType);
    EXPECT_EQ(treeOf(writer), s("Quorvel[Aggregate_Node{a=true,b=2.5}]"));
}

// ---- the file the adapter writes ----

TEST(SaveDataFile, HasDeclarationRootAndNoWhitespaceNodes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("Save.xml"));
    auto collection = std::make_shared<TestCollection>();
    // A raw line break inside an attribute is read back as a space under the XML rules, so it has
    // to be written as a character reference to survive.
    collection->name = s("Line one\nLine two");
    collection->key = s("Aggregate4");
    collection->items.push_back(makeItem("p1", s("a"), { s("Aggregate4") }));
    std::vector<std::shared_ptr<TestCollection>> collections { collection };
    ASSERT_EQ(saveFile(collections, path), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvel>")) << bytes.constData();
    // Cuts off the declaration, which has a line end of its own, so that the count below sees only
    // what follows from the root on.
    const QByteArray body = bytes.mid(bytes.indexOf("<Quorvel>"));
    EXPECT_EQ(body.count('\n'), 1) << "only the final line end"; // the newline in the name is escaped
    EXPECT_TRUE(body.contains("Line one&#10;Line two"));
    EXPECT_FALSE(body.contains("> <"));
    EXPECT_TRUE(body.trimmed().endsWith("<End/></Quorvel>"));
}

TEST(SaveDataFile, TerminateWithoutWriterOrToAnUnwritablePathFails)
{
    QVSaveDataConversion adapter;
    QTemporaryDir dir;
    // No writer was initialized yet, so there is nothing to save and the call reports failure.
    EXPECT_EQ(adapter.terminateXmlWriter(dir.filePath(s("Save.xml"))), -1);
    adapter.initializeXmlWriter();
    EXPECT_EQ(adapter.terminateXmlWriter(dir.filePath(s("no/such/folder/Save.xml"))), -1);
    EXPECT_EQ(adapter.xmlWriter(), nullptr); // released even on failure
}

TEST(SaveDataFile, SavedObjectsRoundTripThroughTheRoutedTree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(s("Save.xml"));
    auto holiday = std::make_shared<TestCollection>();
    // Built from UTF-8 bytes because the helper s reads its text as Latin-1 and would turn each of
    // these bytes into a character of its own.
    holiday->name = QString::fromUtf8("Holiday \xe2\x80\x94 \xc3\xa9t\xc3\xa9");
    holiday->key = s("Aggregate4");
    // Two parents make the loader step twice before it meets the next item, and the title holds
    // characters that need escaping.
    holiday->items.push_back(makeItem("p1", s("Beach & <sun>"), { s("Aggregate4"), s("Aggregate9") }));
    holiday->items.push_back(makeItem("v1", s("Multi\nline\ttitle"), { s("Aggregate4") }, "00:03:12"));
    // No title and no parents: the stored parent count is 0, so the loader must not step at all
    // within this item.
    holiday->items.push_back(makeItem("p2", QString(), {}));
    auto site = std::make_shared<TestCollection>();
    site->name = s("Listing");
    site->key = s("Aggregate7");
    site->type = 0;
    // The login follows a video item, so the loader has to go from the video element straight to
    // the Authentication_Node.
    site->userName = s("joe");
    site->items.push_back(makeItem("v2", s("clip"), { s("Aggregate7") }, "01:00:00"));
    // Without items or login this collection consumes only its own element.
    auto empty = std::make_shared<TestCollection>();
    empty->name = s("Empty");
    empty->key = s("Aggregate8");
    std::vector<std::shared_ptr<TestCollection>> saved { holiday, site, empty };
    ASSERT_EQ(saveFile(saved, path), 0);

    int keyCount = 0;
    const auto loaded = loadFile(path, &keyCount);
    EXPECT_EQ(keyCount, 17);
    // Stops the test on a mismatch, since the loop below indexes both lists with the same number;
    // the item counts are guarded likewise.
    ASSERT_EQ(loaded.size(), saved.size());
    for (size_t c = 0; c < saved.size(); ++c) {
        const TestCollection& a = *saved[c];
        const TestCollection& b = *loaded[c];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.key, b.key);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.userName, b.userName);
        ASSERT_EQ(a.items.size(), b.items.size()) << a.name.toStdString();
        for (size_t i = 0; i < a.items.size(); ++i) {
            const TestItem& x = *a.items[i];
            const TestItem& y = *b.items[i];
            EXPECT_EQ(x.id, y.id);
            EXPECT_EQ(x.title.isEmpty() ? QString() : x.title, y.title);
            EXPECT_EQ(x.rating, y.rating);
            EXPECT_EQ(x.state, y.state);
            EXPECT_EQ(x.restricted, y.restricted);
            // Date values are compared as moments in time, so an equal moment in another offset
            // would pass.
            EXPECT_EQ(x.added, y.added);
            EXPECT_EQ(x.parents, y.parents);
            EXPECT_EQ(x.playTime, y.playTime);
        }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("secret"));
}

// ---- the reader's cursor ----

class XmlReaderCursor : public ::testing::Test {
protected:
    // Runs before each cursor test with a fresh reader, so each starts on the root. A false result
    // means that the file opened.
    void SetUp() override { ASSERT_FALSE(reader.initializeXmlReader(fixture(s("complete.xml")))); }

    QString here() const
    {
        const XmlNode node = reader.getNode();
        if (node.isNull())
            return s("(none)");
        // A missing attribute reads as a null string, so elements other than items show their bare
        // name, and items show as "MediaItem_Node:p1".
        const QString id = reader.getAttributeForKey(s("Media_Item_ID"));
        return id.isNull() ? node.name() : node.name() + QLatin1Char(':') + id;
    }

    QVXmlReader reader;
};

TEST_F(XmlReaderCursor, NextNodeWalksInDocumentOrderAndEndsOnNoNode)
{
    // The start position is recorded before the first move, so 11 moves give 12 entries: the root,
    // ten elements and finally no node.
    QStringList steps { here() };
    for (int i = 0; i < 11; ++i) {
        reader.movePointerToNextNode();
        steps << here();
    }
    EXPECT_EQ(steps,
        QStringList({ s("Quorvel"), s("Aggregate_Key_Count"), s("Aggregate_Node"), s("MediaItem_Node:p1"),
            s("Media_Item_Parent_Aggregates"), s("Media_Item_Parent_Aggregates"), s("MediaItem_Node:v1"),
            s("Media_Item_Parent_Aggregates"), s("VideoItem_Node"), s("Aggregate_Node"), s("End"), s("(none)") }));
    // Moving on from the end does not wrap round to the root.
    reader.movePointerToNextNode();
    EXPECT_EQ(here(), s("(none)"));
    EXPECT_TRUE(reader.getAttributeForKey(s("Aggregate_Name")).isNull());
}

TEST_F(XmlReaderCursor, NextSiblingSkipsTheSubtreeAndLeavesNoNodeAfterTheLastChild)
{
    reader.movePointerToNextNode(); // header
    reader.movePointerToNextNode(); // first collection
    reader.movePointerToNextNode(); // p1
    // Goes from p1 to v1 without visiting the two parent elements inside p1.
    reader.setNextSibling();
    EXPECT_EQ(here(), s("MediaItem_Node:v1"));
    // v1 is the last child of its collection. The move does not climb to the next collection but
    // leaves no node, and the moves below cannot recover from that.
    reader.setNextSibling();
    EXPECT_EQ(here(), s("(none)"));
    EXPECT_TRUE(reader.getAttributeForKey(s("Media_Item_Title")).isNull());
    reader.setNextSibling();
    reader.movePointerToNextNode();
    EXPECT_EQ(here(), s("(none)"));
}

TEST_F(XmlReaderCursor, ParentNodeStepsOverLeafChildrenOntoTheLastOne)
{
    for (int i = 0; i < 3; ++i)
        reader.movePointerToNextNode();
    ASSERT_EQ(here(), s("MediaItem_Node:p1"));
    // Goes down despite its name: from p1 it lands on the second of its two parent elements. The
    // next step in document order then leaves the item and reaches v1.
    reader.setParentNode();
    EXPECT_EQ(here(), s("Media_Item_Parent_Aggregates"));
    EXPECT_EQ(reader.getAttributeForKey(s("Aggregate_ParentAggregate_Id")), s("Aggregate9"));
    reader.movePointerToNextNode();
    EXPECT_EQ(here(), s("MediaItem_Node:v1"));
    reader.setParentNode(); // two leaf children: parent link, then the video element
    EXPECT_EQ(here(), s("VideoItem_Node"));
}

TEST_F(XmlReaderCursor, CountsOnlyChildrenOfTheRoot)
{
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("Aggregate_Node")), 2);
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("End")), 1);
    // Items exist in the file but sit below collections, so they count as 0; the next line shows
    // that case matters as well.
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("MediaItem_Node")), 0);
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("aggregate_node")), 0);
    reader.movePointerToNextNode();
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("Aggregate_Node")), 2); // independent of the cursor
}

TEST_F(XmlReaderCursor, ReadsDecodeEscapesAndAnswerAbsentForMissingAttributes)
{
    for (int i = 0; i < 3; ++i)
        reader.movePointerToNextNode();
    EXPECT_EQ(reader.getAttributeForKey(s("Media_Item_Title")), s("Beach & sun"));
    EXPECT_TRUE(reader.getAttributeForKey(s("Nope")).isNull());
    reader.setNextSibling();
    // The title comes back with its line break intact, not turned into a space.
    EXPECT_EQ(reader.getAttributeForKey(s("Media_Item_Title")), s("Line one\nline two"));
}

TEST_F(XmlReaderCursor, TerminateForgetsEverything)
{
    // Moves off the root first, so that terminating has both a document and a changed position to
    // forget.
    reader.movePointerToNextNode();
    reader.terminateXmlReader();
    EXPECT_TRUE(reader.getNode().isNull());
    EXPECT_TRUE(reader.getAttributeForKey(s("Aggregate_Key_Count")).isNull());
    EXPECT_EQ(reader.getNumberOfElementsByTag(s("Aggregate_Node")), 0);
    reader.movePointerToNextNode();
    EXPECT_TRUE(reader.getNode().isNull());
}

TEST(XmlReader, TheSameWalkOverAHandEditedFile)
{
    QVXmlReader compact;
    QVXmlReader pretty;
    ASSERT_FALSE(compact.initializeXmlReader(fixture(s("complete.xml"))));
    ASSERT_FALSE(pretty.initializeXmlReader(fixture(s("pretty-printed.xml"))));
    // The 12 rounds cover the root, ten elements and the state after the end. Whitespace between
    // the elements of the second file must not show up as extra stops.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(compact.getNode().name(), pretty.getNode().name()) << i;
        EXPECT_EQ(compact.getAttributeForKey(s("Media_Item_Title")), pretty.getAttributeForKey(s("Media_Item_Title")));
        compact.movePointerToNextNode();
        pretty.movePointerToNextNode();
    }
}

TEST(XmlReader, FailedOpensMakeEveryMoveAndReadANoOp)
{
    for (const char* file :
        { "missing.xml", "empty.xml", "no-root.xml", "garbage.xml", "billion-laughs.xml", "external-entity.xml" }) {
        QVSaveDataConversion adapter;
        // Here true is the expected result: each of these files has to be refused as a whole,
        // leaving the adapter without a document.
        EXPECT_TRUE(adapter.initializeXmlReader(fixture(s(file)))) << file;
        adapter.setNextNode();
        adapter.setNamedNode();
        adapter.setParentNode();
        // A null string, 0, false and a count of 0 are the answers for absent data, so a loader
        // can run on without checking each read.
        EXPECT_TRUE(adapter.getStringValueForKey(s("Aggregate_Name")).isNull()) << file;
        EXPECT_EQ(adapter.getIntValueForKey(s("Aggregate_Key_Count")), 0);
        EXPECT_FALSE(adapter.getBoolValueForKey(s("Aggregate_Key_Count")));
        EXPECT_EQ(adapter.getNumberOfElementsForKey(s("Aggregate_Node")), 0);
        adapter.terminateXmlReader();
        adapter.terminateXmlReader(); // twice is harmless
    }
}

TEST(XmlReader, DamagedFilesGiveTheValuesThatCouldBeRead)
{
    int keyCount = 0;
    const auto truncated = loadFile(fixture(s("truncated.xml")), &keyCount);
    EXPECT_EQ(keyCount, 17);
    ASSERT_EQ(truncated.size(), 1u);
    EXPECT_EQ(truncated[0]->name, s("Holiday"));
    // Only a lower bound, because the loader creates as many items as the stored count says, even
    // when the file ends before all of them.
    ASSERT_GE(truncated[0]->items.size(), 1u);
    EXPECT_EQ(truncated[0]->items[0]->title, s("Beach & sun"));

    const auto unclosed = loadFile(fixture(s("unclosed.xml")), &keyCount);
    // The variable still held 17 from the first load, so 3 shows that this file's header was
    // really read.
    EXPECT_EQ(keyCount, 3);
    ASSERT_EQ(unclosed.size(), 1u);
    EXPECT_EQ(unclosed[0]->name, s("A"));

    QVSaveDataConversion adapter;
    ASSERT_FALSE(adapter.initializeXmlReader(fixture(s("bad-attributes.xml"))));
    // The unquoted value cannot be repaired; the stray ampersand of the next element can.
    adapter.setNextNode();
    EXPECT_EQ(adapter.getNumberOfElementsForKey(s("Aggregate_Node")), 1);
    adapter.setNextNode();
    // Only the start of the name is pinned, which leaves open what the repair makes of the text
    // around the ampersand.
    EXPECT_TRUE(adapter.getStringValueForKey(s("Aggregate_Name")).startsWith(s("Tom")));
}

TEST(XmlReader, ASecondOpenStartsOverOnTheNewFile)
{
    QVSaveDataConversion adapter;
    ASSERT_FALSE(adapter.initializeXmlReader(fixture(s("complete.xml"))));
    // Five steps lead to the second parent element inside the first item. If the position survived
    // the next open, the single step after it would not reach the header.
    for (int i = 0; i < 5; ++i)
        adapter.setNextNode();
    ASSERT_FALSE(adapter.initializeXmlReader(fixture(s("pretty-printed.xml"))));
    adapter.setNextNode();
    EXPECT_EQ(adapter.getIntValueForKey(s("Aggregate_Key_Count")), 17);
    // A failed open also drops the file that was open before; otherwise the read below would still
    // find its key count.
    EXPECT_TRUE(adapter.initializeXmlReader(fixture(s("missing.xml"))));
    EXPECT_TRUE(adapter.getStringValueForKey(s("Aggregate_Key_Count")).isNull());
}
