/*
 * Schedules update checks, offers what they find and puts new program copies and plug-ins in
 * place. A check starts in manageUpdates, which hands the work to an updater; the updater calls
 * back with nothing found, a failure, a new program or a list of plug-ins. mUpdateState decides
 * how results are shown: a manual run talks to the interface it was given, an automatic one uses
 * alerts. Windows that would disturb playback or another dialog are marked pending and shown later
 * from status changes or idle calls. A run ends by going back to kIdle, which the timer needs
 * before it can start again.
 */
#include "app/Middleware/Update/QVPluginUpdateManager.h"

#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/Middleware/Update/QVProgramFolder.h"
#include "app/Middleware/Update/QVSoftwareUpdateUIInterface.h"
#include "app/Middleware/Update/QVUpdateInstaller.h"
#include "app/Middleware/Update/QVUpdateStaging.h"
#include "core/QVAppStatus.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcUpdateManager, "quorvel.update")

inline const QString kBurningDidStartNotification = QStringLiteral("QVBurningDidStartNotification");
inline const QString kBurningDidEndNotification = QStringLiteral("QVBurningDidEndNotification");
inline const QString kPackageManagedMarker = QStringLiteral("PackageManaged");
inline const QString kReleaseNotesSetting = QStringLiteral("ReleaseNotesURL");
constexpr int kAllStatusBits = QVAppStatus::kBurning | QVAppStatus::kPlaying | QVAppStatus::kSlideshowPlaying
    | QVAppStatus::kUpdateInstalling | QVAppStatus::kVideoExporting;

bool canWrite(const QString& path)
{
    // The system is asked instead of the permission bits being read, so a file system mounted
    // read-only also counts as not writable.
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

} // namespace

// ---- installation

QVPluginUpdateManager::Installation QVPluginUpdateManager::Installation::forRunningProgram()
{
    Installation installation;
    installation.binFolder = AppPaths::binDir();
    installation.installFolder = QVProgramFolder::ofRunningProgram();
    installation.pluginsFolder = AppPaths::pluginsDir();
    installation.releaseNotesURL = UserDefaults::standardUserDefaults().stringValue(kReleaseNotesSetting);
    // Ownership is worked out once, here, and kept with the installation; later steps branch on
    // the stored value.
    installation.ownership = ownershipOf(installation.installFolder, AppPaths::resourcesDir());
    return installation;
}

// The order of the tests matters: a packaged copy is recognised before its marker or permissions
// are looked at, and a folder without the marker is never classed by who may write it.
QVPluginUpdateManager::Ownership QVPluginUpdateManager::Installation::ownershipOf(
    const QString& installFolder, const QString& resourcesDir)
{
    const QString folder = QDir::cleanPath(installFolder);
    if (QFileInfo::exists(resourcesDir + QLatin1Char('/') + kPackageManagedMarker)
        || QFileInfo::exists(folder + QStringLiteral("/share/") + kPackageManagedMarker)
        || folder == QStringLiteral("/usr") || folder == QStringLiteral("/usr/lib/quorvel"))
        return Ownership::PackageManaged;
    if (!QVProgramFolder::isMarked(folder))
        return Ownership::NotProgramFolder;
    // Replacing the program makes a scratch folder beside the installation, so the parent must be
    // writable too. With a writable /opt/quorvel inside a read-only /opt the answer is
    // AdministratorOwned.
    const QString parent = QFileInfo(installFolder).absolutePath();
    return canWrite(installFolder) && canWrite(parent) ? Ownership::UserOwned : Ownership::AdministratorOwned;
}

// ---- life

QVPluginUpdateManager::QVPluginUpdateManager(
    QVUpdateConfiguration configuration, Installation installation, QObject* parent)
    : QObject(parent)
    , mConfiguration(std::move(configuration))
    , mInstallation(std::move(installation))
{
    mUpdateMonitorTimer.setInterval(std::chrono::seconds(kUpdateInterval));
    connect(&mUpdateMonitorTimer, &QTimer::timeout, this, &QVPluginUpdateManager::monitorForUpdates);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(
        QVUpdateKeys::kAppUpdateAvailableNotification, {},
        [this](const QVNotification& notification) { appUpdateAvailable(notification.userInfo); }, this);
    center.addObserver(
        kBurningDidStartNotification, {}, [this](const QVNotification&) { burnDidStart(); }, this);
    center.addObserver(
        kBurningDidEndNotification, {}, [this](const QVNotification&) { burnDidFinish(); }, this);
}

QVPluginUpdateManager::~QVPluginUpdateManager()
{
    stopWaitingForStatusChanges();
    mUpdateHelper.reset();
}

QVPluginUpdateManager& QVPluginUpdateManager::sharedPluginUpdateManager()
{
    // Created on first use and never deleted, so no destructor of it runs among the other statics
    // at exit.
    static QVPluginUpdateManager* manager
        = new QVPluginUpdateManager(QVUpdateConfiguration::forInstallation(), Installation::forRunningProgram());
    return *manager;
}

void QVPluginUpdateManager::setDelegate(Hooks hooks)
{
    mHooks = std::move(hooks);
}

void QVPluginUpdateManager::detach()
{
    // After this the hooks are empty and the interface pointer is null, which is why each use of
    // either is tested first.
    invalidateUpdateMonitorTimer();
    mHooks = {};
    mSoftwareUpdateUI = nullptr;
}

// ---- schedule

bool QVPluginUpdateManager::isCheckingForUpdatesRequired() const
{
    // A preference that was never stored counts as switched on. A run in progress makes this
    // false, so the timer cannot be started in the middle of one.
    return (mUpdateState & kIdle) != 0 && UserDefaults::standardUserDefaults().integerValue(kCheckForUpdates, 1) == 1;
}

void QVPluginUpdateManager::monitorForUpdates()
{
    if (!isCheckingForUpdatesRequired())
        return;
    const QDateTime last = UserDefaults::standardUserDefaults().value(kLastUpdateCheck).toDateTime();
    // A last check "in the future" (the clock was set back) counts as long ago.
    const qint64 age = last.isValid() ? last.secsTo(QDateTime::currentDateTimeUtc()) : -1;
    // A missing or unreadable date leads to a check at once, as does a negative age. Otherwise the
    // timer is started for a whole interval, not for what remains of it.
    if (!last.isValid() || age > kUpdateInterval || age < 0)
        manageUpdates();
    else
        startTheUpdateTimer();
}

void QVPluginUpdateManager::startTheUpdateTimer()
{
    if (!isCheckingForUpdatesRequired())
        return;
    mUpdateMonitorTimer.start();
}

void QVPluginUpdateManager::invalidateUpdateMonitorTimer()
{
    mUpdateMonitorTimer.stop();
}

void QVPluginUpdateManager::checkForUpdateButtonStateDidChange(bool checked)
{
    if (checked)
        startTheUpdateTimer();
    else
        invalidateUpdateMonitorTimer();
}

void QVPluginUpdateManager::manageUpdates()
{
    // Leaving kIdle first keeps startTheUpdateTimer from doing anything until the run has ended.
    mUpdateState = kAutomatic;
    invalidateUpdateMonitorTimer();
    // The time is stored when the check starts, not when it succeeds, so a failed check also
    // counts as the last one.
    UserDefaults::standardUserDefaults().setValue(kLastUpdateCheck, QDateTime::currentDateTimeUtc());
    mFailedPlugins.clear();
    // An updater left from a run that failed to connect or was rejected is used again; runs that
    // end through endRun have dropped theirs. The configuration is copied so that
    // keepApplicationArchive changes only for the updater.
    if (!mUpdateHelper) {
        QVUpdateConfiguration configuration = mConfiguration;
        // The administrator's helper proves the archive again itself, so it must still be there.
        configuration.keepApplicationArchive = mInstallation.ownership == Ownership::AdministratorOwned;
        mUpdateHelper = std::make_shared<QVPluginUpdater>(this, configuration);
    }
    mUpdateHelper->handleUpdates();
}

void QVPluginUpdateManager::checkForUpdatesManuallyWithUIHandler(QVSoftwareUpdateUIInterface* ui)
{
    mSoftwareUpdateUI = ui;
    manageUpdates();
    // This must follow manageUpdates, which sets kAutomatic. The callbacks test kManual to choose
    // between the interface and alerts.
    mUpdateState = kManual;
}

// ---- ends of a run

std::shared_ptr<QVThreadPool> QVPluginUpdateManager::getDownloadPool()
{
    return mHooks.downloadPool ? mHooks.downloadPool() : nullptr;
}

void QVPluginUpdateManager::noUpdatesAvailable()
{
    // The dialog comes before endRun, because endRun sets kIdle and the manual run could no longer
    // be recognised.
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI)
        mSoftwareUpdateUI->displayNoUpdateDialog();
    endRun();
}

void QVPluginUpdateManager::connectiontoTheSiteFailed()
{
    if ((mUpdateState & kManual) != 0) {
        // The interface is told in any case, but the alert is left out while other downloads are
        // in progress.
        closeManualRun();
        if (!(mHooks.downloadsInProgress && mHooks.downloadsInProgress()))
            showAlert(QStringLiteral("Network Disconnection"), Localization::string(QStringLiteral("Network Error")),
                { QStringLiteral("OK_Button_Title") }, {});
    }
    // The updater stays, and the timer waits for the next start or the preference switched on again.
    mUpdateState = kIdle;
}

// The reason picks the text, and what fills its placeholder for the two archive cases; a rejected
// list has nothing to name. The updater is kept, as only the state goes back to idle.
void QVPluginUpdateManager::updateRejected(Rejection why, const QString& what)
{
    // Automatic runs stay quiet, as after a failed connection: the next one tries again.
    if ((mUpdateState & kManual) != 0) {
        closeManualRun();
        switch (why) {
        case Rejection::UnverifiedList:
            showNotice(QStringLiteral("Update_List_Unverified"), QString());
            break;
        case Rejection::DamagedArchive:
            showNotice(QStringLiteral("Update_Archive_Damaged"), what);
            break;
        case Rejection::UnpackableArchive:
            showNotice(QStringLiteral("Update_Archive_Unpack_Failed"), what);
            break;
        }
    }
    mUpdateState = kIdle;
}

void QVPluginUpdateManager::closeManualRun()
{
    // networkErrorOccured is the call used to end the interface's part in a run, also for rejected
    // updates and for plug-ins that cannot be installed.
    if (mSoftwareUpdateUI)
        mSoftwareUpdateUI->networkErrorOccured();
    if (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kUpdateInstalling)
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kUpdateInstalling);
}

void QVPluginUpdateManager::cancelUpdate()
{
    // The updater is told to stop before endRun drops the reference to it.
    if (mUpdateHelper)
        mUpdateHelper->cancelUpdate();
    endRun();
}

void QVPluginUpdateManager::endRun()
{
    mUpdateState = kIdle;
    letUpdaterGo();
}

void QVPluginUpdateManager::letUpdaterGo()
{
    // This gives up the manager's own reference only; the progress dialog is handed the same
    // shared pointer and may hold it longer.
    mUpdateHelper.reset();
}

// ---- the offer of a new program

void QVPluginUpdateManager::appUpdateAvailable(const QVariantMap& appInfo)
{
    // Both texts are stored before the busy test, because a held-back offer is put up later from
    // these members, when the notification is gone.
    mDescription = appInfo.value(QVUpdateKeys::kAppInfoDescriptionKey).toString();
    mVersion = appInfo.value(QVUpdateKeys::kAppVersion).toString();
    if (holdBackWhileBusy(mAppUpdateDownloadWindowDisplayIsPending))
        return;
    putUpUpdateAvailableWindowWithDescriptionAndVersion(mDescription, mVersion);
}

void QVPluginUpdateManager::putUpUpdateAvailableWindowWithDescriptionAndVersion(
    const QString& description, const QString& version)
{
    Q_UNUSED(version)
    mAppUpdateDownloadWindowDisplayIsPending = false;
    // A packaged copy still gets the offer, but only as information: the interface receives false,
    // and the alert has a button for reading more in place of the one that installs.
    const bool installable = mInstallation.ownership != Ownership::PackageManaged;
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI) {
        mSoftwareUpdateUI->displayUpdateAvailableDialogWithMessage(description, installable);
        return;
    }
    if (!installable) {
        // The system's packages bring the new version; the person may read about it.
        showAlert(
            QStringLiteral("Update_Available_Title"), description,
            { QStringLiteral("More_Info_Button_Title"), QStringLiteral("Cancel_Button_Title") },
            [this](int answer) {
                // The answer is the position of the button in the list above: 0 is more
                // information, and anything else cancels the run.
                if (answer == 0)
                    moreInfo();
                else
                    cancelUpdate();
            },
            Alert::Tone::Information);
        return;
    }
    showAlert(
        QStringLiteral("Update_Available_Title"), description,
        { QStringLiteral("OK_Button_Title"), QStringLiteral("Cancel_Button_Title") },
        [this](int answer) { handleUpdateWithStatus(answer == 0); }, Alert::Tone::Information);
}

void QVPluginUpdateManager::moreInfo()
{
    const QUrl address(mInstallation.releaseNotesURL);
    // Only a valid https address is opened; an empty setting or another scheme such as file is
    // passed over. The run is cancelled either way, since nothing will be installed from here.
    if (mHooks.openUrl && address.isValid() && address.scheme() == QStringLiteral("https"))
        mHooks.openUrl(address);
    cancelUpdate();
}

void QVPluginUpdateManager::handleUpdateWithStatus(bool install)
{
    // The run may have ended while the question was on screen, and then there is no updater left
    // to act on the answer.
    if (!mUpdateHelper)
        return;
    if (!install) {
        mUpdateHelper->newAppDownloadCancelled();
        return;
    }
    if (mInstallation.ownership == Ownership::PackageManaged) {
        moreInfo();
        return;
    }
    if (mInstallation.ownership == Ownership::NotProgramFolder) {
        // Refused before anything is downloaded; the plug-ins are looked at as after a decline.
        reportNotProgramFolder();
        mUpdateHelper->newAppDownloadCancelled();
        return;
    }
    // The administrator is asked when the copy is put in place, by the install helper.
    mUpdateHelper->downloadNewApp();
    // The updater itself is the source of the progress shown, so the dialog receives it after the
    // download has been asked for.
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI)
        mSoftwareUpdateUI->displayProgressDialogWithProgressDelegate(mUpdateHelper);
}

void QVPluginUpdateManager::newUpdatesDownloadedAtPath(const QString& path)
{
    // The path is kept first, since each way of waiting returns early and the install reads it
    // from the member later. It carries no suffix: the unpacked copy and the archive are found by
    // adding .app and .zip.
    mUpdateDownloadedPath = path;
    if (mIsBurnInProgress) {
        // A burn has its own flag, apart from the pending ones, because its end is announced by a
        // notification that puts the window up directly.
        mUpdateIsYetToBeInstalledDueToBurn = true;
        return;
    }
    if (holdBackWhileBusy(mAppUpdateInstallWindowDisplayIsPending))
        return;
    putUpInstallNewUpdateWindow();
}

void QVPluginUpdateManager::putUpInstallNewUpdateWindow()
{
    // Both waiting flags are cleared before anything is shown, so that neither the idle call nor
    // the end of a burn brings up the window a second time.
    mUpdateIsYetToBeInstalledDueToBurn = false;
    mAppUpdateInstallWindowDisplayIsPending = false;
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI) {
        mSoftwareUpdateUI->downloadCompleted(QVSoftwareUpdateUIInterface::kApplication);
        return;
    }
    showAlert(
        QStringLiteral("App_Install_Complete_Title"), Localization::string(QStringLiteral("App_Install_Complete_Msg")),
        { QStringLiteral("Restart_Now"), QStringLiteral("Restart_Later") },
        [this](int answer) {
            invalidateUpdateMonitorTimer();
            if (answer == 0) {
                installAndRestartAppFromPath(mUpdateDownloadedPath);
                return;
            }
            // The new copy waits in its staging folder until the program quits.
            mUpdateState = kIdle;
            // Choosing later keeps mUpdateDownloadedPath and sets this flag, which marks the copy
            // as still to be put in place by replaceTheApp. The updater is no longer needed for
            // that.
            mUpdateDownloadedButNotReplaced = true;
            letUpdaterGo();
        },
        Alert::Tone::Information);
}

// Chooses the way of installing from the ownership. For a path /s/run/Q the unpacked copy is
// /s/run/Q.app, the archive /s/run/Q.zip, and the list with its signature lies in /s/run. A
// refusal or a direct replacement reaches finishInstall before this returns; the administrator's
// way reaches it from the helper's callback.
void QVPluginUpdateManager::installNewApp(const QString& path, const std::function<void(bool)>& then, bool atQuit)
{
    const QString newCopy = path + QStringLiteral(".app");
    const QString staging = QFileInfo(path).absolutePath();
    bool installed = false;
    QString reason;
    // The marker is looked for again at this moment, since the stored ownership dates from the
    // start of the program. The result also goes to finishInstall, where it selects the notice
    // shown on failure.
    const bool marked = QVProgramFolder::isMarked(mInstallation.installFolder);
    if (mInstallation.ownership == Ownership::PackageManaged) {
        reason = QStringLiteral("the system's packages keep this copy");
    } else if (!marked || mInstallation.ownership == Ownership::NotProgramFolder) {
        reason = QVProgramFolder::notMarkedReason(mInstallation.installFolder);
    } else if (mInstallation.ownership == Ownership::UserOwned) {
        // The rename hook, when set, replaces the installer's own way of moving folders.
        QVUpdateInstaller installer = mHooks.rename ? QVUpdateInstaller(mHooks.rename) : QVUpdateInstaller();
        const QString scratch = QVUpdateInstaller::makeScratchBeside(mInstallation.installFolder);
        // The running program's files stay readable for it until it ends, even once removed with the scratch.
        installed = installer.replaceProgramFolder(newCopy, mInstallation.installFolder, scratch);
        if (!scratch.isEmpty())
            QDir(scratch).removeRecursively();
        // An empty scratch path means no folder could be made, and that is reported in preference
        // to the installer's message.
        reason = scratch.isEmpty() ? QStringLiteral("no folder could be made beside the installation")
                                   : installer.errorString();
    } else if (!mHooks.runAsAdministrator) {
        reason = QStringLiteral("the install helper cannot be run here");
    } else {
        // The helper proves the signed list, the archive and the version itself: it is handed files, not answers.
        const QStringList arguments { QStringLiteral("--list"),
            staging + QLatin1Char('/') + QVUpdateKeys::kPluginUpdatePlist, QStringLiteral("--signature"),
            staging + QLatin1Char('/') + QVUpdateKeys::kPluginUpdatePlist + QVUpdateKeys::kSignatureSuffix,
            QStringLiteral("--archive"), path + QStringLiteral(".zip"), QStringLiteral("--install"),
            mInstallation.installFolder };
        // The helper waits for the administrator's password and unpacks: it runs without holding the window.
        mHooks.runAsAdministrator(mInstallation.binFolder + QLatin1Char('/') + kInstallHelper, arguments, atQuit,
            [this, path, then, marked](int status) {
                finishInstall(
                    path, status == 0, QStringLiteral("the install helper ended with %1").arg(status), marked, then);
            });
        // finishInstall must not run here: it removes the staging folder, from which the helper
        // still has to read the list, signature and archive.
        return;
    }
    finishInstall(path, installed, reason, marked, then);
}

void QVPluginUpdateManager::finishInstall(
    const QString& path, bool installed, const QString& reason, bool marked, const std::function<void(bool)>& then)
{
    // The staging folder goes after a failure as well as a success, so another attempt has to
    // download the new version again.
    QVUpdateStaging::removeRunFolder(QFileInfo(path).absolutePath());
    if (!installed) {
        qCWarning(lcUpdateManager).noquote() << "the new version could not be installed:" << reason;
        if (marked)
            reportInstallFailure(mInstallation.installFolder);
        else
            reportNotProgramFolder();
    }
    // The continuation is told the outcome after any notice has been requested, and an empty one
    // is allowed.
    if (then)
        then(installed);
}

void QVPluginUpdateManager::installAndRestartAppFromPath(const QString& path)
{
    mUpdateState = kIdle;
    installNewApp(path, [this](bool installed) {
        // Without a new copy in place the program keeps running: nothing is cancelled, no status
        // is reset and no restart is arranged.
        if (!installed) {
            letUpdaterGo();
            return;
        }
        // The relaunch helper has to be started before terminate is called, as this process is the
        // one that starts it and the one it waits for.
        startAgainOnceEnded();
        if (mHooks.cancelDownloads)
            mHooks.cancelDownloads();
        QVAppStatus::appStatus().resetAppStatus(kAllStatusBits);
        letUpdaterGo();
        if (mHooks.orderOutSheet)
            mHooks.orderOutSheet();
        if (mHooks.terminate)
            mHooks.terminate();
    });
}

void QVPluginUpdateManager::startAgainOnceEnded()
{
    // The helper waits for this process to end before it starts the program, so the new one is the only copy;
    // it starts as a person's start does, with its window.
    const QString program = mInstallation.installFolder + QStringLiteral("/bin/quorvel");
    // The helper receives the process to wait for, the program to start and the argument for that
    // program, in this order. An installation in /opt/quorvel gives /opt/quorvel/bin/quorvel as
    // the program.
    const QStringList arguments { QString::number(::getpid()), program, kRelaunchedArgument };
    QString helper = mInstallation.installFolder + QLatin1Char('/') + QStringLiteral("bin/") + kRelaunchHelper;
    // The helper from the installation folder is preferred; if it is missing or not executable,
    // the one in the running program's own bin folder is used.
    if (!QFileInfo(helper).isExecutable())
        helper = mInstallation.binFolder + QLatin1Char('/') + kRelaunchHelper;
    if (!(mHooks.startDetached && mHooks.startDetached(helper, arguments)))
        qCWarning(lcUpdateManager)
            << "the update is installed but Quorvel could not be started again; start it by hand";
}

void QVPluginUpdateManager::replaceTheApp(const std::function<void()>& done)
{
    // Cleared before the attempt, so a failed installation is not left marked as waiting.
    mUpdateDownloadedButNotReplaced = false;
    installNewApp(
        mUpdateDownloadedPath,
        [done](bool) {
            // The outcome is ignored on purpose of the signature: done runs after a failure too,
            // so whoever waits for it can go on. The final true tells the administrator hook that
            // this happens at quit.
            if (done)
                done();
        },
        true);
}

// ---- plug-ins

void QVPluginUpdateManager::newPluginsAvailable(const QStringList& pluginIds)
{
    if (mInstallation.ownership == Ownership::PackageManaged) {
        // The plug-ins come with the program's package.
        noUpdatesAvailable();
        // The timer comes after noUpdatesAvailable, which sets kIdle; in the opposite order
        // startTheUpdateTimer would return without starting it.
        startTheUpdateTimer();
        return;
    }
    if (mInstallation.ownership == Ownership::AdministratorOwned) {
        // The person cannot write the plug-ins folder: nothing is downloaded that could not be put in place. Said
        // once per start (and whenever asked), not at every check.
        if ((mUpdateState & kManual) != 0 || !mAdministratorPluginNoticeShown)
            reportPluginsNeedAdministrator();
        if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI)
            mSoftwareUpdateUI->networkErrorOccured();
        // The staging folder is removed through the updater, so this has to precede endRun, which
        // drops it.
        if (mUpdateHelper)
            mUpdateHelper->removeStagingFolder();
        endRun();
        startTheUpdateTimer();
        return;
    }
    mPluginToBeReplaced = pluginIds;
    // The count starts at 1 because it numbers the plug-in whose result is awaited, not those
    // already finished.
    mReplacedPluginCount = 1;
    mUndeliveredPlugins = 0;
    mFailedPlugins.clear();
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI) {
        mSoftwareUpdateUI->displayPluginUpdateAvailableDialog();
        return;
    }
    if (mUpdateHelper)
        mUpdateHelper->downloadNewPlugins(mPluginToBeReplaced);
}

void QVPluginUpdateManager::handlePluginUpdate()
{
    if (!mUpdateHelper)
        return;
    // The list stored by newPluginsAvailable is used, so the person's agreement covers exactly the
    // plug-ins that were announced.
    mUpdateHelper->downloadNewPlugins(mPluginToBeReplaced);
    if (mSoftwareUpdateUI)
        mSoftwareUpdateUI->displayProgressDialogWithProgressDelegate(mUpdateHelper);
}

void QVPluginUpdateManager::replacePluginAtPathWithIdType(
    const QString& path, const QString& pluginId, const QString& type)
{
    QVUpdateInstaller installer = mHooks.rename ? QVUpdateInstaller(mHooks.rename) : QVUpdateInstaller();
    const auto moves = QVUpdateInstaller::planPluginReplacement(path, mInstallation.pluginsFolder, type);
    // The version is recorded only after the files have been moved, as the second call is skipped
    // when the first fails. Backups are remembered for deleteOldPlugins only when both succeed.
    if (installer.install(moves) && updatePluginVersionPlistForPluginWithID(pluginId)) {
        mOldPluginPaths.append(installer.backups());
    } else {
        qCWarning(lcUpdateManager).noquote() << "plug-in" << pluginId << "not installed:" << installer.errorString();
        mFailedPlugins.append(QFileInfo(path).fileName());
    }
    pluginDone();
}

void QVPluginUpdateManager::pluginNotDelivered(const QString& pluginId)
{
    qCWarning(lcUpdateManager).noquote() << "plug-in" << pluginId << "is not on the update server; not updated";
    // These are counted apart from mFailedPlugins: nothing was tried on disk, so they must not
    // appear in the install failure notice, yet they do count towards the end of the run.
    ++mUndeliveredPlugins;
    pluginDone();
}

void QVPluginUpdateManager::pluginDone()
{
    // Each plug-in must arrive here once, whether installed, failed or undelivered, or the run
    // never ends. With three plug-ins the first two calls raise the count from 1 to 2 and 3; the
    // third finds 3 < 3 false and goes on to the closing window.
    if (mReplacedPluginCount < mPluginToBeReplaced.size()) {
        ++mReplacedPluginCount;
        return;
    }
    mReplacedPluginCount = 1;
    if (holdBackWhileBusy(mPluginUpdateInstallWindowDisplayIsPending))
        return;
    putUpInstallNewPluginsWindow();
}

bool QVPluginUpdateManager::updatePluginVersionPlistForPluginWithID(const QString& pluginId)
{
    // The new version number comes from the updater's site information, so without an updater
    // nothing can be recorded.
    if (!mUpdateHelper)
        return false;
    const QString version
        = mUpdateHelper->siteInformationDictionary().value(pluginId).toMap().value(QVUpdateKeys::kVersion).toString();
    // The whole map is taken, one entry replaced and everything written back, which keeps the
    // entries of the other plug-ins.
    QVariantMap versions = mConfiguration.installedPluginVersions();
    versions.insert(pluginId, version);
    const QString error = PropertyList::writeFile(
        mConfiguration.resourcesDir + QLatin1Char('/') + QVUpdateKeys::kPluginVersionsPlist, versions);
    if (!error.isEmpty())
        qCWarning(lcUpdateManager).noquote() << "the installed versions could not be written:" << error;
    return error.isEmpty();
}

void QVPluginUpdateManager::putUpInstallNewPluginsWindow()
{
    mPluginUpdateInstallWindowDisplayIsPending = false;
    // This is worked out before the counters are cleared below. Of three plug-ins, one failed and
    // one undelivered gives 2 < 3, so one was installed; two failed and one undelivered gives 3 <
    // 3, so none was.
    const bool anyInstalled = mFailedPlugins.size() + mUndeliveredPlugins < mPluginToBeReplaced.size();
    mUndeliveredPlugins = 0;
    const bool failureReported = !mFailedPlugins.isEmpty();
    if (failureReported) {
        reportInstallFailure(mFailedPlugins.join(QStringLiteral(", ")));
        mFailedPlugins.clear();
    }
    if (!anyInstalled) {
        // Nothing changed, so there is nothing to restart for; a person who asked is told why.
        if (mSoftwareUpdateUI && (mUpdateState & kManual) != 0) {
            mSoftwareUpdateUI->networkErrorOccured();
            // The failure notice above has already given a reason; this one is for runs in which
            // every plug-in was merely undelivered.
            if (!failureReported)
                showNotice(QStringLiteral("Plugin_Update_Not_Delivered"), QString());
        }
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kUpdateInstalling);
        if (mUpdateHelper)
            mUpdateHelper->removeStagingFolder();
        // The idle state set here is what allows the timer on the next line to start.
        endRun();
        startTheUpdateTimer();
        return;
    }
    // The plug-ins have been moved into their folder by now, so the staging folder can go before
    // the person decides about the restart.
    if (mUpdateHelper)
        mUpdateHelper->removeStagingFolder();
    if ((mUpdateState & kManual) != 0 && mSoftwareUpdateUI) {
        mSoftwareUpdateUI->downloadCompleted(QVSoftwareUpdateUIInterface::kPlugins);
        return;
    }
    showAlert(
        QStringLiteral("plugin_Install_Complete_Title"),
        Localization::string(QStringLiteral("plugin_Install_Complete_Msg")),
        { QStringLiteral("Restart_Now"), QStringLiteral("Restart_Later") },
        [this](int answer) {
            if (answer == 0) {
                invalidateUpdateMonitorTimer();
                restartForPlugins();
                return;
            }
            mUpdateState = kIdle;
            // The new plug-ins are in place, but the backups of the old ones stay until
            // deleteOldPlugins; this flag says that the deletion is outstanding.
            mPluginsReplacedButNotYetDeleted = true;
            letUpdaterGo();
        },
        Alert::Tone::Information);
}

// Carries out what downloadCompleted announced to the interface: the new program is installed from
// the stored path, while plug-ins are already in place and need only the restart.
void QVPluginUpdateManager::extractUpdate(int type)
{
    if (type == QVSoftwareUpdateUIInterface::kApplication)
        installAndRestartAppFromPath(mUpdateDownloadedPath);
    else
        restartForPlugins();
    mUpdateState = kIdle;
}

void QVPluginUpdateManager::restartForPlugins()
{
    // The backups are deleted first, while this process still runs; this also ends the run and
    // lets the updater go.
    deleteOldPlugins();
    // Not through the schedule daemon: it starts the program hidden, for its schedule, while the person asked to
    // have it back. The program starts the daemon again itself.
    startAgainOnceEnded();
    if (mHooks.cancelDownloads)
        mHooks.cancelDownloads();
    QVAppStatus::appStatus().resetAppStatus(kAllStatusBits);
    if (mHooks.orderOutSheet)
        mHooks.orderOutSheet();
    if (mHooks.terminate)
        mHooks.terminate();
}

void QVPluginUpdateManager::deleteOldPlugins()
{
    for (qsizetype i = mOldPluginPaths.size() - 1; i >= 0; --i) {
        const QString& kept = mOldPluginPaths.at(i);
        const QFileInfo info(kept);
        // isDir follows links, so a link to a folder has to be excluded: it is removed as a single
        // file and the folder it points to stays untouched.
        if (info.isDir() && !info.isSymLink())
            QDir(kept).removeRecursively();
        else
            QFile::remove(kept);
    }
    mOldPluginPaths.clear();
    mPluginsReplacedButNotYetDeleted = false;
    endRun();
}

// ---- waiting windows

bool QVPluginUpdateManager::isBusy() const
{
    // A hook that is not set counts as no window open, so after detach only playback can hold a
    // window back.
    return (mHooks.otherModalWindowOpen && mHooks.otherModalWindowOpen())
        || (mHooks.mainWindowHasSheet && mHooks.mainWindowHasSheet()) || isBusyWithPlayback();
}

bool QVPluginUpdateManager::isBusyWithPlayback() const
{
    const QVAppStatus& status = QVAppStatus::appStatus();
    return status.appMode() == QVAppStatus::kModeFullScreen
        || (status.getAppStatus() & QVAppStatus::kSlideshowPlaying) != 0;
}

// Returns true when the caller must put up nothing now. The caller's own flag is set through the
// reference, and showFirstWaitingWindow later reads it to know which window is due.
bool QVPluginUpdateManager::holdBackWhileBusy(bool& pending)
{
    if (!isBusy())
        return false;
    pending = true;
    // Playback and slideshows say when they end; a modal window or a sheet is looked at on the idle calls.
    if (isBusyWithPlayback())
        waitForStatusChanges();
    return true;
}

void QVPluginUpdateManager::waitForStatusChanges()
{
    // One observer serves all waiting windows, so repeated calls during the same wait add no
    // second one.
    if (mStatusObserver)
        return;
    mStatusObserver = NotificationCenter::defaultCenter().addObserver(
        QString(kQVAppStatusChangedNotification), {}, [this](const QVNotification&) { appStatusChanged(); }, this);
}

void QVPluginUpdateManager::stopWaitingForStatusChanges()
{
    if (mStatusObserver)
        NotificationCenter::defaultCenter().removeObserver(*std::exchange(mStatusObserver, std::nullopt));
}

// Shows at most one window a call: a downloaded program comes before an offered one, and plug-ins
// come last. Each window clears its own flag as it goes up, so the next call reaches the next in
// line.
bool QVPluginUpdateManager::showFirstWaitingWindow()
{
    if (mAppUpdateInstallWindowDisplayIsPending)
        putUpInstallNewUpdateWindow();
    else if (mAppUpdateDownloadWindowDisplayIsPending)
        putUpUpdateAvailableWindowWithDescriptionAndVersion(mDescription, mVersion);
    else if (mPluginUpdateInstallWindowDisplayIsPending)
        putUpInstallNewPluginsWindow();
    else
        return false;
    return true;
}

void QVPluginUpdateManager::appStatusChanged()
{
    if (isBusyWithPlayback())
        return;
    // A modal window or a sheet still up: the next idle call shows it once they are gone.
    if (isBusy())
        return;
    // The observer stays as long as something was shown, since a further window may be waiting; it
    // is removed once a call finds nothing pending.
    if (!showFirstWaitingWindow())
        stopWaitingForStatusChanges();
}

void QVPluginUpdateManager::onIdleEvent()
{
    const bool waiting = mAppUpdateInstallWindowDisplayIsPending || mAppUpdateDownloadWindowDisplayIsPending
        || mPluginUpdateInstallWindowDisplayIsPending;
    if (isBusy()) {
        // A window first held back by a dialog has no observer yet. If playback has begun since
        // then, one is added here so that its end is noticed.
        if (waiting && isBusyWithPlayback())
            waitForStatusChanges();
        return;
    }
    showFirstWaitingWindow();
}

void QVPluginUpdateManager::burnDidStart()
{
    mIsBurnInProgress = true;
}

void QVPluginUpdateManager::burnDidFinish()
{
    mIsBurnInProgress = false;
    // The flag is set only when a download finished during the burn, so most burns end without a
    // window.
    if (mUpdateIsYetToBeInstalledDueToBurn)
        putUpInstallNewUpdateWindow();
}

// ---- alerts

void QVPluginUpdateManager::showAlert(const QString& titleKey, const QString& message, const QStringList& buttonKeys,
    std::function<void(int)> answer, Alert::Tone tone)
{
    // The title and buttons are keys to be looked up, but the message is finished text, so it is
    // filled in afterwards instead of being passed as a key.
    Alert alert = Alert::fromKeys(titleKey, QString(), buttonKeys);
    alert.key = titleKey;
    alert.message = message;
    alert.tone = tone;
    // Without a parent hook the alert gets a null parent.
    AlertPresenter::shared().showAlert(alert, mHooks.alertParent ? mHooks.alertParent() : nullptr, std::move(answer));
}

void QVPluginUpdateManager::showNotice(const QString& key, const QString& first, const QString& second)
{
    // One key gives both texts: Update_Install_Failed becomes Update_Install_Failed_Title and
    // Update_Install_Failed_Msg.
    Alert alert = Alert::fromKeys(
        key + QStringLiteral("_Title"), key + QStringLiteral("_Msg"), { QStringLiteral("OK_Button_Title") });
    alert.key = key + QStringLiteral("_Title");
    // The test is for null, not empty: QString() leaves the message as it is, while an empty but
    // non-null text still fills the placeholder. Two values are filled in together, so a percent
    // sign with a digit inside the first is not taken for the second placeholder.
    if (!first.isNull())
        alert.message = second.isNull() ? alert.message.arg(first) : alert.message.arg(first, second);
    AlertPresenter::shared().showAlert(alert, mHooks.alertParent ? mHooks.alertParent() : nullptr, {});
}

void QVPluginUpdateManager::reportNotProgramFolder()
{
    showNotice(QStringLiteral("Update_Not_Program_Folder"), mInstallation.installFolder, QVProgramFolder::kMarkerName);
}

void QVPluginUpdateManager::reportPluginsNeedAdministrator()
{
    // Set on manual runs as well, so an automatic check later in the same session does not repeat
    // the notice.
    mAdministratorPluginNoticeShown = true;
    showNotice(QStringLiteral("Plugin_Update_Needs_Administrator"), mInstallation.installFolder);
}

void QVPluginUpdateManager::reportInstallFailure(const QString& what)
{
    // The text is either the installation folder or the file names of the failed plug-ins joined
    // by commas.
    showNotice(QStringLiteral("Update_Install_Failed"), what);
}
