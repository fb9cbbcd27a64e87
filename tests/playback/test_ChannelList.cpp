/*
 * Checks the channel list from bare geometry up to the finished window. Static rectangle functions
 * are compared with exact numbers, a cell is drawn onto a black canvas, a list fed by RowSource is
 * rendered and sampled at single pixels, and the last test opens the list over a playing clip.
 * RowSource supplies the rows and counts the selection callbacks; grabOf turns a widget into an
 * image and saveGrab stores it. The pixel positions rest on rows 62 points tall, so another row
 * height needs other numbers here.
 */
#include "ChannelTestKit.h"

#include "support/TestUtil.h"

#include "platform/Localization.h"
#include "playback/Channel/QVChannelTableView.h"
#include "playback/Channel/QVInfoTextView.h"
#include "playback/Channel/QVOverLayWindow.h"

#include <QDir>
#include <QPainter>
#include <QTest>
#include <QToolButton>

using channeltest::ChannelModeTest;

namespace {

QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

// Grabs go to a folder of their own so that a person can look at every row state.
void saveGrab(const QImage& image, const QString& name)
{
    // The names are fixed, so a later run overwrites the earlier pictures. The results of mkpath
    // and save are not looked at: the assertions use the image in memory, and a folder that can't
    // be written fails no test.
    const QString folder = QDir::temp().filePath(QStringLiteral("quorvel-channel-rows"));
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// A list that draws only what the test gives it.
class RowSource : public QVChannelTableDataSource {
public:
    int numberOfRowsInTableView(QVChannelTableView*) override { return rows; }
    void willDisplayCell(QVChannelTableView*, QVChannelTableCell& cell, int row) override
    {
        cell.setImage(thumbnail);
        cell.setItemRestricted(restricted.contains(row));
        cell.settingPrimaryTextToCell(QStringLiteral("Row %1").arg(row));
        // The time is built from the row so that rows can be told apart: row 0 gives 02:00, row 1
        // gives 02:07, row 3 gives 02:21. With photo set, the cell gets no second line.
        if (!photo)
            cell.settingSecondaryTextForCell(QStringLiteral("02:%1").arg(row * 7, 2, 10, QLatin1Char('0')));
    }
    void willDisplayPlayInfoCell(QVChannelTableView*, QVPlayInfoCell&, int) override { }
    // Counted apart from the callback below because the triggers differ: selectRow() reports the
    // finished change, while a mouse click also reports the change in progress.
    void tableViewSelectionIsChanging(QVChannelTableView*) override { ++changing; }
    void tableViewSelectionDidChange(QVChannelTableView*) override { ++changed; }

    int rows = 4;
    QImage thumbnail;
    QList<int> restricted;
    bool photo = false;
    int changing = 0;
    int changed = 0;
};

QImage grabOf(QWidget& widget)
{
    // The list is translucent: put it on the black of a full-screen display as the user sees it.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    // DrawChildren alone leaves out DrawWindowBackground, which render() includes by default; the
    // window background could otherwise cover the black filled in above.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

// Eight rows have seven separators, below rows 0 to 6, and -1 means no selection. A selected row
// loses the separator below it and the one above, which belongs to the previous row: selecting 3
// drops 2 and 3, selecting 0 drops just 0, selecting 7 drops just 6.
TEST(ChannelListGeometry, NoSeparatorTouchesTheSelectedRow)
{
    const double height = 8 * 62;
    const struct {
        int selected;
        QList<int> rows;
    } cases[] = {
        { -1, { 0, 1, 2, 3, 4, 5, 6 } },
        { 0, { 1, 2, 3, 4, 5, 6 } },
        { 3, { 0, 1, 4, 5, 6 } },
        { 7, { 0, 1, 2, 3, 4, 5 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVChannelTableView::separatorRows(height, 0, c.selected), c.rows) << c.selected;
}

// The selection is inset by 2 at the left and right. Row 3 keeps its top at 186 and ends at 246,
// two points short of the row; row 0 starts at 2, keeps the full 62 and so ends at 64, two points
// into row 1.
TEST(ChannelListGeometry, RowZerosSelectionSitsTwoPointsLower)
{
    const QRectF row0(0, 0, 400, 62);
    const QRectF row3(0, 186, 400, 62);
    EXPECT_EQ(QVChannelTableView::selectionRect(row0, 0), QRectF(2, 2, 396, 62));
    EXPECT_EQ(QVChannelTableView::selectionRect(row3, 3), QRectF(2, 186, 396, 60));
}

TEST(ChannelListGeometry, ThumbnailsAreScaledToFiftyPointsAndCentred)
{
    const QRectF frame(0, 62, 400, 62);
    const QRectF area = QVChannelTableCell::thumbnailRect(frame);
    EXPECT_EQ(area, QRectF(10, 72, 60, 40));
    EXPECT_EQ(QVChannelTableCell::textRect(frame), QRectF(75, 72, 320, 20));
    const struct {
        // The longer side becomes 50 and the result is centred on the area's middle, (40, 92). A
        // 120 x 90 image becomes 50 x 37.5 at y = 92 - 18.75 = 73.25. A portrait image starts at y
        // = 67, above the area's top of 72, and a 20 x 10 image is enlarged.
        QSizeF image;
        QRectF drawn;
    } cases[] = {
        { { 120, 90 }, { 15, 73.25, 50, 37.5 } },
        { { 90, 120 }, { 21.25, 67, 37.5, 50 } },
        { { 20, 10 }, { 15, 79.5, 50, 25 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(QVChannelTableCell::drawnThumbnailRect(c.image, area), c.drawn) << c.image.width();
    EXPECT_EQ(QVChannelTableCell::badgeRect(area), QRectF(25, 77, 30, 30));
}

TEST(ChannelListCell, TheSecondLineShowsOnlyInTheDrawAfterItWasSet)
{
    QVChannelTableCell cell;
    cell.settingSecondaryTextForCell(QStringLiteral("03:10"));
    // An empty string doesn't erase the text set before; drawing the cell does. A caller therefore
    // has to set the second line again before the next draw.
    cell.settingSecondaryTextForCell(QString());
    EXPECT_EQ(cell.secondaryText(), QStringLiteral("03:10"));
    QImage canvas(400, 62, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        cell.drawWithFrame(painter, QRectF(0, 0, 400, 62));
    }
    EXPECT_TRUE(cell.secondaryText().isEmpty());
}

TEST(ChannelListCell, TheRestrictedBadgeNeedsAThumbnail)
{
    auto drawn = [](bool withThumbnail) {
        QVChannelTableCell cell;
        cell.setItemRestricted(true);
        if (withThumbnail) {
            QImage thumb(120, 90, QImage::Format_RGB32);
            // A black thumbnail on a black canvas: a pixel of another colour at the badge's
            // centre, here (40, 30), can come from the badge alone.
            thumb.fill(Qt::black);
            cell.setImage(thumb);
        }
        QImage canvas(400, 62, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        QPainter painter(&canvas);
        cell.drawWithFrame(painter, QRectF(0, 0, 400, 62));
        painter.end();
        return canvas.pixelColor(
            QVChannelTableCell::badgeRect(QVChannelTableCell::thumbnailRect(QRectF(0, 0, 400, 62))).center().toPoint());
    };
    EXPECT_NE(drawn(true), QColor(Qt::black));
    EXPECT_EQ(drawn(false), QColor(Qt::black));
}

TEST(ChannelList, DrawsEachRowState)
{
    RowSource source;
    QImage thumb(120, 90, QImage::Format_RGB32);
    thumb.fill(QColor(70, 130, 180));
    source.thumbnail = thumb;
    source.restricted = { 2 };
    QVChannelTableView list;
    list.resize(520, 4 * 62);
    list.setDataSource(&source);
    list.reloadData();

    const QImage plain = grabOf(list);
    saveGrab(plain, QStringLiteral("rows-no-selection"));
    // A separator below row 0, white; the background between, dark.
    EXPECT_GT(plain.pixelColor(200, 62).lightness(), 200);
    // Row 0 covers y = 0 to 61, so the separator asserted above lies on the first pixel line of
    // row 1, and y = 40 is plain background.
    EXPECT_LT(plain.pixelColor(200, 40).lightness(), 60);

    list.selectRow(1);
    EXPECT_EQ(source.changed, 1);
    const QImage selected = grabOf(list);
    saveGrab(selected, QStringLiteral("row-selected"));
    // The selection's blue, and no separators next to it.
    EXPECT_GT(selected.pixelColor(200, 62 + 55).blue(), selected.pixelColor(200, 62 + 55).red() + 40);
    // With row 1 selected, the lines at 62 and 124 are its own edges and must be gone, while the
    // one at 186, below row 2, has to stay.
    EXPECT_LT(selected.pixelColor(200, 62).lightness(), 200);
    EXPECT_LT(selected.pixelColor(200, 124).lightness(), 200);
    EXPECT_GT(selected.pixelColor(200, 186).lightness(), 200);

    list.selectRow(0);
    saveGrab(grabOf(list), QStringLiteral("row-0-selected"));
    // Row 2 starts at y = 2 * 62 = 124, which makes this crop the restricted row.
    saveGrab(grabOf(list).copy(0, 124, 520, 62), QStringLiteral("row-restricted"));

    source.photo = true;
    source.thumbnail = thumb.scaled(90, 120);
    list.update();
    saveGrab(grabOf(list), QStringLiteral("rows-photo-portrait"));

    // A click picks a row and says so while it changes.
    QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(100, 3 * 62 + 10));
    EXPECT_EQ(list.selectedRow(), 3);
    // Two selectRow() calls came before the click, yet the count is 1: selecting from code doesn't
    // report a change in progress.
    EXPECT_EQ(source.changing, 1);
}

TEST(ChannelList, TheBubbleIsGreyWithWhiteText)
{
    QVInfoTextView bubble;
    bubble.resize(400, 45);
    bubble.setString(QStringLiteral("A walk along the harbour at dusk, with the boats coming in."));
    const QImage image = grabOf(bubble);
    saveGrab(image, QStringLiteral("info-bubble"));
    // A point near the bottom right corner, inside the border and away from the text, so that the
    // grey fill itself is measured.
    const QColor inside = image.pixelColor(380, 40);
    EXPECT_NEAR(inside.redF(), 0.298, 0.02);
    EXPECT_GT(image.pixelColor(0, 20).lightness(), 200) << "the white border";
}

TEST_F(ChannelModeTest, TheChannelWindowShowsTheChannelOverThePlayback)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 5, L("All_Videos"));
    videos->objectAtIndex(3)->setIsRestricted(true);
    videos->objectAtIndex(1)->setDescription(QStringLiteral("Sunset over the bay, filmed from the pier."));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(1), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    mode->displayInfo();
    ASSERT_TRUE(mode->isInfoWindowVisible());
    QWidget* window = mode->channelWindow();
    QImage image = grabOf(*window);
    // The bubble is a window of its own: draw it where it stands over the channel window.
    QPainter painter(&image);
    // Both geometries are in screen coordinates; their difference is the bubble's place inside the
    // channel window's image.
    painter.drawImage(
        mode->infoWindow()->geometry().topLeft() - window->geometry().topLeft(), grabOf(*mode->infoWindow()));
    painter.end();
    saveGrab(image, QStringLiteral("channel-window"));
    // The play and info buttons sit on the selected row.
    const QRect selectedRow = mode->tableView()->rectOfRow(1);
    // The playing clip has index 1 and the list starts at 0, so row 1 is the selected one.
    EXPECT_TRUE(selectedRow.intersects(mode->playButton()->parentWidget()->geometry()));
    EXPECT_TRUE(mode->playButton()->isVisible());
}
