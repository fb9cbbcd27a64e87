/*
 * Checks the transition, time delay and music path that a slideshow collection keeps, from the
 * defaults of a new show through edits to saving and loading XML. save() writes a show through the
 * conversion adapter and load() reads such bytes back, or bytes that a test built by hand in one
 * of two layouts. The version text passed to load() decides which layout is expected. Loading
 * brings no items along, so a test must add them first, and the values are then matched to the
 * items already there.
 */
#include "collections/CollectionTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "core/QVSlideShowAggregate.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using namespace qvtest;

namespace {

class SlideShowTest : public ::testing::Test {
protected:
    // Builds a show the way a request does, from a map of values. No separate registration
    // follows: after initWithInfo() the registry finds the show by its key.
    std::shared_ptr<QVSlideShowAggregate> makeShow(const QList<QVMediaItemPtr>& items)
    {
        auto show = std::make_shared<QVSlideShowAggregate>();
        show->initWithInfo({ { kAggrKey, QStringLiteral("Show1") }, { kAggrType, QVAggregate::kSlideShowAggregate },
            { kAggrCategory, QVAggregate::kPhotoCategory }, { kAggrName, QStringLiteral("Slideshow") },
            { kSlideShowAudioFilePath, QVSlideShowAggregate::nullMarker() },
            { kAggrItemList, QVAggregate::variantFromItems(items) } });
        return show;
    }

    // The collection element with the slideshow's own part, as a saved file.
    QByteArray save(const QVSlideShowAggregate& show)
    {
        QVSaveDataConversion adapter;
        adapter.initializeXmlWriter();
        adapter.createElementNodeForKey(QStringLiteral("Aggregate_Node"));
        // Written on the enclosing element before the slideshow part, because load() reads the
        // count there and passes it to the reader.
        adapter.writeIntToFile(show.count(), QStringLiteral("Aggregate_Items_Count"), 0);
        show.serializeSlideShowNodeWithObject(adapter);
        const QString path = folder.filePath(QStringLiteral("Save.xml"));
        // A return of 0 means the file was written. The check is not a fatal one, because fatal
        // assertions need a function that returns void.
        EXPECT_EQ(adapter.terminateXmlWriter(path), 0);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Reads the slideshow part of a saved collection element into the collection.
    void load(QVSlideShowAggregate& show, const QByteArray& bytes, const QString& version)
    {
        QVSaveDataConversion adapter;
        // False is the good result here, the opposite of opening a file. Going on after a failure
        // would step through a document that was never loaded, so the check is fatal.
        ASSERT_FALSE(adapter.initializeXmlReaderWithData(bytes));
        adapter.setNextNode(); // the collection element
        // Must be read while the adapter stands on the collection element; the next step moves off
        // it.
        const int count = adapter.getIntValueForKey(QStringLiteral("Aggregate_Items_Count"));
        adapter.setNextNode(); // its slideshow element (this file saves no items)
        show.deserializeSlideShowNodeWithObject(adapter, count, version);
    }

    QList<QVMediaItemPtr> photos(const QStringList& ids)
    {
        QList<QVMediaItemPtr> result;
        for (const QString& id : ids)
            result.append(makeItem(id));
        return result;
    }

    ScopedRegistry registry;
    // Deleted together with the fixture, so a saved file lasts only as long as its test.
    QTemporaryDir folder;
};

QByteArray newLayout(const QList<std::pair<const char*, const char*>>& values, const char* music = "")
{
    // Builds one element per item holding both values, with the count taken from the number of
    // pairs. The values are plain text, so a test can also pass ones that are out of range or no
    // numbers at all.
    QByteArray xml = "<Quorvel><Aggregate_Node Aggregate_Items_Count=\"" + QByteArray::number(values.size())
        + "\"><SlideShow_Node SlideShow_Audio_File_Path=\"" + music + "\">";
    for (const auto& [transition, delay] : values)
        xml += QByteArray("<SlideShow_Transition SlideShow_Transition=\"") + transition + "\" SlideShow_Time_Delay=\""
            + delay + "\"/>";
    return xml + "</SlideShow_Node></Aggregate_Node><End/></Quorvel>";
}

} // namespace

TEST_F(SlideShowTest, NewShowGivesEveryItemTransitionOneAndDelayOne)
{
    const QList<QVMediaItemPtr> items = photos(strings({ "p1", "p2", "p3" }));
    // The first item is appended a second time: four go in and three keys come out, so a repeated
    // item gets no second entry.
    const auto show = makeShow(items + QList<QVMediaItemPtr> { items.first() });

    EXPECT_EQ(registry->aggregateForKey(QStringLiteral("Show1")), show);
    EXPECT_EQ(show->keyArray(), strings({ "p1", "p2", "p3" }));
    EXPECT_EQ(items.at(1)->parentAggregates(), QStringList { QStringLiteral("Show1") });
    EXPECT_EQ(show->attributesForKey(kItemTransition), (QVariantList { 1, 1, 1 }));
    EXPECT_EQ(show->attributesForKey(kItemTimeDelay), (QVariantList { 1.0, 1.0, 1.0 }));
    // The request's music path is not taken.
    EXPECT_FALSE(show->aggregateAttributeForKey(kSlideShowAudioFilePath).isValid());
    EXPECT_TRUE(show->audioFilePath().isEmpty());

    const QString saved = QString::fromUtf8(save(*show));
    // The leading bracket and the trailing space make this count elements and not the attribute of
    // the same name.
    EXPECT_EQ(saved.count(QStringLiteral("<SlideShow_Transition ")), 3);
    EXPECT_EQ(saved.count(QStringLiteral("SlideShow_Transition=\"1\"")), 3);
    EXPECT_EQ(saved.count(QStringLiteral("SlideShow_Time_Delay=\"1\"")), 3);
    EXPECT_TRUE(saved.contains(QStringLiteral("<SlideShow_Node SlideShow_Audio_File_Path=\"\">")));
}

TEST_F(SlideShowTest, EditedValuesAndMusicSurviveASaveAndALoad)
{
    const QList<QVMediaItemPtr> items = photos(strings({ "p1", "p2" }));
    const auto show = makeShow(items);
    // Index 1 is p2. Nothing is set on p1, so its transition of 1 after loading shows that edits
    // stay with their item.
    show->setAttributeForObjectAtIndexForKey(2.5, 1, kItemTimeDelay);
    show->setAttributeForObjectAtIndexForKey(3, 1, kItemTransition);
    show->setAudioFilePath(QStringLiteral("/music/tune.mp3"));
    const QByteArray saved = save(*show);

    QVSlideShowAggregate loaded;
    // The same items in the same order, added before loading so that the saved values have entries
    // to go to.
    for (const QVMediaItemPtr& item : items)
        loaded.addItem(item);
    load(loaded, saved, QStringLiteral("3.0"));
    EXPECT_EQ(loaded.timeDelayOfItemWithKey(QStringLiteral("p2")), 2.5);
    EXPECT_EQ(loaded.transitionOfItemWithKey(QStringLiteral("p2")), 3);
    EXPECT_EQ(loaded.attributesForKey(kItemTransition), (QVariantList { 1, 3 }));
    EXPECT_EQ(loaded.audioFilePath(), QStringLiteral("/music/tune.mp3"));
}

TEST_F(SlideShowTest, NoMusicLoadsAsTheNullMarker)
{
    QVSlideShowAggregate loaded;
    loaded.addItem(makeItem(QStringLiteral("p1")));
    load(loaded, newLayout({ { "2", "4" } }), QStringLiteral("3.0"));
    const QVariant music = loaded.aggregateAttributeForKey(kSlideShowAudioFilePath);
    // The attribute is set and holds a null pointer, unlike in a new show, where it is not valid
    // at all. audioFilePath() returns an empty text in both cases, so only the attribute tells
    // them apart.
    EXPECT_EQ(music.typeId(), QMetaType::Nullptr);
    EXPECT_TRUE(loaded.audioFilePath().isEmpty());
    EXPECT_EQ(loaded.transitionOfItemWithKey(QStringLiteral("p1")), 2);
}

TEST_F(SlideShowTest, ValuesFromAFileAreBroughtIntoRange)
{
    QVSlideShowAggregate loaded;
    const QStringList ids = strings({ "a", "b", "c", "d", "e", "f" });
    for (const QString& id : ids)
        loaded.addItem(makeItem(id));
    load(loaded,
        newLayout({ { "-3", "0" }, { "7", "75" }, { "4", "60" }, { "0", "abc" }, { "2.9", "-2" }, { "x", "600" } }),
        QStringLiteral("3.0"));

    // Transitions are held to 0 through 4: -3 gives 0, 7 gives 4, 2.9 is cut to 2, and the
    // unreadable x gives 0 and not the default of 1.
    EXPECT_EQ(loaded.attributesForKey(kItemTransition), (QVariantList { 0, 4, 4, 0, 2, 0 }));
    // Delays are held to 1 through 60: 0, -2 and abc give 1, 75 and 600 give 60, and 60 itself is
    // kept.
    EXPECT_EQ(loaded.attributesForKey(kItemTimeDelay), (QVariantList { 1.0, 60.0, 60.0, 1.0, 1.0, 60.0 }));
}

TEST_F(SlideShowTest, AFileWithFewerValuesThanItemsGivesTheRestTheDefaults)
{
    QVSlideShowAggregate loaded;
    for (const char* id : { "a", "b", "c" })
        loaded.addItem(makeItem(QLatin1String(id)));
    // One pair for three items, so the count passed to the reader is 1. The items b and c must
    // still end up with values of their own, 1 and 1.0.
    QByteArray xml = newLayout({ { "3", "5" } });
    load(loaded, xml, QStringLiteral("3.0"));
    EXPECT_EQ(loaded.attributesForKey(kItemTransition), (QVariantList { 3, 1, 1 }));
    EXPECT_EQ(loaded.attributesForKey(kItemTimeDelay), (QVariantList { 5.0, 1.0, 1.0 }));
}

namespace {

// The old layout: three runs of n elements after the slideshow element, names immaterial.
QByteArray oldLayout(const QStringList& order, const QList<const char*>& transitions, const QList<const char*>& delays)
{
    // The count comes from the order list alone, so the three lists must have equal length for
    // each run to hold that many elements.
    QByteArray xml = "<Quorvel><Aggregate_Node Aggregate_Items_Count=\"" + QByteArray::number(order.size())
        + "\"><SlideShow_Node SlideShow_Audio_File_Path=\"\">";
    for (const QString& id : order)
        xml += "<SlideShow_OrderOfMediaItem Media_Item_Order_For_Slideshow=\"" + id.toUtf8() + "\"/>";
    for (const char* transition : transitions)
        xml += QByteArray("<Anything SlideShow_Transition=\"") + transition + "\"/>";
    for (const char* delay : delays)
        xml += QByteArray("<SlideShow_Time_Delay SlideShow_Time_Delay=\"") + delay + "\"/>";
    return xml + "</SlideShow_Node></Aggregate_Node><End/></Quorvel>";
}

struct LayoutCase {
    const char* version;
    bool oldLayout;
};

// Names the case in test output.
inline void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.version;
}

// Reuses the slideshow fixture, so both layouts go through the same load().
class LayoutVersionTest : public SlideShowTest, public ::testing::WithParamInterface<LayoutCase> { };

} // namespace

TEST_P(LayoutVersionTest, VersionSelectsTheLayout)
{
    const LayoutCase& c = GetParam();
    QVSlideShowAggregate loaded;
    for (const char* id : { "a", "b" })
        loaded.addItem(makeItem(QLatin1String(id)));
    // Only the old layout names an order, and it reverses the items, so the key order shows which
    // reader ran. The values read 2, 3 either way because they are listed in the order of the
    // items: 2 belongs to b in the old layout and to a in the new one.
    const QByteArray xml = c.oldLayout ? oldLayout(strings({ "b", "a" }), { "2", "3" }, { "4", "5" })
                                       : newLayout({ { "2", "4" }, { "3", "5" } });
    load(loaded, xml, QLatin1String(c.version));
    EXPECT_EQ(loaded.keyArray(), c.oldLayout ? strings({ "b", "a" }) : strings({ "a", "b" }));
    EXPECT_EQ(loaded.attributesForKey(kItemTransition), (QVariantList { 2, 3 }));
    EXPECT_EQ(loaded.attributesForKey(kItemTimeDelay), (QVariantList { 4.0, 5.0 }));
}

// The change lies between 0.1.38 and 0.1.39. The row 0.1.9 shows that the parts compare as
// numbers: as text it would sort after 0.1.39 and pick the wrong layout. A suffix such as (Beta)
// does not disturb this. The rows go by index in the test names, since dots and spaces are not
// allowed there.
INSTANTIATE_TEST_SUITE_P(Versions, LayoutVersionTest,
    ::testing::Values(LayoutCase { "0.1.38 (Beta)", true }, LayoutCase { "", true }, LayoutCase { "0.1.9", true },
        LayoutCase { "0.1.39", false }, LayoutCase { "3.0", false }));

TEST_F(SlideShowTest, OldLayoutOrderNamingUnknownItemsKeepsOrderAndItemsPaired)
{
    QVSlideShowAggregate loaded;
    for (const char* id : { "a", "b", "c" })
        loaded.addItem(makeItem(QLatin1String(id)));
    // "ghost" is no item of the collection and "b" is not named at all.
    load(loaded, oldLayout(strings({ "c", "ghost", "a" }), { "2", "3", "4" }, { "6", "7", "8" }), QString());

    // The named items come first in file order and the unnamed b follows at the end, so no item is
    // lost.
    EXPECT_EQ(loaded.keyArray(), strings({ "c", "a", "b" }));
    EXPECT_EQ(loaded.count(), 3);
    EXPECT_TRUE(loaded.attributesOfItemWithKey(QStringLiteral("ghost")).isEmpty());
    // Values stay paired with the names in the file: c takes 2 and 6.0, ghost's 3 and 7 are
    // dropped, a takes 4 and 8.0, and b gets the defaults. Closing the gap before pairing would
    // have given a the values of ghost.
    EXPECT_EQ(loaded.attributesForKey(kItemTransition), (QVariantList { 2, 4, 1 }));
    EXPECT_EQ(loaded.attributesForKey(kItemTimeDelay), (QVariantList { 6.0, 8.0, 1.0 }));
}
