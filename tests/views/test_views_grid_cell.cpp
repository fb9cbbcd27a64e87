/*
 * Checks how one grid cell is measured, hit-tested and painted. QVCellGeometry turns the cell's
 * rectangle into the places of its parts, and the tests take their mouse points and probed pixels
 * from those. The drawer's one drawing call both paints and returns a hit code; with a null
 * painter it only answers the hit. What it shows depends on switches set on the drawer beforehand,
 * on the item's state and on what the fixture's delegate returns. Cached thumbnails are stored by
 * item id in a shared manager, so each test uses ids of its own.
 */
#include "GridTestKit.h"
#include "views/Grid/QVItemDrawClass.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using gridtest::siteItem;
using gridtest::solidImage;

namespace {

// Stands in for the grid when the drawer asks about its surroundings. Tests change the two public
// fields between draws to choose the collection type and the full-size image.
class CellDelegate : public QVItemDrawDelegate {
public:
    int shownAggregateType() const override { return collectionType; }
    QImage getOriginalImageForItem(const std::shared_ptr<QVMediaItem>&) override { return original; }
    std::shared_ptr<QVThumbnailImageReceiver> thumbnailReceiver() override { return nullptr; }
    // 4 is a user collection, as the hit table below names it.
    int collectionType = 4;
    QImage original;
};

const QRectF kCell(0, 0, 185, 185);

// A downloaded item whose file exists and whose real thumbnail is cached.
std::shared_ptr<QVMediaItem> downloadedItem(const QString& id, int type, const QString& file, int state = 3)
{
    auto item = siteItem(id, type);
    item->setFilePath(file);
    item->setState(state);
    // Stored under the item's own id, which is the key for looking it up again. The flag is then
    // set by hand, because no fetch runs that would set it.
    QVMediaItem::thumbnailsManager()->setDownloadedThumbnailImageForItemWithKey(
        solidImage(QSize(160, 120), Qt::darkCyan), id);
    item->setIsActualThumbnailImage(true);
    return item;
}

class GridCell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // The file only has to exist, so one byte is enough; these tests do not play it.
        mFile = mDir.filePath(QStringLiteral("clip.mp4"));
        QFile file(mFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QImage render(QVItemDrawClass& drawer, const std::shared_ptr<QVMediaItem>& item, bool selected, bool create = true,
        bool keepGlow = false)
    {
        QImage image(185, 185, QImage::Format_ARGB32_Premultiplied);
        // Magenta appears nowhere in a cell, so a pixel the drawer leaves untouched shows up in a
        // colour comparison.
        image.fill(Qt::magenta);
        QPainter painter(&image);
        // The null point means no mouse position. The hit code is dropped, as callers of render()
        // want only the picture.
        drawer.drawStateAndControlsForItem(&painter, item, kCell, QPointF(), selected, mDelegate, create, keepGlow);
        return image;
    }
    QTemporaryDir mDir;
    QString mFile;
    CellDelegate mDelegate;
};

TEST_F(GridCell, GeometryOfA185PointCell)
{
    // The insets build on each other: 6 off the cell leaves 173, the caption takes 39 and leaves a
    // picture 134 high, 3 more on each side gives the well and 0.75 more the frame, 126.5 high.
    const QVCellGeometry g = QVCellGeometry::forCell(kCell, true);
    EXPECT_EQ(g.inner, QRectF(6, 6, 173, 173));
    EXPECT_EQ(g.picture, QRectF(6, 6, 173, 134));
    EXPECT_EQ(g.caption, QRectF(6, 140, 173, 39));
    EXPECT_EQ(g.well, QRectF(9, 9, 167, 128));
    EXPECT_EQ(g.frame, QRectF(9.75, 9.75, 165.5, 126.5));
    // The bar's height is what the frame has beyond 96: 126.5 - 96 = 30.5 here. In a 300 point
    // cell the frame is 241.5 high, which gives 145.5.
    EXPECT_EQ(g.wideBar, QRectF(10.75, 96.25, 163.5, 30.5));
    EXPECT_EQ(g.leftButton, QRectF(15.75, 100.25, 72.75, 22.5));
    EXPECT_EQ(g.rightButton, QRectF(98.5, 100.25, 70.75, 22.5));
    EXPECT_EQ(g.title, QRectF(9, 140, 93, 12));
    EXPECT_EQ(g.info, QRectF(106, 140, 70, 39));
    // The second argument keeps room for the info text on the right. Without it the title gets 171
    // instead of 93.
    EXPECT_EQ(QVCellGeometry::forCell(kCell, false).title, QRectF(9, 140, 171, 12));
    // The buttons grow with the cell.
    EXPECT_DOUBLE_EQ(QVCellGeometry::forCell(QRectF(0, 0, 300, 300), true).wideBar.height(), 300 - 12 - 39 - 7.5 - 96);
}

TEST_F(GridCell, PictureRectangles)
{
    const QVCellGeometry g = QVCellGeometry::forCell(kCell, true);
    // Portrait: 134 high, then squeezed to the frame's height without changing its width.
    const QRectF tall = g.thumbnailRect(QSizeF(100, 200));
    // A 100 by 200 picture brought to the picture area's height of 134 is 67 wide. Only the height
    // is then cut to the frame's 126.5, so the proportions are no longer exact.
    EXPECT_DOUBLE_EQ(tall.width(), 67);
    EXPECT_DOUBLE_EQ(tall.height(), 126.5);
    EXPECT_DOUBLE_EQ(tall.y(), 9.75);
    // Landscape: as wide as the frame, centred.
    const QRectF wide = g.thumbnailRect(QSizeF(200, 100));
    // 200 by 100 at the frame's width of 165.5 is half as high, 82.75, and the spare height is
    // shared above and below.
    EXPECT_DOUBLE_EQ(wide.width(), 165.5);
    EXPECT_DOUBLE_EQ(wide.height(), 82.75);
    EXPECT_DOUBLE_EQ(wide.center().y(), g.frame.center().y());
    // Full images never enlarge.
    EXPECT_EQ(g.fullImageRect(QSizeF(40, 30)).size(), QSizeF(40, 30));
    // A larger image shrinks to the frame in its own proportions, while the 40 by 30 one above
    // keeps its size.
    EXPECT_EQ(g.fullImageRect(QSizeF(1000, 500)).size(), QSizeF(165.5, 82.75));
    EXPECT_EQ(QVItemDrawClass::sizeFromDimension(QStringLiteral("640x480")), QSizeF(640, 480));
    // Text without an "x" gives an empty size, so callers have to expect 0 by 0.
    EXPECT_EQ(QVItemDrawClass::sizeFromDimension(QStringLiteral("640")), QSizeF(0, 0));
    // Both sides grow by the same factor, here 2, to bring 100 up to 200.
    EXPECT_EQ(QVItemDrawClass::scaledSizeWithSize(QSizeF(50, 100), 200), QSizeF(100, 200));
}

// Ties each hit code to what lies under the mouse: 1 is the picture, 2 stream, 3 play or quick
// look, 4 cancel, 6 download and 0 nothing. Each case is asked twice, without and with a painter.
TEST_F(GridCell, HitCodeTable)
{
    const QImage thumb = solidImage(QSize(160, 120), Qt::darkGreen);
    const QVCellGeometry g = QVCellGeometry::forCell(kCell, true);
    const QPointF stream = g.leftButton.center();
    const QPointF download = g.rightButton.center();
    const QPointF middle = g.frame.center();
    // This is (92.5, 111.25), in the gap between the two buttons, which runs from x = 88.5 to
    // 98.5. Only a control that spans the middle can answer there.
    const QPointF bar(g.frame.center().x(), g.frame.bottom() - 30 + 5); // inside the centred bar

    struct Case {
        const char* name;
        int type;
        int state;
        int collection;
        bool network;
        // False stands for a grid that is being scrolled, when the controls are not made and so
        // cannot be hit.
        bool create;
        // Sets both the play and the quick look switch, since a case shows just one of the two.
        bool playButton;
        QPointF point;
        int hit;
    };
    // Several cases differ in a single value. At the same point a hidden play button lets the hit
    // fall through to the picture, 3 becoming 1. Cancel takes the place of download in states 1
    // and 2, and losing the network turns both buttons of a new video into 0.
    const Case cases[] = {
        { "downloaded picture in the trash", 0, 3, 6, true, true, true, middle, 0 },
        { "downloaded picture in a user collection", 0, 3, 4, true, true, true, middle, 1 },
        { "play button", 0, 4, 4, true, true, true, bar, 3 },
        { "play button hidden", 0, 4, 4, true, true, false, bar, 1 },
        { "stream", 0, 0, 0, true, true, true, stream, 2 },
        { "download", 0, 0, 0, true, true, true, download, 6 },
        { "cancel", 0, 1, 0, true, true, true, download, 4 },
        { "cancel paused", 0, 2, 0, true, true, true, download, 4 },
        { "offline stream", 0, 0, 0, false, true, true, stream, 0 },
        { "offline download", 0, 0, 0, false, true, true, download, 0 },
        { "while scrolling", 0, 0, 0, true, false, true, download, 0 },
        { "no point", 0, 0, 0, true, true, true, QPointF(), 0 },
        { "photo download", 1, 0, 0, true, true, true, bar, 6 },
        { "photo quick look", 1, 3, 5, true, true, true, bar, 3 },
        { "burn collection", 0, 3, 7, true, true, true, bar, 0 },
    };
    for (const Case& c : cases) {
        // From state 3 on an item counts as downloaded, so it needs a file that exists and a
        // cached thumbnail. Lower states use an item from the site that already has its picture.
        // The case name in the id keeps the cached thumbnails apart.
        auto item = c.state >= 3
            ? downloadedItem(QStringLiteral("hit-%1").arg(QLatin1String(c.name)), c.type, mFile, c.state)
            : siteItem(QStringLiteral("hit-%1").arg(QLatin1String(c.name)), c.type, thumb);
        if (c.state < 3)
            item->setState(c.state);
        // A new drawer for each case, so no switch carries over from the one before.
        QVItemDrawClass drawer;
        drawer.setNetworkStatusTo(c.network);
        // The hover is on in every case; without it the buttons would not answer at all.
        drawer.setGlowPreviewButton(true);
        drawer.setPlayButtonShowState(c.playButton);
        drawer.setQuicklookButtonShowState(c.playButton);
        mDelegate.collectionType = c.collection;
        EXPECT_EQ(
            drawer.drawStateAndControlsForItem(nullptr, item, kCell, c.point, false, mDelegate, c.create, false), c.hit)
            << c.name;
        // Painting answers the same as the hit test alone.
        QImage image(185, 185, QImage::Format_ARGB32_Premultiplied);
        // Only the returned code counts here, so the image is neither filled nor looked at.
        QPainter painter(&image);
        EXPECT_EQ(drawer.drawStateAndControlsForItem(&painter, item, kCell, c.point, false, mDelegate, c.create, false),
            c.hit)
            << c.name;
    }
}

TEST_F(GridCell, TheButtonsWordsStayInsideTheirButtons)
{
    const QVCellGeometry g = QVCellGeometry::forCell(kCell, true);
    QVItemDrawClass drawer;
    drawer.setNetworkStatusTo(true);
    drawer.setGlowPreviewButton(true);
    // The picture is black, so light pixels in the strip searched below could only come from
    // lettering.
    auto item = siteItem(QStringLiteral("words"), 0, solidImage(QSize(160, 120), Qt::black));
    const QImage cell = render(drawer, item, false);
    // The words are drawn light over the dark well: none of them lies right of the Download button.
    int light = 0;
    // The strip runs from x = 170, just past the button's right edge at 169.25, to the cell's last
    // column at 184, over the button's height.
    for (int x = int(g.rightButton.right()) + 1; x < int(kCell.right()); ++x)
        for (int y = int(g.rightButton.top()); y < int(g.rightButton.bottom()); ++y)
            light += qGray(cell.pixel(x, y)) > 140 ? 1 : 0;
    EXPECT_EQ(light, 0);

    // A word too wide for the room left takes a smaller face, down to a floor.
    QFont face;
    face.setPixelSize(10);
    const QString word = QStringLiteral("Download");
    // The room is worked out from the face in use, six less than the word needs at 10 pixels. The
    // word is thus too wide whichever font the machine supplies.
    const double room = QFontMetricsF(face).horizontalAdvance(word) - 6;
    const QFont fitted = QVItemDrawClass::labelFont(face, word, room);
    EXPECT_LT(fitted.pixelSize(), 10);
    EXPECT_LE(QFontMetricsF(fitted).horizontalAdvance(word), room);
    // With room to spare the size stays as it was: the face is made smaller, not larger.
    EXPECT_EQ(QVItemDrawClass::labelFont(face, word, 500).pixelSize(), 10);
}

// The overlay needs both a real thumbnail and the hover. The same point over the Download button
// is asked each time, so only these conditions decide the answer.
TEST_F(GridCell, NoOverlayWithoutTheRealThumbnailOrTheHover)
{
    QVItemDrawClass drawer;
    drawer.setNetworkStatusTo(true);
    const QPointF download = QVCellGeometry::forCell(kCell, true).rightButton.center();
    // This item has no thumbnail, so even with the hover on there is no button to hit.
    auto placeholder = siteItem(QStringLiteral("no-thumb"), 0);
    drawer.setGlowPreviewButton(true);
    EXPECT_EQ(
        drawer.drawStateAndControlsForItem(nullptr, placeholder, kCell, download, false, mDelegate, true, false), 0);
    auto loaded = siteItem(QStringLiteral("thumb"), 0, solidImage(QSize(40, 30), Qt::red));
    drawer.setGlowPreviewButton(false);
    EXPECT_EQ(drawer.drawStateAndControlsForItem(nullptr, loaded, kCell, download, false, mDelegate, true, false), 0);
    // The last argument keeps the overlay up with the hover switched off, so the download button
    // answers again.
    EXPECT_EQ(drawer.drawStateAndControlsForItem(nullptr, loaded, kCell, download, false, mDelegate, true, true), 6);
}

TEST_F(GridCell, PixelsOfFillSelectionAndProgress)
{
    QVItemDrawClass drawer;
    drawer.setNetworkStatusTo(true);
    auto item = siteItem(QStringLiteral("pixels"), 0, solidImage(QSize(160, 120), Qt::black));
    QImage plain = render(drawer, item, false);
    // This point lies in the 6 point margin. Being black and not magenta, it shows that the drawer
    // fills the whole cell and not just the picture.
    EXPECT_EQ(QColor(plain.pixel(2, 2)), QColor(Qt::black));
    EXPECT_EQ(QColor(plain.pixel(6, 70)), QColor(Qt::black));

    QImage selected = render(drawer, item, true);
    // Column 6 is the first of the picture area and 178 the last, both outside the well that
    // starts at 9. The selection colour shows there without the thumbnail covering it.
    EXPECT_EQ(QColor(selected.pixel(6, 70)), QColor(67, 135, 232));
    EXPECT_EQ(QColor(selected.pixel(178, 70)), QColor(67, 135, 232));
    drawer.setSelectionRectcolor(QVItemDrawClass::kInactiveSelectionColor);
    selected = render(drawer, item, true);
    // The inactive selection is grey, so its red value is near 128, where the active blue has 67.
    EXPECT_NEAR(QColor(selected.pixel(6, 70)).red(), 128, 2);

    // The progress bar along the picture's bottom: the track at half opacity over the black picture.
    item->setState(QVMediaItem::kDownloadPaused);
    // The drawer's own rectangle for a 160 by 120 picture gives the place to look: halfway across
    // and 3 above the bottom edge, inside the bar.
    const QRectF picture = QVCellGeometry::forCell(kCell, true).thumbnailRect(QSizeF(160, 120));
    const QImage progress = render(drawer, item, false);
    const QColor track(progress.pixel(static_cast<int>(picture.center().x()), static_cast<int>(picture.bottom() - 3)));
    // Half opacity over black halves each channel, so 163 becomes 81.5. The margin of 3 allows for
    // rounding in the blend.
    EXPECT_NEAR(track.red(), 163 / 2.0, 3);
    EXPECT_NEAR(track.green(), 93 / 2.0, 3);
    EXPECT_NEAR(track.blue(), 82 / 2.0, 3);
}

// The pause happens in prepareItemForDraw() and not in the drawing call, so an item must be
// prepared first if its cell is to show the new state.
TEST_F(GridCell, OfflineDrawingPausesADownloadingItemBeforePainting)
{
    gridtest::RouterScope scope;
    auto item = siteItem(QStringLiteral("offline"), 0);
    item->download();
    ASSERT_EQ(item->state(), QVMediaItem::kDownloading);
    QVItemDrawClass drawer;
    // With the network up, preparing leaves the running download alone. The first check thus shows
    // that the pause below comes from the lost network and not from preparing as such.
    drawer.setNetworkStatusTo(true);
    drawer.prepareItemForDraw(item);
    EXPECT_EQ(item->state(), QVMediaItem::kDownloading);
    drawer.setNetworkStatusTo(false);
    drawer.prepareItemForDraw(item);
    EXPECT_EQ(item->state(), QVMediaItem::kDownloadPaused);
    // Ends the download while the scope object still exists, as it was declared before the item's
    // download began.
    item->cancelDownload();
}

TEST_F(GridCell, FullImageModeMeasuresTheFileOnce)
{
    QImage photo = solidImage(QSize(64, 48), Qt::yellow);
    const QString path = mDir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(path));
    // The cached thumbnail of this item is dark cyan, so a yellow pixel later can only come from
    // the full photo.
    auto item = downloadedItem(QStringLiteral("full"), 1, path, 4);
    QVItemDrawClass drawer;
    drawer.showRealImage(true);
    // Preparing in full image mode reads the file's size and stores it on the item as text, in the
    // "64x48" form that sizeFromDimension() can read.
    drawer.prepareItemForDraw(item);
    EXPECT_EQ(item->dimension(), QStringLiteral("64x48"));
    mDelegate.original = photo;
    // The delegate supplies the pixels and the item supplies the size. The frame's centre is at
    // (92.5, 73), so a 64 by 48 photo drawn unscaled covers y = 49 to 97, and row 73 lies in its
    // middle.
    const QImage image = render(drawer, item, false);
    // The photo is drawn at its own size in the middle of the frame.
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(QVCellGeometry::forCell(kCell, false).frame.center().x()), 73)),
        QColor(Qt::yellow));
}

TEST_F(GridCell, InfoTextOfVideos)
{
    // Type 0 makes a video item, which the unchecked cast relies on.
    auto video = std::static_pointer_cast<QVVideoItem>(siteItem(QStringLiteral("info"), 0));
    EXPECT_EQ(QVItemDrawClass::infoTextForItem(*video), QString());
    video->setSize(QStringLiteral("12"));
    EXPECT_EQ(QVItemDrawClass::infoTextForItem(*video), QStringLiteral("12 MB"));
    video->setPlayTime(QStringLiteral("00:01:05"));
    // The size is still set at this point, so the play time wins over it whenever both are known.
    EXPECT_EQ(QVItemDrawClass::infoTextForItem(*video), QStringLiteral("00:01:05"));
    // A photo has no info text, whatever else is known about it.
    EXPECT_EQ(QVItemDrawClass::infoTextForItem(*siteItem(QStringLiteral("photo"), 1)), QString());
}

// One picture per cell state, for a person to look at; each must draw something besides the black fill.
TEST_F(GridCell, OneGrabPerCellState)
{
    struct State {
        const char* name;
        int type;
        int state;
        bool selected;
        bool restricted;
        bool hover;
        bool network;
    };
    // State 3 is downloaded but not yet viewed and 4 is viewed. Ten entries fill the sheet's five
    // by two places exactly, so one more would need another row.
    const State states[] = {
        { "video-new", 0, 0, false, false, false, true },
        { "video-new-hover", 0, 0, false, false, true, true },
        { "video-new-offline", 0, 0, false, false, true, false },
        { "video-downloading-hover", 0, 1, false, false, true, true },
        { "video-paused", 0, 2, false, false, false, true },
        { "video-unviewed-selected", 0, 3, true, false, false, true },
        { "video-viewed-hover", 0, 4, false, false, true, true },
        { "video-restricted", 0, 4, false, true, false, true },
        { "photo-new-hover", 1, 0, false, false, true, true },
        { "photo-viewed-hover", 1, 4, true, false, true, true },
    };
    QImage sheet(185 * 5, 185 * 2, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::black);
    QPainter sheetPainter(&sheet);
    int slot = 0;
    for (const State& s : states) {
        const QString id = QStringLiteral("grab-%1").arg(QLatin1String(s.name));
        // As in the hit table, items from state 3 on need the file and the cached thumbnail. The
        // long title goes to the others, where it has to fit beside the play time.
        auto item = s.state >= 3 ? downloadedItem(id, s.type, mFile, s.state)
                                 : siteItem(id, s.type, solidImage(QSize(160, 120), QColor(70, 110, 160)),
                                     QStringLiteral("A rather long title for %1").arg(QLatin1String(s.name)));
        if (s.state < 3)
            item->setState(s.state);
        item->setIsRestricted(s.restricted);
        // The cast gives null for photos, which have no play time to set.
        if (auto video = std::dynamic_pointer_cast<QVVideoItem>(item))
            video->setPlayTime(QStringLiteral("00:03:12"));
        QVItemDrawClass drawer;
        drawer.setNetworkStatusTo(s.network);
        drawer.setGlowPreviewButton(s.hover);
        drawer.setPlayButtonShowState(true);
        drawer.setQuicklookButtonShowState(true);
        const QImage image = render(drawer, item, s.selected);
        int lit = 0;
        // Every third pixel each way makes 62 x 62 = 3844 samples. More than 200 of them, about
        // one in twenty, must differ from black.
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3)
                lit += QColor(image.pixel(x, y)) != QColor(Qt::black);
        EXPECT_GT(lit, 200) << s.name;
        const int row = slot / 5;
        // Slots fill row by row: slot 7 is row 1, column 2, and is drawn at (370, 185).
        sheetPainter.drawImage(QPointF(185.0 * (slot % 5), 185.0 * row), image);
        ++slot;
    }
    // The painter is closed before the sheet is saved, so all drawing has reached the image.
    sheetPainter.end();
    // A person looks at the sheet by naming a file here.
    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_CELL_SHEET"); !out.isEmpty())
        sheet.save(out);
}

} // namespace
