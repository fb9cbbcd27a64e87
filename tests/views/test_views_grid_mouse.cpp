// The grid's mouse: each area of a cell reaches the pane or the item, clicks select by the picture, the rubber
// band selects across a scroll, and a drag carries the selection's private payload.
#include "GridTestKit.h"
#include "platform/UserDefaults.h"
#include "support/GridWindow.h"
#include "support/TestUtil.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Grid/QVGridDragImage.h"

#include <QMimeData>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using gridtest::siteItem;
using gridtest::solidImage;

namespace {

using Hit = QVItemDrawClass::HitCode;

class GridMouse : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDownloads.isValid());
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        defaults.setValue(QStringLiteral("DownloadLocation"), mDownloads.path());
        defaults.setValue(QStringLiteral("ShowPlayButtonOption"), 1);
        defaults.setValue(QStringLiteral("ShowQuicklookButton"), 1);
        defaults.setValue(QStringLiteral("PlaySoundEffects"), 0);
        mPane.mAggregateInfo = { { QStringLiteral("aggr_type"), 0 }, { QStringLiteral("aggr_key"), kKey } };
    }

    // `count` items with real thumbnails, videos at even indexes and photos at odd ones.
    void makeItems(int count)
    {
        mPane.mItems.clear();
        ++sRound;
        for (int i = 0; i < count; ++i)
            mPane.mItems << siteItem(QStringLiteral("m%1-%2").arg(sRound).arg(i), i % 2,
                solidImage(QSize(160, 120), QColor::fromHsv(i * 37 % 360, 160, 200)));
    }
    void downloaded(int index)
    {
        mPane.mItems[index]->setFilePath(mDownloads.filePath(QStringLiteral("file%1-%2").arg(sRound).arg(index)));
        mPane.mItems[index]->setState(QVMediaItem::kDownloaded);
    }
    QString id(int index) const { return mPane.mItems[index]->itemID(); }
    static std::vector<int> selection(const qvtest::GridWindow& w)
    {
        const auto& indexes = w.grid->getSelectedIndexArray().indexes();
        return { indexes.begin(), indexes.end() };
    }

    static inline int sRound = 0;
    const QString kKey = QStringLiteral("Aggregate7");
    QTemporaryDir mDownloads;
    gridtest::RouterScope mRouter; // downloads and thumbnails are queued, never sent
    FakeContentPane mPane;
};

TEST_F(GridMouse, EachAreaOfACellReachesThePaneOrTheItem)
{
    makeItems(6);
    downloaded(2); // a video
    downloaded(3); // a photo
    mPane.mItems[4]->download(); // a video downloading
    ASSERT_EQ(mPane.mItems[4]->state(), QVMediaItem::kDownloading);
    qvtest::GridWindow w(mPane);
    ASSERT_TRUE(w.active);

    const struct {
        const char* area;
        int index;
        int hit;
        bool doubleClick;
        QStringList calls; // what the pane heard, in order, from the press
    } cases[] = {
        { "Stream", 0, Hit::kHitStream, false, { QStringLiteral("showPreviewForItem:") + id(0) } },
        { "Stream twice: one preview", 0, Hit::kHitStream, true, { QStringLiteral("showPreviewForItem:") + id(0) } },
        { "Play", 2, Hit::kHitPlayOrQuickLook, false,
            { QStringLiteral("playMovie:") + id(2), QStringLiteral("enableOrDisableButtons:NO") } },
        { "Quick Look", 3, Hit::kHitPlayOrQuickLook, false,
            { QStringLiteral("playMovie:") + id(3), QStringLiteral("enableOrDisableButtons:NO") } },
        { "picture once: selects only", 2, Hit::kHitPicture, false, {} },
        { "picture twice: plays", 2, Hit::kHitPicture, true, { QStringLiteral("playMovie:") + id(2) } },
    };
    for (const auto& c : cases) {
        const std::optional<QPoint> at = w.pointForHit(c.index, c.hit);
        ASSERT_TRUE(at) << c.area;
        mPane.mCalls.clear();
        // A double click is a click, then the second press as a double click.
        QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, *at);
        if (c.doubleClick)
            QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, *at);
        QStringList heard;
        for (const QString& call : mPane.mCalls)
            if (call.startsWith(QLatin1String("playMovie")) || call.startsWith(QLatin1String("showPreview"))
                || call.startsWith(QLatin1String("enableOrDisableButtons")))
                heard << call;
        EXPECT_EQ(heard, c.calls) << c.area << ": " << mPane.mCalls.join(QLatin1Char(' ')).toStdString();
    }

    // Download and Cancel act on the item itself.
    const std::optional<QPoint> download = w.pointForHit(0, Hit::kHitDownload);
    ASSERT_TRUE(download);
    const int queued = mRouter.router->otherRequests;
    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, *download);
    EXPECT_EQ(mPane.mItems[0]->state(), QVMediaItem::kDownloading);
    EXPECT_EQ(mRouter.router->otherRequests, queued + 1);
    const std::vector<int> moving = mPane.idleTick();
    EXPECT_NE(std::find(moving.begin(), moving.end(), 0), moving.end());

    const std::optional<QPoint> cancel = w.pointForHit(4, Hit::kHitCancel);
    ASSERT_TRUE(cancel);
    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, *cancel);
    EXPECT_EQ(mPane.mItems[4]->state(), QVMediaItem::kNotDownloaded);
    mPane.idleTick(); // the cancelled cell is shown where it stopped
    const std::vector<int> after = mPane.idleTick();
    EXPECT_EQ(std::find(after.begin(), after.end(), 4), after.end());
    EXPECT_NE(std::find(after.begin(), after.end(), 0), after.end());
}

TEST_F(GridMouse, ADoubleClickOnTheDownloadButtonStartsTheDownloadOnce)
{
    makeItems(3);
    qvtest::GridWindow w(mPane);
    const std::optional<QPoint> download = w.pointForHit(1, Hit::kHitDownload);
    ASSERT_TRUE(download);
    const int queued = mRouter.router->otherRequests;
    // A double click: a click, then the second press as a double click.
    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, *download);
    QTest::mouseDClick(w.viewport(), Qt::LeftButton, {}, *download);
    QTest::mouseRelease(w.viewport(), Qt::LeftButton, {}, *download);
    EXPECT_EQ(mPane.mItems[1]->state(), QVMediaItem::kDownloading) << "the second click does not cancel it";
    EXPECT_EQ(mRouter.router->otherRequests, queued + 1);
    EXPECT_EQ(mPane.callCount(QStringLiteral("showPreviewForItem:") + id(1)), 0);
}

TEST_F(GridMouse, ClicksSelectByThePictureAndReduceOnRelease)
{
    makeItems(10);
    qvtest::GridWindow w(mPane);
    QWidget* viewport = w.viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.pictureCentre(4));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, w.pictureCentre(1));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, w.pictureCentre(7));
    EXPECT_EQ(selection(w), (std::vector<int> { 4, 1, 7 }));

    // A press on one of three keeps all three until the button comes up.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.pictureCentre(1));
    EXPECT_EQ(selection(w), (std::vector<int> { 4, 1, 7 }));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.pictureCentre(1));
    EXPECT_EQ(selection(w), std::vector<int> { 1 });
    EXPECT_EQ(w.grid->selectedIndex(), 1);

    // Shift from the anchor (the last click) takes the range and drops the rest.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier, w.pictureCentre(8));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, w.pictureCentre(5));
    EXPECT_EQ(selection(w), (std::vector<int> { 5, 6, 7, 8 }));

    // The caption of an unselected item clears everything.
    const QRectF cell = w.grid->layoutManager().imagePositionOnScreen(2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, w.toViewport(QPointF(cell.center().x(), cell.bottom() - 15)));
    EXPECT_TRUE(w.grid->getSelectedIndexArray().isEmpty());
    EXPECT_EQ(w.grid->selectedIndex(), -1);
}

TEST_F(GridMouse, TheShiftAnchorFollowsItsItemWhenRowsComeOrGoAboveIt)
{
    makeItems(9);
    qvtest::GridWindow w(mPane);
    const auto sorted = [&w] {
        std::vector<int> rows = selection(w);
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    QTest::mouseClick(w.viewport(), Qt::LeftButton, {}, w.pictureCentre(2)); // the anchor

    // An item arrives in front: the anchor's item is row 3 now, and Shift reaches back to it.
    mPane.mItems.prepend(siteItem(QStringLiteral("front-%1").arg(sRound), 0, solidImage(QSize(160, 120), Qt::red)));
    mPane.shownItems(); // the pane brings its rows in step
    QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.pictureCentre(5));
    EXPECT_EQ(sorted(), (std::vector<int> { 3, 4, 5 }));

    // The first item goes: the anchor's item is row 2 again.
    mPane.mItems.removeFirst();
    mPane.shownItems();
    QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ShiftModifier, w.pictureCentre(6));
    EXPECT_EQ(sorted(), (std::vector<int> { 2, 3, 4, 5, 6 }));
}

TEST_F(GridMouse, RubberBandSelectsAcrossAScroll)
{
    makeItems(60); // 3 columns of 185-point rows; about two rows show
    qvtest::GridWindow w(mPane);
    ASSERT_TRUE(w.active);
    ASSERT_EQ(w.grid->layoutManager().noOfColums(), 3);
    // From the caption of the first item (no picture: a band, not a drag) down past the bottom edge.
    const QRectF first = w.grid->layoutManager().imagePositionOnScreen(0);
    const QPoint start(int(first.left() + 20), int(first.bottom() - 15));
    QTest::mousePress(w.viewport(), Qt::LeftButton, {}, start);
    const int height = w.viewport()->height();
    for (int step = 1; step <= 4; ++step) {
        w.move(QPoint(int(first.right() + 30), height + 150), true);
        w.viewport()->repaint();
    }
    EXPECT_GT(w.scroll(), 500) << "the band scrolled the grid";
    // Back inside: the band ends at the pointer, every cell it reaches has been on screen.
    w.move(QPoint(int(first.right() + 30), height - 20), true);
    w.viewport()->repaint();
    const QRectF band = w.grid->rubberbandRect();
    ASSERT_FALSE(band.isEmpty());
    // Every item of the first two columns whose picture the band reaches is selected, also those scrolled past.
    std::vector<int> expected;
    for (int i = 0; i < mPane.itemCount(); ++i)
        if (w.grid->pictureRectForIndex(i).intersects(band))
            expected.push_back(i);
    ASSERT_GT(expected.size(), 6u);
    std::vector<int> selected = selection(w);
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(std::count_if(selected.begin(), selected.end(), [](int i) { return i % 3 == 2; }), 0);

    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SCREENSHOT"); !out.isEmpty())
        w.grid->grab().save(out + QStringLiteral("-band.png"));
    QTest::mouseRelease(w.viewport(), Qt::LeftButton, {}, QPoint(int(first.right() + 30), height - 5));
    EXPECT_EQ(w.grid->rubberbandRect(), QRectF());
    EXPECT_EQ(int(w.grid->getSelectedIndexArray().count()), int(expected.size())) << "the band's selection stays";
}

TEST_F(GridMouse, ABandStartedAtTheLeftEdgeIsNotDrawn)
{
    makeItems(9);
    qvtest::GridWindow w(mPane);
    QTest::mousePress(w.viewport(), Qt::LeftButton, {}, QPoint(0, 170));
    w.move(QPoint(200, 300), true);
    EXPECT_EQ(w.grid->rubberbandRect(), QRectF());
    QTest::mouseRelease(w.viewport(), Qt::LeftButton, {}, QPoint(200, 300));
}

TEST_F(GridMouse, ADragCarriesTheSelectionOnItsOwnData)
{
    struct Drag {
        QStringList payload;
        QSize image;
        QImage picture;
        QPoint hotSpot;
    };
    const struct {
        const char* name;
        int type;
        std::vector<int> downloadedItems; // with files, unless filesGone
        bool filesGone;
        std::vector<int> select; // in order; the drag starts on the last
        int moveBy;
        std::optional<std::vector<int>> payload; // [flag, indexes...]; none: no drag
        bool band; // the move drew a band instead
    } cases[] = {
        { "site listing: the new items", 0, { 1 }, false, { 0, 1, 2 }, 20, std::vector<int> { 0, 0, 2 }, false },
        { "shorter than the threshold", 0, {}, false, { 0, 1 }, 14, std::nullopt, false },
        { "site listing, nothing new: a band", 0, { 0 }, false, { 0 }, 40, std::nullopt, true },
        { "library, files gone", 5, { 0, 1 }, true, { 0, 1 }, 20, std::vector<int> { 1, 0, 1 }, false },
        { "library, one file present", 5, { 0, 1 }, false, { 0, 1 }, 20, std::vector<int> { 0, 0, 1 }, false },
        { "library with a new item selected", 5, { 0 }, true, { 2, 0 }, 20, std::vector<int> { 0, 0 }, false },
        { "user collection: no drag", 4, { 0 }, false, { 0 }, 20, std::nullopt, true },
    };
    for (const auto& c : cases) {
        makeItems(6);
        mPane.mAggregateInfo[QStringLiteral("aggr_type")] = c.type;
        for (const int i : c.downloadedItems) {
            downloaded(i);
            if (!c.filesGone && i == c.downloadedItems.front()) {
                QFile file(mPane.mItems[i]->filePath());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
        qvtest::GridWindow w(mPane);
        ASSERT_TRUE(w.active) << c.name;
        std::optional<Drag> drag;
        w.grid->setDragStarter([&](std::unique_ptr<QMimeData> data, const QImage& image, const QPoint& hotSpot) {
            const auto payload = QVItemDragPasteboard::read(data.get());
            ASSERT_TRUE(payload);
            EXPECT_EQ(payload->sourceAggregateKey, kKey);
            drag = Drag { QStringList { payload->filesMissing ? QStringLiteral("1") : QStringLiteral("0") }
                    + payload->itemIDs,
                image.size(), image, hotSpot };
        });
        for (const int i : c.select)
            QTest::mouseClick(w.viewport(), Qt::LeftButton, Qt::ControlModifier, w.pictureCentre(i));
        const QPoint from = w.pictureCentre(c.select.back());
        QTest::mousePress(w.viewport(), Qt::LeftButton, {}, from);
        w.move(from + QPoint(c.moveBy, 0), true);
        if (c.payload) {
            ASSERT_TRUE(drag) << c.name;
            QStringList expected { QString::number(c.payload->front()) };
            for (std::size_t k = 1; k < c.payload->size(); ++k)
                expected << id(c.payload->at(k));
            EXPECT_EQ(drag->payload, expected) << c.name;
            EXPECT_TRUE(drag->image.width() == 174 || drag->image.height() == 134) << c.name;
            // The picture hangs clear of the pointer: a source-list row under it (up to 24 pixels high) stays in sight.
            const QRect picture(-drag->hotSpot, drag->image);
            EXPECT_FALSE(picture.intersects(QRect(-400, -24, 800, 48)))
                << c.name << " picture at " << picture.x() << "," << picture.y();
            if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SCREENSHOT"); !out.isEmpty())
                drag->picture.save(out + QStringLiteral("-drag%1.png").arg(c.payload->size()));
        } else {
            EXPECT_FALSE(drag) << c.name;
        }
        EXPECT_EQ(w.grid->rubberbandRect() != QRectF(), c.band) << c.name;
        QTest::mouseRelease(w.viewport(), Qt::LeftButton, {}, from + QPoint(c.moveBy, 0));
    }
}

TEST_F(GridMouse, HoverShowsTheOverlayOnThePictureOnly)
{
    makeItems(6);
    qvtest::GridWindow w(mPane);
    w.move(w.pictureCentre(4), false);
    EXPECT_EQ(w.grid->prevDidGlowIndex(), 4);
    w.move(w.pictureCentre(1), false);
    EXPECT_EQ(w.grid->prevDidGlowIndex(), 1);
    w.viewport()->repaint();
    if (const QString out = qEnvironmentVariable("QUORVEL_GRID_SCREENSHOT"); !out.isEmpty())
        w.grid->grab().save(out + QStringLiteral("-hover.png"));
}

TEST(GridDragImage, TheBadgeFollowsTheDigitsOfTheCount)
{
    const struct {
        int count;
        const char* badge;
        double badgeX; // from the right edge W
    } cases[] = {
        { 3, "dragBadge1-2.tiff", -30 },
        { 12, "dragBadge3.tiff", -40 },
        { 150, "dragBadge4.tiff", -40 },
        { 2000, "dragBadge5.tiff", -45 },
    };
    for (const auto& c : cases) {
        const auto layout = QVGridDragImage::badgeLayout(c.count, 174, QSizeF(14, 15));
        EXPECT_EQ(layout.badgeImage, QString::fromLatin1(c.badge)) << c.count;
        EXPECT_EQ(layout.badgeTopLeft, QPointF(174 + c.badgeX, 0)) << c.count;
    }
    // Twelve: S = 20, x = W - 6 - 10 - 7 - 7, the box ending 20.5 points down.
    const auto twelve = QVGridDragImage::badgeLayout(12, 174, QSizeF(14, 15));
    EXPECT_DOUBLE_EQ(twelve.textTopLeft.x(), 144.0);
    EXPECT_DOUBLE_EQ(twelve.textTopLeft.y() + 15, 20.5);
    EXPECT_EQ(QVGridDragImage::dragImageSize(QSizeF(160, 120)).width(), 174);
    EXPECT_EQ(QVGridDragImage::dragImageSize(QSizeF(90, 120)).height(), 134);
    EXPECT_FALSE(QVGridDragImage::dragImage(QImage(), 1, 1).isNull()) << "no thumbnail: the placeholder";
}

} // namespace
