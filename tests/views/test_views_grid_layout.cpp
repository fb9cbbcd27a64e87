/*
 * Checks the grid's arithmetic and its selection list on plain values, without showing a widget. A
 * layout manager takes a cell size from the zoom, and a fit to a visible rectangle and an item
 * count then fixes the columns, the rows and the cell width. Cell rectangles, hit indexes and
 * visible ranges rest on that fit, so the tests that read them fit first. The selection array is
 * independent of the layout and holds bare item indexes.
 */
#include "views/Grid/QVSelectionIndexArray.h"
#include "views/Grid/QVThumbnailViewLayoutManager.h"

#include <gtest/gtest.h>

namespace {

TEST(GridLayout, FitTable)
{
    // Columns are the whole cells that fit the width, capped by the item count, and rows round up:
    // 600 / 185 gives 3 columns, 10 items need 4 rows, and 4 * 185 = 740. The height never falls
    // below the visible 400.
    const struct {
        float cell;
        double width, height;
        int count;
        int columns, rows;
        double frameHeight, cellWidth;
    } cases[] = {
        { 185, 600, 400, 10, 3, 4, 740, 185 }, // rows below the visible height
        { 185, 600, 400, 2, 2, 1, 400, 185 }, // fewer items than columns: the visible height
        { 300, 400, 400, 3, 1, 3, 900, 400 }, // a lone wide column stretches to the width
        { 300, 700, 400, 3, 2, 2, 600, 300 }, // two columns: no stretch
        { 250, 400, 400, 3, 1, 3, 750, 250 }, // 250 is not above the stretch limit
        { 185, 100, 400, 5, 1, 5, 925, 185 }, // narrower than a cell: still one column
        { 180, 1280, 800, 100000, 7, 14286, 14286.0 * 180, 180 }, // many items, same arithmetic
    };
    for (const auto& c : cases) {
        QVThumbnailViewLayoutManager layout;
        layout.setLayoutOnZoomValue(c.cell);
        const QSizeF size = layout.updateGridSizeWithViewToFit(QRectF(0, 0, c.width, c.height), c.count);
        EXPECT_EQ(layout.noOfColums(), c.columns) << c.cell << " in " << c.width;
        EXPECT_EQ(layout.noOfRows(), c.rows) << c.cell << " in " << c.width;
        EXPECT_DOUBLE_EQ(size.width(), c.width);
        EXPECT_DOUBLE_EQ(size.height(), c.frameHeight) << c.cell << " in " << c.width;
        EXPECT_FLOAT_EQ(layout.thumbnailWidth(), c.cellWidth);
        EXPECT_FLOAT_EQ(layout.thumbnailHeight(), c.cell); // a stretched cell is wider than high
    }
}

TEST(GridLayout, NoItemsGiveNoRowsAndTheVisibleSize)
{
    QVThumbnailViewLayoutManager layout;
    const QSizeF size = layout.updateGridSizeWithViewToFit(QRectF(0, 0, 600, 400), 0);
    EXPECT_EQ(size, QSizeF(600, 400));
    EXPECT_EQ(layout.noOfRows(), 0);
    EXPECT_TRUE(layout.imageIndexRangeInRectFromSumOfMedias(QRectF(0, 0, 600, 400), 0).empty);
}

TEST(GridLayout, ZoomTruncatesAndDefaultsComeBack)
{
    QVThumbnailViewLayoutManager layout;
    layout.setLayoutOnZoomValue(180.7f);
    EXPECT_FLOAT_EQ(layout.thumbnailWidth(), 180.0f);
    EXPECT_FLOAT_EQ(layout.thumbnailHeight(), 180.0f);
    // Only the width changes here; the height keeps the 180 that the zoom gave both sides.
    layout.setThumbnailWidthTo(99.9f);
    EXPECT_FLOAT_EQ(layout.thumbnailWidth(), 99.0f);
    EXPECT_FLOAT_EQ(layout.thumbnailHeight(), 180.0f);
    layout.setTheThumbnailDimmensionToDefaultValue();
    EXPECT_FLOAT_EQ(layout.thumbnailWidth(), 185.0f);
    layout.setLayoutOnZoomValue(0.0f);
    layout.setToDefaults();
    EXPECT_FLOAT_EQ(layout.thumbnailWidth(), 185.0f);
    EXPECT_FLOAT_EQ(layout.thumbnailHeight(), 185.0f);
}

TEST(GridLayout, CellRectangleAndIndexAtPointTable)
{
    // The index splits into row and column by the column count: with 3 columns item 9 is row 3,
    // column 0, so y is 3 * 185 = 555.
    const struct {
        float cell;
        double width;
        unsigned index;
        QRectF rect;
    } cells[] = {
        { 185, 600, 0, QRectF(0, 0, 185, 185) }, { 185, 600, 4, QRectF(185, 185, 185, 185) },
        { 185, 600, 9, QRectF(0, 555, 185, 185) }, { 200, 1280, 13, QRectF(200, 400, 200, 200) }, // 6 columns
    };
    for (const auto& c : cells) {
        QVThumbnailViewLayoutManager layout;
        layout.setLayoutOnZoomValue(c.cell);
        layout.updateGridSizeWithViewToFit(QRectF(0, 0, c.width, 400), 1000);
        EXPECT_EQ(layout.imagePositionOnScreen(c.index), c.rect) << c.index;
        EXPECT_EQ(layout.imageIndexAtPoint(c.rect.center()), c.index) << c.index;
    }

    QVThumbnailViewLayoutManager layout;
    layout.updateGridSizeWithViewToFit(QRectF(0, 0, 600, 400), 10);
    // A point above and left of the grid still gives item 0, so an index alone does not prove a
    // hit.
    EXPECT_EQ(layout.imageIndexAtPoint(QPointF(-5, -5)), 0u);
    EXPECT_EQ(layout.imageIndexAtPoint(QPointF(184.9, 184.9)), 0u);
    EXPECT_EQ(layout.imageIndexAtPoint(QPointF(185, 0)), 1u);
    // Right of the last column lands in the next row: callers check it against the picture.
    EXPECT_EQ(layout.imageIndexAtPoint(QPointF(590, 10)), 3u);
}

TEST(GridLayout, VisibleRangeTable)
{
    // An inclusive range ends at location + length, so loops over it need <=. At y 370 the first
    // row is 370 / 185 = 2, which begins with item 6.
    const struct {
        QRectF rect;
        int count;
        unsigned location, length;
        bool empty;
    } cases[] = {
        { QRectF(0, 0, 600, 400), 10, 0, 9, false }, // length is a difference: 0 through 9
        { QRectF(0, 0, 600, 400), 8, 0, 7, false }, // clamped to the last item
        { QRectF(0, 370, 600, 400), 100, 6, 9, false }, // rows 2 to 4, the last one partly shown
        { QRectF(0, 1850, 600, 400), 10, 0, 0, true }, // a stale scroll position past a shrunken list
        { QRectF(0, 0, 600, 400), 0, 0, 0, true },
    };
    for (const auto& c : cases) {
        QVThumbnailViewLayoutManager layout;
        // The fit gets at least one item, so the last case has a laid-out row and its empty range
        // comes from the count of 0 passed to the query.
        layout.updateGridSizeWithViewToFit(QRectF(0, 0, 600, 400), std::max(c.count, 1));
        const QVIndexRange range = layout.imageIndexRangeInRectFromSumOfMedias(c.rect, c.count);
        EXPECT_EQ(range.empty, c.empty) << c.rect.y() << "/" << c.count;
        if (!c.empty) {
            EXPECT_EQ(range.location, c.location) << c.rect.y() << "/" << c.count;
            EXPECT_EQ(range.length, c.length) << c.rect.y() << "/" << c.count;
        }
    }
}

TEST(GridLayout, RowsToZeroEmptiesEveryCellUntilTheNextFit)
{
    QVThumbnailViewLayoutManager layout;
    layout.updateGridSizeWithViewToFit(QRectF(0, 0, 600, 400), 10);
    // Zero rows make the lookup return a null rectangle even for item 0, until a fit with the same
    // size and count restores them.
    layout.setRowsToZero();
    EXPECT_TRUE(layout.imagePositionOnScreen(0).isNull());
    EXPECT_TRUE(layout.imagePositionOnScreen(7).isNull());
    layout.updateGridSizeWithViewToFit(QRectF(0, 0, 600, 400), 10);
    EXPECT_EQ(layout.imagePositionOnScreen(7), QRectF(185, 370, 185, 185));
}

TEST(GridSelection, KeepsTheOrderOfAddingWithoutDuplicates)
{
    QVSelectionIndexArray selection;
    EXPECT_TRUE(selection.add(5));
    EXPECT_TRUE(selection.add(2));
    EXPECT_FALSE(selection.add(5));
    EXPECT_FALSE(selection.add(-1));
    // The bounds come in reverse and both ends count: 2 is already held and keeps its place, then
    // 3 and 4 are appended.
    selection.addRange(4, 2);
    EXPECT_EQ(selection.indexes(), (std::vector<int> { 5, 2, 3, 4 }));
    EXPECT_EQ(selection.first(), 5);
    EXPECT_TRUE(selection.remove(2));
    EXPECT_FALSE(selection.contains(2));
    EXPECT_FALSE(selection.remove(2));
    EXPECT_EQ(selection.indexes(), (std::vector<int> { 5, 3, 4 }));
    // The argument is an item count, not a last index: 4 selects 0 through 3 and replaces the
    // earlier order.
    selection.selectAll(4);
    EXPECT_EQ(selection.indexes(), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_TRUE(selection.contains(3));
    EXPECT_FALSE(selection.contains(4));
    selection.clear();
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.first(), -1);
    EXPECT_FALSE(selection.contains(0));
}

} // namespace
