// The list's cells and column headers: what each draws where, from their geometry.
#include "GridTestKit.h"
#include "core/QVMediaItem.h"
#include "views/Controls/QVNamedImage.h"
#include "views/List/QVControlsCell.h"
#include "views/List/QVProgressLevelIndicatorCell.h"
#include "views/List/QVTextImageCell.h"
#include "views/List/iTableColumnHeaderCell.h"
#include "views/List/iTableSelectedColumnHeaderCell.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The frame starts away from the origin, so a mark rectangle that ignored the frame's left or top
// edge would miss the expected values. It spans x 10 to 50 and y 20 to 38.
const QRectF kFrame(10, 20, 40, 18);

// Each row feeds a type, state and two flags to marksFor and compares the whole list, so the order
// of the marks counts as well as their geometry. A restricted item shows its mark in states 3 and
// 4 but not in state 0, and the video mark needs both a video item and the downloads or favourites
// flag.
TEST(ListCells, StateControlsShowTheItemsMarks)
{
    // The left half of the frame at full height: 20 of 40 points wide.
    const QVListCellMark newMark { QStringLiteral("download_alert.tif"), QRectF(10, 20, 20, 18), false };
    // Placed 20 points in and 1 down, with an empty size and the last field true, unlike the other
    // two marks.
    const QVListCellMark restricted { QStringLiteral("Restricted_Video_Icon16.png"), QRectF(30, 21, 0, 0), true };
    // Centred in the frame: insets of 11 and 2 points give 10 + 11 = 21, 20 + 2 = 22, and a size
    // of 18 by 14.
    const QVListCellMark video { QStringLiteral("videoicon.tif"), QRectF(21, 22, 18, 14), false };
    const struct {
        int type;
        int state;
        bool isRestricted;
        bool downloadsOrFavourites;
        QList<QVListCellMark> marks;
    } cases[] = {
        { QVMediaItem::kVideoItem, 4, true, false, { restricted } },
        { QVMediaItem::kVideoItem, 3, false, false, { newMark } },
        { QVMediaItem::kVideoItem, 3, true, false, { newMark, restricted } },
        { QVMediaItem::kVideoItem, 0, true, false, {} },
        { QVMediaItem::kVideoItem, 0, false, true, { video } },
        { QVMediaItem::kPhotoItem, 0, false, true, {} },
        { QVMediaItem::kVideoItem, 3, false, true, { newMark, video } },
    };
    for (const auto& c : cases) {
        const auto item = gridtest::siteItem(QStringLiteral("i"), c.type);
        item->setState(c.state);
        item->setIsRestricted(c.isRestricted);
        EXPECT_EQ(QVControlsCell::marksFor(*item, c.downloadsOrFavourites, kFrame), c.marks)
            << c.type << " state " << c.state << (c.isRestricted ? " restricted" : "");
    }
}

// The title gives up 80 points for a button, 20 for an alert and nothing in state 3. In the 300
// point frame the button starts at 230, 10 past the shortened title, and ends at 298, 2 short of
// the edge.
TEST(ListCells, TheTitleCellMakesRoomForItsButtonOrAlert)
{
    const QRectF frame(0, 36, 300, 18);
    const struct {
        int state;
        bool fileExists;
        bool network;
        QRectF title;
        QString button;
        QRectF buttonRect;
        // "Cancel" starts 18 points into the button and "Download" 10, so the origin depends on
        // the text.
        QPointF textOrigin;
        bool alert;
        bool networkBreak;
    } cases[] = {
        { 0, true, true, QRectF(0, 36, 220, 18), QStringLiteral("Download"), QRectF(230, 37, 68, 16), QPointF(240, 39),
            false, false },
        { 1, true, true, QRectF(0, 36, 220, 18), QStringLiteral("Cancel"), QRectF(230, 37, 68, 16), QPointF(248, 39),
            false, false },
        { 2, true, false, QRectF(0, 36, 220, 18), QStringLiteral("Cancel"), QRectF(230, 37, 68, 16), QPointF(248, 39),
            false, true },
        { 3, true, true, QRectF(0, 36, 300, 18), {}, {}, {}, false, false },
        { 4, false, true, QRectF(0, 36, 280, 18), {}, {}, {}, true, false },
    };
    for (const auto& c : cases) {
        const QVTextImageCell::Layout layout = QVTextImageCell::layoutFor(c.state, c.fileExists, c.network, frame);
        EXPECT_EQ(layout.titleRect, c.title) << c.state;
        // The table has no separate button flag: an empty text stands for a layout without one,
        // whose button rectangles are then left unchecked.
        EXPECT_EQ(layout.hasButton, !c.button.isEmpty()) << c.state;
        EXPECT_EQ(layout.buttonText, c.button) << c.state;
        if (layout.hasButton) {
            EXPECT_EQ(layout.buttonRect, c.buttonRect) << c.state;
            EXPECT_EQ(layout.buttonTextOrigin, c.textOrigin) << c.state;
        }
        EXPECT_EQ(layout.hasAlert, c.alert) << c.state;
        if (c.alert) {
            // The alert begins exactly where the title was cut, at 300 - 20 = 280, and leaves 10
            // points to the right edge.
            EXPECT_EQ(layout.alertRect, QRectF(280, 39, 10, 10));
        }
        EXPECT_EQ(layout.networkBreak, c.networkBreak) << c.state;
        if (c.networkBreak) {
            // This rectangle ends at 215 + 15 = 230, flush with the button, and so covers the last
            // 5 points of the 220 point title.
            EXPECT_EQ(layout.networkBreakRect, QRectF(215, 37, 15, 15));
        }
    }
}

TEST(ListCells, TheProgressBarIsInsetAndBounded)
{
    // An inset of 3 on every side turns 150 by 18 into 144 by 12.
    const QRectF bar = QVProgressLevelIndicatorCell::barFrame(QRectF(0, 0, 150, 18));
    EXPECT_EQ(bar, QRectF(3, 3, 144, 12));
    EXPECT_EQ(QVProgressLevelIndicatorCell::filledRect(bar, 0.5), QRectF(3, 3, 72, 12));
    // Levels outside 0 to 1 are clamped: 7.0 fills the bar without passing its end, and -1.0 gives
    // an empty rectangle rather than one of negative width.
    EXPECT_EQ(QVProgressLevelIndicatorCell::filledRect(bar, 7.0), bar);
    EXPECT_TRUE(QVProgressLevelIndicatorCell::filledRect(bar, -1.0).isEmpty());
}

// Dimension is the only title here whose alignment changes with sorting, from right to left, which
// is why the table keeps both columns.
TEST(ColumnHeaders, TitlesAlignByWhatTheColumnShows)
{
    const struct {
        QString title;
        Qt::Alignment plain;
        Qt::Alignment sorted;
    } cases[] = {
        { QStringLiteral("Name"), Qt::AlignLeft, Qt::AlignLeft },
        { QStringLiteral("Size"), Qt::AlignRight, Qt::AlignRight },
        { QStringLiteral("Duration"), Qt::AlignRight, Qt::AlignRight },
        { QStringLiteral("Time Remaining"), Qt::AlignRight, Qt::AlignRight },
        { QStringLiteral("Dimension"), Qt::AlignRight, Qt::AlignLeft },
        { QStringLiteral("Format"), Qt::AlignLeft, Qt::AlignLeft },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(iTableColumnHeaderCell(c.title).alignment(), c.plain) << c.title.toStdString();
        EXPECT_EQ(iTableSelectedColumnHeaderCell(c.title).alignment(), c.sorted) << c.title.toStdString();
    }
    // A null title is stored as a single space, so callers reading title() don't get an empty
    // string back.
    EXPECT_EQ(iTableColumnHeaderCell(QString()).title(), QStringLiteral(" "));
}

TEST(ColumnHeaders, TheSortedTitleEndsFivePointsBeforeTheArrow)
{
    const QRectF frame(100, 0, 65, 18);
    const QSizeF arrow = QSizeF(QVNamedImage::naturalSize(QStringLiteral("ascending")));
    // The expectations below are computed from this size, so the test stops here if either side is
    // negative.
    ASSERT_TRUE(arrow.isValid());
    const QRectF text = iTableColumnHeaderCell::textRect(frame);
    // The text is inset 5.4 points at each side, 65 - 10.8 = 54.2, which puts its right edge at
    // 159.6. QRectF equality is approximate, so rounding in these fractions does no harm.
    EXPECT_EQ(text, QRectF(105.4, 1, 54.2, 16));
    const QRectF arrowRect = iTableSelectedColumnHeaderCell::arrowRect(frame, arrow);
    EXPECT_EQ(arrowRect, QRectF(text.right() - arrow.width(), 5, arrow.width() - 2, arrow.height() - 1));
    const QRectF reduced = iTableSelectedColumnHeaderCell::reducedTextRect(frame, arrow);
    // The five points come off after the arrow's width less 2. For an arrow 10 wide the text ends
    // at 159.6 - 8 - 5 = 146.6, while the arrow starts at 149.6.
    EXPECT_DOUBLE_EQ(reduced.right(), text.right() - (arrow.width() - 2) - 5);

    iTableSelectedColumnHeaderCell cell(QStringLiteral("Size"));
    EXPECT_EQ(cell.arrowImageName(), QStringLiteral("ascending"));
    // A new cell starts with the ascending image; passing false switches it.
    cell.setSortIndicatorImage(false);
    EXPECT_EQ(cell.arrowImageName(), QStringLiteral("descending"));
}

TEST(ColumnHeaders, AnEmptySortedHeaderDrawsNoArrow)
{
    // The arrow's pixels differ from the header's grey; an empty title leaves the arrow's place plain.
    const auto draw = [](const QString& title) {
        QImage image(80, 18, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so without this fill the comparisons below
        // could differ by chance.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        iTableSelectedColumnHeaderCell cell(title);
        cell.drawWithFrame(painter, QRectF(0, 0, 80, 18), 80);
        // The return value is formed before locals are destroyed, so the painter has to let go of
        // the image explicitly first.
        painter.end();
        return image;
    };
    const QSizeF arrow = QSizeF(QVNamedImage::naturalSize(QStringLiteral("ascending")));
    // Rounding outwards keeps the pixels that the arrow covers only in part.
    const QRect arrowRect = iTableSelectedColumnHeaderCell::arrowRect(QRectF(0, 0, 80, 18), arrow).toAlignedRect();
    const QImage titled = draw(QStringLiteral("Size"));
    const QImage empty = draw(QString());
    EXPECT_NE(titled.copy(arrowRect), empty.copy(arrowRect));
    // Both samples come from the same row, so shading from top to bottom can't affect the result.
    EXPECT_EQ(empty.pixel(arrowRect.center()), empty.pixel(QPoint(20, arrowRect.center().y())));
}

} // namespace
