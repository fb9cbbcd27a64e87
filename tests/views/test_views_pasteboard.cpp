#include "views/QVItemDragPasteboard.h"

#include "platform/PropertyList.h"

#include <QMimeData>
#include <QVariantList>

#include <gtest/gtest.h>

namespace {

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
    ASSERT_TRUE(QVItemDragPasteboard::hasItems(&mime));
    const std::optional<QVItemDragPayload> read = QVItemDragPasteboard::read(&mime);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, payload);
    // Nothing of it reaches the plain-text form that other programs read.
    EXPECT_FALSE(mime.hasText());
}

INSTANTIATE_TEST_SUITE_P(Payloads, PasteboardRoundTrip,
    ::testing::Values(RoundTripCase { "listing", { QStringLiteral("Aggregate7"), false, ids({ "id1", "id2" }) } },
        RoundTripCase { "gone_files", { QStringLiteral("photo"), true, ids({ "a", "b", "c" }) } },
        RoundTripCase { "nothing_let_go", { QStringLiteral("Aggregate3"), false, {} } },
        RoundTripCase { "odd_texts", { QStringLiteral("Aggregate1"), false, ids({ "<&>\"'", "x y", "é漢" }) } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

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
    EXPECT_FALSE(QVItemDragPasteboard::decode(GetParam().bytes).has_value());
    QMimeData mime;
    mime.setData(kQVItemDragMimeType, GetParam().bytes);
    EXPECT_FALSE(QVItemDragPasteboard::read(&mime).has_value());
}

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
    mime.setData(QStringLiteral("application/x-other"),
        QVItemDragPasteboard::encode({ QStringLiteral("A"), false, ids({ "x" }) }));
    EXPECT_FALSE(QVItemDragPasteboard::hasItems(&mime));
    EXPECT_FALSE(QVItemDragPasteboard::read(&mime).has_value());
    EXPECT_FALSE(QVItemDragPasteboard::read(nullptr).has_value());
}

TEST(Pasteboard, BadgeFollowsTheNumberOfDigits)
{
    const std::vector<std::pair<int, const char*>> table { { 1, "dragBadge1-2.tiff" }, { 9, "dragBadge1-2.tiff" },
        { 10, "dragBadge3.tiff" }, { 12, "dragBadge3.tiff" }, { 100, "dragBadge4.tiff" }, { 1000, "dragBadge5.tiff" },
        { 123456, "dragBadge5.tiff" } };
    for (const auto& [count, name] : table)
        EXPECT_EQ(QVItemDragPasteboard::badgeImageNameForCount(count), QString::fromUtf8(name)) << count;
}

TEST(Pasteboard, ListDragImageOnlyForSeveralRowsUnderThePointer)
{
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

} // namespace
