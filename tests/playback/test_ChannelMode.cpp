/*
 * Drives channel mode through the keys, mouse clicks and remote buttons a user has, and checks
 * what the list, the two players and the host end up with. A typical test registers channels,
 * starts an item with playFullScreen, opens the list with openChannelMode and then sends input to
 * the channel window. Opening pauses a movie, and the list is later closed, taken down or left by
 * playing another item. Sounds, engine loads and browser restores are counted, so a test can also
 * show that nothing happened. Order matters: preferences and item flags are set before playback
 * starts, and counts are read before the input they are compared with.
 */
#include "ChannelTestKit.h"

#include "support/NaturalOrderNames.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVSortDescriptor.h"
#include "core/QVVideoItem.h"
#include "platform/Localization.h"
#include "platform/RemoteCode.h"
#include "playback/Channel/QVChannelOrder.h"
#include "playback/Channel/QVInfoTextView.h"
#include "playback/Channel/QVOverLayWindow.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/QVQTMovieView.h"
#include "views/Controls/QVChannelButton.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using channeltest::ChannelModeTest;

namespace {

QString L(const char* key)
{
    return Localization::string(QString::fromLatin1(key));
}

} // namespace

// The cases fit three quarters of the window's height, rounded up to a multiple of 62. A height of
// 600 gives 450 and then 496, eight rows; 744 gives exactly 558, nine rows, and isn't rounded
// further; 0 gives no rows.
TEST(ChannelLayout, ListHeightIsRoundedUpToWholeRows)
{
    const struct {
        int window;
        int list;
    } cases[] = { { 800, 620 }, { 600, 496 }, { 744, 558 }, { 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(QVChannelController::listHeightForWindowHeight(c.window), c.list) << c.window;
}

// The channels are registered out of order, so the order of registration can't pass for the sorted
// one. Each holds an item, so none of them is left out for being empty.
TEST_F(ChannelModeTest, ChannelsAreOrderedByGroupThenNaturalName)
{
    channel("smartPhoto", QVAggregate::kSmartAggregate, QVAggregate::kPhotoCategory, 1, QStringLiteral("Birds"));
    channel("smartVideo", QVAggregate::kSmartAggregate, QVAggregate::kVideoCategory, 1, QStringLiteral("Cats"));
    channel("smartMixed", QVAggregate::kSmartAggregate, QVAggregate::kMixedCategory, 1, QStringLiteral("Any"));
    channel("trip10", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 1, QStringLiteral("Trip 10"));
    channel("trip9", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 1, QStringLiteral("Trip 9"));
    channel("trip2", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 1, QStringLiteral("trip 2"));
    channel("album", QVAggregate::kUserAggregate, QVAggregate::kPhotoCategory, 1, QStringLiteral("Album"));
    channel("mixed", QVAggregate::kUserAggregate, QVAggregate::kMixedCategory, 1, QStringLiteral("Zoo"));
    channel("photos", QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, 1, L("All_Photos"));
    channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 1, L("All_Videos"));
    channel("trash", QVAggregate::kTrashAggregate, QVAggregate::kMixedCategory, 1, QStringLiteral("Trash"));
    channel("listing", QVAggregate::kSiteListingAggregate, QVAggregate::kVideoCategory, 1, QStringLiteral("Site"));

    // Default channels come first, then user ones, then smart ones. Within the user group the
    // category outranks the name: mixed "Zoo" leads and photo "Album" comes last. Names compare
    // without regard to case and by number, so "trip 2" precedes "Trip 9" and "Trip 10". The smart
    // mixed collection, the trash and the site listing are not channels.
    EXPECT_EQ(QVChannelOrder::channelKeysOfRegistry(),
        qvtest::strings(
            { "videos", "photos", "mixed", "trip2", "trip9", "trip10", "album", "smartVideo", "smartPhoto" }));
}

// Channels sort by the order titles and the source list use, not by a locale's collation.
TEST(ChannelOrder, NamesFollowTheNaturalOrderOfTitles)
{
    qvtest::expectNaturalOrder([](const QString& a, const QString& b) {
        // Just the names are filled in, because sortAggName is called directly and the group and
        // category play no part in this comparison.
        QVSortDescriptor first, second;
        first.setAggName(a);
        second.setAggName(b);
        return QVChannelOrder::sortAggName(first, second);
    });
}

// The list holds as many rows as the screen gives (8 on a 600-point screen); the cases are stated for n rows.
TEST_F(ChannelModeTest, OpeningShowsThePlayingItemsPartOfTheChannel)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 20, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    ASSERT_NE(openChannelMode(), nullptr);
    // The first opening serves to learn n, from which the cases are built. With 20 clips, the
    // largest index used, n + 3, exists as long as the screen gives at most 16 rows.
    const int n = channelMode()->numberOfRows();
    ASSERT_GE(n, 4);
    EXPECT_EQ(n * QVChannelController::kRowHeight, channelMode()->tableView()->height());
    channelMode()->removeChannelWindow();
    // An item that fits in the first n rows leaves the start at 0; a later one is put on the last
    // row, so start = index - n + 1. With n = 8, index 8 gives start 1 and row 7, and index 11
    // gives start 4 and row 7.
    const struct {
        int index;
        int start;
        int row;
    } cases[] = { { n, 1, n - 1 }, { n - 3, 0, n - 3 }, { 0, 0, 0 }, { n + 3, 4, n - 1 } };
    for (const auto& c : cases) {
        ASSERT_TRUE(playFullScreen(videos->objectAtIndex(c.index), videos));
        QVChannelController* mode = openChannelMode();
        ASSERT_NE(mode, nullptr);
        EXPECT_EQ(mode->startIndex(), c.start) << c.index;
        // The end index is one past the last row shown: with 8 rows and start 1, items 1 to 8 are
        // visible and the end is 9.
        EXPECT_EQ(mode->endIndex(), c.start + n) << c.index;
        EXPECT_EQ(mode->tableView()->selectedRow(), c.row) << c.index;
        EXPECT_EQ(mode->itemAtRow(c.row), videos->objectAtIndex(c.index));
        EXPECT_EQ(mode->headerText(), L("All_Videos"));
        EXPECT_DOUBLE_EQ(mode->windowAlpha(), 1.0);
        EXPECT_TRUE(movie()->ischannelWindowPresent());
        // Each case needs a fresh opening, since the start and the selected row are worked out
        // from the item playing at that moment.
        mode->removeChannelWindow();
    }
}

TEST_F(ChannelModeTest, DownParksTheSelectionInTheMiddleWhileTheListScrolls)
{
    // Worked out from the screen before any window exists, because the size of the channel depends
    // on it. The assertion on numberOfRows() further down confirms that the controller arrives at
    // the same number.
    const int n
        = QVChannelController::listHeightForWindowHeight(QGuiApplication::primaryScreen()->availableGeometry().height())
        / QVChannelController::kRowHeight;
    const int half = n / 2;
    // A channel of n + 4 items: four scrolls fit.
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, n + 4, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    ASSERT_EQ(mode->numberOfRows(), n);
    // With n = 8 and 12 clips, the selection first goes to row 4, then the list scrolls to start 4
    // under it, then the selection goes on to row 7. That makes 4 + 4 + 3 moves, and a twelfth
    // press that can't move and sounds instead.
    QList<QPair<int, int>> expected; // (start, row) after each press
    for (int row = 1; row <= half; ++row)
        expected << qMakePair(0, row);
    for (int start = 1; start <= 4; ++start)
        expected << qMakePair(start, half);
    for (int row = half + 1; row < n; ++row)
        expected << qMakePair(4, row);
    expected << qMakePair(4, n - 1);
    QWidget* window = mode->channelWindow();
    QList<QPair<int, int>> seen;
    for (int press = 0; press < expected.size(); ++press) {
        QTest::keyClick(window, Qt::Key_Down);
        seen << qMakePair(mode->startIndex(), mode->tableView()->selectedRow());
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cuts(), 1);
    // The row buttons follow whether the list can still scroll in their direction: at the end of
    // the channel next is off and previous is on.
    EXPECT_FALSE(mode->nextRowButton()->isEnabled());
    EXPECT_TRUE(mode->prevRowButton()->isEnabled());
    // Start 4 plus row n - 1 is index n + 3, the last clip of the channel.
    EXPECT_EQ(mode->itemAtRow(n - 1), videos->objectAtIndex(n + 3));

    // Up walks back the same way and sounds at the top.
    for (int press = 0; press < expected.size(); ++press)
        QTest::keyClick(window, Qt::Key_Up);
    // Eleven of the twelve presses are needed to get from the last clip to the first with n = 8;
    // the remaining one makes the second sound.
    EXPECT_EQ(mode->startIndex(), 0);
    EXPECT_EQ(mode->tableView()->selectedRow(), 0);
    EXPECT_EQ(cuts(), 2);
}

TEST_F(ChannelModeTest, ShortChannelsDisableTheRowButtons)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 3, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(2), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    // The table counts the clips it has, while the controller's numberOfRows() counts the rows
    // that fit on the screen. They differ when the channel is shorter than the list.
    EXPECT_EQ(mode->tableView()->numberOfRows(), 3);
    EXPECT_FALSE(mode->nextRowButton()->isEnabled());
    // Row 2 is selected and the up key could still move the selection, but with nothing to scroll
    // both buttons are off.
    EXPECT_FALSE(mode->prevRowButton()->isEnabled());
    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);
    EXPECT_EQ(mode->tableView()->selectedRow(), 2);
    EXPECT_EQ(cuts(), 1);
}

TEST_F(ChannelModeTest, TheListsEndsSoundOverAMovieAsOverAPhoto)
{
    struct Row {
        const char* key;
        int category;
        QString name;
    };
    const Row rows[] = {
        { "videos", QVAggregate::kVideoCategory, L("All_Videos") },
        { "photos", QVAggregate::kPhotoCategory, L("All_Photos") },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The record of sounds belongs to the fixture and outlives a pass of the loop; without
        // clearing it, the photo pass would start from the movie's count of 2.
        sounds.played.clear();
        const auto list = channel(row.key, QVAggregate::kDefaultAggregate, row.category, 3, row.name);
        ASSERT_TRUE(playFullScreen(list->objectAtIndex(2), list));
        QVChannelController* mode = openChannelMode();
        ASSERT_NE(mode, nullptr);
        QWidget* window = mode->channelWindow();
        QTest::keyClick(window, Qt::Key_Down); // already on the last row
        EXPECT_EQ(cuts(), 1);
        // From row 2 the presses lead to row 1, to row 0 and then nowhere, which adds one sound to
        // the one made by the down key.
        for (int press = 0; press < 3; ++press) // the third goes past the first row
            QTest::keyClick(window, Qt::Key_Up);
        EXPECT_EQ(mode->tableView()->selectedRow(), 0);
        EXPECT_EQ(cuts(), 2);
        mode->removeChannelWindow();
        // Ends this player's display completely before the next pass starts the other kind of
        // item.
        current()->changeToBrowserView();
        current()->removeQtView();
    }
}

// The channel window's picture buttons, found in the window as it opens: each lights up while the mouse is over
// it when it can act, a disabled one stays dimmed, and a click does what the keys do.
TEST_F(ChannelModeTest, TheChannelButtonsLightUpUnderTheMouseAndAct)
{
    // Thirty clips are meant to be more than the screen has rows, so that the next-row button is
    // enabled; the assertions below check it.
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 30, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    QWidget* window = mode->channelWindow();
    // The mouse moves below go through the window system, so the window has to be on screen before
    // the first of them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QMap<int, QVChannelButton*> buttons;
    for (QVChannelButton* button : window->findChildren<QVChannelButton*>())
        buttons.insert(button->tag(), button);
    // QMap returns its keys in ascending order, so the expected list must follow the numeric order
    // of the tags rather than the places of the buttons in the window.
    ASSERT_EQ(buttons.keys(),
        QList<int>({ QVChannelButton::kPlay, QVChannelButton::kInfo, QVChannelButton::kNextRow,
            QVChannelButton::kPreviousRow }));
    EXPECT_EQ(buttons.value(QVChannelButton::kPlay), mode->playButton());
    EXPECT_EQ(buttons.value(QVChannelButton::kNextRow), mode->nextRowButton());
    // At the top of a long channel: up cannot act, the rest can.
    ASSERT_FALSE(mode->prevRowButton()->isEnabled());
    ASSERT_TRUE(mode->nextRowButton()->isEnabled());

    // The mouse moves as the window system reports it, over the window.
    const auto moveTo = [window](const QPoint& at) { QTest::mouseMove(window->windowHandle(), at); };
    const QPoint away(2, 2); // the window's empty corner
    const struct {
        int tag;
        const char* normal;
        const char* lit; // nullptr: stays as it is
    } cases[] = {
        { QVChannelButton::kPlay, "channelMode_play.tif", "channelMode_play_click.tif" },
        { QVChannelButton::kInfo, "channelMode_info.tif", "channelMode_info_click.tif" },
        { QVChannelButton::kNextRow, "scrollDown.tif", "channelMode_next_click.tif" },
        { QVChannelButton::kPreviousRow, "ScrollUp.tif", nullptr },
    };
    for (const auto& c : cases) {
        QVChannelButton* button = buttons.value(c.tag);
        SCOPED_TRACE(c.normal);
        ASSERT_TRUE(button->isVisible());
        // Starts from a known state: the pointer could already be over the button, and then the
        // picture taken as "before" would be the lit one. Entering and leaving arrive through the
        // event loop, hence the waits.
        moveTo(away);
        ASSERT_TRUE(qvtest::waitUntil([&] { return !button->isMouseEntered(); }));
        EXPECT_EQ(button->imageName(), QString::fromLatin1(c.normal));
        const QImage before = button->grab().toImage();
        moveTo(button->mapTo(window, button->rect().center()));
        ASSERT_TRUE(qvtest::waitUntil([&] { return button->isMouseEntered(); })) << "the mouse never came in";
        EXPECT_EQ(button->imageName(), QString::fromLatin1(c.lit ? c.lit : c.normal));
        // Compares the drawn pixels as well as the name, so a button that changes its image name
        // without repainting fails. For the disabled button the two pictures must be equal.
        EXPECT_EQ(button->grab().toImage() != before, c.lit != nullptr) << "the drawn picture";
        moveTo(away);
        ASSERT_TRUE(qvtest::waitUntil([&] { return !button->isMouseEntered(); }));
        EXPECT_EQ(button->imageName(), QString::fromLatin1(c.normal));
    }

    // The disabled button is drawn fainter than the same picture enabled.
    QVChannelButton* up = mode->prevRowButton();
    const QImage dimmed = up->grab().toImage();
    // Enabled just long enough for one picture. The mouse is away from the button, so the enabled
    // state is all that differs between the two grabs, and the button is disabled again before the
    // click below.
    up->setEnabled(true);
    const QImage lit = up->grab().toImage();
    up->setEnabled(false);
    EXPECT_NE(dimmed, lit);

    // A click on the next-row button steps down as the down key does.
    QTest::mouseClick(mode->nextRowButton(), Qt::LeftButton);
    EXPECT_EQ(mode->tableView()->selectedRow(), 1);
    EXPECT_EQ(cuts(), 0);
}

TEST_F(ChannelModeTest, ChannelChangesSkipEmptyChannelsAndSoundAtTheEnds)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 4, L("All_Videos"));
    // Both empty channels sort between the videos and "Trips": photos as a default channel, "A
    // empty" by its name within the user group. One press of the right key has to pass over the
    // two of them.
    channel("photos", QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, 0, L("All_Photos"));
    channel("empty", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 0, QStringLiteral("A empty"));
    const auto trips
        = channel("trips", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 2, QStringLiteral("Trips"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(3), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    // The videos are the first channel, so there is no previous one. Next is enabled although the
    // direct neighbours are empty, since a channel with clips follows further on.
    EXPECT_FALSE(mode->prevListButton()->isEnabled());
    EXPECT_TRUE(mode->nextListButton()->isEnabled());

    QTest::keyClick(mode->channelWindow(), Qt::Key_Right);
    EXPECT_EQ(mode->getAggregate(), trips);
    EXPECT_EQ(mode->headerText(), QStringLiteral("Trips"));
    // The playing clip isn't part of this channel, so the selection starts at the first row
    // instead of keeping row 3.
    EXPECT_EQ(mode->tableView()->selectedRow(), 0);
    EXPECT_EQ(shownIds(), qvtest::strings({ "trips-0", "trips-1" }));
    EXPECT_FALSE(mode->nextListButton()->isEnabled());
    EXPECT_EQ(cuts(), 0);
    QTest::keyClick(mode->channelWindow(), Qt::Key_Right);
    // At the last channel the key sounds and changes nothing; there is no wrapping round to the
    // first.
    EXPECT_EQ(cuts(), 1);
    EXPECT_EQ(mode->getAggregate(), trips);

    QTest::keyClick(mode->channelWindow(), Qt::Key_Left);
    EXPECT_EQ(mode->getAggregate(), videos);
    EXPECT_EQ(mode->startIndex(), 0);
}

// Favourites aren't among the ordered channels. They are still shown because the playing clip came
// from them, but with no place in the order both list buttons stay off, even though a videos
// channel exists.
TEST_F(ChannelModeTest, ACollectionOutsideTheChannelsHasNoNeighbours)
{
    channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2, L("All_Videos"));
    const auto favourites = channel("fav", QVAggregate::kFavoriteAggregate, QVAggregate::kVideoCategory, 2);
    ASSERT_TRUE(playFullScreen(favourites->objectAtIndex(1), favourites));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getAggregate(), favourites);
    EXPECT_FALSE(mode->prevListButton()->isEnabled());
    EXPECT_FALSE(mode->nextListButton()->isEnabled());
    EXPECT_EQ(mode->tableView()->selectedRow(), 1);
}

TEST_F(ChannelModeTest, ASiteListingShowsTheItemsLibraryInstead)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2, L("All_Videos"));
    const auto listing = channel("listing", QVAggregate::kSiteListingAggregate, QVAggregate::kVideoCategory, 2);
    ASSERT_TRUE(playFullScreen(listing->objectAtIndex(0), listing));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    // Checks first which library the handler names for a video, so that the next expectation
    // compares the channel with a known answer.
    ASSERT_EQ(registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem), videos);
    EXPECT_EQ(mode->getAggregate(), videos);
    // The playing item is not in the library: nothing is selected, and play and info do nothing.
    EXPECT_EQ(mode->tableView()->selectedRow(), -1);
    // Taken before the keys: an unchanged count shows that Return loaded nothing, and the list
    // staying up shows that it wasn't closed either.
    const int loads = engine->loadCount();
    QTest::keyClick(mode->channelWindow(), Qt::Key_Return);
    mode->displayInfo();
    EXPECT_EQ(engine->loadCount(), loads);
    EXPECT_FALSE(mode->isInfoWindowVisible());
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
}

// Line breaks become spaces, and an empty description is replaced by a sentence naming the kind of
// item.
TEST_F(ChannelModeTest, TheBubbleShowsTheDescriptionOnOneLine)
{
    const struct {
        int type;
        const char* description;
        QString expected;
    } cases[] = {
        { QVMediaItem::kPhotoItem, "", L("No information").arg(L("Photo")) },
        { QVMediaItem::kVideoItem, "", L("No information").arg(L("Video")) },
        { QVMediaItem::kVideoItem, "First line\nsecond line\nthird", QStringLiteral("First line second line third") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            QVChannelController::infoTextForItem(clip(QStringLiteral("i"), c.type, QString::fromUtf8(c.description))),
            c.expected);
    // The cases above build their expected text with the same lookup as the code, so a missing
    // translation could go unnoticed there. This spells out the sentence and thus needs the
    // English texts.
    EXPECT_EQ(L("No information").arg(L("Photo")), QStringLiteral("No information about this photo."));
}

TEST_F(ChannelModeTest, TheBubbleFollowsTheSelectionAndClosesOnAClick)
{
    const auto videos = registry->make(
        QStringLiteral("videos"), QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, L("All_Videos"));
    videos->addItem(clip(QStringLiteral("a"), 0, QStringLiteral("About a")));
    videos->addItem(clip(QStringLiteral("b"), 0, QStringLiteral("About b")));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    QTest::keyClick(mode->channelWindow(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(mode->isInfoWindowVisible());
    EXPECT_EQ(mode->infoTextView()->string(), QStringLiteral("About a"));
    const QRect row = mode->tableView()->rectOfRow(0);
    // QRect::bottomLeft() is the last pixel inside the rectangle, one less than the real edge.
    // Adding 1 gives the edge itself: for a row of 62 at the top, y = 61 becomes 62.
    const QPoint rowBottom = mode->tableView()->mapToGlobal(row.bottomLeft() + QPoint(0, 1));
    // The bubble overlaps its row by 10 points and stands 1 point to the right of the list's edge.
    EXPECT_EQ(mode->infoWindow()->geometry().topLeft(), rowBottom + QPoint(1, -10));

    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);
    EXPECT_TRUE(mode->isInfoWindowVisible());
    // Moving the selection keeps the bubble open and swaps its text; it isn't closed and reopened
    // by the user.
    EXPECT_EQ(mode->infoTextView()->string(), QStringLiteral("About b"));

    // A click on an empty part of the window closes just the bubble; the following keys still
    // reach the channel window.
    QTest::mouseClick(mode->channelWindow(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(mode->isInfoWindowVisible());
    QTest::keyClick(mode->channelWindow(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(mode->isInfoWindowVisible());
    QTest::keyClick(mode->channelWindow(), Qt::Key_I, Qt::ControlModifier);
    EXPECT_FALSE(mode->isInfoWindowVisible());
}

TEST_F(ChannelModeTest, GoesThroughTheChannelsPlayingClips)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 5, L("All_Videos"));
    const auto trips
        = channel("trips", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 3, QStringLiteral("Trips"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    // Opening the list pauses the movie, so the later wait for isPlaying() can't be satisfied by
    // the first clip simply running on.
    EXPECT_EQ(movie()->getState(), QVPlayController::kStatePaused);

    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);
    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);
    ASSERT_TRUE(mode->playButton()->isEnabled());
    // The load count is kept so that the wait below asks for a new load as well as a playing
    // engine; the list itself is gone as soon as Return has been handled.
    const int loads = engine->loadCount();
    QTest::keyClick(mode->channelWindow(), Qt::Key_Return);
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->loadCount() > loads && engine->isPlaying(); }));
    EXPECT_EQ(movie()->getMediaItem(), videos->objectAtIndex(2));
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeFullScreen);
    EXPECT_EQ(QVAppStatus::appStatus().appMode(), QVAppStatus::kModeFullScreen);

    // From the next channel, the remote plays the second clip.
    ASSERT_EQ(openChannelMode(), mode);
    EXPECT_EQ(mode->tableView()->selectedRow(), 2);
    // Right goes to the trips channel with row 0 selected, minus steps down to row 1, and play
    // starts that clip. The remote thus takes the same path as the arrow keys and Return.
    mode->channelWindow()->onRemoteButtonDown(RemoteCode::kRight);
    mode->channelWindow()->onRemoteButtonDown(RemoteCode::kMinus);
    mode->channelWindow()->onRemoteButtonDown(RemoteCode::kPlay);
    ASSERT_TRUE(qvtest::waitUntil([&] { return movie()->getMediaItem() == trips->objectAtIndex(1); }));
    EXPECT_TRUE(qvtest::waitUntil([&] { return engine->isPlaying(); }));
    EXPECT_EQ(movie()->getAggregate().aggregate(), trips);
    // Changing clips from the list stays in full screen throughout; the browser is not brought
    // back in between.
    EXPECT_TRUE(host.browserRestores.isEmpty());
}

TEST_F(ChannelModeTest, ARestrictedItemCannotBePlayedWhileRestrictionsHold)
{
    // The preference is set before playback and the restriction before the list opens, so the play
    // button is judged under both from the start.
    defaults.set(kViewRestrictedVideos, 1);
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2, L("All_Videos"));
    videos->objectAtIndex(1)->setIsRestricted(true);
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_TRUE(mode->playButton()->isEnabled());
    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);
    EXPECT_FALSE(mode->playButton()->isEnabled());
    const int loads = engine->loadCount();
    // The key is refused just like the disabled button: no load takes place and the list stays up
    // for another choice.
    QTest::keyClick(mode->channelWindow(), Qt::Key_Return);
    EXPECT_EQ(engine->loadCount(), loads);
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
}

TEST_F(ChannelModeTest, APhotoFromAVideoChannelTakesOverTheScreenWithoutAFade)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2, L("All_Videos"));
    const auto photos
        = channel("photos", QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, 2, L("All_Photos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(1), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    QTest::keyClick(mode->channelWindow(), Qt::Key_Right);
    ASSERT_EQ(mode->getAggregate(), photos);
    QTest::keyClick(mode->channelWindow(), Qt::Key_Return);

    // The photo player's view is the sign that the handover has happened; the checks of both
    // players below depend on it.
    ASSERT_TRUE(qvtest::waitUntil([&] { return photoPlayer()->imageView() != nullptr; }));
    EXPECT_EQ(photoPlayer()->getMediaItem(), photos->objectAtIndex(0));
    EXPECT_EQ(handler.getItemType(), QVMediaItem::kPhotoItem);
    EXPECT_FALSE(photoPlayer()->isFadeInRunning());
    // The movie player must let go of its clip, its window and its mode, or two players would
    // claim the screen at once.
    EXPECT_EQ(movie()->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_EQ(movie()->displayWindow(), nullptr);
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeIdle);
    // The status is a set of bits, so this one is tested with a mask. It has to remain set while
    // one player replaces the other.
    EXPECT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kPlaying);

    // And back: a clip from the video channel closes the photo display.
    QVChannelController* photoMode = openChannelMode();
    ASSERT_NE(photoMode, nullptr);
    QTest::keyClick(photoMode->channelWindow(), Qt::Key_Left);
    ASSERT_EQ(photoMode->getAggregate(), videos);
    QTest::keyClick(photoMode->channelWindow(), Qt::Key_Return);
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->isPlaying(); }));
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeFullScreen);
    EXPECT_EQ(photoPlayer()->imageView(), nullptr);
    EXPECT_EQ(movie()->getSeperateWindow(), nullptr);
}

TEST_F(ChannelModeTest, ClosingRestoresThePlaybackAsItWas)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 3, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(1), videos));
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine->isPlaying(); }));
    // The window and its frame are noted before the list opens, so that the later comparison shows
    // the same window in the same place and not a new one like it.
    QWidget* display = movie()->displayWindow();
    ASSERT_NE(display, nullptr);
    const QRect frame = display->geometry();
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    EXPECT_FALSE(engine->isPlaying());
    // Moves the selection away from the playing clip, to show that closing the list goes back to
    // clip 1 and doesn't take up the selected clip 2.
    QTest::keyClick(mode->channelWindow(), Qt::Key_Down);

    QTest::keyClick(mode->channelWindow(), Qt::Key_Escape);
    EXPECT_TRUE(mode->isFading());
    ASSERT_TRUE(waitForChannelClosed());
    // Fading out lowers the opacity; it must be back at 1.0 once the list is closed, or the next
    // opening would begin from a transparent window.
    EXPECT_DOUBLE_EQ(mode->windowAlpha(), 1.0);
    EXPECT_FALSE(mode->isInfoWindowVisible());
    EXPECT_TRUE(engine->isPlaying());
    EXPECT_EQ(movie()->getMediaItem(), videos->objectAtIndex(1));
    EXPECT_EQ(movie()->displayWindow(), display);
    EXPECT_TRUE(display->isVisible());
    EXPECT_EQ(display->geometry(), frame);
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeFullScreen);
    EXPECT_TRUE(host.browserRestores.isEmpty());
    // Neither the move down nor closing with Escape makes a sound.
    EXPECT_EQ(cuts(), 0);
}

TEST_F(ChannelModeTest, LeavingPlaybackTakesTheListDownFirst)
{
    const auto photos
        = channel("photos", QVAggregate::kDefaultAggregate, QVAggregate::kPhotoCategory, 3, L("All_Photos"));
    ASSERT_TRUE(playFullScreen(photos->objectAtIndex(0), photos));
    photoPlayer()->imageView()->onRemoteButtonDown(RemoteCode::kMenuHeld);
    QVChannelController* mode = photoPlayer()->channelController();
    ASSERT_TRUE(mode->isChannelModeWindowVisible());

    // The close command takes one layer at a time: the list, then the photo.
    EXPECT_TRUE(photoPlayer()->isWindowClosed());
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
    // The close command takes the list down at once, without the fade that Escape starts, so
    // nothing is left running when the command returns.
    EXPECT_FALSE(mode->isFading());
    EXPECT_NE(photoPlayer()->imageView(), nullptr);
    EXPECT_TRUE(host.browserRestores.isEmpty());
    EXPECT_EQ(cuts(), 1);

    ASSERT_NE(openChannelMode(), nullptr);
    // Here playback ends with the list still up: one call has to remove the list and the photo,
    // and the browser is restored exactly once.
    photoPlayer()->changeToBrowserView();
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
    EXPECT_EQ(host.browserRestores, QList<bool>({ true }));
    EXPECT_EQ(photoPlayer()->imageView(), nullptr);
}

TEST_F(ChannelModeTest, HidingTheProgramDuringAFadeTakesTheListDownAtOnce)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    // The slot is called directly instead of through openChannelMode(), because the test needs to
    // catch the list while it is still fading in.
    movie()->onChannelModeBtnClk();
    QVChannelController* mode = movie()->channelController();
    ASSERT_TRUE(mode->isFading());
    mode->invalidateTimer();
    EXPECT_FALSE(mode->isFading());
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
    EXPECT_DOUBLE_EQ(mode->windowAlpha(), 1.0);
    // Breaking off the opening also undoes its pause, so the clip goes on playing.
    EXPECT_TRUE(qvtest::waitUntil([&] { return engine->isPlaying(); }));
    // Without a fade running, it leaves the list alone.
    ASSERT_NE(openChannelMode(), nullptr);
    mode->invalidateTimer();
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
}

TEST_F(ChannelModeTest, TheMoviesButtonAndTheHeldMenuButtonOpenChannelModeInFullScreenOnly)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 3, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QPushButton* button = movie()->channelModeButton();
    // isHidden() tells whether the button itself was hidden. isVisible() would also be false when
    // a parent isn't showing, which says nothing about the full-screen rule.
    EXPECT_FALSE(button->isHidden());
    button->click();
    QVChannelController* mode = movie()->channelController();
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
    mode->removeChannelWindow();

    movie()->movieView()->onRemoteButtonDown(RemoteCode::kMenuHeld);
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
    // While the list is up, the player hands the keyboard and pointer to it.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !mode->isFading(); }));
    movie()->acceptMouseEvent();
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
    mode->removeChannelWindow();
    // The full-screen display is ended first, so that the next clip starts under the changed
    // preference rather than in the existing display.
    movie()->changeToBrowserView();
    movie()->removeQtView();

    // In the main window, neither opens it.
    defaults.set(kWindowForVideoDisplay, 0);
    // With the preference at 0, the same helper puts the clip in the main window, where the button
    // is hidden and the held menu button has no effect.
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(1), videos));
    EXPECT_TRUE(movie()->channelModeButton()->isHidden());
    movie()->movieView()->onRemoteButtonDown(RemoteCode::kMenuHeld);
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
}

TEST_F(ChannelModeTest, APointOnTheListSelectsItsRow)
{
    const auto videos
        = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 4, L("All_Videos"));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    QVChannelTableView* list = mode->tableView();
    // The point is given in screen coordinates, so row centres are mapped from the list before the
    // call.
    mode->heilightRow(list->mapToGlobal(list->rectOfRow(2).center()));
    EXPECT_EQ(list->selectedRow(), 2);
    // Five points left of the list lies beside it, and the selection stays where it was instead of
    // being cleared.
    mode->heilightRow(list->mapToGlobal(QPoint(-5, 10)));
    EXPECT_EQ(list->selectedRow(), 2);
    // Rows past the channel's end are not rows.
    mode->heilightRow(list->mapToGlobal(list->rectOfRow(6).center()));
    EXPECT_EQ(list->selectedRow(), 2);
}
