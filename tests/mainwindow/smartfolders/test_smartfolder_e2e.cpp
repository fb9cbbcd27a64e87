// A smart folder made in the sheet, end to end: the real Clipwell plug-in loaded from the build tree, the site
// simulator behind it, the real registry, pools and conversion, the scheduled-download director (its daemon a
// recording stand-in). "Download Now" puts the folder on the schedule, the schedule starts it at once, and the
// folder downloads what the site finds.

#include "SmartFolderTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVConversion.h"
#include "core/QVCustomAggregate.h"
#include "core/QVExternalTool.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/QVScheduleHelper.h"
#include "core/QVSmartAggregate.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/SmartFolders/QVCriterionController.h"
#include "mainwindow/SmartFolders/QVSmartFolderEditor.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/Keychain.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/SiteKeys.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace C = QVContract;
using namespace smarttest;

using qvtest::kClipwell;
// Follows one smart folder from the sheet to files on disk. The test first points settings,
// keychain and downloads at throwaway places, starts the simulator, and wires plug-ins,
// conversion, registry and director together. It then fills in the sheet and clicks OK: the
// handler makes the folder, the schedule starts it, and the test waits for the run to complete
// before comparing the folder's items with what the site's own search gives. The media items are
// lent objects that live on this stack, so the shutdown at the end must keep its order.
TEST(SmartFolderEndToEnd, ANewSmartFolderFindsAndDownloads)
{
    // Skipping comes before any shared setting is touched, so there is nothing to undo.
    if (QVExternalTool::ffmpegPath().isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    QTemporaryDir folder;
    Keychain::ScopedInMemoryBackend keychain;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The storage moves into the temporary folder before the first setValue(), which keeps the
    // test's values out of the user's own preferences.
    defaults.setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
    defaults.setValue(QStringLiteral("DownloadLocation"), folder.path());
    defaults.setValue(QStringLiteral("SiteInformation"),
        QVariantList { QVariantMap { { C::kSiteId, kClipwell }, { QStringLiteral("checkboxstate"), true } } });

    qvsim::SiteSimulator simulator;
    ASSERT_TRUE(simulator.start());
    for (const QString& line : qvsim::installAllSites(simulator, qvtest::fixturesDir() + QStringLiteral("/media"))) {
        // Each line is key=value and is cut at the first sign, so a value may contain more of
        // them: "a=b=c" gives "a" and "b=c". A position of 0 (no key) or -1 (no sign) stops the
        // test.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        ASSERT_GT(eq, 0);
        defaults.setValue(line.left(eq), line.mid(eq + 1));
    }

    // Created after the simulator's settings are written, so the plug-ins load with them already
    // in place.
    QVPluginManager manager { QStringLiteral(SMARTFOLDER_E2E_PLUGINS_DIR) };
    const QVariantMap siteList = manager.getSiteList(); // loads the plug-ins
    ASSERT_NE(manager.pluginForSite(kClipwell), nullptr);
    QVConversion conversion;
    // The manager lives on the stack, so the shared pointer gets a deleter that does nothing; the
    // default one would delete it when the last reference went.
    QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
    QVMediaItem::setConversionQueue(
        [&conversion](const QVRequestPtr& request) { return conversion.addConversionRequestToThreadPool(request); });
    QVAggregateController::Options options;
    options.siteList = siteList;
    options.siteOrder = QVariantMap {};
    const std::shared_ptr<QVAggregateController> registry = QVAggregateController::create(options);
    registry->install();
    QVariantList shown;
    registry->getSiteListForDisplay(shown);
    registry->createMissingPredefinedAggregates();

    auto daemon = std::make_shared<directortest::FakeDaemon>();
    QVScheduleDownloadDirector::Options directorOptions;
    directorOptions.daemon = daemon;
    // No connection was opened under this name, so Qt gives a disconnected one and the director
    // hears nothing from a real bus.
    directorOptions.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
    QVScheduleDownloadDirector director(nullptr, directorOptions);

    // The folder is put on the schedule once; announced again, it would start again each time its run ended.
    int scheduled = 0;
    // The observer must be there before OK is clicked, or the first announcement would go
    // uncounted.
    const std::uint64_t scheduleWatch = NotificationCenter::defaultCenter().addObserver(
        kQVScheduleDidCreateNotification, QVariant(), [&scheduled](const QVNotification&) { ++scheduled; });

    const std::unique_ptr<QWidget> window = makeMainWindow();
    auto alerts = std::make_shared<RecordingAlertPresenter>();
    QVSmartFolderHandler handler(window.get(), registry, { alerts, {} });
    ASSERT_TRUE(handler.validateMenuItem(QVSmartFolderHandler::kVideoSmartFolderTag));
    handler.createSmartFolder(QVSmartFolderHandler::kVideoSmartFolderTag);
    // createSmartFolder() returns while the sheet is still open, so the sheet is looked up on the
    // window and filled in from here.
    QVSmartFolderEditor* editor = openSheet<QVSmartFolderEditor>(window.get());
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->siteNamesPopup()->count(), 1);
    // The same text later goes to the site's own search, so the expected IDs need no list kept by
    // hand.
    const QString text = QStringLiteral("Clip 16 of the day");
    editor->nameField()->setText(QStringLiteral("Day sixteen"));
    auto* criterion = dynamic_cast<QVCriterionController*>(editor->criteriaEditor()->ruleControllers().first());
    ASSERT_NE(criterion, nullptr);
    QTest::keyClicks(criterion->nameField(), text);
    QTest::mouseClick(editor->buttonBox()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_TRUE(alerts->alerts.isEmpty());

    const auto smart = std::dynamic_pointer_cast<QVSmartAggregate>(handler.aggregate());
    ASSERT_NE(smart, nullptr);
    // The handler and the registry must hold the very same object, not two folders with equal
    // keys.
    EXPECT_EQ(registry->aggregateForKey(smart->aggregateKey()), smart);
    EXPECT_FALSE(daemon->updates.isEmpty()) << "the daemon hears of the schedule";
    // The search, the downloads and any conversion have to finish within this limit; on a timeout
    // the message shows the state reached.
    ASSERT_TRUE(
        qvtest::waitUntil([&] { return smart->scheduledDownloadState() == QVScheduleHelper::kDownloadComplete; },
            std::chrono::seconds(120)))
        << "state " << smart->scheduledDownloadState();

    QStringList expected;
    for (const qvsim::ClipwellSite::Post& post : qvsim::ClipwellSite().search(text)) {
        if (!post.id.isEmpty())
            expected.append(post.id);
    }
    // With nothing expected, an empty folder would pass the next comparison. That comparison
    // covers the order of the IDs too.
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(smart->keyArray(), expected);
    EXPECT_EQ(scheduled, 1);
    // One run, so the site was searched once (the answer has one page).
    EXPECT_EQ(simulator.requestsFor(QStringLiteral("/clipwell/posts/")).size(), 1);
    // Some of the site's posts come without a file: those have nothing to download.
    int downloaded = 0;
    for (const QVMediaItemPtr& item : smart->items()) {
        if (item->downloadURL().isEmpty())
            continue;
        ++downloaded;
        EXPECT_EQ(item->state(), QVMediaItem::kDownloaded) << item->itemID().toStdString();
        EXPECT_TRUE(QFileInfo(item->filePath()).isFile()) << item->itemID().toStdString();
    }
    // The loop checks nothing when no item has a URL, so a minimum number of real downloads is
    // required.
    EXPECT_GE(downloaded, 3);

    // Watching and requests stop first, then the plug-ins and the conversion. Queued events are
    // delivered while the registry is still installed.
    NotificationCenter::defaultCenter().removeObserver(scheduleWatch);
    smart->cancelDataRequest();
    registry->checkForOrCancelIncompleteDownloadedFilesWithOption(2);
    manager.shutdown();
    conversion.shutdown();
    QCoreApplication::processEvents();
    registry->uninstall();
    registry->waitForThumbnailPasses();
    // Both hooks refer to objects on this stack and must be cleared before those go out of scope.
    QVMediaItem::setConversionQueue(nullptr);
    QVMediaItem::setRequestRouter(nullptr);
    // Reset last, so settings written during the shutdown still land in the temporary folder.
    defaults.setStoragePathForTesting(QString());
}

} // namespace
