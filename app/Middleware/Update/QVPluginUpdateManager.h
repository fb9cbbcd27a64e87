#pragma once

#include "app/Middleware/Update/QVPluginUpdateManagerInterface.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "app/Middleware/Update/QVUpdateInstaller.h"
#include "platform/AlertPresenter.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QVPluginUpdater;
class QVSoftwareUpdateUIInterface;
class QWidget;

// The one update manager: starts update runs (every eight hours while the person wants it, or on request),
// asks at the right moment whether to install what a run found (never over a modal window, a sheet, full-screen
// playback, a slideshow or a disc burn: such a window waits), puts the verified copies in place and restarts.
//
// Plug-ins are moved in with their standing copies kept aside; a failed move puts everything back and the
// installed versions are rewritten only after every move of that plug-in succeeded. The program itself is
// replaced where its install folder is the person's own, through the administrator's install helper where it is
// not, and never where the system's packages keep it. Restarts go through the schedule daemon after plug-ins,
// and through the relaunch helper (which waits for this process to end) after the program.
//
// Automatic runs speak through alerts, manual runs through the update dialogs. Main thread only.
class QVPluginUpdateManager : public QObject, public QVPluginUpdateManagerInterface {
    Q_OBJECT

public:
    enum State { kIdle = 1, kAutomatic = 2, kManual = 4 };
    // NotProgramFolder: the program does not run from a folder of its own (no marker), so an update of the
    // program is refused: replacing that folder would replace more than the program.
    enum class Ownership { UserOwned, AdministratorOwned, PackageManaged, NotProgramFolder };

    // Where the running program is installed and what it may do there.
    struct Installation {
        QString installFolder; // the program folder (<prefix>/lib/quorvel) holding bin/, lib/, plugins/, share/
        QString pluginsFolder;
        QString binFolder; // holds the relaunch and install helpers
        QString releaseNotesURL;
        Ownership ownership = Ownership::UserOwned;

        static Installation forRunningProgram();
        // PackageManaged when the resources (or the folder's share/) hold the marker "PackageManaged" or the
        // folder is the system's (/usr, /usr/lib/quorvel); NotProgramFolder without the program folder's marker;
        // else who may write the folder and its parent.
        static Ownership ownershipOf(const QString& installFolder, const QString& resourcesDir);
    };

    // What the manager reaches of the rest of the program; a hook left empty does nothing (or answers false).
    struct Hooks {
        std::function<std::shared_ptr<QVThreadPool>()> downloadPool;
        std::function<bool()> otherModalWindowOpen; // a modal window other than the update progress window
        std::function<bool()> mainWindowHasSheet;
        std::function<bool()> downloadsInProgress;
        std::function<void()> cancelDownloads;
        std::function<void()> orderOutSheet;
        std::function<void()> terminate; // the application ends (its quit steps run)
        std::function<QWidget*()> alertParent;
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // Runs the install helper as administrator, showing that it works; done gets its exit code (-1: not run),
        // later, on the main thread. atQuit: the program is ending, so only the install's progress stays in view.
        std::function<void(
            const QString& helper, const QStringList& arguments, bool atQuit, std::function<void(int)> done)>
            runAsAdministrator;
        std::function<void(const QUrl&)> openUrl;
        // Replaces the installer's renames (tests make a step fail with it, even for an administrator).
        QVUpdateInstaller::Rename rename;
    };

    inline static const QString kCheckForUpdates = QStringLiteral("CheckForUpdates");
    inline static const QString kLastUpdateCheck = QStringLiteral("Last_Update_Check");
    static constexpr int kUpdateInterval = 28800; // seconds
    inline static const QString kRelaunchHelper = QStringLiteral("quorvel-relaunch");
    inline static const QString kInstallHelper = QStringLiteral("quorvel-install-helper");
    inline static const QString kRelaunchedArgument = QStringLiteral("--relaunched");

    QVPluginUpdateManager(QVUpdateConfiguration configuration, Installation installation, QObject* parent = nullptr);
    ~QVPluginUpdateManager() override;

    // The program's manager, made on first use and never freed.
    static QVPluginUpdateManager& sharedPluginUpdateManager();
    void setDelegate(Hooks hooks);
    // The program part that gave the hooks and the dialogs goes away: the manager no longer reaches either.
    void detach();

    // ---- schedule
    void monitorForUpdates();
    void manageUpdates();
    bool isCheckingForUpdatesRequired() const;
    void startTheUpdateTimer() override;
    void invalidateUpdateMonitorTimer();
    void checkForUpdateButtonStateDidChange(bool checked);
    void checkForUpdatesManuallyWithUIHandler(QVSoftwareUpdateUIInterface* ui);

    // ---- from the updater
    std::shared_ptr<QVThreadPool> getDownloadPool() override;
    void newUpdatesDownloadedAtPath(const QString& path) override;
    void newPluginsAvailable(const QStringList& pluginIds) override;
    void noUpdatesAvailable() override;
    void connectiontoTheSiteFailed() override;
    void updateRejected(Rejection why, const QString& what) override;
    void replacePluginAtPathWithIdType(const QString& path, const QString& pluginId, const QString& type) override;
    void pluginNotDelivered(const QString& pluginId) override;
    void appUpdateAvailable(const QVariantMap& appInfo);

    // ---- from the dialogs
    void handleUpdateWithStatus(bool install);
    void handlePluginUpdate();
    void extractUpdate(int type);
    void cancelUpdate();
    void moreInfo();
    std::shared_ptr<QVPluginUpdater> updateHelper() const { return mUpdateHelper; }

    // ---- idle work and quitting
    void onIdleEvent();
    bool isAppUpdateDownloadedButYetToBeReplaced() const { return mUpdateDownloadedButNotReplaced; }
    // Installs the downloaded program at quit; done runs once the install has ended either way (at once when no
    // administrator's helper is needed).
    void replaceTheApp(const std::function<void()>& done = {});
    // Also after a run that ended before its restart question: a kept copy never outlives the program.
    bool oldPluginsHaveToBeDeleted() const { return mPluginsReplacedButNotYetDeleted || !mOldPluginPaths.isEmpty(); }
    void deleteOldPlugins();
    bool isAutomaticUpdateInProgress() const { return (mUpdateState & kIdle) == 0; }
    bool isBurnInProgress() const { return mIsBurnInProgress; }

    // ---- steps, public so that each can be driven on its own
    QString updateDownloadedPath() const { return mUpdateDownloadedPath; }
    bool updatePluginVersionPlistForPluginWithID(const QString& pluginId);
    void installAndRestartAppFromPath(const QString& path);
    void putUpUpdateAvailableWindowWithDescriptionAndVersion(const QString& description, const QString& version);
    void putUpInstallNewUpdateWindow();
    void putUpInstallNewPluginsWindow();
    void appStatusChanged();
    void burnDidStart();
    void burnDidFinish();

    int updateState() const { return mUpdateState; }
    const QTimer& updateMonitorTimer() const { return mUpdateMonitorTimer; }
    const QStringList& oldPluginPaths() const { return mOldPluginPaths; }
    const Installation& installation() const { return mInstallation; }

private:
    bool isBusy() const;
    bool isBusyWithPlayback() const;
    // When busy, marks the window as waiting and answers true.
    bool holdBackWhileBusy(bool& pending);
    void waitForStatusChanges();
    void stopWaitingForStatusChanges();
    bool showFirstWaitingWindow();
    void letUpdaterGo();
    // A run the person asked for ended without an update: its progress window goes, and the update bit.
    void closeManualRun();
    void endRun();
    // Puts the unpacked program (path + ".app") in place of the installed one; then gets false (and the person
    // is told) when it could not be. Later when the administrator's helper does it (at once with atQuit).
    void installNewApp(const QString& path, const std::function<void(bool)>& then, bool atQuit = false);
    void finishInstall(
        const QString& path, bool installed, const QString& reason, bool marked, const std::function<void(bool)>& then);
    // After plug-ins: starts the program again with its window once this process has ended, then quits.
    void restartForPlugins();
    // Starts the relaunch helper, which waits for this process to end and then starts the program.
    void startAgainOnceEnded();
    // One plug-in of the offer is done with (installed, failed or not delivered); the last one ends the downloads.
    void pluginDone();
    void reportNotProgramFolder();
    void reportPluginsNeedAdministrator();
    void showAlert(const QString& titleKey, const QString& message, const QStringList& buttonKeys,
        std::function<void(int)> answer, Alert::Tone tone = Alert::Tone::Warning);
    void reportInstallFailure(const QString& what);
    // An alert with only an OK button: "<key>_Title", and "<key>_Msg" filled in with the arguments (none when
    // first is null).
    void showNotice(const QString& key, const QString& first, const QString& second = QString());

    const QVUpdateConfiguration mConfiguration;
    const Installation mInstallation;
    Hooks mHooks;

    QStringList mPluginToBeReplaced;
    QStringList mOldPluginPaths;
    QStringList mFailedPlugins; // this run's plug-ins whose copies could not be put in place
    QTimer mUpdateMonitorTimer;
    bool mUpdateDownloadedButNotReplaced = false;
    QString mUpdateDownloadedPath;
    bool mUpdateIsYetToBeInstalledDueToBurn = false;
    std::shared_ptr<QVPluginUpdater> mUpdateHelper;
    bool mPluginsReplacedButNotYetDeleted = false;
    bool mIsBurnInProgress = false;
    bool mAppUpdateDownloadWindowDisplayIsPending = false;
    bool mAppUpdateInstallWindowDisplayIsPending = false;
    bool mPluginUpdateInstallWindowDisplayIsPending = false;
    QString mDescription;
    QString mVersion;
    int mUpdateState = kIdle;
    QVSoftwareUpdateUIInterface* mSoftwareUpdateUI = nullptr;
    int mReplacedPluginCount = 1;
    int mUndeliveredPlugins = 0; // this run's plug-ins whose archives the server did not have
    bool mAdministratorPluginNoticeShown = false;
    std::optional<NotificationCenter::Token> mStatusObserver;
};
