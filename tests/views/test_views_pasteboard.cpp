/*
 * Checks how dragged items travel as mime data and what is drawn beside the pointer. A payload of
 * collection key, gone flag and item identifiers is written under a private type and must read
 * back equal, while bytes of another shape or type give no payload. Further tests fix the badge
 * picture by the count of items, and the payload that each tested kind of collection builds from
 * its items' states and files. Both parameterised suites take their test names from the case
 * tables.
 */
#include "views/Commands/QVItemDragPasteboard.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

#include "platform/PropertyList.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

namespace {

// Reads the literals as UTF-8, so texts outside ASCII can stand in the tables directly.
QStringList ids(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts)
        list.append(QString::fromUtf8(text));
    return list;
}

struct RoundTripCase {
    const char* name;
    QVItemDragPayload payload;
};

class PasteboardRoundTrip : public ::testing::TestWithParam<RoundTripCase> { };

TEST_P(PasteboardRoundTrip, WhatIsWrittenReadsBackTheSame)
{
    const QVItemDragPayload& payload = GetParam().payload;
    QMimeData mime;
    QVItemDragPasteboard::write(mime, payload);
    // hasItems and read are checked separately because they are separate questions to the same
    // mime data. The check that a value came back must stop the test, since dereferencing an empty
    // optional is undefined.
    ASSERT_TRUE(QVItemDragPasteboard::hasItems(&mime));
    const std::optional<QVItemDragPayload> read = QVItemDragPasteboard::read(&mime);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, payload);
    // Nothing of it reaches the plain-text form that other programs read.
    EXPECT_FALSE(mime.hasText());
}

// A payload with no identifiers is valid and must come back as such, not as a missing one. The odd
// texts hold the characters that XML has to escape, along with a space and letters outside ASCII.
// Case names become part of the test names, where GoogleTest accepts letters, digits and
// underscores, hence no spaces.
INSTANTIATE_TEST_SUITE_P(Payloads, PasteboardRoundTrip,
    ::testing::Values(RoundTripCase { "listing", { QStringLiteral("Aggregate7"), false, ids({ "id1", "id2" }) } },
        RoundTripCase { "gone_files", { QStringLiteral("photo"), true, ids({ "a", "b", "c" }) } },
        RoundTripCase { "nothing_let_go", { QStringLiteral("Aggregate3"), false, {} } },
        RoundTripCase { "odd_texts", { QStringLiteral("Aggregate1"), false, ids({ "<&>\"'", "x y", "é漢" }) } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Builds well-formed property lists, so the cases made with it are refused for their content and
// not for broken XML.
QByteArray plist(const QVariant& value)
{
    return PropertyList::toXml(value);
}

struct ForeignCase {
    const char* name;
    QByteArray bytes;
};

class PasteboardForeign : public ::testing::TestWithParam<ForeignCase> { };

TEST_P(PasteboardForeign, IsRefusedAsAWhole)
{
    // The same bytes go through the decoder directly and through mime data under the private type,
    // so neither way in may be more lenient than the other.
    EXPECT_FALSE(QVItemDragPasteboard::decode(GetParam().bytes).has_value());
    QMimeData mime;
    mime.setData(kQVItemDragMimeType, GetParam().bytes);
    EXPECT_FALSE(QVItemDragPasteboard::read(&mime).has_value());
}

// The accepted layout is one list of strings: a non-empty key, then "0" or "1", then non-empty
// identifiers. The cases break one part of it at a time; in the list without a flag, "id1" stands
// where the flag belongs. One bad element refuses the whole list, with no partial payload.
INSTANTIATE_TEST_SUITE_P(Payloads, PasteboardForeign,
    ::testing::Values(ForeignCase { "empty", {} }, ForeignCase { "not_xml", QByteArray("Aggregate1\n0\nid1") },
        ForeignCase { "dictionary", plist(QVariantMap { { QStringLiteral("a"), QStringLiteral("b") } }) },
        ForeignCase { "one_element", plist(QVariantList { QStringLiteral("Aggregate1") }) },
        ForeignCase { "flag_not_0_or_1", plist(QVariantList { QStringLiteral("Aggregate1"), QStringLiteral("2") }) },
        ForeignCase { "strip_layout_without_flag",
            plist(QVariantList { QStringLiteral("Aggregate1"), QStringLiteral("id1"), QStringLiteral("id2") }) },
        ForeignCase {
            "number_inside", plist(QVariantList { QStringLiteral("Aggregate1"), QStringLiteral("0"), qlonglong(5) }) },
        ForeignCase { "empty_key", plist(QVariantList { QString(), QStringLiteral("0"), QStringLiteral("id") }) },
        ForeignCase {
            "empty_identifier", plist(QVariantList { QStringLiteral("Aggregate1"), QStringLiteral("0"), QString() }) }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(Pasteboard, DataWithoutThePrivateTypeCarriesNoItems)
{
    QMimeData mime;
    mime.setText(QStringLiteral("Aggregate1"));
    // The bytes are a correct encoding, so the refusal below rests on the type name alone. A null
    // pointer is accepted as input and reads as no payload.
    mime.setData(QStringLiteral("application/x-other"),
        QVItemDragPasteboard::encode({ QStringLiteral("A"), false, ids({ "x" }) }));
    EXPECT_FALSE(QVItemDragPasteboard::hasItems(&mime));
    EXPECT_FALSE(QVItemDragPasteboard::read(&mime).has_value());
    EXPECT_FALSE(QVItemDragPasteboard::read(nullptr).has_value());
}

TEST(Pasteboard, BadgeFollowsTheNumberOfDigits)
{
    // The pairs 9 and 10, and 12 and 100, sit on both sides of a change in digits. From four
    // digits on the picture stays the same, so 1000 and 123456 share one.
    const std::vector<std::pair<int, const char*>> table { { 1, "dragBadge1-2.tiff" }, { 9, "dragBadge1-2.tiff" },
        { 10, "dragBadge3.tiff" }, { 12, "dragBadge3.tiff" }, { 100, "dragBadge4.tiff" }, { 1000, "dragBadge5.tiff" },
        { 123456, "dragBadge5.tiff" } };
    for (const auto& [count, name] : table)
        EXPECT_EQ(QVItemDragPasteboard::badgeImageNameForCount(count), QString::fromUtf8(name)) << count;
}

TEST(Pasteboard, ListDragImageOnlyForSeveralRowsUnderThePointer)
{
    // A single row gives a null image, and so do three rows when the last argument is false.
    EXPECT_TRUE(QVItemDragPasteboard::listDragImage(1, 1, true).isNull());
    EXPECT_TRUE(QVItemDragPasteboard::listDragImage(3, 3, false).isNull());
    const QImage image = QVItemDragPasteboard::listDragImage(12, 12, true);
    ASSERT_FALSE(image.isNull());
    const QVItemDragPasteboard::BadgeLayout layout = QVItemDragPasteboard::listBadgeLayout(12, 40, QSizeF(14, 15));
    EXPECT_EQ(layout.badgeImage, QStringLiteral("dragBadge3.tiff"));
    EXPECT_EQ(layout.badgeTopLeft, QPointF(30, 5));
    // Two digits sit at (w, 0) of the mirrored frame, whose line lies 10 + 15 down.
    EXPECT_EQ(layout.textOrigin, QPointF(40, 25));
}

// Without a path the item has an empty file path, which the library case below uses for an item
// that has no file.
std::shared_ptr<QVMediaItem> item(const char* itemID, int state, const QString& path = {})
{
    auto made = std::make_shared<QVMediaItem>();
    made->setItemID(QString::fromUtf8(itemID));
    made->setItemType(QVMediaItem::kPhotoItem);
    made->setState(state);
    made->setFilePath(path);
    return made;
}

TEST(Pasteboard, EachKindOfCollectionLetsGoItsOwnItems)
{
    QTemporaryDir dir;
    const QString kept = dir.filePath(QStringLiteral("kept.jpg"));
    QFile file(kept);
    // Opening for writing creates the file on disk. The path in gone is never created, so the two
    // differ only in whether the file exists.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString gone = dir.filePath(QStringLiteral("gone.jpg"));
    const QString key = QStringLiteral("Aggregate4");
    using Items = QList<std::shared_ptr<QVMediaItem>>;

    // A site listing lets go what is not downloaded yet.
    QVItemDragPayload listing = QVItemDragPasteboard::payloadForItems(key, QVAggregate::kSiteListingAggregate,
        Items { item("id1", QVMediaItem::kNotDownloaded), item("id2", QVMediaItem::kNotDownloaded),
            item("id3", QVMediaItem::kViewed, kept) });
    // id3 is already viewed and has its file, so it is left out.
    EXPECT_EQ(listing, (QVItemDragPayload { key, false, ids({ "id1", "id2" }) }));
    EXPECT_TRUE(QVItemDragPasteboard::payloadForItems(
        key, QVAggregate::kSiteSearchAggregate, Items { item("id3", QVMediaItem::kViewed, kept) })
                    .itemIDs.isEmpty());

    // A library lets go its downloaded items, flagged when all of their files are gone.
    const Items allGone { item("a", QVMediaItem::kViewed, gone), item("b", QVMediaItem::kDownloaded),
        item("c", QVMediaItem::kViewed, gone) };
    // Item b has no path at all and still counts as gone, so the flag is set.
    EXPECT_EQ(QVItemDragPasteboard::payloadForItems(key, QVAggregate::kDefaultAggregate, allGone),
        (QVItemDragPayload { key, true, ids({ "a", "b", "c" }) }));
    // One remaining file is enough to clear the flag, yet both items are let go.
    const Items someKept { item("a", QVMediaItem::kViewed, gone), item("d", QVMediaItem::kViewed, kept) };
    EXPECT_EQ(QVItemDragPasteboard::payloadForItems(key, QVAggregate::kDefaultAggregate, someKept),
        (QVItemDragPayload { key, false, ids({ "a", "d" }) }));

    // Any other collection lets nothing go.
    EXPECT_EQ(QVItemDragPasteboard::payloadForItems(key, QVAggregate::kUserAggregate, someKept),
        (QVItemDragPayload { key, false, {} }));
}

} // namespace
