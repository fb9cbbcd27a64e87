// Every window and sheet of the program, each brought up as a person brings it up and drawn: the windows of their
// own (agreement, about, the preference panes, the update dialogs, the error HUD) and the main window run by the
// application controller against the site simulator (the grid, the list, the list with the grid or the cover
// flow, search results, the account sheet, the smart-folder editors, a new collection being named, the slideshow
// editor, the photo player). With QUORVEL_SCREENSHOT_DIR set, each picture is saved there as NAME.png.

#include "support/AppSession.h"
#include "support/DialogShowingAlerts.h"
#include "support/ProgramWorld.h"
#include "support/TestUtil.h"

#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/QVAboutController.h"
#include "app/QVHUDPanel.h"
#include "app/QVPreferenceWindowController.h"
#include "app/QVSoftwareUpdateUI.h"
#include "app/QVULA.h"
#include "app/SysctlTask.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "playback/QVPlayController.h"
#include "playback/QVPlayHandler.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "views/QVThumnailBrowserView.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;
using Pane = QVContentPaneController;

const QString kClipwell = QStringLiteral("http://www.clipwell.example");
const QString kAlbumora = QStringLiteral("http://www.albumora.example");
const QString kImbrook = QStringLiteral("http://www.imbrook.example");

// The widget is shown and draws; its picture is saved when a folder is named.
::testing::AssertionResult picture(QWidget* widget, const QString& name)
{
    if (!widget || !widget->isVisible())
        return ::testing::AssertionFailure() << name.toStdString() << " is not shown";
    QCoreApplication::processEvents();
    const QPixmap grabbed = widget->grab();
    if (grabbed.isNull())
        return ::testing::AssertionFailure() << name.toStdString() << " drew nothing";
    const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
    if (!folder.isEmpty() && !grabbed.save(QDir(folder).filePath(name + QStringLiteral(".png"))))
        return ::testing::AssertionFailure() << name.toStdString() << " could not be saved in " << folder.toStdString();
    return ::testing::AssertionSuccess();
}

class Gallery : public qvtest::ProgramWorldTest {
protected:
    void SetUp() override { mAlerts = qvtest::DialogShowingAlerts::install(); }
    void TearDown() override { qvtest::ScriptedAlerts::uninstall(); }

    std::shared_ptr<qvtest::DialogShowingAlerts> mAlerts;
};

TEST_F(Gallery, TheWindowsOfTheirOwn)
{
    // The agreement, as a first start shows it (its answer is left open here).
    QVULA agreement(QStringLiteral("0.0-gallery"));
    EXPECT_FALSE(agreement.agredForLicense());
    ASSERT_NE(agreement.window(), nullptr);
    agreement.window()->show();
    EXPECT_TRUE(picture(agreement.window(), QStringLiteral("agreement")));
    agreement.window()->hide();

    QVAboutController about(QStringLiteral(QUORVEL_VERSION));
    about.showAboutWindow();
    EXPECT_TRUE(picture(about.window(), QStringLiteral("about")));
    about.window()->close();

    QVariantList sites;
    QVAggregateController::sharedAggregateController()->getDiscoveredSiteList(sites);
    QVPreferenceWindowController preferences(sites, SysctlTask::sharedInstance());
    preferences.show();
    for (const QString& pane : { QVPreferenceWindowController::kGeneral, QVPreferenceWindowController::kPlayback,
             QVPreferenceWindowController::kParental }) {
        preferences.toggleActivePreferenceView(pane);
        EXPECT_TRUE(picture(&preferences, QStringLiteral("preferences-") + pane.toLower()));
    }
    preferences.cancelButtonClick();

    QVHUDPanel hud;
    hud.displayText(QStringLiteral("The link could not be opened: the site did not answer."));
    EXPECT_TRUE(waitUntil([&] { return hud.isVisible(); }));
    EXPECT_TRUE(picture(&hud, QStringLiteral("hud")));
    hud.hide();

    QTemporaryDir folder;
    QVPluginUpdateManager::Installation installation;
    installation.installFolder = folder.path();
    installation.pluginsFolder = folder.path();
    installation.binFolder = folder.path();
    QVUpdateConfiguration configuration;
    configuration.resourcesDir = folder.path();
    QVPluginUpdateManager manager(configuration, installation);
    QVSoftwareUpdateUI updates(&manager, nullptr);
    updates.displayUpdateAvailableDialogWithMessage(
        QStringLiteral("Quorvel 0.2 plays channels full screen and keeps your searches."), true);
    EXPECT_TRUE(picture(updates.updateAvailableDialog(), QStringLiteral("update-available")));
    updates.updateAvailableDialog()->hide();
    updates.displayProgressDialogWithSource({ [] { return 0.4; }, [] { return 12.5; } });
    EXPECT_TRUE(picture(updates.progressWindow(), QStringLiteral("update-progress")));
    updates.progressWindow()->hide();
}

TEST_F(Gallery, TheMainWindowItsViewsAndItsSheets)
{
    Keychain::ScopedInMemoryBackend keychain;
    UserDefaults::standardUserDefaults().setValue(QVULA::kAgreedVersionKey, QStringLiteral(QUORVEL_VERSION));
    qvtest::AppSession session(sSettings);
    ASSERT_TRUE(session.start());
    QVMainWindow* window = session.window();
    Pane* pane = session.pane();

    // A site's listing, its thumbnails in.
    ASSERT_TRUE(session.show(session.siteRow(kClipwell), kClipwell));
    const auto thumbnailsIn = [pane] {
        int in = 0;
        for (int i = 0; i < std::min(pane->itemCount(), 12); ++i)
            in += pane->itemAtIndex(i)->isActualThumbnailImage() || pane->itemAtIndex(i)->thumbnailURL().isEmpty();
        return in == std::min(pane->itemCount(), 12);
    };
    EXPECT_TRUE(waitUntil(thumbnailsIn, 60s));
    EXPECT_TRUE(picture(window, QStringLiteral("main-window-grid")));
    const struct {
        int viewType;
        const char* name;
    } views[] = { { Pane::kListView, "main-window-list" }, { Pane::kListAndThumbnailView, "main-window-list-and-grid" },
        { Pane::kListAndCoverFlowView, "main-window-cover-flow" } };
    for (const auto& view : views) {
        session.chooseView(view.viewType);
        EXPECT_EQ(pane->viewType(), view.viewType);
        EXPECT_TRUE(picture(window, QString::fromLatin1(view.name)));
    }
    session.chooseView(Pane::kThumbnailView);

    // Search results, with their strip.
    QVSearchField* field = window->toolBarHandlr()->searchField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("clip"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil(
        [&] {
            const std::shared_ptr<QVAggregate> shown = pane->getAggregate();
            return shown && shown->aggregateType() == QVAggregate::kSiteSearchAggregate && !pane->isSearching()
                && pane->itemCount() > 0;
        },
        90s));
    EXPECT_TRUE(waitUntil(thumbnailsIn, 60s));
    EXPECT_TRUE(picture(window, QStringLiteral("search-results")));

    // The photo-album site's account sheet.
    session.sourceList()->selectItem(session.siteRow(kAlbumora));
    QVUserProfileHandler* accounts = window->userProfileHandler();
    accounts->manageUserAccount();
    ASSERT_TRUE(waitUntil([&] { return accounts->userProfileWindow()->isVisible(); }));
    EXPECT_TRUE(picture(accounts->userProfileWindow(), QStringLiteral("account-sheet")));
    QTest::mouseClick(accounts->doneButton(), Qt::LeftButton);

    // The smart-folder editors, photo and video.
    ASSERT_TRUE(session.show(session.siteRow(kImbrook), kImbrook));
    for (const auto& [which, name] : { std::pair { Command::NewPhotoSmartFolder, "smart-folder-editor-photos" },
             std::pair { Command::NewVideoSmartFolder, "smart-folder-editor-videos" } }) {
        ASSERT_TRUE(session.runCommand(which));
        QVSmartFolderEditor* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            editor = nullptr;
            for (QVSmartFolderEditor* each : window->findChildren<QVSmartFolderEditor*>())
                editor = each->isVisible() ? each : editor;
            return editor != nullptr;
        }));
        EXPECT_TRUE(picture(editor, QString::fromLatin1(name)));
        QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !editor->isVisible(); }));
    }

    // A photo downloaded and shown in the photo player.
    ASSERT_TRUE(waitUntil(thumbnailsIn, 60s));
    const QVMediaItemPtr photo = pane->itemAtIndex(0);
    photo->download();
    ASSERT_TRUE(waitUntil([&] { return photo->state() == QVMediaItem::kDownloaded; }, 90s));
    EXPECT_TRUE(picture(window, QStringLiteral("main-window-photos")));
    pane->playMovie(photo);
    QVPlayController* player = session.app().playHandler()->imageController();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] { return player->displayWindow() && player->displayWindow()->isVisible(); }));
    EXPECT_TRUE(picture(player->displayWindow(), QStringLiteral("photo-player")));
    session.app().playHandler()->isWindowClosed();

    // A new collection being named in the source list.
    session.sourceList()->createNewPhotoCollection();
    EXPECT_TRUE(picture(window, QStringLiteral("new-collection")));

    session.app().quitWithoutDialogs();
}

} // namespace
