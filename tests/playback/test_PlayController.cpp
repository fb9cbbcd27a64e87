/*
 * Checks the behaviour that the player base class gives its players: finding neighbours, marking
 * items as viewed, rating stars, window sizes, sounds, fading, leaving full screen and reacting to
 * a deleted item. Most tests share a fixture with a player, a temporary folder and scoped
 * settings. They set up items and a list, call the player directly and read the result from it,
 * from the recording fakes or from the program-wide status. That status and the item handler are
 * global, so they are reset around their use to keep the tests independent.
 */
#include "PlaybackFixtures.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVMediaItem.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVPlaybackTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace playbacktest;

namespace {

class PlayControllerTest : public ::testing::Test {
protected:
    // Passing the current bits back clears all of them. It is done before and after each test,
    // because the status outlives the fixture.
    void SetUp() override { QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus()); }
    void TearDown() override { QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus()); }

    // Creates an empty file and returns its path. That is enough here, since these tests need a
    // file that exists, not one that can be decoded.
    QString file(const QString& name)
    {
        QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    ScopedDefaults defaults;
    QTemporaryDir dir;
    // Declared last and so destroyed first, while the folder and the settings are still there.
    TestPlayer player;
};

} // namespace

TEST_F(PlayControllerTest, NeighboursAreTheNearestPlayableItems)
{
    const QString path = file(QStringLiteral("v.mp4"));
    // The only path without a file. The other items share an existing one, so each unplayable item
    // has a single reason to be skipped.
    const QString gone = dir.filePath(QStringLiteral("gone.mp4"));
    const auto a = makeItem(QStringLiteral("a"), QVMediaItem::kViewed, path);
    const auto notDownloaded = makeItem(QStringLiteral("n"), QVMediaItem::kNotDownloaded, path);
    const auto restricted = makeItem(QStringLiteral("r"), QVMediaItem::kDownloaded, path, true);
    const auto missing = makeItem(QStringLiteral("m"), QVMediaItem::kViewed, gone);
    const auto downloading = makeItem(QStringLiteral("d"), QVMediaItem::kDownloading, path);
    const auto e = makeItem(QStringLiteral("e"), QVMediaItem::kDownloaded, path);
    const auto stranger = makeItem(QStringLiteral("s"), QVMediaItem::kViewed, path);
    // stranger is left out on purpose; it serves as a start that is not in the list.
    player.setAggregate(QVPlayList({ a, notDownloaded, restricted, missing, downloading, e }));

    struct Row {
        QVariant restriction; // "ViewRestrictedVideos"
        std::shared_ptr<QVMediaItem> from, next, previous;
    };
    const Row rows[] = {
        { 1, a, e, nullptr },
        { 1, e, nullptr, a },
        { 0, a, restricted, nullptr }, // the restriction off: a restricted item plays
        { 2, e, nullptr, restricted }, // only exactly 1 holds restricted items back
        { 1, restricted, e, a },
        { 1, stranger, nullptr, nullptr }, // not in the list: never the first or last entry
        { 1, nullptr, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.from ? row.from->itemID() : QStringLiteral("null")).toStdString() + " restriction "
            + row.restriction.toString().toStdString());
        // From a with the setting at 1, the search passes n, r, m and d and stops at e. With 0 it
        // passes only n and stops at r. The setting changes between rows without a new list, so it
        // has to be read at each search.
        defaults.set(kViewRestrictedVideos, row.restriction);
        EXPECT_EQ(player.getNextItem(row.from), row.next);
        EXPECT_EQ(player.getPreviousItem(row.from), row.previous);
    }
    // A list of nothing playable.
    defaults.set(kViewRestrictedVideos, 1);
    // Each search has two entries to pass here, one going forward from the first and one going
    // back from the last, and it must end with null instead of wrapping round or returning its
    // start.
    player.setAggregate(QVPlayList({ notDownloaded, restricted, missing }));
    EXPECT_EQ(player.getNextItem(notDownloaded), nullptr);
    EXPECT_EQ(player.getPreviousItem(missing), nullptr);
}

TEST_F(PlayControllerTest, StartingMarksAnUnviewedItemViewedOnceAndSetsThePlayingBit)
{
    // Counts just the call that reports a first viewing; the other calls are empty because this
    // test does not look at them.
    struct CountingHandler : QVItemHandlerInterface {
        int viewed = 0;
        void addItemToDownloading(const QVMediaItemPtr&) override { }
        void itemDidFinishDownload(const QVMediaItemPtr&) override { }
        void removeItemFromDefaults(const QVMediaItemPtr&) override { }
        void downloadOfTheItemIsPaused(const QVMediaItemPtr&) override { }
        void downloadOfTheItemIsResumed(const QVMediaItemPtr&) override { }
        void downloadedItemIsViewed(const QVMediaItemPtr&) override { ++viewed; }
        void itemIsMarkedAsUnviewed(const QVMediaItemPtr&) override { }
    };
    // The test keeps its own share, so the count can still be read after the global handler is
    // removed.
    auto handler = std::make_shared<CountingHandler>();
    QVItemHandlerInterface::setItemHandler(handler);
    const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kDownloaded, file(QStringLiteral("a.mp4")));
    player.playItemOfAggregate(item, QVPlayList({ item }));
    // The first start has already made the item kViewed, so the second must not report it again.
    player.playItemOfAggregate(item, QVPlayList({ item }));
    QVItemHandlerInterface::setItemHandler(nullptr);

    EXPECT_EQ(item->state(), QVMediaItem::kViewed);
    EXPECT_EQ(handler->viewed, 1);
    EXPECT_NE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);
    EXPECT_EQ(player.headerTitle(), QStringLiteral("Title of a"));
}

TEST_F(PlayControllerTest, StarsFollowTheRating)
{
    const QString on = QVPlayController::kRatingEnable;
    const QString off = QVPlayController::kRatingDisable;
    // The fraction is cut, not rounded, so 3.9 gives three stars. Values beyond the range end at
    // its limits: 7 lights all five and -2 none.
    const std::pair<double, QStringList> rows[] = {
        { 0, { off, off, off, off, off } },
        { 3, { on, on, on, off, off } },
        { 3.9, { on, on, on, off, off } },
        { 7, { on, on, on, on, on } },
        { -2, { off, off, off, off, off } },
    };
    for (const auto& [rating, stars] : rows) {
        const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kViewed, QString());
        item->setRating(rating);
        player.setMediaItem(item);
        player.setRating();
        EXPECT_EQ(player.ratingImageNames(), stars) << rating;
    }
    // Without an item the stars read as for a rating of 0.
    player.setMediaItem(nullptr);
    player.setRating();
    EXPECT_EQ(player.ratingImageNames(), (QStringList { off, off, off, off, off }));
}

TEST(PlayControllerResize, OnlyTheHeightCountsThenTheModeMinimum)
{
    struct Row {
        int mode;
        QSize current;
        QSizeF proposed;
        QSize expected;
    };
    // The width changes by as much as the height, and the proposed width is ignored. For 600 x 500
    // and a height of 520.6, the height is cut to 520 and the width becomes 620. The minimum comes
    // last: 520 x 420 dragged to 380 would give 480 x 380 and is raised to 500 x 400. In mode 0,
    // 900 x 700 dragged to 600 would give 800 x 600 and is raised to 850 x 645.
    const Row rows[] = {
        { 2, { 600, 500 }, { 700, 500 }, { 600, 500 } }, // width-only drag: unchanged
        { 2, { 600, 500 }, { 600, 520.6 }, { 620, 520 } }, { 2, { 600, 500 }, { 900, 470 }, { 570, 470 } },
        { 2, { 520, 420 }, { 520, 380 }, { 500, 400 } }, { 0, { 900, 700 }, { 900, 600 }, { 850, 645 } },
        { 1, { 300, 200 }, { 300, 100 }, { 200, 100 } }, // no minimum in full screen
    };
    for (const Row& row : rows)
        EXPECT_EQ(QVPlayController::windowWillResizeToSize(row.mode, row.current, row.proposed), row.expected)
            << row.mode << " " << row.proposed.height();
}

TEST_F(PlayControllerTest, SoundsPlayOnlyWhileTheSettingReadsOne)
{
    RecordingSounds sounds;
    player.setSoundPlayer(&sounds);
    // The invalid QVariant stands for a setting that was never stored; it is removed below, and
    // the sound must stay off then too.
    for (const QVariant& setting : { QVariant(0), QVariant(1), QVariant(2), QVariant() }) {
        if (setting.isValid())
            defaults.set(kPlaySoundEffects, setting);
        else
            UserDefaults::standardUserDefaults().removeValue(kPlaySoundEffects);
        player.giveSoundEffect(QStringLiteral("Cut.aiff"));
    }
    // One entry from four calls: 2 does not count as on, although it is not zero.
    EXPECT_EQ(sounds.played, QStringList { QStringLiteral("Cut.aiff") });
}

TEST_F(PlayControllerTest, FadeReachesFullAfterTwentyStepsAndStopsCleanly)
{
    player.createFadeWindow();
    ASSERT_NE(player.fadeWindow(), nullptr);
    EXPECT_DOUBLE_EQ(player.fadeAlpha(), 0.0);
    // Nineteen steps must stay short of full and the twentieth reach it. The comparison allows a
    // tiny error, because adding up fractions such as 0.05 is not exact in a double.
    for (int i = 0; i < 19; ++i)
        player.setAlphaValueToFadeWindow();
    EXPECT_LT(player.fadeAlpha(), 1.0);
    player.setAlphaValueToFadeWindow();
    EXPECT_NEAR(player.fadeAlpha(), 1.0, 1e-9);
    // Ends the first fade, so that the second starts from a new window.
    player.timerInvalidation();

    // Driven by the timer, as the players do it.
    player.createFadeWindow();
    // The window comes first, since the timer's steps act on it.
    player.createFadeInTimer();
    EXPECT_TRUE(player.isFadeInRunning());
    EXPECT_TRUE(qvtest::waitUntil([&] { return player.fadeAlpha() >= 1.0 - 1e-9; }));
    // Stops the timer and gives up the window as well, so a late step finds nothing to change.
    player.timerInvalidation();
    EXPECT_EQ(player.fadeWindow(), nullptr);
    EXPECT_FALSE(player.isFadeInRunning());
}

TEST_F(PlayControllerTest, LeavingFullScreenReturnsToTheBrowserAndSelectsTheItem)
{
    FakeHost host;
    QVPlayHandler handler;
    handler.setAppController(&host);
    player.setPlayHandler(&handler);
    const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kViewed, file(QStringLiteral("a.mp4")));
    player.playItemOfAggregate(item, QVPlayList({ item }));
    // Full screen is entered in this order: the mode, then the window, then the view moved into
    // it. The view becomes a child of the window, which matters when that window goes.
    player.setPlayMode(QVPlayController::kModeFullScreen);
    player.createFullScreenWindow();
    player.addSubviewToDisplayWindow(player.getDisplayView());
    ASSERT_NE(player.displayWindow(), nullptr);
    EXPECT_EQ(player.getDisplayView()->parentWidget(), player.displayWindow());

    // The focus passing between our own windows is no switch: the program is active again when the event loop
    // comes round, and nothing ends.
    ASSERT_TRUE(qvtest::waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    player.resignActive();
    // resignActive() leaves its decision to the event loop; this call gives it the chance to run,
    // so the checks below mean something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.browserRestores.isEmpty());
    EXPECT_NE(player.displayWindow(), nullptr);

    // Switching to another program ends full-screen playback (the real switch: test_app_play_focus).
    player.resignActiveNow();
    // One restore, one selection and one raise: leaving does each step a single time.
    EXPECT_EQ(host.browserRestores, QList<bool> { true });
    EXPECT_EQ(host.selectedItems, QList<std::shared_ptr<QVMediaItem>> { item });
    EXPECT_EQ(host.orderFronts, 1);
    EXPECT_EQ(player.displayWindow(), nullptr);
    // Qt deletes children with their parent, so the view must be taken out before the window is
    // destroyed.
    EXPECT_EQ(player.getDisplayView()->parentWidget(), nullptr); // the view outlives the window
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying, 0);

    // Outside full screen, deactivation changes nothing.
    player.setPlayMode(QVPlayController::kModeMainWindow);
    player.resignActiveNow();
    // Still the one restore from before.
    EXPECT_EQ(host.browserRestores.size(), 1);
}

TEST_F(PlayControllerTest, DeletingThePlayingItemShowsAMessageAndNothingElse)
{
    const auto item = makeItem(QStringLiteral("a"), QVMediaItem::kViewed, file(QStringLiteral("a.mp4")));
    const auto other = makeItem(QStringLiteral("b"), QVMediaItem::kViewed, file(QStringLiteral("b.mp4")));
    player.playItemOfAggregate(item, QVPlayList({ item, other }));
    // Each player hears of every deletion, so it has to compare the item with its own. The message
    // is checked right after the post, with no event loop in between.
    NotificationCenter::defaultCenter().post(kQVItemIsDeletedNotification, QVariant::fromValue(other));
    EXPECT_TRUE(player.movieView()->message().isEmpty());
    NotificationCenter::defaultCenter().post(kQVItemIsDeletedNotification, QVariant::fromValue(item));
    EXPECT_EQ(player.movieView()->message(), QVPlaybackTexts::itemDeleted());
}
