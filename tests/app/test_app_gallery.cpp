// Every window and sheet of the program, each brought up as a person brings it up and drawn: the windows of their own
// (agreement, about, the help book and the acknowledgements, the preference panes, the update dialogs, the error HUD)
// and the main window run by the application controller against the site simulator (a site still loading, the grid, the
// list (and half-way down it), the list with the grid or the cover flow, the right-click menus of a site item and of a
// library item, search results, the account sheet, the smart-folder editors, the item-info window and the export sheet
// of a downloaded video with its export under way, a new collection being named, the photo player). Sheets and menus
// are drawn over the window they belong to. With QUORVEL_SCREENSHOT_DIR set, each picture is saved there as NAME.png.

#include "support/AppSession.h"
#include "support/DialogShowingAlerts.h"
#include "support/ProgramWorld.h"
#include "support/Screenshot.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/QVAboutController.h"
#include "app/QVHUDPanel.h"
#include "app/QVPreferenceWindowController.h"
#include "app/QVSoftwareUpdateUI.h"
#include "app/QVULA.h"
#include "app/SysctlTask.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "export/QVVideoExport.h"
#include "export/QVVideoExportPanel.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Shared/QVPlayController.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "views/Commands/QVItemCommandMenu.h"
#include "views/Controls/QVCustomScroller.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/Info/QVItemInfoController.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;
using Pane = QVContentPaneController;

using qvtest::kAlbumora;
using qvtest::kClipwell;
using qvtest::kImbrook;
using qvtest::kVomaro;
using qvtest::picture;

// The right-click menu a view pops up at this point of its viewport; nullptr when none came up.
QMenu* rightClick(QAbstractScrollArea* view, const QPoint& at)
{
    // A click into a window makes it the active one first.
    view->window()->activateWindow();
    if (!waitUntil([view] { return view->window()->isActiveWindow(); }))
        return nullptr;
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &event);
    QMenu* menu = nullptr;
    waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu && menu->isVisible();
    });
    return menu;
}

// The centre of the grid's cell of this item, in its viewport.
QPoint gridCell(QVThumnailBrowserView* grid, int index)
{
    const QRectF cell = grid->layoutManager().imagePositionOnScreen(static_cast<unsigned>(index));
    return cell.center().toPoint() - QPoint(0, grid->verticalScrollBar()->value());
}

// The centre of the list's row of this item, in its viewport.
QPoint listRow(QVListViewClass* list, int row)
{
    // Right of the name, so that the menu leaves it readable.
    return QPoint(list->columnViewportPosition(2) + 10, list->rowViewportPosition(row) + list->rowHeight(row) / 2);
}

// Clicks the menu's entry as a person does; false when the menu has no such entry.
bool clickEntry(QMenu* menu, const QString& key)
{
    QAction* entry = QVItemCommandMenu::entryNamed(*menu, key);
    if (!entry || !entry->isEnabled())
        return false;
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    return true;
}

// Closes a menu left open after its picture.
void dismiss(QMenu* menu)
{
    if (menu && menu->isVisible())
        menu->close();
    QCoreApplication::processEvents();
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

    // The help book's first page and the acknowledgements, as installed, in a plain page view.
    for (const auto& [file, name] : { std::pair { QStringLiteral("/Quorvel Help/QVMain.html"), QStringLiteral("help") },
             std::pair { QStringLiteral("/acknowledgement.html"), QStringLiteral("acknowledgements") } }) {
        QTextBrowser page;
        page.resize(760, 640);
        page.setSource(QUrl::fromLocalFile(AppPaths::resourcesDir() + file));
        ASSERT_FALSE(page.toPlainText().isEmpty()) << file.toStdString() << " is not installed";
        page.show();
        EXPECT_TRUE(picture(&page, name));
    }

    // The download folder is there, as the program's first start makes it.
    ASSERT_TRUE(QDir().mkpath(QVPreferenceDefaults::defaultDownloadLocation()));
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

    // A site that does not answer: the grid shows its loading picture and the spinner turns.
    sSimulator->setFault(QStringLiteral("/vomaro/*"), qvsim::Fault::hang(), qvsim::SiteSimulator::kSticky);
    session.sourceList()->selectItem(session.siteRow(kVomaro));
    EXPECT_TRUE(waitUntil([pane] { return pane->thumbnailGrid()->isLoadingPictureShown(); }));
    EXPECT_TRUE(picture(window, QStringLiteral("main-window-loading")));
    sSimulator->clearFaults();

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
    } views[] = { { QVViewType::kListView, "main-window-list" },
        { QVViewType::kListAndThumbnailView, "main-window-list-and-grid" },
        { QVViewType::kListAndCoverFlowView, "main-window-cover-flow" } };
    for (const auto& view : views) {
        session.chooseView(view.viewType);
        EXPECT_EQ(pane->viewType(), view.viewType);
        EXPECT_TRUE(picture(window, QString::fromLatin1(view.name)));
    }
    // The list half-way down: the knob of its image-drawn scroller in the middle.
    session.chooseView(QVViewType::kListView);
    QScrollBar* scroller = pane->listView()->verticalScrollBar();
    EXPECT_NE(qobject_cast<QVCustomScroller*>(scroller), nullptr);
    scroller->setValue(scroller->maximum() / 2);
    EXPECT_GT(pane->listView()->rowAt(0), 0);
    EXPECT_TRUE(picture(window, QStringLiteral("main-window-list-scrolled")));
    scroller->setValue(0);
    session.chooseView(QVViewType::kThumbnailView);

    // A site item's right-click menu, in the grid and in the list: what can be fetched of it.
    QVThumnailBrowserView* grid = pane->thumbnailGrid();
    ASSERT_EQ(pane->itemAtIndex(0)->state(), QVMediaItem::kNotDownloaded);
    QPointer<QMenu> menu = rightClick(grid, gridCell(grid, 0));
    ASSERT_TRUE(menu) << "no menu for a site item in the grid";
    EXPECT_TRUE(picture(window, QStringLiteral("menu-site-item-grid")));
    dismiss(menu);
    session.chooseView(QVViewType::kListView);
    menu = rightClick(pane->listView(), listRow(pane->listView(), 0));
    ASSERT_TRUE(menu) << "no menu for a site item in the list";
    EXPECT_TRUE(picture(window, QStringLiteral("menu-site-item-list")));
    dismiss(menu);
    session.chooseView(QVViewType::kThumbnailView);

    // A video downloaded for the library's pictures below (one that needs no conversion).
    QVMediaItemPtr video;
    for (int i = 1; i < pane->itemCount() && !video; ++i) {
        const QVMediaItemPtr item = pane->itemAtIndex(i);
        if (item->state() == QVMediaItem::kNotDownloaded && !item->downloadURL().endsWith(QLatin1String(".flv")))
            video = item;
    }
    ASSERT_NE(video, nullptr) << "the Clipwell listing holds no video to download as it comes";
    video->download();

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
    EXPECT_TRUE(picture(window, QStringLiteral("account-sheet")));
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
        EXPECT_TRUE(picture(window, QString::fromLatin1(name)));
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

    // The video in the library: its right-click menus, its information and the export sheet over the window.
    ASSERT_TRUE(waitUntil([&] { return video->state() == QVMediaItem::kDownloaded; }, 90s));
    const std::shared_ptr<QVAggregate> videos
        = QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(
            QVMediaItem::kVideoItem);
    ASSERT_NE(videos, nullptr);
    ASSERT_TRUE(session.show(session.sourceList()->nodeOfKey(videos->aggregateKey()), videos->aggregateKey()));
    EXPECT_TRUE(waitUntil(thumbnailsIn, 60s)) << "the library's thumbnails did not come";
    const int row = int(pane->itemArray().indexOf(video));
    ASSERT_GE(row, 0);
    grid->setSelectedIndexesFromListViewShoulDisplay({ row }, true);
    menu = rightClick(grid, gridCell(grid, row));
    ASSERT_TRUE(menu) << "no menu for a library item in the grid";
    EXPECT_TRUE(picture(window, QStringLiteral("menu-library-item-grid")));
    dismiss(menu);
    session.chooseView(QVViewType::kListView);
    menu = rightClick(pane->listView(), listRow(pane->listView(), row));
    ASSERT_TRUE(menu) << "no menu for a library item in the list";
    EXPECT_TRUE(picture(window, QStringLiteral("menu-library-item-list")));

    // Show Info from that menu: the window runs modally, so its picture is taken while it runs.
    bool infoShown = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, window, [&] {
        auto* info = window->findChild<QVItemInfoController*>();
        if (infoShown || !info || !info->isVisible())
            return;
        infoShown = true;
        EXPECT_TRUE(picture(info, QStringLiteral("item-info")));
        static_cast<QDialog*>(info)->reject(); // as its close button does
    });
    watch.start();
    ASSERT_TRUE(clickEntry(menu, QStringLiteral("Show_Info_Title")));
    EXPECT_TRUE(waitUntil([&] { return infoShown; })) << "Show Info brought up no window";
    watch.stop();
    dismiss(menu);

    // Export from the list's menu: the "Save As" sheet over the main window, then the export under way.
    menu = rightClick(pane->listView(), listRow(pane->listView(), row));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(clickEntry(menu, QStringLiteral("Export_Video_Title"))) << "Export is not offered";
    dismiss(menu);
    QVVideoExportPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        panel = window->findChild<QVVideoExportPanel*>();
        return panel && panel->isVisible();
    }));
    EXPECT_TRUE(picture(window, QStringLiteral("export-panel")));
    QTemporaryDir exported;
    QSignalSpy finished(QVVideoExport::sharedVideoExport(), &QVVideoExport::exportCompleted);
    panel->setDirectory(exported.path());
    panel->selectFile(exported.filePath(QStringLiteral("Clip")));
    static_cast<QDialog*>(panel)->accept(); // as its Save button does
    ASSERT_TRUE(QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kVideoExporting);
    EXPECT_TRUE(picture(window, QStringLiteral("export-progress")));
    EXPECT_TRUE(finished.wait(60000)) << "the export did not end";

    // A new collection being named in the source list.
    session.sourceList()->createNewPhotoCollection();
    EXPECT_TRUE(picture(window, QStringLiteral("new-collection")));

    session.app().quitWithoutDialogs();
}

} // namespace
