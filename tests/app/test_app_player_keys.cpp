// The keys the Control menu shows, typed on a desktop (a virtual X display with openbox, the keys sent by xdotool
// to whichever window has the keyboard): Space pauses and plays on, Control-Right goes to the next item and
// Control-Left back, in each place a movie plays (the main window, a window of its own, full screen) and in the
// photo player.

#include "support/DesktopPlayerFixture.h"
#include "support/FakeScreenSaver.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVPlayHost.h"
#include "core/QVAggregate.h"
#include "core/QVAppStatus.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Shared/QVPlayController.h"
#include "views/Grid/QVThumnailBrowserView.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace C = QVContract;
using namespace std::chrono_literals;
using Player = QVPlayController;

namespace {

// A key as the keyboard gives it to the window that has the focus.
void type(const char* keys)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), { QStringLiteral("key"), QString::fromLatin1(keys) });
    xdotool.waitForFinished(10000);
}

class PlayerKeysTest : public qvtest::DesktopPlayerFixture {
protected:
    // A user collection of downloaded items, shown in the pane: two long clips, or three photos.
    QList<QVMediaItemPtr> showCollection(int category)
    {
        const bool photos = category == QVAggregate::kPhotoCategory;
        const std::shared_ptr<QVAggregate> collection
            = makeUserCollection(photos ? QStringLiteral("Photos") : QStringLiteral("Clips"), category);
        if (!collection)
            return {};
        QList<QVMediaItemPtr> items;
        for (int i = 0; i < (photos ? 3 : 2); ++i) {
            const QString id = QStringLiteral("item%1").arg(i);
            auto item = QVCustomAggregate::createItemFromInfoOfType(
                { { C::kMediaId, id }, { C::kMediaTitle, id } }, category, collection->aggregateKey(), QString());
            const QString path = mFolder.filePath(id + (photos ? QStringLiteral(".png") : QStringLiteral(".mp4")));
            if (photos) {
                QImage image(320, 240, QImage::Format_RGB32);
                image.fill(QColor::fromHsv(i * 100, 200, 200));
                if (!image.save(path))
                    return {};
            } else if (!makeLongClip(path)) {
                return {};
            }
            item->setFilePath(path);
            item->setState(QVMediaItem::kViewed);
            collection->addItem(item);
            items << item;
        }
        postSelection(collection);
        return items;
    }

    // The window the player shows its picture in, once it is up and has the keyboard.
    static bool hasTheKeyboard(const QWidget* window)
    {
        return window != nullptr && window->isVisible() && QApplication::activeWindow() == window;
    }

    // Plays the item from the grid, which has the keyboard, and waits until the player's window has it.
    ::testing::AssertionResult play(const QVMediaItemPtr& item, const std::function<QWidget*()>& playerWindow)
    {
        mPaneView->activateWindow();
        mPane->thumbnailGrid()->setFocus();
        if (!qvtest::waitUntil([this] { return QApplication::focusWidget() == mPane->thumbnailGrid(); }, 20s))
            return ::testing::AssertionFailure() << "the grid never had the keyboard";
        mPane->playMovie(item);
        if (!qvtest::waitUntil([&] { return hasTheKeyboard(playerWindow()); }, 30s))
            return ::testing::AssertionFailure() << "the player's window never came up with the keyboard";
        return ::testing::AssertionSuccess();
    }

    // Escape ended the player: the grid is shown again and has the keyboard.
    ::testing::AssertionResult backInTheBrowser()
    {
        if (!qvtest::waitUntil(
                [this] {
                    return !mPane->isPlaying() && mPane->carrier()->currentView() == mPane->thumbnailGrid()
                        && QApplication::focusWidget() == mPane->thumbnailGrid();
                },
                30s))
            return ::testing::AssertionFailure() << "Escape did not give the browser back";
        return ::testing::AssertionSuccess();
    }

    qvtest::FakeScreenSaver mScreenSaver; // the player keeps the screen awake through it
};

TEST_F(PlayerKeysTest, TheControlMenusKeysWorkWhereverAMoviePlays)
{
    const QList<QVMediaItemPtr> clips = showCollection(QVAggregate::kVideoCategory);
    ASSERT_EQ(clips.size(), 2);
    const struct {
        const char* where;
        int mode;
        std::function<QWidget*(QVMovieController*)> window;
        const char* end; // Escape does nothing in a window of the movie's own: the desktop's close key ends it
    } cases[] = {
        { "the main window", Player::kModeMainWindow, [this](QVMovieController*) { return mPaneView->window(); },
            "Escape" },
        { "its own window", Player::kModeSeparateWindow,
            [](QVMovieController* m) { return m ? m->getSeperateWindow() : nullptr; }, "alt+F4" },
        { "full screen", Player::kModeFullScreen, [](QVMovieController* m) { return m ? m->displayWindow() : nullptr; },
            "Escape" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, c.mode);
        ASSERT_TRUE(play(clips.at(0), [&] { return c.window(movie()); }));
        const auto plays = [this](const QVMediaItemPtr& item, bool playing) {
            return qvtest::waitUntil(
                [&] {
                    return movie() && movie()->getPlayItem() == item && movie()->engine()->isPlaying() == playing
                        && movie()->getState() == (playing ? Player::kStatePlaying : Player::kStatePaused);
                },
                30s);
        };
        ASSERT_TRUE(plays(clips.at(0), true));

        type("space");
        EXPECT_TRUE(plays(clips.at(0), false)) << "Space did not pause";
        type("space");
        EXPECT_TRUE(plays(clips.at(0), true)) << "Space did not play on";
        type("ctrl+Right");
        EXPECT_TRUE(plays(clips.at(1), true)) << "Control-Right did not go to the next clip";
        ASSERT_TRUE(qvtest::waitUntil([&] { return hasTheKeyboard(c.window(movie())); }, 30s));
        type("ctrl+Left");
        EXPECT_TRUE(plays(clips.at(0), true)) << "Control-Left did not go back";

        type(c.end);
        ASSERT_TRUE(backInTheBrowser());
    }
}

TEST_F(PlayerKeysTest, TheControlMenusKeysWorkInThePhotoPlayer)
{
    const QList<QVMediaItemPtr> shots = showCollection(QVAggregate::kPhotoCategory);
    ASSERT_EQ(shots.size(), 3);
    ASSERT_TRUE(play(shots.at(0), [this] { return photos() ? photos()->displayWindow() : nullptr; }));
    const auto shows = [this](const QVMediaItemPtr& item) {
        return qvtest::waitUntil([&] { return photos() && photos()->getMediaItem() == item; }, 30s);
    };
    ASSERT_TRUE(shows(shots.at(0)));
    type("ctrl+Right");
    EXPECT_TRUE(shows(shots.at(1))) << "Control-Right did not go to the next photo";
    type("ctrl+Left");
    EXPECT_TRUE(shows(shots.at(0))) << "Control-Left did not go back";
    // Space runs the slideshow and stops it (its first step comes after two seconds: not waited for).
    type("space");
    EXPECT_TRUE(qvtest::waitUntil([this] { return photos()->isSlideshowInProgress(); }, 30s))
        << "Space did not start the slideshow";
    type("space");
    EXPECT_TRUE(qvtest::waitUntil([this] { return !photos()->isSlideshowInProgress(); }, 30s))
        << "Space did not stop the slideshow";
    type("Escape");
    EXPECT_TRUE(backInTheBrowser());
}

} // namespace
