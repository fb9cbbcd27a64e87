// Playing as a person does it in the whole program: the application controller with its real main window and
// the real movie engine, against the site simulator. A video and three photos come from the grids into the
// libraries; the video plays in the main window, in its own window and full screen with the transport; it is
// restricted behind the parental lock, refused, and lifted again with the administrator's password; the photos
// play in the photo player with its information panel; and channel mode runs over the libraries.
//
// The tests run in order and build on one another, in one session of the program. With QUORVEL_SCREENSHOT_DIR
// set, each playback window is saved there as a picture.

#include "support/AppSession.h"
#include "support/ProgramWorld.h"
#include "support/Screenshot.h"
#include "support/ScriptedAlerts.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVMenuCommands.h"
#include "app/QVMessageBoxPresenter.h"
#include "app/QVULA.h"
#include "app/SysctlTask.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVExternalTool.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "playback/Channel/QVChannelController.h"
#include "playback/Channel/QVChannelTableView.h"
#include "playback/Channel/QVOverLayWindow.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Info/QVFullScreenInfoController.h"
#include "playback/Movie/MovieEngine.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Movie/QVQTMovieView.h"
#include "playback/MovieBar/QVSlider.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Photo/QVImageView.h"
#include "playback/Shared/QVControlBarOverlay.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVItemCommandMenu.h"
#include "views/Controls/QVChannelButton.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QDir>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;
using Player = QVPlayController;

using qvtest::kClipwell;
using qvtest::kPictarn;
constexpr auto kDownloadWait = 180s;
// The real engine under the sanitizers on a busy machine loads and decodes slowly.
constexpr auto kEngineWait = 60s;

using qvtest::savePicture;

// What the screen shows of these windows, the lowest first, each at its place: the windows that float over
// full-screen playback are seen over it.
QImage saveScreen(const QList<QWidget*>& windows, const QString& name)
{
    QImage screen(windows.first()->screen()->size(), QImage::Format_RGB32);
    screen.fill(Qt::black);
    QPainter painter(&screen);
    for (QWidget* each : windows)
        painter.drawPixmap(each->geometry().topLeft(), each->grab());
    painter.end();
    savePicture(screen, name);
    return screen;
}

// The share of the picture's pixels that are not close to black: a drawn frame of the test movies is mostly
// bright colour bars.
double litShare(const QImage& image)
{
    if (image.isNull())
        return 0.0;
    const QImage small = image.scaled(64, 48).convertToFormat(QImage::Format_RGB32);
    int lit = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x)
            lit += qGray(small.pixel(x, y)) > 40 ? 1 : 0;
    }
    return double(lit) / (small.width() * small.height());
}

// polkit's answer to CheckAuthorization: (bba{ss}), authorised, challenge, details.
struct PolkitResult {
    bool authorized = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const PolkitResult& result)
{
    argument.beginStructure();
    argument << result.authorized << false << QMap<QString, QString>();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PolkitResult& result)
{
    bool challenge = false;
    QMap<QString, QString> details;
    argument.beginStructure();
    argument >> result.authorized >> challenge >> details;
    argument.endStructure();
    return argument;
}

const QString kPolkitPath = QStringLiteral("/org/freedesktop/PolicyKit1/Authority");

// polkit on a bus of its own standing in for the system bus: answers the program's administrator checks as the
// person does in the system's password dialog, from a script. It runs in a thread of its own, since the program
// waits for the answer on the main thread.
class FakePolkit : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("CheckAuthorization"))
            return false;
        bool granted = false;
        {
            QMutexLocker lock(&mMutex);
            granted = !mAnswers.isEmpty() && mAnswers.takeFirst();
        }
        constexpr quint32 kAllowUserInteraction = 1;
        if (message.arguments().value(3).toUInt() & kAllowUserInteraction)
            ++interactiveChecks;
        connection.send(message.createReply(QVariantList { QVariant::fromValue(PolkitResult { granted }) }));
        return true;
    }

    // The next checks' answers, in order: true when the right password is given.
    void answerWith(const QList<bool>& answers)
    {
        QMutexLocker lock(&mMutex);
        mAnswers = answers;
    }

    std::atomic<int> interactiveChecks { 0 };

private:
    QMutex mMutex;
    QList<bool> mAnswers;
};

// Alerts shown as the program shows them, as message boxes, and recorded.
class ShownAlerts : public QVMessageBoxPresenter {
public:
    void showAlert(const Alert& alert, QWidget* parent, Answer answer) override
    {
        shown.append(alert);
        QVMessageBoxPresenter::showAlert(alert, parent, std::move(answer));
    }
    QList<Alert> shown;
};

struct Kept {
    QVMediaItemPtr video;
    QList<QVMediaItemPtr> photos;
};

// Counts the presses of one key that reach a widget.
class KeyCounter : public QObject {
public:
    KeyCounter(QWidget* watched, int key)
        : mKey(key)
    {
        watched->installEventFilter(this);
    }
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == mKey)
            ++presses;
        return QObject::eventFilter(watched, event);
    }

private:
    int mKey;
};

class PlaybackEndToEnd : public qvtest::ProgramWorldTest {
protected:
    static void SetUpTestSuite()
    {
        ProgramWorldTest::SetUpTestSuite();
        // The program asks polkit on the system bus; here that is a private bus with the fake on it.
        sSystemBus = new qvtest::ProgramProcesses(QDir::homePath());
        ASSERT_TRUE(sSystemBus->startBus());
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", sSystemBus->busAddress().toUtf8());
        qDBusRegisterMetaType<QMap<QString, QString>>();
        qDBusRegisterMetaType<PolkitResult>();
        QDBusConnection bus = QDBusConnection::connectToBus(sSystemBus->busAddress(), QStringLiteral("fake-polkit"));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.PolicyKit1")));
        sPolkit = new FakePolkit;
        ASSERT_TRUE(bus.registerVirtualObject(kPolkitPath, sPolkit));
        sPolkitThread = new QThread;
        sPolkit->moveToThread(sPolkitThread);
        sPolkitThread->start();

        // The person is not the super-user, whom the system never asks (the tests may run as root).
        SysctlTask::sharedInstance().setRootCheck([] { return false; });
        sKeychain = new Keychain::ScopedInMemoryBackend;
        sAlerts = std::make_shared<ShownAlerts>();
        AlertPresenter::setShared(sAlerts);
        // The person agreed to the licence at an earlier start.
        UserDefaults::standardUserDefaults().setValue(QVULA::kAgreedVersionKey, QStringLiteral(QUORVEL_VERSION));
        sSession = new qvtest::AppSession(sSettings);
        ASSERT_TRUE(sSession->start());
    }

    static void TearDownTestSuite()
    {
        delete sSession;
        sSession = nullptr;
        SysctlTask::sharedInstance().setRootCheck({});
        qvtest::ScriptedAlerts::uninstall();
        sAlerts.reset();
        delete sKeychain;
        sKeychain = nullptr;
        {
            // Qt's bus thread deletes a dropped connection later, and in doing so touches every object it still
            // knows: the fake leaves the bus first, and nothing below is freed until the connection has gone.
            const QString name = QStringLiteral("fake-polkit");
            const QPointer<QDBusConnectionInterface> connection = QDBusConnection(name).interface();
            QDBusConnection(name).unregisterObject(kPolkitPath);
            QDBusConnection::disconnectFromBus(name);
            EXPECT_TRUE(waitUntil([&] { return connection.isNull(); }, 10s)) << "the fake's connection never closed";
        }
        if (sPolkitThread) {
            sPolkitThread->quit();
            sPolkitThread->wait();
        }
        delete sPolkit;
        sPolkit = nullptr;
        delete sPolkitThread;
        sPolkitThread = nullptr;
        delete sSystemBus;
        sSystemBus = nullptr;
        ProgramWorldTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        ASSERT_NE(sSession, nullptr);
        sAlerts->shown.clear();
    }

    static qvtest::AppSession& session() { return *sSession; }
    static QVMainWindow* window() { return sSession->window(); }
    static QVContentPaneController* pane() { return sSession->pane(); }
    static QVPlayHandler* handler() { return sSession->app().playHandler(); }
    static QVMovieController* movie() { return dynamic_cast<QVMovieController*>(handler()->movieController()); }
    static QVImageController* photos() { return dynamic_cast<QVImageController*>(handler()->imageController()); }
    static qint64 position() { return movie()->engine()->position(); }

    static std::shared_ptr<QVAggregate> library(int itemType)
    {
        return QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
            itemType);
    }

    // The library's row chosen in the source list, its grid shown.
    static ::testing::AssertionResult showLibrary(int itemType)
    {
        const QString key = library(itemType)->aggregateKey();
        auto result = session().show(session().sourceList()->nodeOfKey(key), key);
        if (result && pane()->viewType() != QVViewType::kThumbnailView)
            session().chooseView(QVViewType::kThumbnailView);
        return result;
    }

    // Selects the item in the shown grid as a click does, the grid taking the keyboard.
    static int selectInGrid(const QVMediaItemPtr& item)
    {
        const int index = int(pane()->itemArray().indexOf(item));
        pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ index }, true);
        pane()->thumbnailGrid()->setFocus(Qt::MouseFocusReason);
        return index;
    }

    // Downloads the items with the grid's Download command and waits until each is in its library.
    static void downloadFromGrid(const QList<QVMediaItemPtr>& items, int itemType)
    {
        std::vector<int> indexes;
        for (const QVMediaItemPtr& item : items)
            indexes.push_back(int(pane()->itemArray().indexOf(item)));
        pane()->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay(indexes, true);
        pane()->thumbnailGrid()->downloadItems();
        ASSERT_TRUE(waitUntil(
            [&] {
                return std::all_of(items.cbegin(), items.cend(),
                    [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kDownloaded; });
            },
            kDownloadWait));
        for (const QVMediaItemPtr& item : items)
            EXPECT_EQ(library(itemType)->itemForKey(item->itemID()), item) << item->itemID().toStdString();
    }

    // The movie plays its item, a frame of it drawn, and has moved on by at least `by` ms from `from`.
    static ::testing::AssertionResult moviePlays(qint64 from, qint64 by = 300)
    {
        if (!waitUntil(
                [&] {
                    return movie() && movie()->getState() == Player::kStatePlaying && position() >= from + by
                        && movie()->movieView() && movie()->movieView()->hasFrame();
                },
                kEngineWait))
            return ::testing::AssertionFailure()
                << "the movie did not play on from " << from << " ms: at " << (movie() ? position() : -1) << ", state "
                << (movie() ? movie()->getState() : -1);
        return ::testing::AssertionSuccess();
    }

    // Pauses with the bar's play button and waits until the engine stands still.
    static void pauseWithTheButton()
    {
        QTest::mouseClick(movie()->playButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([] { return !movie()->engine()->isPlaying(); }, kEngineWait));
        EXPECT_EQ(movie()->getState(), Player::kStatePaused);
    }

    // The pointer moves over the picture: the bar comes up and stays while the pointer is over it.
    static void showTheBar(Player& player, QWidget* view)
    {
        QVControlBarOverlay* overlay = player.controlBarOverlay();
        overlay->setPointerLocator([](const QWidget* over) { return over->rect().center(); });
        QTest::mouseMove(view, view->rect().center());
        player.mouseMovedOnScreen();
        EXPECT_TRUE(waitUntil([&] {
            const QAbstractAnimation* slide = overlay->slideAnimation();
            return overlay->isShown() && (!slide || slide->state() == QAbstractAnimation::Stopped);
        }));
    }

    // Which window shows the movie now.
    static int shownMode()
    {
        const QWidget* view = movie()->movieView();
        if (!view || !view->isVisible())
            return Player::kModeIdle;
        if (movie()->displayWindow() && view->window() == movie()->displayWindow())
            return Player::kModeFullScreen;
        if (movie()->getSeperateWindow() && view->window() == movie()->getSeperateWindow())
            return Player::kModeSeparateWindow;
        return view->window() == window() ? Player::kModeMainWindow : Player::kModeIdle;
    }

    static bool fadesOver(const Player& player)
    {
        return waitUntil(
            [&] { return !player.isFadeInRunning() && !player.isFadeOutRunning() && !player.fadeWindow(); },
            kEngineWait);
    }

    // Back to the browser, the grid shown again.
    static ::testing::AssertionResult backInTheBrowser()
    {
        if (!waitUntil(
                [] {
                    return pane()->carrier()->currentView() == pane()->thumbnailGrid()
                        && (!movie() || shownMode() == Player::kModeIdle) && (!movie() || fadesOver(*movie()));
                },
                kEngineWait))
            return ::testing::AssertionFailure() << "the browser did not come back";
        return ::testing::AssertionSuccess();
    }

    // The grid's context menu on the item, its command with the localised title run as a choice in the menu.
    static ::testing::AssertionResult chooseFromContextMenu(const QVMediaItemPtr& item, const QString& titleKey)
    {
        // The right click brings the main window to the front first.
        window()->activateWindow();
        if (!QTest::qWaitForWindowActive(window()))
            return ::testing::AssertionFailure() << "the main window did not become active";
        const int index = selectInGrid(item);
        QVContextMenuHandler& commands = pane()->contextMenuHandler();
        QMenu* menu = commands.getContextualMenuForItemsAtIndices({ index });
        if (!menu)
            return ::testing::AssertionFailure() << "no context menu";
        const QString title = Localization::string(titleKey);
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                if (!commands.perform(action))
                    return ::testing::AssertionFailure() << title.toStdString() << " is disabled";
                return ::testing::AssertionSuccess();
            }
        }
        return ::testing::AssertionFailure() << "the menu has no " << title.toStdString();
    }

    static double durationOf(const QString& path) { return QVExternalTool::duration(path, 30000).value_or(-1.0); }

    static inline qvtest::AppSession* sSession = nullptr;
    static inline std::shared_ptr<ShownAlerts> sAlerts;
    static inline Keychain::ScopedInMemoryBackend* sKeychain = nullptr;
    static inline qvtest::ProgramProcesses* sSystemBus = nullptr;
    static inline FakePolkit* sPolkit = nullptr;
    static inline QThread* sPolkitThread = nullptr;
    static inline Kept sKept;
};

TEST_F(PlaybackEndToEnd, AVideoAndThreePhotosComeFromTheGridsIntoTheLibraries)
{
    ASSERT_TRUE(session().show(session().siteRow(kClipwell), kClipwell));
    for (const QVMediaItemPtr& item : pane()->itemArray()) {
        if (!sKept.video && item->state() == QVMediaItem::kNotDownloaded
            && item->downloadURL().endsWith(QLatin1String(".mp4")))
            sKept.video = item;
    }
    ASSERT_NE(sKept.video, nullptr) << "the Clipwell page holds no MP4 post";
    downloadFromGrid({ sKept.video }, QVMediaItem::kVideoItem);

    ASSERT_TRUE(session().show(session().siteRow(kPictarn), kPictarn));
    for (const QVMediaItemPtr& item : pane()->itemArray()) {
        if (sKept.photos.size() < 3 && item->itemType() == QVMediaItem::kPhotoItem
            && item->state() == QVMediaItem::kNotDownloaded)
            sKept.photos.append(item);
    }
    ASSERT_EQ(sKept.photos.size(), 3);
    downloadFromGrid(sKept.photos, QVMediaItem::kPhotoItem);
    EXPECT_TRUE(sAlerts->shown.isEmpty());
}

TEST_F(PlaybackEndToEnd, TheVideoPlaysInTheMainWindowWithItsTransport)
{
    ASSERT_NE(sKept.video, nullptr);
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeMainWindow);
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));
    EXPECT_EQ(library(QVMediaItem::kVideoItem)->unviewedItemsCount(), 1); // the source list's badge
    selectInGrid(sKept.video);
    ASSERT_TRUE(session().runCommand(Command::PlayPause)); // the Control menu's Play

    ASSERT_TRUE(moviePlays(0));
    EXPECT_EQ(shownMode(), Player::kModeMainWindow);
    EXPECT_EQ(movie()->getPlayItem(), sKept.video);
    EXPECT_EQ(movie()->movieDurationInSeconds(), 2);
    EXPECT_EQ(sKept.video->state(), QVMediaItem::kViewed);
    EXPECT_EQ(library(QVMediaItem::kVideoItem)->unviewedItemsCount(), 0);
    pauseWithTheButton();

    QVQTMovieView* view = movie()->movieView();
    showTheBar(*movie(), view);
    EXPECT_GT(litShare(view->grab().toImage()), 0.5) << "the movie's frame is black";
    savePicture(window(), QStringLiteral("play-movie-window"));

    // The position slider clicked past its middle seeks to that whole second, and near its start back to the
    // beginning; the time text follows.
    QVSlider* slider = movie()->positionSlider();
    ASSERT_TRUE(slider->isVisible());
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 6 / 10, slider->height() / 2));
    ASSERT_TRUE(waitUntil([] { return std::abs(position() - 1000) < 50; }, kEngineWait)) << position();
    EXPECT_TRUE(waitUntil([] { return movie()->elapsedText() == QStringLiteral("00:01"); }, kEngineWait))
        << movie()->elapsedText().toStdString();
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(1, slider->height() / 2));
    ASSERT_TRUE(waitUntil([] { return position() < 50; }, kEngineWait)) << position();
    EXPECT_TRUE(waitUntil([] { return movie()->elapsedText() == QStringLiteral("00:00"); }, kEngineWait))
        << movie()->elapsedText().toStdString();

    // Paused, Control-Right steps one frame on.
    view->setFocus();
    const qint64 before = position();
    QTest::keyClick(view, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return position() != before; }, kEngineWait));
    EXPECT_NEAR(position(), before + movie()->engine()->frameDuration(), 10);
    EXPECT_FALSE(movie()->engine()->isPlaying());

    // Space plays on, and pauses again.
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(moviePlays(before));
    QTest::keyClick(view, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([] { return !movie()->engine()->isPlaying(); }, kEngineWait));

    // The Control menu's volume commands move the volume slider a step each, and Mute silences the engine.
    const double volume = movie()->volumeSlider()->doubleValue();
    ASSERT_TRUE(session().runCommand(Command::VolumeDown));
    EXPECT_NEAR(movie()->volumeSlider()->doubleValue(), volume - QVMovieController::kVolumeStep, 1e-6);
    ASSERT_TRUE(session().runCommand(Command::VolumeUp));
    EXPECT_NEAR(movie()->volumeSlider()->doubleValue(), volume, 1e-6);
    ASSERT_TRUE(session().runCommand(Command::Mute));
    EXPECT_TRUE(movie()->engine()->isMuted() || movie()->engine()->volume() == 0.0f);
    ASSERT_TRUE(session().runCommand(Command::Mute));
    EXPECT_NEAR(movie()->volumeSlider()->doubleValue(), volume, 1e-6);

    // The mode button takes the same movie full screen and back, where it was, without starting again.
    const qint64 kept = position();
    movie()->modeButton()->click();
    ASSERT_TRUE(fadesOver(*movie()));
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    EXPECT_TRUE(movie()->displayWindow()->isVisible());
    EXPECT_NEAR(position(), kept, 50);
    movie()->modeButton()->click();
    ASSERT_TRUE(fadesOver(*movie()));
    EXPECT_EQ(shownMode(), Player::kModeMainWindow);
    EXPECT_NEAR(position(), kept, 50);
    EXPECT_EQ(movie()->getState(), Player::kStatePaused);

    // Escape gives the browser back.
    QTest::keyClick(movie()->movieView(), Qt::Key_Escape);
    ASSERT_TRUE(backInTheBrowser());
    EXPECT_TRUE(sAlerts->shown.isEmpty());
}

TEST_F(PlaybackEndToEnd, TheVideoPlaysInItsOwnWindowAndFullScreen)
{
    ASSERT_NE(sKept.video, nullptr);
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));

    // Its own window, started with Return in the grid.
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeSeparateWindow);
    QVThumnailBrowserView* grid = pane()->thumbnailGrid();
    selectInGrid(sKept.video);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(moviePlays(0));
    EXPECT_EQ(shownMode(), Player::kModeSeparateWindow);
    QWidget* own = movie()->getSeperateWindow();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isVisible());
    pauseWithTheButton();
    showTheBar(*movie(), movie()->movieView());
    EXPECT_GT(litShare(movie()->movieView()->grab().toImage()), 0.5) << "the movie's frame is black";
    savePicture(own, QStringLiteral("play-movie-separate-window"));

    // Full screen from there and back into the same window, the movie where it was.
    const qint64 kept = position();
    movie()->modeButton()->click();
    ASSERT_TRUE(fadesOver(*movie()));
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    EXPECT_NEAR(position(), kept, 50);
    movie()->modeButton()->click();
    ASSERT_TRUE(fadesOver(*movie()));
    EXPECT_EQ(shownMode(), Player::kModeSeparateWindow);
    EXPECT_NEAR(position(), kept, 50);

    // It plays on in its window, the time text moving, to the end, where it goes back to the start and waits.
    QTest::mouseClick(movie()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(moviePlays(kept, 1100 - kept));
    pauseWithTheButton();
    EXPECT_TRUE(waitUntil([] { return movie()->elapsedText() == QStringLiteral("00:01"); }, kEngineWait))
        << movie()->elapsedText().toStdString();
    QTest::mouseClick(movie()->playButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil(
        [] {
            return movie()->getState() == Player::kStatePaused && position() < 100 && !movie()->engine()->isPlaying();
        },
        kEngineWait));
    EXPECT_EQ(shownMode(), Player::kModeSeparateWindow);
    EXPECT_TRUE(waitUntil([] { return movie()->elapsedText() == QStringLiteral("00:00"); }, kEngineWait))
        << movie()->elapsedText().toStdString();

    // The window's close command ends it.
    ASSERT_TRUE(handler()->isWindowClosed());
    ASSERT_TRUE(waitUntil(
        [] { return !movie()->getSeperateWindow() || !movie()->getSeperateWindow()->isVisible(); }, kEngineWait));

    // Full screen from the start, by a double click on the item: black first, then the movie with its bar.
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeFullScreen);
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));
    const int index = selectInGrid(sKept.video);
    const QPointF cell = grid->pictureRectForIndex(index).center() - QPointF(0, grid->verticalScrollBar()->value());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.toPoint());
    ASSERT_TRUE(moviePlays(0));
    pauseWithTheButton(); // before its end, which would leave full screen
    ASSERT_TRUE(fadesOver(*movie()));
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    showTheBar(*movie(), movie()->movieView());
    EXPECT_GT(litShare(movie()->movieView()->grab().toImage()), 0.3) << "the movie's frame is black";
    savePicture(movie()->displayWindow(), QStringLiteral("play-movie-fullscreen"));
    // Full screen the bar also has the channel-mode button, a picture of its own beside the mode button.
    EXPECT_TRUE(movie()->channelModeButton()->isVisible());
    EXPECT_NE(
        movie()->channelModeButton()->icon().pixmap(24).toImage(), movie()->modeButton()->icon().pixmap(24).toImage());

    QTest::keyClick(movie()->movieView(), Qt::Key_Escape);
    ASSERT_TRUE(backInTheBrowser());
    EXPECT_TRUE(sAlerts->shown.isEmpty());
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeMainWindow);
}

TEST_F(PlaybackEndToEnd, ARestrictedVideoIsRefusedUntilTheLockIsLiftedWithThePassword)
{
    ASSERT_NE(sKept.video, nullptr);
    if (QVExternalTool::ffmpegPath().isEmpty() || QVExternalTool::ffprobePath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed: the restriction clip cannot be put in";
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));
    const double plain = durationOf(sKept.video->filePath());
    ASSERT_GT(plain, 1.5);

    // Restricting needs no password: the clip goes in front of the video.
    ASSERT_TRUE(chooseFromContextMenu(sKept.video, QVItemCommandMenu::kMarkAsRestrictedKey));
    ASSERT_TRUE(waitUntil([&] { return sKept.video->isRestricted(); }, std::chrono::seconds(60)));
    EXPECT_GT(durationOf(sKept.video->filePath()), plain + 1.0);
    EXPECT_EQ(sPolkit->interactiveChecks, 0);

    // Played, it is refused with a message.
    selectInGrid(sKept.video);
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_EQ(sAlerts->shown.size(), 1);
    EXPECT_EQ(sAlerts->shown.first().key, QStringLiteral("Restricted_Video_Msg"));
    EXPECT_TRUE(!movie() || movie()->getState() == Player::kStateNothingLoaded);
    QMessageBox* box = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        box = window()->findChild<QMessageBox*>(QStringLiteral("Restricted_Video_Msg"));
        return box && box->isVisible();
    }));
    savePicture(box, QStringLiteral("play-restricted-refused"));
    box->defaultButton()->click();

    // Lifting asks for the administrator's password: a wrong one changes nothing, the right one lifts it.
    sPolkit->answerWith({ false, true });
    ASSERT_TRUE(chooseFromContextMenu(sKept.video, QVItemCommandMenu::kMarkAsNotRestrictedKey));
    EXPECT_EQ(sPolkit->interactiveChecks, 1);
    EXPECT_TRUE(sKept.video->isRestricted());
    ASSERT_TRUE(chooseFromContextMenu(sKept.video, QVItemCommandMenu::kMarkAsNotRestrictedKey));
    EXPECT_EQ(sPolkit->interactiveChecks, 2);
    EXPECT_TRUE(waitUntil([&] { return !sKept.video->isRestricted(); }, std::chrono::seconds(60)));
    EXPECT_NEAR(durationOf(sKept.video->filePath()), plain, 0.2);
    EXPECT_EQ(sAlerts->shown.size(), 1);

    // Now it plays.
    selectInGrid(sKept.video);
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_TRUE(moviePlays(0));
    EXPECT_EQ(shownMode(), Player::kModeMainWindow);
    pauseWithTheButton();
    QTest::keyClick(movie()->movieView(), Qt::Key_Escape);
    ASSERT_TRUE(backInTheBrowser());
}

TEST_F(PlaybackEndToEnd, ThePhotosPlayFullScreenWithTheirInformation)
{
    ASSERT_EQ(sKept.photos.size(), 3);
    ASSERT_TRUE(showLibrary(QVMediaItem::kPhotoItem));
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->unviewedItemsCount(), 3);
    selectInGrid(sKept.photos.first());
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_NE(photos(), nullptr);
    const auto onScreen = [](const QVMediaItemPtr& item) {
        return photos()->getMediaItem() == item && photos()->imageView() && photos()->displayWindow()
            && photos()->displayWindow()->isVisible() && !photos()->isFadeInRunning();
    };
    ASSERT_TRUE(waitUntil([&] { return onScreen(sKept.photos.first()); }, kEngineWait))
        << "item " << (photos()->getMediaItem() ? photos()->getMediaItem()->itemID().toStdString() : "none")
        << ", window " << (photos()->displayWindow() ? photos()->displayWindow()->isVisible() : -1) << ", fading "
        << photos()->isFadeInRunning() << ", view " << (photos()->imageView() != nullptr) << ", alerts "
        << sAlerts->shown.size();
    EXPECT_EQ(handler()->getItemType(), QVMediaItem::kPhotoItem);
    EXPECT_EQ(sKept.photos.first()->state(), QVMediaItem::kViewed);
    showTheBar(*photos(), photos()->imageView());
    EXPECT_GT(litShare(photos()->imageView()->grab().toImage()), 0.2) << "the photo is not drawn";
    savePicture(photos()->displayWindow(), QStringLiteral("play-photo"));

    // Next and previous along the library in its order.
    const QList<QVMediaItemPtr> shown = pane()->itemArray();
    const QVMediaItemPtr second = shown.value(shown.indexOf(sKept.photos.first()) + 1);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(photos()->nextButton()->isEnabled());
    QTest::keyClick(photos()->imageView(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return onScreen(second); }, kEngineWait));
    EXPECT_EQ(second->state(), QVMediaItem::kViewed);
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->unviewedItemsCount(), 1);
    ASSERT_TRUE(photos()->previousButton()->isEnabled());
    photos()->previousButton()->click();
    ASSERT_TRUE(waitUntil([&] { return onScreen(sKept.photos.first()); }, kEngineWait));

    // Control-I brings up the information panel on the photo.
    QTest::keyClick(photos()->imageView(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return photos()->isInfoPanelVisible(); }));
    QVFullScreenInfoController* info = photos()->infoController();
    EXPECT_EQ(info->nameField()->text(), sKept.photos.first()->title());
    EXPECT_EQ(info->dimensionField()->text(), QStringLiteral("640x480"));
    saveScreen({ photos()->displayWindow(), info->panel()->window() }, QStringLiteral("play-photo-info"));

    // The Close command closes the panel, then the player.
    ASSERT_TRUE(handler()->isWindowClosed());
    EXPECT_FALSE(photos()->isInfoPanelVisible());
    ASSERT_TRUE(handler()->isWindowClosed());
    ASSERT_TRUE(
        waitUntil([] { return !photos()->displayWindow() || !photos()->displayWindow()->isVisible(); }, kEngineWait));
    ASSERT_TRUE(backInTheBrowser());
    EXPECT_TRUE(sAlerts->shown.isEmpty());
}

TEST_F(PlaybackEndToEnd, AfterPlayingFromTheListThePhotoItEndedOnIsSelectedThere)
{
    ASSERT_TRUE(showLibrary(QVMediaItem::kPhotoItem));
    session().chooseView(QVViewType::kListView);
    ASSERT_EQ(pane()->viewType(), QVViewType::kListView);
    QVListViewClass* list = pane()->listView();
    const QList<QVMediaItemPtr> shown = pane()->itemArray();
    const int first = int(shown.indexOf(sKept.photos.first()));
    ASSERT_GE(first, 0);
    ASSERT_LT(first + 1, shown.size());
    const QVMediaItemPtr& second = shown.at(first + 1);
    list->selectRowIndexes({ first }, false);
    list->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(photos(), nullptr);
    const auto onScreen = [](const QVMediaItemPtr& item) {
        return photos()->getMediaItem() == item && photos()->imageView() && photos()->displayWindow()
            && photos()->displayWindow()->isVisible() && !photos()->isFadeInRunning();
    };
    ASSERT_TRUE(waitUntil([&] { return onScreen(sKept.photos.first()); }, kEngineWait));
    QTest::keyClick(photos()->imageView(), Qt::Key_Right);
    ASSERT_TRUE(waitUntil([&] { return onScreen(second); }, kEngineWait));

    ASSERT_TRUE(handler()->isWindowClosed());
    ASSERT_TRUE(
        waitUntil([] { return !photos()->displayWindow() || !photos()->displayWindow()->isVisible(); }, kEngineWait));
    ASSERT_TRUE(waitUntil([&] { return pane()->carrier()->currentView() == list; }, kEngineWait))
        << "view type " << pane()->viewType() << ", shown "
        << (pane()->carrier()->currentView() ? pane()->carrier()->currentView()->objectName().toStdString() : "none");
    EXPECT_EQ(list->selectedRows(), QList<int> { first + 1 }) << "the photo playback ended on";
    EXPECT_EQ(pane()->getSelectedItemIndices(), QList<int> { first + 1 });
    session().chooseView(QVViewType::kThumbnailView);
}

TEST_F(PlaybackEndToEnd, ChannelModeListsTheLibrariesAndPlaysTheChosenChannel)
{
    ASSERT_EQ(sKept.photos.size(), 3);
    ASSERT_NE(sKept.video, nullptr);
    ASSERT_TRUE(showLibrary(QVMediaItem::kPhotoItem));
    selectInGrid(sKept.photos.first());
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([] { return photos()->displayWindow() && photos()->displayWindow()->isVisible(); }, kEngineWait));

    // The channel list comes up over the photo, on the photo library.
    photos()->onChannelModeBtnClk();
    QVChannelController* channels = photos()->channelController();
    ASSERT_TRUE(waitUntil([&] { return channels->isChannelModeWindowVisible() && !channels->isFading(); }));
    EXPECT_EQ(channels->getAggregate(), library(QVMediaItem::kPhotoItem));
    EXPECT_EQ(channels->itemAtRow(channels->tableView()->selectedRow()), sKept.photos.first());
    EXPECT_TRUE(channels->sortedAggregateList().contains(library(QVMediaItem::kVideoItem)->aggregateKey()));
    // The selected row's play button lights up under the mouse, as the picture shows it.
    QVChannelButton* play = nullptr;
    for (QVChannelButton* button : channels->channelWindow()->findChildren<QVChannelButton*>())
        play = button->tag() == QVChannelButton::kPlay ? button : play;
    ASSERT_NE(play, nullptr) << "the channel window has no picture play button";
    ASSERT_TRUE(waitUntil([&] { return play->isVisible(); }));
    EXPECT_EQ(play->imageName(), QStringLiteral("channelMode_play.tif"));
    QTest::mouseMove(
        channels->channelWindow()->windowHandle(), play->mapTo(channels->channelWindow(), play->rect().center()));
    EXPECT_TRUE(waitUntil([&] { return play->imageName() == QStringLiteral("channelMode_play_click.tif"); }));
    saveScreen({ photos()->displayWindow(), channels->channelWindow() }, QStringLiteral("play-channel-mode"));
    QTest::mouseMove(channels->channelWindow()->windowHandle(), QPoint(2, 2));
    EXPECT_TRUE(waitUntil([&] { return play->imageName() == QStringLiteral("channelMode_play.tif"); }));

    // Left goes to the video channel; Return plays its video full screen, the photo player giving way.
    QVOverLayWindow* list = channels->channelWindow();
    QTest::keyClick(list, Qt::Key_Left);
    ASSERT_EQ(channels->getAggregate(), library(QVMediaItem::kVideoItem));
    channels->tableView()->selectRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(moviePlays(0));
    pauseWithTheButton(); // before its end, which would leave full screen
    EXPECT_EQ(movie()->getPlayItem(), sKept.video);
    EXPECT_EQ(handler()->getItemType(), QVMediaItem::kVideoItem);
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    ASSERT_TRUE(waitUntil([] { return !photos()->displayWindow() || !photos()->displayWindow()->isVisible(); }));

    EXPECT_FALSE(channels->isChannelModeWindowVisible()) << "the list stayed over the chosen channel";

    // The movie bar's channel button brings the list up again on the video channel; Escape leaves channel mode,
    // the movie still full screen, and Escape again ends playing.
    showTheBar(*movie(), movie()->movieView());
    ASSERT_TRUE(movie()->channelModeButton()->isVisible());
    QTest::mouseClick(movie()->channelModeButton(), Qt::LeftButton);
    QVChannelController* again = movie()->channelController();
    ASSERT_TRUE(waitUntil([&] { return again->isChannelModeWindowVisible() && !again->isFading(); }));
    EXPECT_EQ(again->getAggregate(), library(QVMediaItem::kVideoItem));
    EXPECT_EQ(again->itemAtRow(again->tableView()->selectedRow()), sKept.video);
    EXPECT_EQ(movie()->getState(), Player::kStatePaused);
    QTest::keyClick(again->channelWindow(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !again->isChannelModeWindowVisible(); }, kEngineWait));
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    QTest::keyClick(movie()->movieView(), Qt::Key_Escape);
    ASSERT_TRUE(backInTheBrowser());
    EXPECT_TRUE(sAlerts->shown.isEmpty());
}

TEST_F(PlaybackEndToEnd, FullScreenTheMovieAnswersTheMenuCommandsAndItsOwnKeys)
{
    ASSERT_NE(sKept.video, nullptr);
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeFullScreen);
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));
    selectInGrid(sKept.video);
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_TRUE(moviePlays(0));
    pauseWithTheButton(); // before its end, which would leave full screen
    ASSERT_TRUE(fadesOver(*movie()));
    ASSERT_EQ(shownMode(), Player::kModeFullScreen);
    QWidget* screen = movie()->displayWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == screen; }));

    // The Control menu reads what the player does, and shows the player's own keys.
    QVMenuCommands* commands = session().app().menuCommands();
    QAction* playPause = commands->action(Command::PlayPause);
    auto* control = qobject_cast<QMenu*>(playPause->parent());
    ASSERT_NE(control, nullptr);
    Q_EMIT control->aboutToShow();
    EXPECT_EQ(playPause->text(), Localization::string(QStringLiteral("Play"))) << "paused, the item offers Play";
    EXPECT_EQ(playPause->shortcut(), QKeySequence(Qt::Key_Space));
    EXPECT_EQ(commands->action(Command::PlayNext)->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_Right));
    EXPECT_EQ(commands->action(Command::PlayPrevious)->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_Left));
    Q_EMIT control->aboutToHide();
    QTest::keyClick(movie()->movieView(), Qt::Key_Space);
    ASSERT_TRUE(moviePlays(position(), 100));
    Q_EMIT control->aboutToShow();
    EXPECT_EQ(playPause->text(), Localization::string(QStringLiteral("Pause")));
    Q_EMIT control->aboutToHide();
    pauseWithTheButton();
    // Escape, which the bar has no button for, is in its tooltip.
    EXPECT_TRUE(
        movie()->controlBar()->toolTip().contains(QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText)));

    // Control-I opens the information panel on the movie.
    QTest::keyClick(movie()->movieView(), Qt::Key_I, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return movie()->isInfoPanelVisible(); }));
    QVFullScreenInfoController* info = movie()->infoController();
    EXPECT_EQ(info->nameField()->text(), sKept.video->titleForDisplay());
    saveScreen({ screen, info->panel()->window() }, QStringLiteral("play-movie-info"));

    // Control-W, the Close command, in the panel closes the panel alone; in the full-screen window, playing.
    // Quit and the other commands with keys are there as well.
    QWidget* panel = info->panel();
    panel->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
    QTest::keyClick(panel, Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([] { return !movie()->isInfoPanelVisible(); }));
    EXPECT_EQ(shownMode(), Player::kModeFullScreen);
    for (const Command each : { Command::Quit, Command::Close, Command::Preferences, Command::Help }) {
        QAction* command = commands->action(each);
        if (!command->shortcuts().isEmpty()) { // the desktop's keys: none for some on a bare platform
            EXPECT_TRUE(screen->actions().contains(command)) << command->objectName().toStdString();
        }
    }
    screen->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen));
    QTest::keyClick(movie()->movieView(), Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(backInTheBrowser());
    EXPECT_TRUE(window()->isVisible()) << "Close ended playing, not the program";
    EXPECT_TRUE(sAlerts->shown.isEmpty());
    UserDefaults::standardUserDefaults().setValue(kWindowForVideoDisplay, Player::kModeMainWindow);
}

TEST_F(PlaybackEndToEnd, TheKeyboardsMenuKeyIsTheRemotesOnlyWhilePlaying)
{
    ASSERT_TRUE(showLibrary(QVMediaItem::kVideoItem));
    const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
    QWidget* search = window()->toolBarHandlr()->searchField();
    ASSERT_TRUE(search->isEnabled());
    window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    search->setFocus();
    // The remote's Menu would take the key before the field and move to the source list's first row.
    KeyCounter reached(search, Qt::Key_Menu);
    QTest::keyClick(search, Qt::Key_Menu);
    EXPECT_EQ(reached.presses, 1) << "the key in a field is the field's";
    QCoreApplication::processEvents();
    EXPECT_EQ(pane()->getAggregate(), shown);
}

TEST_F(PlaybackEndToEnd, DeleteInThePhotoPlayerStartedFromTheBrowserDeletesThePhoto)
{
    // Last of the suite: it sends one of the photos to the trash.
    ASSERT_EQ(sKept.photos.size(), 3);
    ASSERT_TRUE(showLibrary(QVMediaItem::kPhotoItem));
    const QVMediaItemPtr doomed = sKept.photos.last();
    selectInGrid(doomed);
    QTest::keyClick(pane()->thumbnailGrid(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] {
            return photos()->getMediaItem() == doomed && photos()->imageView() && photos()->displayWindow()
                && photos()->displayWindow()->isVisible() && !photos()->isFadeInRunning();
        },
        kEngineWait));
    EXPECT_EQ(photos()->getAggregate().aggregate(), library(QVMediaItem::kPhotoItem))
        << "the player has the shown collection itself";

    QTest::keyClick(photos()->imageView(), Qt::Key_Delete);
    EXPECT_EQ(library(QVMediaItem::kPhotoItem)->itemForKey(doomed->itemID()), nullptr);
    EXPECT_NE(photos()->getMediaItem(), doomed);
    if (photos()->displayWindow()) {
        QTest::keyClick(photos()->imageView(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil(
            [] { return !photos()->displayWindow() || !photos()->displayWindow()->isVisible(); }, kEngineWait));
    }
    ASSERT_TRUE(backInTheBrowser());
    sKept.photos.removeLast();
}

} // namespace
