// The whole program as a person uses it, in one home folder from the first start to a scheduled one: the real
// bin/quorvel for starting, quitting and starting again, and between those runs a session of the application
// controller in this process, with its real main window driven through its widgets, against the site simulator
// serving all five sites. The program's schedule daemon runs on a private bus throughout.
//
// The tests run in order and build on one another, as the person's days do.

#include "support/AppSession.h"
#include "support/DialogShowingAlerts.h"
#include "support/ProgramWorld.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVAppController.h"
#include "app/Middleware/QVMenuCommands.h"
#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/Middleware/QVSingleInstance.h"
#include "app/QVPreferenceWindowController.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVScheduleDownload.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVSiteSearch.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/QVViewStateDictionary.h"
#include "mainwindow/QVZoomControl.h"
#include "mainwindow/SmartFolders/QVActionController.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "mainwindow/SmartFolders/QVRuleEditor.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "platform/AppPaths.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "tools/sitesim/sites/ClipwellSite.h"
#include "views/Commands/QVItemDragPasteboard.h"
#include "views/Grid/QVThumbnailViewLayoutManager.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/List/QVListColumnSets.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
namespace C = QVContract;
using Command = QVMenuCommands::Command;
using Pane = QVContentPaneController;

using qvtest::kAlbumora;
using qvtest::kClipwell;
using qvtest::kImbrook;
using qvtest::kPictarn;
using qvtest::kVomaro;
constexpr auto kNetworkWait = 90s;
constexpr auto kDownloadWait = 180s;
constexpr double kDefaultCell = QVThumbnailViewLayoutManager::kDefaultThumbnailSize;

// What the first session leaves behind, for the runs after it to find.
struct Kept {
    QString windowFrame; // as the spy log and the settings write it
    QString collectionKey; // the new collection the photos were dropped into
    QString collectionName;
    QStringList collectionItems;
    QString smartFolderKey;
    QString scheduledFolderKey; // a smart folder whose download waits for a later time
    QDateTime scheduledTime;
    QString accountKey;
    int listingViewType = -1; // the view the Vomaro listing was left in
    int clipwellViewType = -1; // the view the Clipwell listing was left in
    QVariant keepOriginalVideos;
};

class ProgramEndToEnd : public qvtest::ProgramWorldTest {
protected:
    static QSettings savedSettings() { return QSettings(sRun->settingsFile(), QSettings::IniFormat); }

    // ---- the session in this process ----

    void SetUp() override { mAlerts = qvtest::DialogShowingAlerts::install(); }

    void TearDown() override
    {
        mSession.reset();
        sSimulator->clearFaults();
        qvtest::ScriptedAlerts::uninstall();
    }

    static std::shared_ptr<QVAggregateController> registry()
    {
        return QVAggregateController::sharedAggregateController();
    }

    // Downloads the items from the grid as its Download command does, and waits for each to reach its library
    // with its progress seen on the way.
    void downloadFromGrid(const QList<QVMediaItemPtr>& items, int itemType)
    {
        QVThumnailBrowserView* grid = pane()->thumbnailGrid();
        ASSERT_EQ(pane()->carrier()->currentView(), grid);
        std::vector<int> indexes;
        for (const QVMediaItemPtr& item : items)
            indexes.push_back(int(pane()->itemArray().indexOf(item)));
        grid->setSelectedIndexesFromListViewShoulDisplay(indexes, true);
        ASSERT_EQ(pane()->getSelectedItemIndices().size(), items.size());
        grid->downloadItems();
        double progress = 0.0;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QVMediaItemPtr& item : items) {
                    if (item->state() == QVMediaItem::kDownloading)
                        progress = std::max(progress, item->progressOfTheDownload());
                }
                return std::all_of(items.cbegin(), items.cend(),
                    [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kDownloaded; });
            },
            kDownloadWait));
        EXPECT_GT(progress, 0.0) << "no progress was seen while the files came";
        const std::shared_ptr<QVAggregate> library
            = registry()->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
        ASSERT_NE(library, nullptr);
        for (const QVMediaItemPtr& item : items) {
            EXPECT_TRUE(QFileInfo(item->filePath()).isFile()) << item->itemID().toStdString();
            EXPECT_EQ(library->itemForKey(item->itemID()), item) << item->itemID().toStdString();
        }
    }

    // The smart-folder editor on screen; nullptr when none is.
    QVSmartFolderEditor* shownEditor() const
    {
        QVSmartFolderEditor* editor = nullptr;
        for (QVSmartFolderEditor* each : window()->findChildren<QVSmartFolderEditor*>())
            editor = each->isVisible() ? each : editor;
        return editor;
    }

    QVMainWindow* window() const { return mSession->window(); }
    Pane* pane() const { return mSession->pane(); }
    QVOutlineViewController* sourceList() const { return mSession->sourceList(); }

    std::shared_ptr<qvtest::DialogShowingAlerts> mAlerts;
    Keychain::ScopedInMemoryBackend mKeychain;
    std::unique_ptr<qvtest::AppSession> mSession;

    static inline Kept sKept;
};

TEST_F(ProgramEndToEnd, TheFirstLaunchAsksForTheAgreementAndComesUp)
{
    QProcess* program = sRun->start({}, QString(), simulatorSettings());
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("start-up done")));
    EXPECT_TRUE(sRun->inOrder({ QStringLiteral("dialog AgreementWindow"), QStringLiteral("agreement accepted"),
        QStringLiteral("registry sites=5"), QStringLiteral("user-data loaded"), QStringLiteral("main-window shown"),
        QStringLiteral("start-up done") }));
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("director daemon=connected")));
    EXPECT_TRUE(sRun->daemonServes());

    ASSERT_TRUE(sRun->terminate(program));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(sRun->inOrder({ QStringLiteral("save written"), QStringLiteral("schedule handed back") }));
    EXPECT_TRUE(sRun->savedLibrary().contains("<End"));
    EXPECT_EQ(savedSettings().value(QStringLiteral("ULA_Agreed_Version")).toString(), QStringLiteral(QUORVEL_VERSION));
    // The simulator's addresses were for that run only.
    EXPECT_FALSE(qvtest::readFile(sRun->settingsFile()).contains("127.0.0.1"));
}

// ---- a day in the main window, in this process ----

TEST_F(ProgramEndToEnd, ADayInTheMainWindowListsSearchesDownloadsAndKeepsItsWork)
{
    mSession = std::make_unique<qvtest::AppSession>(sSettings);
    ASSERT_TRUE(mSession->start());
    qvtest::AppSession& session = *mSession;
    EXPECT_TRUE(mAlerts->shown.isEmpty());

    // Each site's listing, in the grid and in the list. The account site lists accounts only.
    for (const QString& siteId : { kClipwell, kVomaro, kImbrook, kPictarn }) {
        SCOPED_TRACE(siteId.toStdString());
        ASSERT_TRUE(session.show(session.siteRow(siteId), siteId));
        EXPECT_EQ(pane()->viewType(), QVViewType::kThumbnailView);
        EXPECT_EQ(pane()->carrier()->currentView(), pane()->thumbnailGrid());
        EXPECT_TRUE(pane()->thumbnailGrid()->isVisible());
        session.chooseView(QVViewType::kListView);
        EXPECT_EQ(pane()->viewType(), QVViewType::kListView);
        EXPECT_TRUE(pane()->listView()->isVisible());
        EXPECT_EQ(pane()->numberOfRowsInTableView(), pane()->getAggregate()->count());
        // Vomaro stays in the list: its view is kept for the next start.
        if (siteId != kVomaro)
            session.chooseView(QVViewType::kThumbnailView);
    }
    sKept.listingViewType = QVViewType::kListView;

    // A search typed into the toolbar on Clipwell, and its next page.
    ASSERT_TRUE(session.show(session.siteRow(kClipwell), kClipwell));
    QVSearchField* field = window()->toolBarHandlr()->searchField();
    ASSERT_TRUE(field->isEnabled());
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("clip"));
    QTest::keyClick(field, Qt::Key_Return);
    std::shared_ptr<QVAggregate> search;
    ASSERT_TRUE(waitUntil(
        [&] {
            search = pane()->getAggregate();
            return search && search->aggregateType() == QVAggregate::kSiteSearchAggregate && !pane()->isSearching()
                && qvtest::AppSession::settled(search) && pane()->itemCount() > 0;
        },
        kNetworkWait))
        << "no first page of the search";
    const QList<QVMediaItemPtr> first = pane()->itemArray();
    // A page is the site's hundred posts less those without an identifier.
    EXPECT_LE(first.size(), QVSiteSearch::kSearchResultCount);
    ASSERT_TRUE(waitUntil(
        [&] {
            if (!pane()->isSearching() && pane()->itemArray() == first && pane()->nextPageButton()->isEnabled())
                pane()->nextPageButton()->click();
            return !pane()->isSearching() && !pane()->itemArray().isEmpty() && pane()->itemArray() != first;
        },
        kNetworkWait))
        << "no second page";
    for (const QVMediaItemPtr& item : pane()->itemArray())
        EXPECT_FALSE(first.contains(item)) << item->itemID().toStdString() << " is on both pages";

    // A video that comes as FLV, converted on its way to the library.
    if (QVExternalTool::ffmpegPath().isEmpty() || QVExternalTool::ffprobePath().isEmpty()) {
        ADD_FAILURE() << "ffmpeg is not installed: the conversion and the smart folder cannot be shown";
    } else {
        // The site's row brings back what was last shown of it: the search's page while its text is in the field.
        sourceList()->selectItem(session.siteRow(kClipwell));
        ASSERT_TRUE(waitUntil(
            [&] {
                const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
                return shown && qvtest::AppSession::settled(shown) && pane()->itemCount() > 0
                    && (shown->aggregateKey() == kClipwell
                        || shown->aggregateType() == QVAggregate::kSiteSearchAggregate);
            },
            kNetworkWait));
        if (pane()->viewType() != QVViewType::kThumbnailView)
            session.chooseView(QVViewType::kThumbnailView);
        QVMediaItemPtr flv;
        for (const QVMediaItemPtr& item : pane()->itemArray()) {
            if (!flv && item->state() == QVMediaItem::kNotDownloaded
                && item->downloadURL().endsWith(QLatin1String(".flv")))
                flv = item;
        }
        ASSERT_NE(flv, nullptr) << "the Clipwell page shown holds no FLV post";
        sSimulator->setFault(
            QStringLiteral("/clipwell/files/*"), qvsim::Fault::slow(1024, 20), qvsim::SiteSimulator::kSticky);
        downloadFromGrid({ flv }, QVMediaItem::kVideoItem);
        sSimulator->clearFaults();
        EXPECT_EQ(QFileInfo(flv->filePath()).suffix(), QStringLiteral("mp4"));

        // A smart folder made in its editor finds the site's clips of a day and downloads them.
        ASSERT_TRUE(session.runCommand(Command::NewVideoSmartFolder));
        QVSmartFolderEditor* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = shownEditor()) != nullptr; }));
        const QString text = QStringLiteral("Clip 16 of the day");
        editor->nameField()->setText(QStringLiteral("Day sixteen"));
        auto* criterion = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
        ASSERT_NE(criterion, nullptr);
        QTest::keyClicks(criterion->nameField(), text);
        QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        std::shared_ptr<QVSmartAggregate> smart;
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList()) {
                    if (each->aggregateName() == QStringLiteral("Day sixteen"))
                        smart = std::dynamic_pointer_cast<QVSmartAggregate>(each);
                }
                return smart && smart->scheduledDownloadState() == QVScheduleHelper::kDownloadComplete;
            },
            kDownloadWait))
            << "the smart folder did not find and download";
        sKept.smartFolderKey = smart->aggregateKey();
        ASSERT_GT(smart->count(), 0);
        QStringList undownloadable;
        for (const QVMediaItemPtr& item : smart->items()) {
            if (!item->downloadURL().isEmpty()) {
                EXPECT_EQ(item->state(), QVMediaItem::kDownloaded) << item->itemID().toStdString();
            } else if (item->state() == QVMediaItem::kNotDownloaded) {
                undownloadable.append(item->title());
            }
        }
        // What the site offers without a file is not dropped in silence: the person is told, once, which.
        QStringList missedAlerts;
        for (const Alert& alert : std::as_const(mAlerts->shown)) {
            if (alert.key == QStringLiteral("Smart_Folder_Items_Not_Downloaded_Title"))
                missedAlerts.append(alert.message);
        }
        EXPECT_EQ(missedAlerts.size(), undownloadable.isEmpty() ? 0 : 1);
        for (const QString& title : std::as_const(undownloadable)) {
            EXPECT_TRUE(!missedAlerts.isEmpty() && missedAlerts.first().contains(title)) << title.toStdString();
        }
        mAlerts->shown.removeIf(
            [](const Alert& alert) { return alert.key == QStringLiteral("Smart_Folder_Items_Not_Downloaded_Title"); });
    }

    // A smart folder whose download is set in its editor for the day after tomorrow: the program keeps it
    // waiting and hands it to the daemon at its end.
    {
        // Back in the main window, as after a click into it once the last sheet is gone.
        ASSERT_TRUE(waitUntil([&] { return shownEditor() == nullptr; }));
        window()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window()->isActiveWindow(); }))
            << "the main window did not become active; the active window is "
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
        ASSERT_TRUE(session.runCommand(Command::NewVideoSmartFolder));
        QVSmartFolderEditor* editor = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (editor = shownEditor()) != nullptr; }));
        editor->nameField()->setText(QStringLiteral("Clips for Friday"));
        auto* criterion = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
        ASSERT_NE(criterion, nullptr);
        QTest::keyClicks(criterion->nameField(), QStringLiteral("Clip 3"));
        auto* action = dynamic_cast<QVActionController*>(editor->actionEditor()->ruleControllers().first());
        ASSERT_NE(action, nullptr);
        const int later = action->rulesPopup()->findText(QStringLiteral("Download Later"));
        ASSERT_GE(later, 0);
        action->rulesPopup()->setCurrentIndex(later);
        const QDateTime inTwoDays = QDateTime::currentDateTime().addDays(2);
        sKept.scheduledTime = QDateTime(inTwoDays.date(), QTime(inTwoDays.time().hour(), inTwoDays.time().minute()));
        action->downloadTimeField()->setDateTime(sKept.scheduledTime);
        QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        std::shared_ptr<QVSmartAggregate> scheduled;
        ASSERT_TRUE(waitUntil([&] {
            for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList()) {
                if (each->aggregateName() == QStringLiteral("Clips for Friday"))
                    scheduled = std::dynamic_pointer_cast<QVSmartAggregate>(each);
            }
            return scheduled != nullptr;
        })) << "the editor's OK made no smart folder";
        sKept.scheduledFolderKey = scheduled->aggregateKey();
        EXPECT_NE(scheduled->scheduledDownloadState(), QVScheduleHelper::kDownloadComplete);
    }

    // The photo-album site: an account added in its sheet lists the account's albums.
    sourceList()->selectItem(session.siteRow(kAlbumora));
    QVUserProfileHandler* accounts = window()->userProfileHandler();
    accounts->manageUserAccount();
    ASSERT_TRUE(waitUntil([&] { return accounts->userProfileWindow()->isVisible(); }));
    QTest::mouseClick(accounts->addButton(), Qt::LeftButton);
    for (const auto& [edit, text] : { std::pair { accounts->profileNameField(), QStringLiteral("Ann") },
             std::pair { accounts->userIdField(), QStringLiteral("ann") },
             std::pair { accounts->passwordField(), QStringLiteral("pw-ann") } }) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    QTest::mouseClick(accounts->applyButton(), Qt::LeftButton);
    QTest::mouseClick(accounts->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(accounts->userProfileWindow()->isVisible()) << "Done left the account sheet up";
    sKept.accountKey = QVUserProfileHandler::accountKey(kAlbumora, QStringLiteral("ann"), true);
    ASSERT_TRUE(waitUntil([&] { return session.paneShows(sKept.accountKey); }, kNetworkWait))
        << "the account's albums were not listed: the pane shows " << pane()->currentSelectionKey().toStdString()
        << " with " << pane()->itemCount() << " items; alerts " << mAlerts->shown.size();
    EXPECT_TRUE(mAlerts->shown.isEmpty());

    // Two photos of the account, downloaded from the grid; the files come slowly enough to be seen coming.
    sSimulator->setFault(QStringLiteral("/albumora/*"), qvsim::Fault::slow(1024, 20), qvsim::SiteSimulator::kSticky);
    const QList<QVMediaItemPtr> photos = pane()->itemArray().mid(0, 2);
    downloadFromGrid(photos, QVMediaItem::kPhotoItem);
    sSimulator->clearFaults();

    // A new photo collection, and the downloaded photos dropped on its row from the photo library.
    QList<QString> before;
    for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList())
        before.append(each->aggregateKey());
    sourceList()->createNewPhotoCollection();
    std::shared_ptr<QVAggregate> collection;
    for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList()) {
        if (!before.contains(each->aggregateKey()) && each->aggregateType() == QVAggregate::kUserAggregate)
            collection = each;
    }
    ASSERT_NE(collection, nullptr);
    QVOutlineViewNode* row = sourceList()->nodeOfKey(collection->aggregateKey());
    ASSERT_NE(row, nullptr);
    QVItemDragPayload payload;
    payload.sourceAggregateKey
        = registry()->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem)->aggregateKey();
    for (const QVMediaItemPtr& photo : photos)
        payload.itemIDs.append(photo->itemID());
    ASSERT_TRUE(sourceList()->commands()->validateDrop(row, payload));
    ASSERT_TRUE(sourceList()->commands()->acceptDrop(row, payload));
    EXPECT_EQ(collection->keyArray(), payload.itemIDs);
    sKept.collectionKey = collection->aggregateKey();
    sKept.collectionName = collection->aggregateName();
    sKept.collectionItems = payload.itemIDs;

    // The Clipwell listing, its search given up, left in the list with the grid and sorted by size.
    sourceList()->selectItem(session.siteRow(kClipwell));
    ASSERT_TRUE(waitUntil([&] { return pane()->getAggregate() != nullptr; }, kNetworkWait));
    if (!field->text().isEmpty())
        field->clearAction()->trigger();
    // By way of another site, as the person goes back to it.
    ASSERT_TRUE(session.show(session.siteRow(kVomaro), kVomaro));
    ASSERT_TRUE(session.show(session.siteRow(kClipwell), kClipwell));
    // A click into the main window makes it the active one again after the account sheet.
    window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window()->isActiveWindow(); }));
    session.chooseView(QVViewType::kListAndThumbnailView);
    ASSERT_EQ(pane()->viewType(), QVViewType::kListAndThumbnailView);
    sKept.clipwellViewType = QVViewType::kListAndThumbnailView;
    // Sorted by size, largest first: two clicks on its header, a little apart so as not to make a double click.
    QVListViewClass* list = pane()->listView();
    ASSERT_TRUE(list->hasTableColumn(QVListColumnSets::kSize))
        << list->tableColumnIdentifiers().join(u',').toStdString();
    QHeaderView* header = list->horizontalHeader();
    for (const int offset : { -8, 8 }) {
        const int section = header->logicalIndex(list->columnWithIdentifier(QVListColumnSets::kSize));
        list->scrollTo(list->model()->index(0, section));
        const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(middle + offset, header->height() / 2));
    }
    ASSERT_EQ(list->sortIndicatorColumn(), QVListColumnSets::kSize);
    ASSERT_FALSE(list->sortIndicatorAscending());

    // Preferences: the original of a converted video is kept from now on.
    QTimer::singleShot(0, window(), [] {
        for (QWidget* each : QApplication::topLevelWidgets()) {
            if (auto* preferences = qobject_cast<QVPreferenceWindowController*>(each);
                preferences && preferences->isVisible()) {
                preferences->mKeepOriginalButton->setChecked(true);
                preferences->okButtonClick();
            }
        }
    });
    ASSERT_TRUE(session.runCommand(Command::Preferences)); // returns once the window is closed
    sKept.keepOriginalVideos = UserDefaults::standardUserDefaults().value(QVPreferenceDefaults::kKeepOriginalVideos);
    EXPECT_EQ(sKept.keepOriginalVideos.toInt(), 1);

    // The window moved and made smaller, then Quit.
    window()->resize(700, 480);
    window()->move(12, 34);
    sKept.windowFrame = WindowFrameText::toString(QRect(window()->frameGeometry().topLeft(), window()->size()));
    ASSERT_TRUE(session.runCommand(Command::Quit));
    ASSERT_TRUE(waitUntil([&] { return session.app().isTerminating(); }, 60s));
    EXPECT_TRUE(mAlerts->shown.isEmpty());
    // What the application object's end runs after the event loop: the view states are written.
    pane()->saveselectionDictionaryInUserDefaults();
    const auto savedViewOf = [](const QString& key) {
        return UserDefaults::standardUserDefaults()
            .value(QVViewStateDictionary::kSelectionMaintainDictionary)
            .toMap()
            .value(key)
            .toMap()
            .value(QVViewStateDictionary::kSelectedViewTag)
            .toInt();
    };
    EXPECT_EQ(savedViewOf(kClipwell), sKept.clipwellViewType);
    EXPECT_EQ(UserDefaults::standardUserDefaults().stringValue(QVPreferenceDefaults::kApplicationWindowFrame),
        sKept.windowFrame);
    const QByteArray saved = sRun->savedLibrary();
    EXPECT_TRUE(saved.contains(sKept.collectionName.toUtf8()));
}

// ---- the program started again ----

TEST_F(ProgramEndToEnd, StartedAgainEverythingIsAsItWas)
{
    ASSERT_FALSE(sKept.collectionKey.isEmpty()) << "the day in the main window did not run to its end";
    sRun->clearSpy();
    QProcess* program = sRun->start({}, QString(), simulatorSettings());
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("start-up done")));
    const QStringList lines = sRun->spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("agreement settled")));
    EXPECT_FALSE(lines.contains(QStringLiteral("dialog AgreementWindow")));
    EXPECT_TRUE(lines.contains(QStringLiteral("window-frame ") + sKept.windowFrame));
    EXPECT_TRUE(lines.contains(QStringLiteral("user-data loaded")));
    EXPECT_FALSE(lines.contains(QStringLiteral("user-data unreadable")));

    // Ended by the system with nothing changed, the program leaves the library as the day left it.
    ASSERT_TRUE(sRun->terminate(program));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(sRun->inOrder({ QStringLiteral("quit without dialogs"), QStringLiteral("save nothing-changed"),
        QStringLiteral("schedule handed back"), QStringLiteral("terminated") }));
    const QByteArray saved = sRun->savedLibrary();
    ASSERT_TRUE(saved.contains("<End"));
    for (const QString& text : QStringList { sKept.collectionKey, sKept.collectionName, sKept.accountKey,
                                   sKept.smartFolderKey, QStringLiteral("Day sixteen"), sKept.scheduledFolderKey }
            + sKept.collectionItems) {
        if (!text.isEmpty()) {
            EXPECT_TRUE(saved.contains(text.toUtf8())) << text.toStdString() << " is missing";
        }
    }
    EXPECT_FALSE(saved.contains("pw-ann")) << "a password reached the file";
    QSettings settings = savedSettings();
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerValue(QVPreferenceDefaults::kKeepOriginalVideos), 1);
    EXPECT_EQ(settings.value(QStringLiteral("Application_Window_Frame")).toString(), sKept.windowFrame);
    const QVariantMap states
        = UserDefaults::standardUserDefaults().value(QVViewStateDictionary::kSelectionMaintainDictionary).toMap();
    EXPECT_EQ(
        states.value(kVomaro).toMap().value(QVViewStateDictionary::kSelectedViewTag).toInt(), sKept.listingViewType);
    EXPECT_EQ(
        states.value(kClipwell).toMap().value(QVViewStateDictionary::kSelectedViewTag).toInt(), sKept.clipwellViewType);
}

// The main window started again in this home shows the Clipwell listing as it was left: in the list with the
// grid, sorted by size, largest first, the grid at its own size (the zoom is for photo libraries).
TEST_F(ProgramEndToEnd, StartedAgainTheListingComesBackInTheViewItWasLeftIn)
{
    ASSERT_NE(sKept.clipwellViewType, -1) << "the day in the main window did not run to its end";
    mSession = std::make_unique<qvtest::AppSession>(sSettings);
    ASSERT_TRUE(mSession->start());
    ASSERT_TRUE(mSession->show(mSession->siteRow(kClipwell), kClipwell));
    EXPECT_EQ(pane()->viewType(), sKept.clipwellViewType);
    QVListViewClass* list = pane()->listView();
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(pane()->thumbnailGrid()->isVisible());
    EXPECT_EQ(list->sortIndicatorColumn(), QVListColumnSets::kSize);
    EXPECT_FALSE(list->sortIndicatorAscending());
    EXPECT_FALSE(pane()->zoomControl()->box()->isVisible());
    EXPECT_EQ(pane()->thumbnailGrid()->layoutManager().imagePositionOnScreen(0).height(), kDefaultCell);
    mSession->app().quitWithoutDialogs();
}

// Started again while its window is minimized, the program brings the window back, not only its icon, with the
// launcher's activation token of the second start.
TEST_F(ProgramEndToEnd, StartedAgainWhileMinimizedTheWindowComesBack)
{
    mSession = std::make_unique<qvtest::AppSession>(sSettings);
    ASSERT_TRUE(mSession->start());
    window()->showMinimized();
    ASSERT_TRUE(waitUntil([this] { return window()->isMinimized(); }, 10s));
    auto* running = mSession->app().findChild<QVSingleInstance*>();
    ASSERT_NE(running, nullptr);
    QSignalSpy reopened(running, &QVSingleInstance::reopenRequested);
    const QByteArray tokenBefore = qgetenv("XDG_ACTIVATION_TOKEN");
    qputenv("XDG_ACTIVATION_TOKEN", "launcher-token-7");

    // The second start, as bin/quorvel makes it: on a connection of its own, answered by this process's loop.
    std::atomic<int> claim { -1 };
    std::thread second([&claim] {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("second"));
        QVSingleInstance instance(bus, QDir::cleanPath(AppPaths::binDir() + QStringLiteral("/..")));
        claim = int(instance.claim());
        QDBusConnection::disconnectFromBus(QStringLiteral("second"));
    });
    const bool answered = waitUntil([&claim] { return claim.load() >= 0; }, 20s);
    second.join();
    qputenv("XDG_ACTIVATION_TOKEN", tokenBefore);
    ASSERT_TRUE(answered);
    EXPECT_EQ(claim.load(), int(QVSingleInstance::Claim::Reopened));
    ASSERT_TRUE(reopened.count() > 0 || reopened.wait(10000));
    EXPECT_EQ(reopened.first().value(0).toString(), QStringLiteral("launcher-token-7"));
    EXPECT_TRUE(waitUntil([this] { return !window()->isMinimized() && window()->isVisible(); }, 10s));
    mSession->app().quitWithoutDialogs();
}

TEST_F(ProgramEndToEnd, TheDaemonHoldsTheScheduleAndAScheduledStartShowsNoWindow)
{
    ASSERT_FALSE(sKept.smartFolderKey.isEmpty()) << "no smart folder was made";
    // The daemon holds the schedule the program handed back at its end.
    QVScheduleDaemonProtocol::registerTypes();
    QDBusConnection bus = QDBusConnection::connectToBus(sRun->busAddress(), QStringLiteral("endtoend-schedule"));
    const QDBusReply<QVScheduleDaemonProtocol::WireList> reply = bus.call(
        QDBusMessage::createMethodCall(QVScheduleDaemonProtocol::busName(), QVScheduleDaemonProtocol::kObjectPath,
            QVScheduleDaemonProtocol::kInterfaceName, QVScheduleDaemonProtocol::kGetScheduleDownloadArray),
        QDBus::Block, 20000);
    ASSERT_TRUE(reply.isValid()) << reply.error().message().toStdString();
    const auto entries = QVScheduleDaemonProtocol::fromWire(reply.value());
    ASSERT_TRUE(entries.has_value());
    QStringList keys;
    for (const QVScheduleDownload& entry : *entries)
        keys.append(entry.keyOfAggregateScheduled());
    // A folder downloaded at once is done: nothing of it waits on the daemon for a later time.
    EXPECT_FALSE(keys.contains(sKept.smartFolderKey)) << keys.join(QLatin1Char(',')).toStdString();
    // The folder set for later waits there, for the time set in its editor.
    const qsizetype at = keys.indexOf(sKept.scheduledFolderKey);
    ASSERT_GE(at, 0) << sKept.scheduledFolderKey.toStdString() << " is not in " << keys.join(u',').toStdString();
    EXPECT_EQ(entries->at(at).dateofDownload().toSecsSinceEpoch(), sKept.scheduledTime.toSecsSinceEpoch())
        << entries->at(at).dateofDownload().toString(Qt::ISODate).toStdString();
    QDBusConnection::disconnectFromBus(bus.name());

    // Opened by the daemon at a scheduled time: no window, the schedule taken from the daemon.
    sRun->clearSpy();
    QFile marker(sRun->runtimeDir() + QStringLiteral("/zerathArg"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    QProcess* program = sRun->start({ QStringLiteral("--hidden") }, QString(), simulatorSettings());
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("start-up done")));
    ASSERT_TRUE(sRun->waitForSpy(QStringLiteral("director daemon=connected")));
    const QStringList lines = sRun->spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("launch-mode 2")));
    EXPECT_FALSE(lines.contains(QStringLiteral("main-window shown")));
    EXPECT_TRUE(waitUntil([&] { return !marker.exists(); }, qvtest::ProgramProcesses::kStartTimeout));
    ASSERT_TRUE(sRun->terminate(program));
    EXPECT_EQ(program->exitCode(), 0);
    EXPECT_TRUE(sRun->inOrder({ QStringLiteral("quit without dialogs"), QStringLiteral("schedule handed back"),
        QStringLiteral("terminated") }));
}

} // namespace
