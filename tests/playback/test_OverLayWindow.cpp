/*
 * Checks how the channel window turns keys and remote buttons into commands for the channel
 * controller. The fixture starts full-screen playback on the middle of three videos and opens
 * channel mode over it, so the selection can move both ways and a second channel lies to the
 * right. The tests then send input straight to the window and read the effect from the controller:
 * selected row, current channel, info window and fading. The last test uses a window without a
 * controller, which must refuse input.
 */
#include "ChannelTestKit.h"

#include "support/TestUtil.h"

#include "platform/Localization.h"
#include "platform/RemoteCode.h"
#include "playback/Channel/QVOverLayWindow.h"

#include <QKeyEvent>
#include <QTest>

using channeltest::ChannelModeTest;

namespace {

// Sends a key press to the window and answers whether the window kept it (a key it passes on is ignored).
bool keptKey(QWidget* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A Qt event starts out accepted and QWidget's default key handler ignores it, so isAccepted()
    // shows which way the window went. sendEvent() returns only after delivery, so the event can
    // live on the stack.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(window, &press);
    return press.isAccepted();
}

class OverLayWindowTest : public ChannelModeTest {
protected:
    // Playing index 1 makes row 1 the selected one when channel mode opens. Returns null if
    // full-screen playback does not start, so callers check before they use the result.
    QVChannelController* open()
    {
        videos = channel("videos", QVAggregate::kDefaultAggregate, QVAggregate::kVideoCategory, 3,
            Localization::string(QStringLiteral("All_Videos")));
        // Made after videos, which puts it one step to the right of it.
        trips = channel("trips", QVAggregate::kUserAggregate, QVAggregate::kVideoCategory, 2, QStringLiteral("T"));
        if (!playFullScreen(videos->objectAtIndex(1), videos))
            return nullptr;
        return openChannelMode();
    }
    std::shared_ptr<QVAggregate> videos;
    std::shared_ptr<QVAggregate> trips;
};

} // namespace

TEST_F(OverLayWindowTest, KeysBecomeChannelCommands)
{
    QVChannelController* mode = open();
    ASSERT_NE(mode, nullptr);
    QVOverLayWindow* window = mode->channelWindow();
    EXPECT_TRUE(window->canBecomeKeyWindow());

    // Down goes from row 1 to 2, and Up back to 1.
    EXPECT_TRUE(keptKey(window, Qt::Key_Down));
    EXPECT_EQ(mode->tableView()->selectedRow(), 2);
    EXPECT_TRUE(keptKey(window, Qt::Key_Up));
    EXPECT_EQ(mode->tableView()->selectedRow(), 1);
    // Modifiers stop the arrows.
    EXPECT_TRUE(keptKey(window, Qt::Key_Down, Qt::ControlModifier));
    EXPECT_TRUE(keptKey(window, Qt::Key_Down, Qt::ShiftModifier));
    // The window keeps an arrow with a modifier, yet the row stays at 1: it is swallowed, not
    // passed on.
    EXPECT_EQ(mode->tableView()->selectedRow(), 1);
    EXPECT_TRUE(keptKey(window, Qt::Key_Right));
    EXPECT_EQ(mode->getAggregate(), trips);
    EXPECT_TRUE(keptKey(window, Qt::Key_Left));
    EXPECT_EQ(mode->getAggregate(), videos);
    EXPECT_TRUE(keptKey(window, Qt::Key_I, Qt::ControlModifier));
    EXPECT_TRUE(mode->isInfoWindowVisible());
    // Any other key goes on.
    EXPECT_FALSE(keptKey(window, Qt::Key_A));
    // The row is 0, not the earlier 1: coming back to a channel selects its first item.
    EXPECT_EQ(mode->tableView()->selectedRow(), 0);

    // Escape starts the fade-out and is passed on as well.
    EXPECT_FALSE(keptKey(window, Qt::Key_Escape));
    EXPECT_TRUE(mode->isFading());
    EXPECT_FALSE(mode->isInfoWindowVisible());
    // The fade runs on after the key press, so the test waits for the closing before the fixture
    // is taken down.
    EXPECT_TRUE(waitForChannelClosed());
}

TEST_F(OverLayWindowTest, RemoteButtonsBecomeChannelCommands)
{
    QVChannelController* mode = open();
    ASSERT_NE(mode, nullptr);
    QVOverLayWindow* window = mode->channelWindow();
    // Minus moves down the list and Plus up, here from row 1 to 2 and back.
    window->onRemoteButtonDown(RemoteCode::kMinus);
    EXPECT_EQ(mode->tableView()->selectedRow(), 2);
    window->onRemoteButtonDown(RemoteCode::kPlus);
    EXPECT_EQ(mode->tableView()->selectedRow(), 1);
    window->onRemoteButtonDown(RemoteCode::kRight);
    EXPECT_EQ(mode->getAggregate(), trips);
    window->onRemoteButtonDown(RemoteCode::kLeft);
    EXPECT_EQ(mode->getAggregate(), videos);
    // Codes without a channel command, 0 among them, must neither close the window nor start the
    // fade.
    for (int ignored : { 512, 1024, 2048, 8192, 0 })
        window->onRemoteButtonDown(ignored);
    EXPECT_TRUE(mode->isChannelModeWindowVisible());
    EXPECT_FALSE(mode->isFading());
    window->onRemoteButtonDown(RemoteCode::kMenu);
    EXPECT_TRUE(mode->isFading());
    EXPECT_TRUE(waitForChannelClosed());
}

TEST(OverLayWindow, WithoutTheChannelControllerItNeverTakesInput)
{
    QVOverLayWindow overlay;
    EXPECT_FALSE(overlay.canBecomeKeyWindow());
    EXPECT_TRUE(overlay.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(overlay.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(overlay.focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(keptKey(&overlay, Qt::Key_Down));
    // With no controller there is nothing to close; the call only has to return.
    overlay.onRemoteButtonDown(RemoteCode::kMenu);
}
