/*
 * Plays a clip in full screen, opens the channel list over it and then acts on the movie player,
 * to check that the control bar and the close command give way to the list and that leaving full
 * screen drops the channel.
 */
#include "ChannelTestKit.h"
#include "ManualBarTimer.h"
#include "support/TestUtil.h"

#include "core/QVAggregate.h"
#include "platform/Localization.h"
#include "playback/Shared/QVControlBarOverlay.h"

using namespace channeltest;

TEST_F(ChannelModeTest, TheMovieBarStaysAwayUnderTheChannelListAndTheCloseCommandTakesTheListFirst)
{
    const auto videos = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 3,
        Localization::string(QStringLiteral("All_Videos")));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVControlBarOverlay* overlay = movie()->controlBarOverlay();
    overlay->setHideTimer(new ManualBarTimer);
    // Reports the pointer at the middle of the view wherever the real cursor is, so the outcome
    // doesn't depend on the desktop.
    overlay->setPointerLocator([](const QWidget* view) { return view->rect().center(); });
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);

    movie()->mouseMovedOnScreen();
    EXPECT_FALSE(overlay->isShown());
    EXPECT_FALSE(overlay->hideTimer()->isActive());

    // The close command: the list first, then playback.
    EXPECT_TRUE(movie()->isWindowClosed());
    EXPECT_FALSE(mode->isChannelModeWindowVisible());
    EXPECT_NE(movie()->getState(), QVPlayController::kStateNothingLoaded);
    // The same movement that was ignored under the list now shows the bar, so the list was what
    // held it back.
    movie()->mouseMovedOnScreen();
    EXPECT_TRUE(overlay->isShown());
    EXPECT_TRUE(movie()->isWindowClosed());
    EXPECT_EQ(movie()->getState(), QVPlayController::kStateNothingLoaded);
    EXPECT_FALSE(overlay->isShown());
}

TEST_F(ChannelModeTest, LeavingFullScreenForAWindowForgetsTheChannel)
{
    const auto videos = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 2,
        Localization::string(QStringLiteral("All_Videos")));
    ASSERT_TRUE(playFullScreen(videos->objectAtIndex(0), videos));
    QVChannelController* mode = openChannelMode();
    ASSERT_NE(mode, nullptr);
    mode->removeChannelWindow();
    // Taking the list down keeps the channel; the null pointer after the mode change is therefore
    // the work of leaving full screen.
    ASSERT_NE(mode->getAggregate(), nullptr);

    movie()->changeToFullScreen(); // the mode button in full screen: back to the window the preference names
    // The change runs through a fade, so the new mode is read after the fade and its window are
    // gone.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !movie()->isFadeInRunning() && !movie()->fadeWindow(); }));
    EXPECT_EQ(movie()->getPlayMode(), QVPlayController::kModeMainWindow);
    EXPECT_EQ(mode->getAggregate(), nullptr);
    EXPECT_EQ(movie()->displayWindow(), nullptr);
    EXPECT_EQ(host.addedViews.size(), 1);
}
