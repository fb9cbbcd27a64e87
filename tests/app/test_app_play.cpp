// Playback reached from the main window: the content pane's play command goes to the play handler through the
// host the application joins them with, and the players hand the pane back its browser when they end.

#include "playback/FakeMovieEngine.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVMenuCommands.h"
#include "app/Middleware/QVPlayHost.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Photo/QVImageView.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace C = QVContract;

namespace {

// Drives playback through a registry, a content pane and a play handler that a QVPlayHost joins
// together. The fixture asks the registry for a collection, whose answer a Requester keeps, fills
// it and posts a selection change so that the pane lists it. Tests then give the pane its play
// command and read the outcome from both the handler and the pane. The registry, the notification
// center, the defaults and the application status outlive a single object, so set-up and teardown
// have to mirror each other. The last test needs none of this and drives the Control menu on its
// own.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>& aggregate) override { last = aggregate; }
    std::shared_ptr<QVAggregate> last;
};

class AppPlayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
        // Moved into the temporary folder before the registry and the pane exist, so that nothing
        // they do with the defaults while being built reaches another storage path.
        UserDefaults::standardUserDefaults().setStoragePathForTesting(mFolder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        mRegistry = QVAggregateController::create(options);
        mRegistry->install();
        mRegistry->createMissingPredefinedAggregates();
        mPane = new QVContentPaneController(mRegistry);
        mPaneView.reset(mPane->contentView());
        mPaneView->resize(800, 600);
        mPaneView->show();
        // Only the makers are handed over here, so a test may still replace them before its first
        // play command, as the movie test does with a fake engine.
        mHandler.setPlayerMakers(
            &QVMovieController::makeMovieController, [] { return std::make_unique<QVImageController>(); });
        mHost = std::make_unique<QVPlayHost>(mHandler, *mPane, mPaneView.get());
    }

    // Takes things down from the outside in: photo display, host, pane view, registry. The view
    // owns the pane's controller, so mPane must not be used once the view is reset. The storage
    // path is put back last, after the thumbnail passes and pending events have had their turn
    // with the temporary one.
    void TearDown() override
    {
        // The cast gives null when no photo was played, so tests without a photo pass over this.
        if (auto* photos = dynamic_cast<QVImageController*>(mHandler.imageController()))
            photos->removePhotoDisplay();
        mHost.reset();
        mPaneView.reset();
        mRegistry->uninstall();
        mRegistry->waitForThumbnailPasses();
        QCoreApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    }

    // A library collection of photos, shown in the pane; the first is downloaded with a file of its own.
    std::shared_ptr<QVAggregate> showPhotoLibrary(int count) { return showLibrary(count, QVAggregate::kPhotoCategory); }

    // The same of videos (their files are only named: a fake engine plays them).
    std::shared_ptr<QVAggregate> showLibrary(int count, int category)
    {
        const bool photos = category == QVAggregate::kPhotoCategory;
        Requester requester;
        auto request = mRegistry->createRequestDictionaryForAggregateTypeCategoryTypeAggregateName(
            QVAggregate::kUserAggregate, category, QStringLiteral("Holiday"));
        // The request wants a shared pointer, but the requester lives on this stack, so the
        // deleter does nothing.
        auto delegate = std::shared_ptr<Requester>(&requester, [](Requester*) {});
        request->insert(kAggrDelegate, QVAggregateController::requestDelegate(delegate));
        mRegistry->requestForAggregateOfType(request);
        // Read straight after the request, so the answer has to arrive during that call; otherwise
        // the caller gets null, which the tests assert against.
        std::shared_ptr<QVAggregate> collection = requester.last;
        if (!collection)
            return nullptr;
        for (int i = 0; i < count; ++i) {
            const QString id = QStringLiteral("item%1").arg(i);
            auto item = QVCustomAggregate::createItemFromInfoOfType(
                { { C::kMediaId, id }, { C::kMediaTitle, QStringLiteral("Item %1").arg(i) } }, category,
                collection->aggregateKey(), QString());
            // Only row 0 can be played. With a count of 3, item0 gets a file and the downloaded
            // state, while item1 and item2 keep neither, which the refusal test relies on for row
            // 1.
            if (i == 0) {
                const QString path = mFolder.filePath(id + (photos ? QStringLiteral(".png") : QStringLiteral(".mp4")));
                QImage image(64, 48, QImage::Format_RGB32);
                image.fill(Qt::darkGreen);
                if (photos) {
                    image.save(path);
                } else {
                    QFile file(path);
                    // One byte is enough, since the file only has to exist: the fake engine never
                    // decodes it.
                    if (file.open(QIODevice::WriteOnly))
                        file.write("x");
                }
                item->setFilePath(path);
                item->setState(QVMediaItem::kDownloaded);
            }
            collection->addItem(item);
        }
        // Posted after the items are added, so the pane finds the collection already filled when
        // it turns to it.
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, collection->aggregateKey() }, { kAggrType, collection->aggregateType() },
                { kAggrCategory, collection->aggregateCategoryType() }, { kAggrName, collection->aggregateName() } });
        return collection;
    }

    QVImageController* photoPlayer() const { return dynamic_cast<QVImageController*>(mHandler.imageController()); }

    // True only once the view sits in a visible window and the fade-in is over. The display comes
    // up over time, so tests poll this instead of checking it once.
    bool photoOnScreen() const
    {
        const QVImageController* player = photoPlayer();
        return player && player->imageView() && player->displayWindow() && player->displayWindow()->isVisible()
            && player->imageView()->parentWidget() == player->displayWindow() && !player->isFadeInRunning();
    }

    QTemporaryDir mFolder;
    std::shared_ptr<QVAggregateController> mRegistry;
    std::unique_ptr<QWidget> mPaneView; // owns the pane's controller too
    QVContentPaneController* mPane = nullptr;
    // Declared before mHost, so it is destroyed after the host that was built on it.
    QVPlayHandler mHandler;
    std::unique_ptr<QVPlayHost> mHost;
};

TEST_F(AppPlayTest, PlayCommandShowsThePhotoAndEndingGivesTheBrowserBack)
{
    ASSERT_NE(showPhotoLibrary(3), nullptr);
    ASSERT_EQ(mPane->itemCount(), 3);
    QWidget* browser = mPane->carrier()->currentView();
    ASSERT_NE(browser, nullptr);

    // What Return or a double click on the item does in the grid.
    mPane->playMovie(mPane->itemAtIndex(0));

    ASSERT_NE(photoPlayer(), nullptr);
    EXPECT_EQ(mHandler.getItemType(), QVMediaItem::kPhotoItem);
    EXPECT_EQ(mHandler.appController(), mHost.get());
    ASSERT_TRUE(qvtest::waitUntil([this] { return photoOnScreen(); }));
    EXPECT_EQ(photoPlayer()->getMediaItem(), mPane->itemAtIndex(0));

    // Leaving the player (Escape, the close button) hands the pane its browser back with the item selected.
    ASSERT_TRUE(mHandler.isWindowClosed());
    // The call above ends the playback despite reading like a question. The controller itself
    // stays with the handler, and only its view is gone.
    EXPECT_EQ(photoPlayer()->imageView(), nullptr);
    EXPECT_FALSE(mPane->isPlaying());
    EXPECT_NE(mPane->carrier()->currentView(), nullptr);
    EXPECT_EQ(mPane->getSelectedItemIndices(), QList<int> { 0 });
}

TEST_F(AppPlayTest, PlayCommandRefusesItemsThatCannotPlay)
{
    ASSERT_NE(showPhotoLibrary(2), nullptr);
    struct Case {
        const char* name;
        int row;
        bool removeFile;
    };
    // With two items the valid rows are 0 and 1, so 5 is past the end. The case that deletes the
    // file comes last because the file is not restored.
    const Case cases[] = {
        { "an item not downloaded", 1, false },
        { "a row past the end", 5, false },
        { "a downloaded item whose file has gone", 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeFile)
            QFile::remove(mPane->itemAtIndex(0)->filePath());
        mPane->playSelectedItemAtIndex(c.row);
        // The handler is new for this test, so a null player means that no case so far has made
        // one.
        EXPECT_EQ(photoPlayer(), nullptr);
    }
}

TEST_F(AppPlayTest, PlayerViewTakesThePanesPlaceUntilTheBrowserComesBack)
{
    ASSERT_NE(showPhotoLibrary(1), nullptr);
    QWidget* browser = mPane->carrier()->currentView();
    auto* playerView = new QWidget;

    mHost->addSubViewToContentView(playerView);
    EXPECT_EQ(mPane->carrier()->currentView(), playerView);
    EXPECT_TRUE(mPane->isPlaying());

    mHost->removeQTviewForThumbnail(true);
    EXPECT_FALSE(mPane->isPlaying());
    EXPECT_NE(mPane->carrier()->currentView(), playerView);
    // Compared by object name and not by pointer, so the pane may show a newly built browser.
    EXPECT_EQ(mPane->carrier()->currentView()->objectName(), browser->objectName());
    delete playerView;
}

TEST_F(AppPlayTest, ThePaneAnswersWhetherAMoviePlaysAsThePlayerDoes)
{
    FakeMovieEngine* engine = nullptr;
    // The engine pointer is filled in only when the handler makes its player, so the wait below
    // checks it for null first.
    mHandler.setPlayerMakers(
        [&engine] {
            engine = new FakeMovieEngine;
            engine->setNextLoad(5000, false);
            return std::unique_ptr<QVPlayController>(std::make_unique<QVMovieController>(engine));
        },
        [] { return std::make_unique<QVImageController>(); });
    ASSERT_NE(showLibrary(1, QVAggregate::kVideoCategory), nullptr);
    ASSERT_EQ(mPane->itemCount(), 1);
    EXPECT_FALSE(mPane->isMoviePlaying());

    mPane->playMovie(mPane->itemAtIndex(0));
    ASSERT_TRUE(qvtest::waitUntil([&] { return engine && engine->isPlaying() && mHandler.getPlayState(); }));
    EXPECT_TRUE(mPane->isMoviePlaying());
    EXPECT_EQ(mPane->getPlayWindow(), mHandler.getPlayWindow());

    engine->advanceTo(5000); // the movie ends
    ASSERT_TRUE(qvtest::waitUntil([&] { return !mHandler.getPlayState(); }));
    EXPECT_FALSE(mPane->isMoviePlaying());
}

TEST(ControlMenu, ItsItemsFollowThePlayersAnswersWhenTheMenuShows)
{
    using Cmd = QVMenuCommands::Command;
    QMainWindow window;
    QVMenuCommands::MenuState state;
    QList<Cmd> ran;
    QVMenuCommands::Handlers handlers;
    // Each handler copies its command, since the loop variable is gone by the time an action runs;
    // the list is shared by reference.
    for (const Cmd each :
        { Cmd::PlayPause, Cmd::PlayNext, Cmd::PlayPrevious, Cmd::VolumeUp, Cmd::VolumeDown, Cmd::Mute })
        handlers.insert(each, [&ran, each] { ran << each; });
    QVMenuCommands commands(&window, handlers, [&state] { return state; });

    QAction* mute = commands.action(Cmd::Mute);
    auto* control = qobject_cast<QMenu*>(mute->parent());
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->title(), Localization::string(QStringLiteral("Control_Menu_Title")));
    EXPECT_EQ(mute->text(), Localization::string(QStringLiteral("Mute_Item")));
    EXPECT_TRUE(mute->isCheckable());

    state.playNextAllowed = true;
    state.volumeAllowed = true;
    // Emitted by hand to refresh the items without opening a menu. Only the next and volume flags
    // are set, so Play/Pause and Previous come out disabled.
    Q_EMIT control->aboutToShow();
    EXPECT_FALSE(commands.action(Cmd::PlayPause)->isEnabled());
    EXPECT_TRUE(commands.action(Cmd::PlayNext)->isEnabled());
    EXPECT_FALSE(commands.action(Cmd::PlayPrevious)->isEnabled());
    EXPECT_TRUE(commands.action(Cmd::VolumeDown)->isEnabled());
    Q_EMIT control->aboutToHide();

    mute->trigger();
    EXPECT_TRUE(mute->isChecked());
    // Refused, Mute keeps the state it had.
    state.volumeAllowed = false;
    // The menu has not been shown again, so the state must be asked for at the trigger itself. A
    // plain checkable action would be unchecked now, and the single entry in the list shows that
    // the handler did not run a second time.
    mute->trigger();
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(ran, QList<Cmd> { Cmd::Mute });
}

} // namespace
