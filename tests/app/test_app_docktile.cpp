// The launcher tile: its drawing for each download state, the badge's layout, the counters the registry's and
// the network monitor's notifications move, and what the desktop's launcher is told over the session bus.

#include "app/Middleware/QVDockIconStatusHandler.h"
#include "app/Middleware/QVDockTile.h"
#include "app/Middleware/QVLauncherEntry.h"
#include "core/Network/QVNetworkMonitor.h"
#include "core/QVImageStore.h"
#include "core/QVItemHandler.h"
#include "core/QVSmartAggregate.h"
#include "platform/NotificationCenter.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QObject>
#include <QPainter>
#include <QSignalSpy>

#include <thread>
#include <vector>

namespace {

using Counters = QVDockTile::Counters;

// Limits add up in the handler instead of replacing one another. The tests read the counters
// straight after posting, so they rely on the handler having counted before post returns.
void announceLimit(int items)
{
    NotificationCenter::defaultCenter().post(
        kQVMaximumItemsForDownloadNotification, {}, { { kMaxItemsForDownload, items } });
}

// An invalid state leaves its key out of the map altogether. The handler still counts such a
// removal as progress, but not as a successful download.
void announceRemoval(QVariant state)
{
    QVariantMap info { { kAggrKey, QStringLiteral("Downloads") } };
    if (state.isValid())
        info.insert(kDownloadOrFavoriteDownlodedState, state);
    NotificationCenter::defaultCenter().post(kQVItemIsRemovedNotification, {}, info);
}

void announceNetwork(bool up)
{
    NotificationCenter::defaultCenter().post(kNetworkStatusChangedNotification, up);
}

// The point is rounded to a whole pixel and must lie inside the image, since QImage gives an
// invalid colour outside it.
QColor pixel(const QImage& image, QPointF at)
{
    return image.pixelColor(at.toPoint());
}

TEST(DockTile, TheBarFillsInProportionAndVanishesOnceEverythingLeftTheList)
{
    struct Row {
        Counters counters;
        qreal fillWidth; // -1: no bar
    };
    // The counters read maximum, minimum, current, downloaded. The fill is current / maximum of
    // 118 points, the 120-point frame less one at each side: 5 of 10 gives 59, 9 of 10 gives
    // 106.2. At 10 of 10, with a maximum of 0, or with current past the maximum (7 of 4), there is
    // no bar.
    const std::vector<Row> rows {
        { { 10, 0, 0, 0 }, 0 },
        { { 10, 0, 5, 3 }, 59 },
        { { 10, 0, 9, 9 }, 106.2 },
        { { 10, 0, 10, 10 }, -1 },
        { { 0, 0, 0, 0 }, -1 },
        { { 4, 0, 7, 0 }, -1 },
    };
    for (const Row& row : rows) {
        const QRectF fill = QVDockTile::barFill(row.counters);
        if (row.fillWidth < 0) {
            EXPECT_TRUE(fill.isNull()) << row.counters.current << "/" << row.counters.max;
            EXPECT_TRUE(QVDockTile::barFrame(row.counters).isNull());
            continue;
        }
        // Along the bottom edge, 4 points in.
        EXPECT_EQ(QVDockTile::barFrame(row.counters), QRectF(4, 108, 120, 16));
        EXPECT_NEAR(fill.width(), row.fillWidth, 0.01);
        EXPECT_EQ(fill.topLeft(), QPointF(5, 109));
        EXPECT_EQ(fill.height(), 14);
    }
}

TEST(DockTile, TheBadgeArtAndPlaceFollowTheNumberOfDigits)
{
    struct Row {
        int number;
        const char* image;
        int x;
    };
    // The number in an image's name is not the digit count: two digits take dockBadge3 and four
    // take dockBadge5. Each x is the tile's width less the badge's, so a wider badge grows
    // leftwards and keeps to the right edge.
    const std::vector<Row> rows {
        { 7, "dockBadge1&2.tiff", 128 - 50 },
        { 42, "dockBadge3.tiff", 128 - 68 },
        { 512, "dockBadge4.tiff", 128 - 80 },
        { 1234, "dockBadge5.tiff", 128 - 90 },
    };
    for (const Row& row : rows) {
        // The text is taken as 18 points a digit and 35 high, so 42 measures 36 by 35. No badge
        // size is passed here; the image and its origin follow from the number and the tile alone.
        const QVDockTile::BadgeLayout layout = QVDockTile::badgeLayout(
            row.number, QSize(128, 128), QSizeF(18.0 * QString::number(row.number).size(), 35));
        EXPECT_EQ(layout.imageName, QString::fromUtf8(row.image)) << row.number;
        EXPECT_EQ(layout.imageOrigin, QPointF(row.x, 6)) << row.number;
        EXPECT_TRUE(QVImageStore::imageStore().hasImageNamed(layout.imageName));
        // The number is centred on its badge.
        const QSize badge = QVImageStore::imageStore().naturalSize(layout.imageName);
        const QSizeF text(18.0 * QString::number(row.number).size(), 35);
        // Centring the text needs the badge's real size, so the layout is asked for again with the
        // image's natural size.
        const QVDockTile::BadgeLayout placed = QVDockTile::badgeLayout(row.number, QSize(128, 128), text, badge);
        EXPECT_EQ(QRectF(placed.textOrigin, text).center(), QRectF(placed.imageOrigin, QSizeF(badge)).center());
    }
}

TEST(DockTile, TheDrawnTileShowsTheBarAndTheBadge)
{
    QVImageStore& images = QVImageStore::imageStore();
    const QImage plain = QVDockTile::render({ 0, 0, 0, 0 }, images);
    const QImage halfway = QVDockTile::render({ 10, 0, 5, 3 }, images);
    const QImage done = QVDockTile::render({ 10, 0, 10, 10 }, images);
    ASSERT_EQ(halfway.size(), QSize(128, 128));
    // Inside the fill, past the fill, and in the badge.
    EXPECT_NE(pixel(halfway, { 30, 116 }), pixel(plain, { 30, 116 }));
    // At 5 of 10 the fill runs from x 5 to 64, so x 30 is inside it and x 100 is in the empty part
    // of the frame.
    EXPECT_NE(pixel(halfway, { 30, 116 }), pixel(halfway, { 100, 116 }));
    EXPECT_EQ(pixel(done, { 30, 116 }), pixel(plain, { 30, 116 }));
    // Ten downloads take the 68-point badge, which starts at x 60 and y 6 and so covers this
    // pixel. With none downloaded, as in the next check, no badge is drawn.
    EXPECT_NE(pixel(done, { 100, 10 }), pixel(plain, { 100, 10 }));
    EXPECT_EQ(pixel(QVDockTile::render({ 10, 0, 5, 0 }, images), { 100, 10 }), pixel(plain, { 100, 10 }));

    const QString out = QDir::temp().filePath(QStringLiteral("quorvel-docktile.png"));
    // Three tiles with 8-pixel gaps: they start at 0, 136 and 272, and the last ends at 400.
    // Nothing compares the picture; only writing it is checked, and the file stays in the
    // temporary folder.
    QImage sheet(128 * 3 + 16, 128, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::darkGray);
    {
        // The block ends the painter before the sheet is saved.
        QPainter painter(&sheet);
        painter.drawImage(0, 0, halfway);
        painter.drawImage(136, 0, QVDockTile::render({ 2000, 0, 1500, 1234 }, images));
        painter.drawImage(272, 0, QVDockTile::render({ 100, 0, 20, 42 }, images));
    }
    EXPECT_TRUE(sheet.save(out));
}

// Each test gets a new handler, hidden and with its counters at zero. It follows the process-wide
// notification centre from construction, so the tests only post and then read.
class DockHandlerTest : public ::testing::Test {
protected:
    QVDockIconStatusHandler handler { QDBusConnection::sessionBus() };
};

TEST_F(DockHandlerTest, NotificationsMoveTheCountersAsTheRegistryReports)
{
    EXPECT_TRUE(handler.isHidden());
    announceLimit(5);
    announceLimit(3);
    announceLimit(2);
    EXPECT_EQ(handler.maxValue(), 10);

    struct Row {
        QVariant state;
        int current;
        int downloaded;
    };
    // One handler takes all the rows, so the numbers are running totals. State 1 moves both
    // counters; 0 or no state moves only the current one.
    const std::vector<Row> rows {
        { 1, 1, 1 },
        { 2, 1, 1 }, // a favourite's removal: nothing moves
        { 0, 2, 1 },
        { QVariant(), 3, 1 },
        { 1, 4, 2 },
    };
    for (const Row& row : rows) {
        announceRemoval(row.state);
        EXPECT_EQ(handler.intValue(), row.current) << row.state.toString().toStdString();
        EXPECT_EQ(handler.successfullyDownloaded(), row.downloaded);
    }
    EXPECT_EQ(handler.minValue(), 0);
}

TEST_F(DockHandlerTest, CountersFromWorkerThreadsAreNotLost)
{
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 250; ++i)
                announceRemoval(1);
        });
    for (std::thread& worker : workers)
        worker.join();
    // Four threads post 250 removals each. No events are processed between the joins and these
    // reads, so the counting cannot wait for the main thread's event loop, and an unguarded
    // increment could end below 1000.
    EXPECT_EQ(handler.successfullyDownloaded(), 1000);
    EXPECT_EQ(handler.intValue(), 1000);
}

TEST_F(DockHandlerTest, TheNetworkSwitchesTheIconAndStaysObservedAfterTheDownloadsAreDropped)
{
    QSignalSpy changed(&handler, &QVDockIconStatusHandler::applicationIconChanged);
    announceNetwork(false);
    EXPECT_EQ(handler.applicationIconName(), QVDockIconStatusHandler::kNetworkFailureIcon);
    announceNetwork(true);
    EXPECT_EQ(handler.applicationIconName(), QVDockIconStatusHandler::kNormalIcon);
    // The icon change is signalled even while the handler is hidden, once for each switch; only
    // the tile's drawing waits for it to be shown.
    EXPECT_EQ(changed.count(), 2);

    // The first reopen of a hidden launch: the downloads are no longer followed, the network still is.
    handler.unregisterNotifications();
    // Both counters were still zero before this, so any notification that got through would show.
    announceLimit(4);
    announceRemoval(1);
    EXPECT_EQ(handler.maxValue(), 0);
    EXPECT_EQ(handler.successfullyDownloaded(), 0);
    announceNetwork(false);
    EXPECT_EQ(handler.applicationIconName(), QVDockIconStatusHandler::kNetworkFailureIcon);
}

TEST_F(DockHandlerTest, WhileShownEachChangeRedrawsTheTileOnTheMainThread)
{
    QSignalSpy changed(&handler, &QVDockIconStatusHandler::applicationIconChanged);
    announceLimit(2);
    // A redraw queued for the main thread would be delivered here, so the zero below does not
    // merely mean that it is still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0); // hidden: nothing drawn

    handler.setHidden(false);
    std::thread worker([] { announceRemoval(1); });
    worker.join();
    ASSERT_TRUE(qvtest::waitUntil([&] { return changed.count() > 0; }));
    // A drawn tile replaces the named icon, so the name is empty. The limit of 2 announced while
    // hidden still counts in the picture expected next.
    EXPECT_TRUE(handler.applicationIconName().isEmpty());
    EXPECT_EQ(handler.applicationIcon(), QVDockTile::render({ 2, 0, 1, 1 }, QVImageStore::imageStore()));
}

// Catches the launcher entry's announcements on the session bus (a private one under dbus-run-session).
class LauncherListener : public QObject {
    Q_OBJECT
public:
    std::vector<QVariantMap> received;
    bool listen()
    {
        // The empty service and path match any sender, so the slot sorts the signals by
        // application. The slot is found by its text signature, which must match its declaration,
        // and it runs only while this thread processes events.
        return QDBusConnection::sessionBus().connect(QString(), QString(), QVLauncherEntry::kInterface,
            QVLauncherEntry::kUpdate, this, SLOT(update(QString, QVariantMap)));
    }
public Q_SLOTS:
    void update(const QString& uri, const QVariantMap& properties)
    {
        if (uri == QVLauncherEntry::kApplicationUri)
            received.push_back(properties);
    }
};

TEST_F(DockHandlerTest, TheLauncherIsToldTheProgressAndCountAsDownloadsGo)
{
    LauncherListener listener;
    ASSERT_TRUE(listener.listen());
    handler.setHidden(false);
    announceLimit(4);
    // Only the newest announcement is compared, so repeated or intermediate ones do not matter.
    // The state reads progress, whether it shows, count, whether that shows.
    const auto lastIs = [&](const QVLauncherEntry::State& state) {
        return !listener.received.empty() && listener.received.back() == QVLauncherEntry::properties(state);
    };
    EXPECT_TRUE(qvtest::waitUntil([&] { return lastIs({ 0.0, true, 0, false }); }));

    announceRemoval(1);
    EXPECT_TRUE(qvtest::waitUntil([&] { return lastIs({ 0.25, true, 1, true }); }));

    for (int i = 0; i < 3; ++i)
        announceRemoval(1);
    // At 4 of 4 the progress goes, as the tile's bar does, while the count of 4 stays until the
    // handler is hidden.
    EXPECT_TRUE(qvtest::waitUntil([&] { return lastIs({ 0.0, false, 4, true }); }));

    // The window came forward: the launcher shows nothing more.
    handler.setHidden(true);
    EXPECT_TRUE(qvtest::waitUntil([&] { return lastIs({ 0.0, false, 0, false }); }));
    // QVariant compares integers of different widths by value, so the comparison above would
    // accept a plain int. The type decides what goes over the bus, hence its own check.
    EXPECT_EQ(listener.received.back().value(QStringLiteral("count")).metaType(), QMetaType::fromType<qlonglong>());
}

} // namespace

#include "test_app_docktile.moc"
