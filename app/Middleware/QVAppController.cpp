#include "app/Middleware/QVAppController.h"

#include "app/Middleware/QVAppleRemoteController.h"
#include "app/Middleware/QVDaemonLauncher.h"
#include "app/Middleware/QVDockIconStatusHandler.h"
#include "app/Middleware/QVExportServices.h"
#include "app/Middleware/QVIdleTimer.h"
#include "app/Middleware/QVIdleWork.h"
#include "app/Middleware/QVItemCommandServices.h"
#include "app/Middleware/QVLauncherEntry.h"
#include "app/Middleware/QVMenuCommands.h"
#include "app/Middleware/QVNowPlayingFeed.h"
#include "app/Middleware/QVPlayHost.h"
#include "app/Middleware/QVPreferenceDefaults.h"
#include "app/Middleware/QVQuitCheck.h"
#include "app/Middleware/QVRemotePreferences.h"
#include "app/Middleware/QVSingleInstance.h"
#include "app/Middleware/QVSmartFolderServices.h"
#include "app/Middleware/QVSpyLog.h"
#include "app/Middleware/QVWindowFrame.h"
#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/QVAboutController.h"
#include "app/QVAppIcon.h"
#include "app/QVHUDPanel.h"
#include "app/QVHUDPanelPresenter.h"
#include "app/QVPreferenceWindowController.h"
#include "app/QVSoftwareUpdateUI.h"
#include "app/QVULA.h"
#include "app/SysctlTask.h"
#include "core/Network/QVNetworkMonitor.h"
#include "core/QVAggregateController.h"
#include "core/QVAppStatus.h"
#include "core/QVChatStatus.h"
#include "core/QVConversion.h"
#include "core/QVDynamicItemGenerator.h"
#include "core/QVExternalTool.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/QVPartFileRecord.h"
#include "core/QVPluginManager.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/QVSmartAggregate.h"
#include "core/QVUserDataFile.h"
#include "mainwindow/QVBurnStrip.h"
#include "mainwindow/QVContentItemCommands.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineViewController.h"
#include "mainwindow/QVUserProfileHandler.h"
#include "mainwindow/SmartFolders/QVSmartFolderHandler.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/DesktopNotification.h"
#include "platform/Localization.h"
#include "platform/NotificationCenter.h"
#include "platform/TerminationSignal.h"
#include "platform/UserDefaults.h"
#include "platform/WindowFrameText.h"
#include "playback/Handler/QVPlayHandler.h"
#include "playback/Movie/QVMovieController.h"
#include "playback/Photo/QVImageController.h"
#include "playback/Services/QVChatStateChange.h"
#include "slideshow/QVSlideshowBrowserView.h"
#include "slideshow/QVSlideshowHandler.h"
#include "views/Commands/QVDesktopOpen.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/Info/QVPreviewURLDownloadSheet.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressDialog>
#include <QScreen>
#include <QSessionManager>
#include <QSettings>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringDecoder>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

inline const QString kQVAggregatesDidLoadNotification = QStringLiteral("QVAggregatesDidLoadNotification");
// From the disc burner.
inline const QString kQVBurningDidStartNotification = QStringLiteral("QVBurningDidStartNotification");
inline const QString kQVBurningDidEndNotification = QStringLiteral("QVBurningDidEndNotification");
// How long the quit waits for a daemon it had to start again to take the schedule back.
constexpr std::chrono::milliseconds kDaemonHandBackWait { 5000 };
// How long a copy started again after an update waits for the old copy's name to come free.
constexpr std::chrono::milliseconds kRelaunchClaimGrace { 5000 };
// The first update check waits until start-up has settled.
constexpr std::chrono::seconds kFirstUpdateCheck { 120 };
// An administrator may take a while to answer the password question.
constexpr int kInstallHelperTimeoutMs = 15 * 60 * 1000;

QVAppController* gController = nullptr;

QString installFolder()
{
    return QDir::cleanPath(AppPaths::binDir() + QStringLiteral("/.."));
}

// Made when missing, and only the last level: a missing parent stays missing so that it can be reported.
bool makeFolder(const QString& path)
{
    const QFileInfo info(path);
    return info.isDir() || QDir().mkdir(path);
}

// The settings reader skips what it cannot parse and the next save would drop it: a file of binary data, or
// one the reader itself refuses, is not read at all.
bool isReadablePreferencesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    [[maybe_unused]] const QString text = decoder(bytes);
    if (decoder.hasError() || bytes.contains('\0'))
        return false;
    const QSettings settings(path, QSettings::IniFormat);
    return settings.status() == QSettings::NoError;
}

QString downloadLocation()
{
    return UserDefaults::standardUserDefaults().stringValue(QVPreferenceDefaults::kDownloadLocation);
}

// The message key that says why downloads cannot be saved in `folder`; empty when they can be written there.
QString downloadFolderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("Please_choose_an_alternate_location_to_save_the_media_downloads_in_Preferences");
    if (!info.isWritable())
        return QStringLiteral("Media_Download_Location_not_writable");
    return {};
}

Alert downloadFolderAlert(const QString& messageKey, const QString& folder)
{
    Alert alert = Alert::fromKeys(
        QStringLiteral("Media_Download_Location_not_found"), messageKey, { QStringLiteral("Ok_Msg") });
    alert.message = alert.message.arg(folder);
    return alert;
}

} // namespace

QVAppController::QVAppController(QVLaunchMode launchMode, const QDBusConnection& bus, QObject* parent)
    : QObject(parent)
    , mLaunchMode(launchMode)
    , mBus(bus)
    , mVersion(QStringLiteral(QUORVEL_VERSION))
{
    QVSpyLog::note(QStringLiteral("launch-mode %1").arg(int(launchMode)));
    makeQuitCheck();
    QVIdleWork::Hooks hooks;
    hooks.pluginManagerIdle = [] { QVPluginManager::sharedPluginManager().onIdleEvent(); };
    hooks.conversionIdle = [] { QVConversion::conversionController().onIdleEvent(); };
    // Not before the user's data is loaded (the registry's thumbnail passes read the libraries).
    hooks.registryIdle = [this] {
        if (mAppIsLaunched && mAggregateController)
            mAggregateController->onIdleEvent();
    };
    hooks.directorIdle = [this] {
        if (m_SDDirector)
            m_SDDirector->onIdleTask();
    };
    hooks.updateIdle = [this] {
        if (mUpdateUIHandler)
            QVPluginUpdateManager::sharedPluginUpdateManager().onIdleEvent();
    };
    hooks.playDisplayMode = [] { return QVAppStatus::appStatus().appMode(); };
    // The shown items' downloads move on every tick: the views repaint the rows they are told of.
    hooks.viewType = [this] {
        const QVContentPaneController* pane = mMainWindow ? mMainWindow->contentPaneController() : nullptr;
        return pane ? pane->viewType() : -1;
    };
    hooks.refreshDownloading = [this] {
        if (QVContentPaneController* pane = mMainWindow ? mMainWindow->contentPaneController() : nullptr)
            pane->refreshDownloading();
    };
    mIdleWork = std::make_unique<QVIdleWork>(std::move(hooks));
}

QVAppController::~QVAppController()
{
    if (mIdleTimer)
        mIdleTimer->remove();
    if (mUpdateUIHandler)
        QVPluginUpdateManager::sharedPluginUpdateManager().detach();
    // The director hands the schedule back to the daemon as it goes.
    delete m_SDDirector;
    // The players go while the main window they show in is still there.
    mPlayHandler.reset();
    mPlayHost.reset();
    delete mMainWindow;
    delete mErrorPanel;
    // The collections go while the registry is whole: their items leave the registry's thumbnail cache as they
    // go, which the process's static destruction, running in no set order, could not promise. Their going is no
    // change of the person's: the quit's save stays the last one written, never an empty library after it.
    if (mAggregateController) {
        mAggregateController->setAutoSaveEnabled(false);
        mAggregateController->waitForAutoSaves();
        const QStringList keys = mAggregateController->getListOfAggregateKeys();
        for (const QString& key : keys)
            mAggregateController->removeAggregateForKey(key);
    }
    if (gController == this)
        gController = nullptr;
}

QVAppController* QVAppController::self_App_Controller()
{
    return gController;
}

// ---- start-up ----

QVAppController::Start QVAppController::init()
{
    mSingleInstance = new QVSingleInstance(mBus, installFolder(), this);
    // Started again after an update: the copy that started this one may still be letting go of the name.
    const bool relaunched = QCoreApplication::arguments().contains(QVPluginUpdateManager::kRelaunchedArgument);
    switch (mSingleInstance->claim(relaunched ? kRelaunchClaimGrace : std::chrono::milliseconds(0))) {
    case QVSingleInstance::Claim::Claimed:
        QVSpyLog::note(QStringLiteral("single-instance claimed"));
        break;
    case QVSingleInstance::Claim::Reopened:
        QVSpyLog::note(QStringLiteral("single-instance reopened"));
        return Start::Exit;
    case QVSingleInstance::Claim::Refused:
        QVSpyLog::note(QStringLiteral("single-instance refused"));
        AlertPresenter::shared().showAlert(
            Alert::fromKeys(QStringLiteral("Multiple_Instance_Error_Title"),
                QStringLiteral("Multiple_Instance_Error_Msg"), { QStringLiteral("Ok_Msg") }),
            nullptr, [](int) { QCoreApplication::exit(0); });
        return Start::ExitAfterAlert;
    }
    connect(mSingleInstance, &QVSingleInstance::reopenRequested, this, [this](const QString& activationToken) {
        // Where Qt's platform plug-ins look for it when the window asks to come forward.
        if (!activationToken.isEmpty()) {
            qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
            qputenv("DESKTOP_STARTUP_ID", activationToken.toUtf8());
        }
        applicationShouldHandleReopen();
    });

    observe(kQVLowerVersionOfApplication, &QVAppController::lowerVersionOfApplication);
    observe(kQVUserDataFileUnreadableNotification, &QVAppController::userDataFileUnreadable);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        kQVBurningDidStartNotification, {}, [this](const QVNotification&) { mQuitCheck->burningStarted(); }, this);
    center.addObserver(
        kQVBurningDidEndNotification, {}, [this](const QVNotification&) { mQuitCheck->burningFinish(); }, this);
    center.addObserver(
        kQVItemsDownloadErrorCrossedThresholdCountNotification, {}, [this](const QVNotification&) { checkDiskSpace(); },
        this);
    // A download that could not be saved is told of at once, not only once thirty of them failed.
    center.addObserver(
        kQVItemDownloadCouldNotBeSavedNotification, {},
        [this](const QVNotification& notification) {
            downloadCouldNotBeSaved(notification.userInfo.value(kDownloadFailedFolderKey).toString());
        },
        this);
    center.addObserver(
        kQVItemCannotBeDownloadedNotification, {},
        [this](const QVNotification& notification) {
            itemCannotBeDownloaded(notification.userInfo.value(kDownloadFailedTitleKey).toString());
        },
        this);
    installIdleTimer();
    gController = this;
    mDaemonLauncher = std::make_unique<QVDaemonLauncher>(mBus);
    mULA = new QVULA(mVersion, this);
    connect(mULA, &QVULA::agreed, this, &QVAppController::firstLaunchOfTheApplication);
    connect(mULA, &QVULA::declined, this, [] {
        QVSpyLog::note(QStringLiteral("agreement declined"));
        QCoreApplication::exit(0);
    });
    mAboutController = new QVAboutController(mVersion, this);
    QVSpyLog::note(QStringLiteral("observers"));
    return Start::Run;
}

void QVAppController::installIdleTimer()
{
    mIdleTimer = new QVIdleTimer([this](QVIdleTimer::Message) { mIdleWork->TimerAction(); }, nullptr, true, this);
    // Ending by a signal or with the session: saved without alerts, since no one is there to answer them.
    mTerminationSignal = new TerminationSignal(this);
    connect(mTerminationSignal, &TerminationSignal::received, this, [this](int number) {
        QVSpyLog::note(QStringLiteral("signal %1").arg(number));
        quitWithoutDialogs();
    });
#if QT_CONFIG(sessionmanager)
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quitWithoutDialogs(); });
#endif
}

void QVAppController::observe(const QString& name, void (QVAppController::*handler)(const QVNotification&))
{
    NotificationCenter::defaultCenter().addObserver(
        name, {}, [this, handler](const QVNotification& notification) { (this->*handler)(notification); }, this);
}

void QVAppController::applicationDidFinishLaunching()
{
    // A copy still on the distribution medium would keep the user's data out of reach once it is ejected.
    if (QFileInfo::exists(installFolder() + QStringLiteral("/../.dmg_image.tif"))) {
        bDMGLaunch = true;
        QVSpyLog::note(QStringLiteral("refused disk image"));
        AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("LAUNCH_FROM_DMG_TITLE"),
                                               QStringLiteral("LAUNCH_FROM_DMG"), { QStringLiteral("OK") }),
            nullptr, [](int) { QCoreApplication::exit(0); });
        return;
    }
    checkPreferencesFile();
    if (!mULA->agredForLicense()) {
        QVSpyLog::note(QStringLiteral("agreement shown"));
        return;
    }
    QVSpyLog::note(QStringLiteral("agreement settled"));
    continueStartup(false);
}

void QVAppController::firstLaunchOfTheApplication()
{
    QVSpyLog::note(QStringLiteral("agreement accepted"));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString location = defaults.stringValue(QVPreferenceDefaults::kDownloadLocation);
    if (!location.isEmpty() && !QFileInfo::exists(location)) {
        const QString repaired = repairedDownloadLocation(location);
        if (repaired != location)
            defaults.setValue(QVPreferenceDefaults::kDownloadLocation, repaired);
    }
    continueStartup(true);
}

QString QVAppController::repairedDownloadLocation(const QString& location)
{
    if (!location.contains(QLatin1Char(':')))
        return location;
    return QLatin1Char('/') + QString(location).replace(QLatin1Char(':'), QLatin1Char('/'));
}

void QVAppController::continueStartup(bool firstRun)
{
    mFirstRun = firstRun;
    mDaemonLauncher->addToLoginItems(firstRun);
    QVSpyLog::note(QStringLiteral("login-items"));
    mMainWindow = new QVMainWindow;
    mMainWindow->setWindowIcon(QVAppIcon::icon());
    // Closing the main window quits, through the same check as Quit.
    mMainWindow->installEventFilter(this);
    makePlayHandler();
    makeRemoteController();
    QVChatStatus::install(&QVChatStateChange::chatStateChanger());
    makeMenus();
    setAppWindowFrame();
    putUpMainWindow();
}

void QVAppController::setAppWindowFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect frame = QVWindowFrame::frameToUse(
        UserDefaults::standardUserDefaults().stringValue(QVPreferenceDefaults::kApplicationWindowFrame), available,
        WindowFrameText::screenAreas());
    mMainWindow->resize(frame.size());
    mMainWindow->move(frame.topLeft());
    QVSpyLog::note(QStringLiteral("window-frame %1").arg(WindowFrameText::toString(frame)));
}

void QVAppController::putUpMainWindow()
{
    // Started already by the continuation: this only makes sure it still runs.
    mDaemonLauncher->launchScheduleDaemon();

    QVPreferenceDefaults::registerDefaults();
    QVSpyLog::note(QStringLiteral("preferences"));
    // The registry makes the plug-in manager, its request pools and the loaded plug-ins.
    mAggregateController = QVAggregateController::sharedAggregateController();
    QVariantList sites;
    mAggregateController->getDiscoveredSiteList(sites);
    QVSpyLog::note(QStringLiteral("registry sites=%1").arg(sites.size()));
    mPrefWindowController = new QVPreferenceWindowController(sites, SysctlTask::sharedInstance(), mMainWindow);
    mPrefWindowController->setCheckForUpdatesChanged([this](bool checked) {
        if (mUpdateUIHandler)
            QVPluginUpdateManager::sharedPluginUpdateManager().checkForUpdateButtonStateDidChange(checked);
    });
    wireLookup();

    QVSaveDataConversion adapter;
    mAggregateController->deserializeWithObject(adapter);
    if (mStartupRefused)
        return; // the newer program's file stays as it is: nothing more starts, nothing is written
    mAppIsLaunched = true;
    // Saving starts with the user's data in memory, never before: an empty library must not replace it.
    mAggregateController->setAutoSaveEnabled(true);
    QVSpyLog::note(QStringLiteral("user-data loaded"));
    // Before any download starts: what a killed run was writing is of no use, and never shown.
    const int partials = QVMediaItem::removeLeftoverPartialDownloads();
    if (partials > 0)
        QVSpyLog::note(QStringLiteral("partial-downloads removed=%1").arg(partials));
    // The same for exports, transfers and conversions, wherever they were writing.
    const int parts = QVPartFileRecord::sharedPartFileRecord().removeLeftoverPartFiles();
    if (parts > 0)
        QVSpyLog::note(QStringLiteral("part-files removed=%1").arg(parts));

    startUpdateManager();
    NotificationCenter::defaultCenter().post(kQVAggregatesDidLoadNotification, QVariant::fromValue<QObject*>(this));
    QVSpyLog::note(QStringLiteral("aggregates-loaded"));

    const bool networkUp = QVNetworkMonitor::networkMonitor().isNetworkActive();
    QVSpyLog::note(networkUp ? QStringLiteral("network up") : QStringLiteral("network down"));
    mDockHandler = new QVDockIconStatusHandler(mBus, this);
    // The window's icon says what the tray's and the launcher's say: the network-failure icon above all.
    connect(mDockHandler, &QVDockIconStatusHandler::applicationIconChanged, mMainWindow, [this](const QImage& icon) {
        const bool plain = mDockHandler->applicationIconName() == QVDockIconStatusHandler::kNormalIcon
            || mDockHandler->applicationIconName() == QVDockTile::kApplicationIcon;
        mMainWindow->setWindowIcon(plain ? QVAppIcon::icon() : QIcon(QPixmap::fromImage(icon)));
    });
    if (!networkUp)
        mDockHandler->loadNetworkErrorApplicationIcon();
    mDockHandler->setHidden(mLaunchMode != QVLaunchMode::Scheduled || !networkUp);
    if (mLaunchMode == QVLaunchMode::Scheduled)
        showTrayIcon();
    else
        showMainWindow();

    mSmartFolderHandler = new QVSmartFolderHandler(mMainWindow, mAggregateController, {}, this);
    new QVSmartFolderServices(*mMainWindow);
    QVScheduleDaemonProtocol::registerTypes();
    m_SDDirector = new QVScheduleDownloadDirector(mSmartFolderHandler, this);
    QVSpyLog::note(m_SDDirector->isDaemonConnected() ? QStringLiteral("director daemon=connected")
                                                     : QStringLiteral("director daemon=absent"));
    // A daemon started just now may register on the bus a moment later: the director takes its list then.
    auto* watcher = new QDBusServiceWatcher(
        QVScheduleDaemonProtocol::busName(), mBus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        if (m_SDDirector && !m_SDDirector->isDaemonConnected() && m_SDDirector->updateDaemon())
            QVSpyLog::note(QStringLiteral("director daemon=connected"));
    });

    const bool folders = createUserDataFolder() && createThumbnailsStorageFolder();
    QVSpyLog::note(folders ? QStringLiteral("folders") : QStringLiteral("folders missing"));
    if (mLaunchMode == QVLaunchMode::Normal) {
        mMainWindow->raise();
        mMainWindow->activateWindow();
    }
    showAlertsWaitingForMainWindow();
    verifyDownloadPath();
    QVSpyLog::note(QStringLiteral("start-up done"));
}

void QVAppController::wireLookup()
{
    const std::shared_ptr<QVDynamicItemGenerator> lookup = QVDynamicItemGenerator::sharedInstance();
    // A pasted link to an item the library holds finds that item instead of downloading it again.
    const std::weak_ptr<QVAggregateController> registry = mAggregateController;
    lookup->setItemFinder([registry](const QString& itemID, int itemType) -> std::shared_ptr<QVMediaItem> {
        const std::shared_ptr<QVAggregateController> held = registry.lock();
        if (!held || !held->itemHandler())
            return nullptr;
        return held->itemHandler()->itemExistsForKeyItemType(itemID, itemType);
    });
    mErrorPanel = new QVHUDPanel;
    lookup->setErrorPresenter(std::make_shared<QVHUDPanelPresenter>(mErrorPanel));
}

void QVAppController::showMainWindow()
{
    mMainWindow->show();
    QVSpyLog::note(QStringLiteral("main-window shown"));
}

void QVAppController::showTrayIcon()
{
    // Nothing shows in a scheduled launch but this icon, so the last window closing must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!mTrayIcon) {
        mTrayIcon = new QSystemTrayIcon(QIcon(QPixmap::fromImage(mDockHandler->applicationIcon())), this);
        connect(mDockHandler, &QVDockIconStatusHandler::applicationIconChanged, mTrayIcon,
            [this](const QImage& icon) { mTrayIcon->setIcon(QIcon(QPixmap::fromImage(icon))); });
        mTrayIcon->setToolTip(QStringLiteral("Quorvel"));
        auto* menu = new QMenu(mMainWindow);
        menu->addAction(Localization::string(QStringLiteral("Show_Main_Window_Menu_Title")), this,
            [this] { applicationShouldHandleReopen(); });
        menu->addAction(Localization::string(QStringLiteral("Quit_Menu_Title")), this, &QVAppController::requestQuit);
        mTrayIcon->setContextMenu(menu);
        connect(mTrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                applicationShouldHandleReopen();
        });
    }
    mTrayIcon->show();
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    QVSpyLog::note(tray ? QStringLiteral("tray shown") : QStringLiteral("tray unavailable"));
    if (!tray)
        showDownloadingNotice();
}

void QVAppController::showDownloadingNotice()
{
    // Without a tray (a desktop with no host for its icons) nothing would show that the program runs: the
    // desktop's notification says so until the run ends, and opens the window.
    if (!mDownloadingNotice) {
        mDownloadingNotice
            = new DesktopNotification(QVLauncherEntry::kDesktopEntryId, QStringLiteral("quorvel"), this, mBus);
        connect(mDownloadingNotice, &DesktopNotification::activated, this, [this] { applicationShouldHandleReopen(); });
        for (const QLatin1String name : { kQVSmartFolderDownloadCompletedNotification,
                 kQVSmartFolderDownloadCancelledNotification, kQVDownloadingIsCompletedNotification })
            observe(name, &QVAppController::scheduledRunEnded);
    }
    mDownloadingNotice->show(Localization::string(QStringLiteral("Scheduled_Downloading_Notice_Title")),
        Localization::string(QStringLiteral("Scheduled_Downloading_Notice_Msg")),
        Localization::string(QStringLiteral("Show_Main_Window_Menu_Title")));
    QVSpyLog::note(QStringLiteral("downloading notice shown"));
}

void QVAppController::scheduledRunEnded(const QVNotification& notification)
{
    if (!mDownloadingNotice || !mDownloadingNotice->isShown())
        return;
    // The favourites' downloads ending count too; another collection's do not.
    if (notification.name == kQVDownloadingIsCompletedNotification
        && !dynamic_cast<QVFavoriteAggregate*>(notification.object.value<std::shared_ptr<QVAggregate>>().get()))
        return;
    withdrawDownloadingNotice();
}

void QVAppController::withdrawDownloadingNotice()
{
    if (!mDownloadingNotice || !mDownloadingNotice->isShown())
        return;
    mDownloadingNotice->withdraw();
    QVSpyLog::note(QStringLiteral("downloading notice withdrawn"));
}

void QVAppController::makePlayHandler()
{
    mPlayHandler = std::make_unique<QVPlayHandler>();
    mPlayHandler->setPlayerMakers(
        &QVMovieController::makeMovieController, [] { return std::make_unique<QVImageController>(); });
    mPlayHost = std::make_unique<QVPlayHost>(*mPlayHandler, *mMainWindow->contentPaneController(), mMainWindow,
        mMainWindow->outlineViewController(), mMainWindow->toolBarHandlr());
    new QVExportServices(*mMainWindow, [this] { switchToNormalModeWhileDisplayingWindow(); });
}

void QVAppController::makeRemoteController()
{
    QVAppleRemoteController::Hooks hooks;
    hooks.mainWindowHasSheet = [this] { return mainWindowHasSheet(); };
    hooks.initialResponder
        = [this]() -> QWidget* { return mMainWindow ? mMainWindow->outlineViewController()->outlineView() : nullptr; };
    hooks.selectSourceListRow = [this](int row) {
        if (mMainWindow)
            mMainWindow->outlineViewController()->selectRow(row);
    };
    RemoteListener* listener = QVRemotePreferences::makeListener(mBus);
    // The desktop's media controls are told what plays.
    QVNowPlayingFeed::attach(*mPlayHandler, *listener);
    mRemoteController = new QVAppleRemoteController(listener, std::move(hooks), this);
    mRemoteController->responders().setListView([this]() -> QVListViewClass* {
        QVContentPaneController* pane = mMainWindow ? mMainWindow->contentPaneController() : nullptr;
        return pane ? pane->listView() : nullptr;
    });
    mRemoteController->responders().setChannelTarget(mOverlayChannelTarget.get());
    mRemoteController->awakeFromNib();
}

void QVAppController::makeMenus()
{
    using Command = QVMenuCommands::Command;
    QVMenuCommands::Handlers handlers;
    handlers.insert(Command::About, [this] { mAboutController->showAboutWindow(); });
    handlers.insert(Command::Quit, [this] { requestQuit(); });
    handlers.insert(Command::Close, [this] { closeMainWindow(); });
    handlers.insert(Command::Preferences, [this] {
        if (!mPrefWindowController)
            return;
        switchToNormalModeWhileDisplayingWindow();
        mPrefWindowController->showPrefWindow();
    });
    // The smart-folder handler comes with the user's data; before that its items stay disabled.
    const auto createSmartFolder = [this](int tag) {
        if (mSmartFolderHandler)
            mSmartFolderHandler->createSmartFolder(tag);
    };
    handlers.insert(Command::NewPhotoSmartFolder,
        [createSmartFolder] { createSmartFolder(QVSmartFolderHandler::kPhotoSmartFolderTag); });
    handlers.insert(Command::NewVideoSmartFolder,
        [createSmartFolder] { createSmartFolder(QVSmartFolderHandler::kVideoSmartFolderTag); });
    // Until the update manager starts with the user's data, Check for Updates has no handler and stays disabled.
    handlers.insert(Command::CheckForUpdates, [this] { checkForUpdatesManually(); });
    // Help and the acknowledgements are there when their pages are installed.
    if (QFileInfo::exists(AppPaths::resourcesDir() + QStringLiteral("/Quorvel Help/QVMain.html")))
        handlers.insert(Command::Help, [this] { launchHelp(); });
    if (QFileInfo::exists(AppPaths::resourcesDir() + QStringLiteral("/acknowledgement.html")))
        handlers.insert(Command::Acknowledgements, [this] { showAcknowledgments(); });
    // Play/Pause toggles what plays, else plays the first downloaded item selected in the pane.
    handlers.insert(Command::PlayPause, [this] { mMainWindow->contentPaneController()->playItemFromMenu(); });
    handlers.insert(Command::PlayNext, [this] { mPlayHandler->playNextItemFromMenu(); });
    handlers.insert(Command::PlayPrevious, [this] { mPlayHandler->playPreviousItemFromMenu(); });
    handlers.insert(Command::VolumeUp, [this] { mPlayHandler->increaseVolume(); });
    handlers.insert(Command::VolumeDown, [this] { mPlayHandler->decreaseVolume(); });
    handlers.insert(
        Command::Mute, [this] { mPlayHandler->muteVolume(mMenuCommands->action(Command::Mute)->isChecked()); });
    // The Edit menu acts on the shown items; Select All moves the keyboard to them first.
    QVContentPaneController* pane = mMainWindow->contentPaneController();
    handlers.insert(Command::SelectAll, [pane] {
        if (QWidget* view = pane->carrier()->currentView())
            view->setFocus();
        pane->selectAll();
    });
    handlers.insert(Command::SelectNone, [pane] { pane->selectNone(); });
    handlers.insert(Command::CreateSlideshow, [pane] { pane->createSlideShow(); });
    handlers.insert(Command::TransferCollection, [pane] { pane->itemCommands().transferCollection(); });
    handlers.insert(Command::BurnSelection, [pane] { pane->burnStrip().burnCD(); });
    handlers.insert(Command::EjectDisc, [pane] { pane->burnStrip().ejectDisc(); });
    // A pasted link to a video the library holds is refused; the registry comes with the user's data.
    auto* linkDownload = new QVPreviewURLDownloadSheet(
        QVDynamicItemGenerator::sharedInstance(),
        [this](const QString& itemID, int itemType) -> std::shared_ptr<QVMediaItem> {
            const std::shared_ptr<QVItemHandler> items
                = mAggregateController ? mAggregateController->itemHandler() : nullptr;
            return items ? items->itemExistsForKeyItemType(itemID, itemType) : nullptr;
        },
        this);
    handlers.insert(Command::DownloadFromLink,
        [this, linkDownload] { linkDownload->downloadMediaItemFromPreviewURL(mMainWindow); });
    // The source list's commands act on its selected row, as its buttons, keys and context menus do.
    QVOutlineCommands* sourceCommands = mMainWindow->outlineViewController()->commands();
    using SourceCommand = QVOutlineCommands::Command;
    const auto sourceCommand = [sourceCommands](SourceCommand command) {
        return [sourceCommands, command] { sourceCommands->perform(command); };
    };
    handlers.insert(Command::NewVideoCollection, sourceCommand(SourceCommand::NewVideoCollection));
    handlers.insert(Command::NewPhotoCollection, sourceCommand(SourceCommand::NewPhotoCollection));
    handlers.insert(Command::RenameCollection, sourceCommand(SourceCommand::RenameCollection));
    handlers.insert(Command::DeleteCollection, sourceCommand(SourceCommand::DeleteCollection));
    handlers.insert(Command::EmptyTrash, sourceCommand(SourceCommand::EmptyTrash));
    mMenuCommands = new QVMenuCommands(
        mMainWindow, handlers,
        [this, linkDownload, sourceCommands] {
            const int status = QVAppStatus::appStatus().getAppStatus();
            QVMenuCommands::MenuState state;
            state.mainWindowHasSheet = mainWindowHasSheet();
            state.mainWindowIsKey = mMainWindow && mMainWindow->isActiveWindow();
            state.playWindowIsKey = mPlayHandler && mPlayHandler->isPlayWindowKey();
            state.videoPlaying = (status & QVAppStatus::kPlaying) != 0;
            state.slideshowPlaying = (status & QVAppStatus::kSlideshowPlaying) != 0;
            state.burnInProgress = mQuitCheck->isBurning();
            state.automaticUpdateInProgress
                = !mUpdateUIHandler || QVPluginUpdateManager::sharedPluginUpdateManager().isAutomaticUpdateInProgress();
            state.photoSmartFolderAllowed = mSmartFolderHandler
                && mSmartFolderHandler->validateMenuItem(QVSmartFolderHandler::kPhotoSmartFolderTag);
            state.videoSmartFolderAllowed = mSmartFolderHandler
                && mSmartFolderHandler->validateMenuItem(QVSmartFolderHandler::kVideoSmartFolderTag);
            using Action = QVPlayHandler::Action;
            const bool playerKey = state.mainWindowIsKey && !state.mainWindowHasSheet;
            state.moviePlaying = state.videoPlaying && mPlayHandler->getPlayState();
            state.playPauseAllowed = state.videoPlaying
                || (playerKey && !mMainWindow->contentPaneController()->getDownloadedSelectedItemIndices().isEmpty());
            state.playNextAllowed = mPlayHandler->validateMenuItem(Action::PlayNext);
            state.playPreviousAllowed = mPlayHandler->validateMenuItem(Action::PlayPrevious);
            state.volumeAllowed = mPlayHandler->validateMenuItem(Action::Mute);
            using Item = QVContentItemCommands::Command;
            const QVContentItemCommands& items = mMainWindow->contentPaneController()->itemCommands();
            state.selectAllAllowed = isSelectAllValid();
            state.selectNoneAllowed = items.validateMenuItem(Item::SelectNone);
            state.createSlideshowAllowed = items.validateMenuItem(Item::CreateSlideShow);
            state.transferCollectionAllowed = items.validateMenuItem(Item::TransferCollection);
            state.burnSelectionAllowed = mMainWindow->contentPaneController()->burnStrip().validateBurnCD();
            state.ejectDiscAllowed = mMainWindow->contentPaneController()->burnStrip().validateEjectDisc();
            state.downloadFromLinkAllowed
                = linkDownload->validateMenuItem(state.mainWindowIsKey && !state.mainWindowHasSheet,
                    QVNetworkMonitor::networkMonitor().isNetworkActive());
            state.newCollectionAllowed
                = sourceCommands->validateMenuItem(SourceCommand::NewVideoCollection) && !state.mainWindowHasSheet;
            state.renameCollectionAllowed
                = sourceCommands->validateMenuItem(SourceCommand::RenameCollection) && !state.mainWindowHasSheet;
            state.deleteCollectionAllowed
                = sourceCommands->validateMenuItem(SourceCommand::DeleteCollection) && !state.mainWindowHasSheet;
            state.emptyTrashAllowed
                = sourceCommands->validateMenuItem(SourceCommand::EmptyTrash) && !state.mainWindowHasSheet;
            return state;
        },
        this);
    pane->itemCommands().setPlayMenuItem(mMenuCommands->action(Command::PlayPause));
    pane->itemCommands().setTogglePlay([this] { mPlayHandler->togglePlay(); });
    if (mPreviewer)
        pane->itemCommands().setPreviewHook([this](const std::shared_ptr<QVMediaItem>& item) {
            if (mMainWindow)
                mPreviewer(item, mMainWindow);
        });
    new QVItemCommandServices(*mMainWindow, [this] { return mainWindowHasSheet(); });
}

bool QVAppController::isSelectAllValid() const
{
    // The view Select All acts on: the slideshow strip, the grid, else the list.
    const QVContentPaneController* pane = mMainWindow->contentPaneController();
    if (const QVSlideshowHandler* editor = pane->slideshowEditor(); editor && pane->carrier()->currentView() == editor)
        return editor->slideshowThumbnailView()->isSelectAllValid();
    if (pane->viewType() == QVViewType::kThumbnailView)
        return pane->thumbnailGrid()->isSelectAllValid();
    return pane->listView()->isSelectAllValid();
}

QWidget* QVAppController::alertParent() const
{
    return mMainWindow && mMainWindow->isVisible() ? mMainWindow.data() : nullptr;
}

void QVAppController::showAlertOverMainWindow(const Alert& alert)
{
    if (QWidget* parent = alertParent()) {
        AlertPresenter::shared().showAlert(alert, parent, {});
        return;
    }
    mAlertsWaitingForMainWindow.append(alert);
}

void QVAppController::showAlertsWaitingForMainWindow()
{
    // A hidden start shows no window to wait for, and none comes up over the alerts.
    QWidget* parent = alertParent();
    const QList<Alert> waiting = std::exchange(mAlertsWaitingForMainWindow, {});
    for (const Alert& alert : waiting)
        AlertPresenter::shared().showAlert(alert, parent, {});
}

// ---- folders ----

bool QVAppController::createUserDataFolder()
{
    return !AppPaths::userDataDir().isEmpty();
}

bool QVAppController::createThumbnailsStorageFolder()
{
    const QString location = downloadLocation();
    if (location.isEmpty())
        return false;
    const QString downloads
        = location + QLatin1Char('/') + Localization::string(QStringLiteral("Downloads_Folder")) + QLatin1Char('/');
    const QString thumbnails = downloads + QStringLiteral("Thumbnails");
    const bool made = makeFolder(downloads) && makeFolder(thumbnails);
    std::lock_guard guard(mThumbnailPathLock);
    mThumbnailPath = made ? thumbnails : QString();
    return made;
}

QString QVAppController::thumbnailsStoragePath() const
{
    std::lock_guard guard(mThumbnailPathLock);
    return mThumbnailPath;
}

void QVAppController::verifyDownloadPath()
{
    // The documents folder holds the user's data: it is made for this user alone.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo::exists(documents) && QDir().mkpath(documents))
        QFile::setPermissions(documents, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString location = downloadLocation();
    if (location.isEmpty())
        return;
    const QString messageKey = downloadFolderProblem(location);
    if (messageKey.isEmpty()) {
        QVSpyLog::note(QStringLiteral("download-path ok"));
        return;
    }
    QVSpyLog::note(QStringLiteral("download-path unusable"));
    AlertPresenter::shared().showAlert(downloadFolderAlert(messageKey, location), alertParent(), {});
}

// ---- events ----

void QVAppController::launchScheduleDaemon()
{
    mDaemonLauncher->launchScheduleDaemon();
}

bool QVAppController::applicationShouldHandleReopen()
{
    QVSpyLog::note(QStringLiteral("reopen"));
    if (bDMGLaunch || (mULA && mULA->isULAVisible()))
        return false;
    if (mLaunchMode == QVLaunchMode::Scheduled && mMainWindow) {
        mLaunchMode = QVLaunchMode::Normal;
        if (mTrayIcon)
            mTrayIcon->hide();
        withdrawDownloadingNotice();
        if (mDockHandler) {
            mDockHandler->setHidden(true);
            mDockHandler->unregisterNotifications();
        }
        QApplication::setQuitOnLastWindowClosed(true);
        showMainWindow();
    }
    if (mAppIsLaunched && mMainWindow) {
        // A minimized window is shown again, not only raised behind its icon.
        mMainWindow->setWindowState(mMainWindow->windowState() & ~Qt::WindowMinimized);
        mMainWindow->show();
        mMainWindow->raise();
        mMainWindow->activateWindow();
    }
    return true;
}

void QVAppController::lowerVersionOfApplication(const QVNotification&)
{
    lowerVersionOfApplication();
}

void QVAppController::lowerVersionOfApplication()
{
    if (mStartupRefused)
        return;
    mStartupRefused = true;
    QVSpyLog::note(QStringLiteral("user-data refused-newer"));
    showAlertsWaitingForMainWindow(); // start-up ends here, with no window
    AlertPresenter::shared().showAlert(
        Alert::fromKeys(QString(), QStringLiteral("Xml_Read_Error"), { QStringLiteral("OK_Button_Title") }), nullptr,
        [](int) { QCoreApplication::exit(0); });
}

void QVAppController::userDataFileUnreadable(const QVNotification& notification)
{
    const QString path = notification.userInfo.value(kUserDataFilePathKey).toString();
    const QString movedTo = notification.userInfo.value(kUserDataMovedAsidePathKey).toString();
    QVSpyLog::note(QStringLiteral("user-data unreadable"));
    Alert alert = Alert::fromKeys(QStringLiteral("User_Data_File_Unreadable_Title"),
        movedTo.isEmpty() ? QStringLiteral("User_Data_File_Unreadable_Kept")
                          : QStringLiteral("User_Data_File_Unreadable"),
        { QStringLiteral("OK_Button_Title") });
    alert.message = movedTo.isEmpty() ? alert.message.arg(path) : alert.message.arg(path, movedTo);
    showAlertOverMainWindow(alert);
}

void QVAppController::checkPreferencesFile()
{
    // A preferences file that cannot be read is put aside, not written over, and the person told where it is.
    const QString path = UserDefaults::standardUserDefaults().storagePath();
    if (!QFileInfo::exists(path))
        return;
    if (isReadablePreferencesFile(path))
        return;
    const QString aside = path + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss"));
    const bool moved = QFile::rename(path, aside);
    QVSpyLog::note(QStringLiteral("preferences unreadable"));
    Alert alert = Alert::fromKeys(QStringLiteral("Preferences_File_Unreadable_Title"),
        moved ? QStringLiteral("Preferences_File_Unreadable") : QStringLiteral("Preferences_File_Unreadable_Kept"),
        { QStringLiteral("OK_Button_Title") });
    alert.message = moved ? alert.message.arg(path, aside) : alert.message.arg(path);
    showAlertOverMainWindow(alert);
}

// ---- quitting ----

void QVAppController::makeQuitCheck()
{
    QVQuitCheck::Parts parts;
    parts.mainWindowHasSheet = [this] { return mainWindowHasSheet(); };
    parts.switchToNormalModeWhileDisplayingWindow = [this] { switchToNormalModeWhileDisplayingWindow(); };
    parts.appStatus = [] { return QVAppStatus::appStatus().getAppStatus(); };
    parts.downloadsInProgress = [this] {
        return mAggregateController && mAggregateController->checkForOrCancelIncompleteDownloadedFilesWithOption(0);
    };
    parts.storeOpenWork = [this] { storeOpenWork(); };
    parts.cancelDownloads = [this] {
        if (mAggregateController)
            mAggregateController->checkForOrCancelIncompleteDownloadedFilesWithOption(1);
    };
    // Nothing of a library that was never loaded (or was refused) is ever written.
    parts.unsavedChanges = [this] {
        return mAppIsLaunched && !mStartupRefused && mAggregateController ? mAggregateController->autoSaveCount() : 0;
    };
    parts.save = [this] {
        mAggregateController->resetSmartFoldersState();
        QVSaveDataConversion adapter;
        const int result = mAggregateController->serializeWithObjectToTemp(adapter, false);
        if (result == 0)
            mAggregateController->resetAutoSaveCount();
        return result;
    };
    parts.alertParent = [this] { return alertParent(); };
    parts.documentsPath = [] { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); };
    mQuitCheck = std::make_unique<QVQuitCheck>(std::move(parts));
}

bool QVAppController::mainWindowHasSheet() const
{
    if (!mMainWindow)
        return false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        if (window->isVisible() && window->windowModality() == Qt::WindowModal && window->parentWidget()
            && window->parentWidget()->window() == mMainWindow)
            return true;
    }
    return false;
}

bool QVAppController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mMainWindow && event->type() == QEvent::Close && !mTerminated) {
        event->ignore();
        requestQuit();
        return true;
    }
    if (watched == mMainWindow && event->type() == QEvent::Paint && !mFirstPaintNoted && mAppIsLaunched) {
        // Noted once the whole frame is painted: the window paints first, then what it holds.
        mFirstPaintNoted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QVContentPaneController* pane = mMainWindow ? mMainWindow->contentPaneController() : nullptr;
                QVSpyLog::note(QStringLiteral("main-window painted items=%1").arg(pane ? pane->itemCount() : 0));
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void QVAppController::requestQuit()
{
    // A newer program's file was refused: its alert ends the program, and no quit step may touch anything.
    if (mTerminated || mStartupRefused)
        return;
    QVSpyLog::note(QStringLiteral("quit requested"));
    mQuitCheck->applicationShouldTerminate([this](bool quit) {
        if (quit)
            applicationWillTerminate();
        else
            QVSpyLog::note(QStringLiteral("quit stays"));
    });
}

void QVAppController::quitWithoutDialogs()
{
    if (mTerminated)
        return;
    QVSpyLog::note(QStringLiteral("quit without dialogs"));
    if (mStartupRefused || !mAppIsLaunched) {
        // Nothing was loaded, so there is nothing to keep.
        mTerminated = true;
        QCoreApplication::exit(0);
        return;
    }
    if (!mQuitCheck->saveWithoutDialogs())
        qCritical("Quorvel could not save your library to %s: the changes of this session are lost, the library "
                  "saved before is unchanged. Check that the disk has room and the folder can be written.",
            qUtf8Printable(QVAggregateController::saveFilePath(false)));
    applicationWillTerminate();
}

void QVAppController::closeMainWindow()
{
    // Playback full screen or in its own window closes one layer first.
    if (mPlayHandler && mPlayHandler->isWindowClosed())
        return;
    QWidget* front = QApplication::activeWindow();
    if (!front && mMainWindow && mMainWindow->isVisible())
        front = mMainWindow;
    if (front)
        front->close();
}

bool QVAppController::handBackSchedule()
{
    m_SDDirector->invalidateScheduleTimer();
    if (!m_SDDirector->isDaemonConnected()) {
        // The daemon went away: start it again and give it a moment to come up, or this run's schedule is lost.
        if (!mDaemonLauncher->FindProcess() && mDaemonLauncher->launchScheduleDaemon()) {
            QDBusServiceWatcher watcher(
                QVScheduleDaemonProtocol::busName(), mBus, QDBusServiceWatcher::WatchForRegistration);
            QEventLoop loop;
            connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
            QTimer::singleShot(kDaemonHandBackWait, &loop, &QEventLoop::quit);
            if (!mDaemonLauncher->FindProcess())
                loop.exec(QEventLoop::ExcludeUserInputEvents);
        }
        m_SDDirector->updateDaemon();
    }
    const bool connected = m_SDDirector->isDaemonConnected();
    // Its teardown hands the list back, with the relaunch flag.
    delete m_SDDirector;
    m_SDDirector = nullptr;
    return connected;
}

void QVAppController::applicationWillTerminate()
{
    if (mTerminated)
        return;
    mTerminated = true;
    QVSpyLog::note(QStringLiteral("terminate"));
    mIdleTimer->remove();
    if (mDockHandler) {
        mDockHandler->unregisterNotifications();
        mDockHandler->loadApplicationIcon();
    }
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (mMainWindow && mAppIsLaunched) {
        const QRect frame(mMainWindow->frameGeometry().topLeft(), mMainWindow->size());
        defaults.setValue(QVPreferenceDefaults::kApplicationWindowFrame, WindowFrameText::toString(frame));
        mMainWindow->userProfileHandler()->writeToUserDefaults();
    }
    if (mPlayHandler)
        mPlayHandler->saveVolumeToUserDefaults();
    defaults.synchronize();
    if (m_SDDirector) {
        if (handBackSchedule()) {
            QVSpyLog::note(QStringLiteral("schedule handed back"));
        } else {
            QVSpyLog::note(QStringLiteral("schedule not handed back"));
            qWarning("The schedule daemon could not be reached: scheduled downloads will not start while Quorvel "
                     "is closed. Start Quorvel again to hand them to the daemon.");
        }
    }
    // An update put in at quit may wait for the administrator's password: the program ends once it has.
    finishUpdatesAtQuit([] {
        QVSpyLog::note(QStringLiteral("terminated"));
        QCoreApplication::exit(0);
    });
}

// ---- services ----

QVSlideshowHandler* QVAppController::slideshowHandler() const
{
    return mMainWindow ? mMainWindow->contentPaneController()->slideshowEditor() : nullptr;
}

void QVAppController::switchToNormalModeWhileDisplayingWindow()
{
    if (mPlayHandler && mPlayHandler->switchToNormalMode())
        return;
    // A full-screen slideshow would hide the window or alert that comes next.
    if (QVSlideshowHandler* editor = slideshowHandler(); editor && editor->isPlaying())
        editor->stopSlideshow();
}

void QVAppController::storeOpenWork()
{
    // The editor writes its edits into the show as they are made, but counts them as unsaved only when its strip
    // lets go of the keyboard: a choice made last would otherwise not be written at the quit.
    if (QVSlideshowHandler* editor = slideshowHandler())
        editor->setAggregates();
    if (mPlayHandler)
        mPlayHandler->saveVolumeToUserDefaults();
}

void QVAppController::createIdleEvents()
{
    QVPluginManager::sharedPluginManager().onIdleEvent();
}

void QVAppController::launchHelp()
{
    QVDesktopOpen::openOrTell(
        QUrl::fromLocalFile(AppPaths::resourcesDir() + QStringLiteral("/Quorvel Help/QVMain.html")), alertParent());
}

// ---- updates ----

void QVAppController::startUpdateManager()
{
    QVPluginUpdateManager& manager = QVPluginUpdateManager::sharedPluginUpdateManager();
    mUpdateUIHandler = new QVSoftwareUpdateUI(&manager, mMainWindow);
    mUpdateUIHandler->setParent(this);
    QVPluginUpdateManager::Hooks hooks;
    hooks.downloadPool = [] { return QVPluginManager::sharedPluginManager().getDownloadPool(); };
    hooks.otherModalWindowOpen = [this] {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal != nullptr && !mUpdateUIHandler->isProgressWindow(modal);
    };
    hooks.mainWindowHasSheet = [this] { return mainWindowHasSheet(); };
    hooks.downloadsInProgress = [this] {
        return mAggregateController && mAggregateController->checkForOrCancelIncompleteDownloadedFilesWithOption(0);
    };
    hooks.cancelDownloads = [this] {
        if (mAggregateController)
            mAggregateController->checkForOrCancelIncompleteDownloadedFilesWithOption(1);
    };
    hooks.orderOutSheet = [this] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && window->windowModality() == Qt::WindowModal && window->parentWidget()
                && window->parentWidget()->window() == mMainWindow)
                window->hide();
        }
    };
    // The update is in place: no question is left to ask, the data is saved as at any quit.
    hooks.terminate = [this] { quitWithoutDialogs(); };
    hooks.alertParent = [this] { return alertParent(); };
    hooks.startDetached = [](const QString& program, const QStringList& arguments) {
        return QVExternalTool::startDetached(program, arguments);
    };
    hooks.runAsAdministrator
        = [this](const QString& helper, const QStringList& arguments, bool wait, std::function<void(int)> done) {
              runInstallHelper(helper, arguments, wait, std::move(done));
          };
    hooks.openUrl = [this](const QUrl& address) { QVDesktopOpen::openOrTell(address, alertParent()); };
    manager.setDelegate(std::move(hooks));
    QTimer::singleShot(
        kFirstUpdateCheck, this, [] { QVPluginUpdateManager::sharedPluginUpdateManager().monitorForUpdates(); });
    QVSpyLog::note(QStringLiteral("update manager"));
}

void QVAppController::runInstallHelper(
    const QString& helper, const QStringList& arguments, bool atQuit, std::function<void(int)> done)
{
    QWidget* parent = alertParent();
    if (atQuit) {
        // The person has quit: the windows go now and the program ends when the install has. Until then its
        // progress is all that shows, and closing that window does not end the program under the install.
        QApplication::setQuitOnLastWindowClosed(false);
        for (QWidget* window : QApplication::topLevelWidgets())
            window->hide();
        parent = nullptr;
    }
    // The password prompt and the unpacking take as long as they take; the window shows that the install runs
    // and keeps answering meanwhile.
    QPointer<QProgressDialog> progress
        = new QProgressDialog(Localization::string(QStringLiteral("Update_Installing")), QString(), 0, 0, parent);
    progress->setObjectName(QStringLiteral("UpdateInstallProgress"));
    progress->setWindowTitle(Localization::string(QStringLiteral("Update_Installing_Title")));
    progress->setCancelButton(nullptr); // the administrator's helper cannot be stopped from here
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(0);
    progress->setValue(0);
    progress->show();
    auto* job = new QVExternalTool::Job(this);
    const auto finish = [job, progress, done = std::move(done)](const QVExternalTool::RunResult& result) {
        // Deleted here rather than later: at quit the loop may not turn again to do it.
        delete progress.data();
        job->deleteLater();
        if (!result.endedByItself())
            qWarning().noquote() << "the install helper did not run to its end:" << result.errorText;
        done(result.endedByItself() ? result.exitCode : -1);
    };
    connect(job, &QVExternalTool::Job::finished, this, finish);
    QVExternalTool::Options options;
    options.timeoutMs = kInstallHelperTimeoutMs;
    job->start(QVExternalTool::pkexecPath(), QStringList { helper } + arguments, options);
}

void QVAppController::checkForUpdatesManually()
{
    if (!mUpdateUIHandler)
        return;
    QVPluginUpdateManager::sharedPluginUpdateManager().checkForUpdatesManuallyWithUIHandler(mUpdateUIHandler);
}

void QVAppController::finishUpdatesAtQuit(const std::function<void()>& done)
{
    const auto thenDone = [this, done] {
        QVPluginUpdateManager& manager = QVPluginUpdateManager::sharedPluginUpdateManager();
        if (mUpdateUIHandler && manager.oldPluginsHaveToBeDeleted())
            manager.deleteOldPlugins();
        done();
    };
    QVPluginUpdateManager& manager = QVPluginUpdateManager::sharedPluginUpdateManager();
    if (mUpdateUIHandler && manager.isAppUpdateDownloadedButYetToBeReplaced())
        manager.replaceTheApp(thenDone);
    else
        thenDone();
}

void QVAppController::showAcknowledgments()
{
    QVDesktopOpen::openOrTell(
        QUrl::fromLocalFile(AppPaths::resourcesDir() + QStringLiteral("/acknowledgement.html")), alertParent());
}

QString QVAppController::mediaDownloadPath()
{
    // Locations are kept as absolute paths (the old colon form is repaired at the first launch), used as they are.
    const QString location = downloadLocation();
    const QString folder = location.isEmpty() ? AppPaths::userDataDir() : location;
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

qint64 QVAppController::freeSpaceFromFileOnDrive(const QString& path)
{
    const QStorageInfo volume(path);
    return volume.isValid() && volume.isReady() ? volume.bytesAvailable() : -1;
}

void QVAppController::downloadCouldNotBeSaved(const QString& folder)
{
    if (mDiskSpaceAlertUp)
        return; // one alert at a time: the other downloads of a batch fail alike
    // The download location, its downloads folder, the folder of the kind: the first that is missing, is not a
    // folder or cannot be written is at fault (a folder removed while the download ran is missing, not full).
    // With all of them usable, the file could not be written for want of room.
    const QString location = QDir::cleanPath(mediaDownloadPath());
    QStringList folders { QDir::cleanPath(folder) };
    while (folders.front().startsWith(location + QLatin1Char('/')))
        folders.prepend(QFileInfo(folders.front()).path());
    Alert alert = Alert::fromKeys(
        QStringLiteral("Disk_space_title"), QStringLiteral("Disk_space_desc"), { QStringLiteral("OK") });
    for (const QString& each : std::as_const(folders)) {
        const QString messageKey = downloadFolderProblem(each);
        if (!messageKey.isEmpty()) {
            alert = downloadFolderAlert(messageKey, each);
            break;
        }
    }
    mDiskSpaceAlertUp = true;
    QVSpyLog::note(QStringLiteral("download not saved: ") + alert.key);
    AlertPresenter::shared().showAlert(alert, alertParent(), [this](int) { mDiskSpaceAlertUp = false; });
}

void QVAppController::itemCannotBeDownloaded(const QString& title)
{
    if (mCannotDownloadAlertUp)
        return; // the other items of a batch fail alike
    Alert alert = Alert::fromKeys(QStringLiteral("Item_Cannot_Be_Downloaded_Title"),
        QStringLiteral("Item_Cannot_Be_Downloaded_Msg"), { QStringLiteral("OK") });
    alert.message = alert.message.arg(title);
    mCannotDownloadAlertUp = true;
    QVSpyLog::note(QStringLiteral("download not possible: ") + title);
    AlertPresenter::shared().showAlert(alert, alertParent(), [this](int) { mCannotDownloadAlertUp = false; });
}

void QVAppController::checkDiskSpace()
{
    if (mDiskSpaceAlertUp)
        return; // one alert at a time
    const qint64 free = freeSpaceFromFileOnDrive(mediaDownloadPath());
    if (free > 0)
        return;
    mDiskSpaceAlertUp = true;
    QVSpyLog::note(QStringLiteral("disk full"));
    AlertPresenter::shared().showAlert(Alert::fromKeys(QStringLiteral("Disk_space_title"),
                                           QStringLiteral("Disk_space_desc"), { QStringLiteral("OK") }),
        alertParent(), [this](int) { mDiskSpaceAlertUp = false; });
}
