#pragma once

#include "app/Middleware/QVLaunchMode.h"
#include "app/Middleware/QVOverlayChannelTarget.h"
#include "app/QVHUDPanel.h"
#include "mainwindow/QVMainWindow.h"
#include "platform/AlertPresenter.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QSystemTrayIcon;
class DesktopNotification;
class QVAboutController;
class QVAppleRemoteController;
class QVPreferenceWindowController;
class QVIdleTimer;
class QVIdleWork;
class QVMenuCommands;
class QVPlayHandler;
class QVPlayHost;
class QVQuitCheck;
class TerminationSignal;
class QVAggregateController;
class QVDaemonLauncher;
class QVDockIconStatusHandler;
class QVScheduleDownloadDirector;
class QVSmartFolderHandler;
class QVSlideshowHandler;
class QVSingleInstance;
class QVSoftwareUpdateUI;
class QVULA;
class QVMediaItem;
struct QVNotification;

// The application controller: brings the program up in a fixed order and is the hub the windows reach each
// other through. Start-up: init (one running copy, observers), applicationDidFinishLaunching (the agreement at
// the first launch of a version), then the continuation: the login item and the daemon, the main window's
// frame, and putUpMainWindow (preferences defaults, the registry with its plug-ins and pools, the user's data,
// the main window or, in a scheduled launch, only a tray icon, the schedule director, the folders, the check of
// the download location). A data file written by a newer version stops start-up at once, before anything is
// written. Main thread only, except the thumbnail-folder operations (any thread).
class QVAppController : public QObject {
    Q_OBJECT

public:
    enum class Start {
        Run, // start-up goes on from the event loop
        Exit, // another copy came forward for us: end now, with status 0
        ExitAfterAlert, // another copy runs; the event loop ends the program once the alert is answered
    };

    explicit QVAppController(
        QVLaunchMode launchMode, const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~QVAppController() override;

    // The one controller, while it exists.
    static QVAppController* self_App_Controller();

    Start init();
    void applicationDidFinishLaunching();
    // After Agree: repairs a download location written in the old colon form, then the continuation.
    void firstLaunchOfTheApplication();
    void setAppWindowFrame();
    void putUpMainWindow();

    // The folders: the user-data folder, and "<download location>/<downloads folder>/Thumbnails". Any thread.
    bool createUserDataFolder();
    bool createThumbnailsStorageFolder();
    QString thumbnailsStoragePath() const;
    void verifyDownloadPath();

    void launchScheduleDaemon();
    // The person asked for the program again (tray icon, a second launch): answers false while the agreement
    // is up.
    bool applicationShouldHandleReopen();
    // The user's data file was written by a newer version: tell the person and end without writing anything.
    void lowerVersionOfApplication();

    // ---- quitting ----
    // Quit, Close of the main window, the tray's Quit: the check (one alert naming the work under way), the
    // save, then the end. Nothing happens while a check's alert is up.
    void requestQuit();
    // The session ends or the system asks the program to end: the same without any alert.
    void quitWithoutDialogs();
    // closeMainWindow: the frontmost window is closed as by its close button (the main window's quits).
    void closeMainWindow();
    // The end, once the quit is decided: the idle timer goes, the window frame is stored, the schedule goes
    // back to the daemon; then the event loop ends.
    void applicationWillTerminate();
    QVQuitCheck& quitCheck() const { return *mQuitCheck; }
    bool isTerminating() const { return mTerminated; }

    // ---- services ----
    QVMainWindow* getMainWindow() const { return mMainWindow; }
    // The web preview of items not downloaded, given by the program before start-up; without one nothing previews.
    using Previewer = std::function<void(const std::shared_ptr<QVMediaItem>& item, QWidget* parentWidget)>;
    void setPreviewer(Previewer previewer) { mPreviewer = std::move(previewer); }
    QVScheduleDownloadDirector* getSDDirector() const { return m_SDDirector; }
    // Full-screen playback or a running slideshow ends before a window or an alert comes up.
    void switchToNormalModeWhileDisplayingWindow();
    // The slideshow editor of the content pane, once a slideshow was shown; nullptr before.
    QVSlideshowHandler* slideshowHandler() const;
    // The plug-in manager runs its pools' idle work now.
    void createIdleEvents();
    void checkDiskSpace();
    // A download could not be saved in `folder`: the person is told why (a download folder missing or not
    // writable, else a full disk), one alert at a time.
    void downloadCouldNotBeSaved(const QString& folder);
    // The site gave no address to download the item of this title from: the person is told, one alert at a time.
    void itemCannotBeDownloaded(const QString& title);
    // The download location, else the user-data folder, with a closing "/".
    static QString mediaDownloadPath();
    // Bytes free on the volume holding path; -1 when it cannot be read.
    static qint64 freeSpaceFromFileOnDrive(const QString& path);
    void launchHelp();
    void showAcknowledgments();
    // Check for Updates: a run whose questions come through the update dialogs.
    void checkForUpdatesManually();
    // Runs the update's install helper as administrator (pkexec) through the runner, a progress window showing
    // while it works; done gets its exit code (-1: it did not run to its end). atQuit: the windows are put away
    // first and the progress window stands alone; the call returns at once either way.
    void runInstallHelper(
        const QString& helper, const QStringList& arguments, bool atQuit, std::function<void(int)> done);
    QVSoftwareUpdateUI* updateUIHandler() const { return mUpdateUIHandler; }
    QVIdleTimer* idleTimer() const { return mIdleTimer; }
    QVIdleWork& idleWork() const { return *mIdleWork; }
    QVMenuCommands* menuCommands() const { return mMenuCommands; }
    // Every play request and the Control menu's commands go here; there with the main window.
    QVPlayHandler* playHandler() const { return mPlayHandler.get(); }
    // Makes and edits smart folders and the favourites' schedule; there once the user's data is loaded.
    QVSmartFolderHandler* smartFolderHandler() const { return mSmartFolderHandler; }
    // Hands the remote control's buttons to the focused view; there with the main window.
    QVAppleRemoteController* remoteController() const { return mRemoteController; }

    QVMainWindow* mainWindow() const { return mMainWindow; }
    QVLaunchMode launchMode() const { return mLaunchMode; }
    bool isAppLaunched() const { return mAppIsLaunched; }
    bool isStartupRefused() const { return mStartupRefused; }
    QVScheduleDownloadDirector* scheduleDirector() const { return m_SDDirector; }
    QVULA* agreement() const { return mULA; }
    QVAboutController* aboutController() const { return mAboutController; }
    // The tray icon of a scheduled launch (nullptr otherwise) and the icon's state keeper.
    QSystemTrayIcon* trayIcon() const { return mTrayIcon; }
    QVDockIconStatusHandler* dockHandler() const { return mDockHandler; }

    // The repair of a location kept as "Users:me:Movies": "/Users/me/Movies". Other texts are kept.
    static QString repairedDownloadLocation(const QString& location);

private:
    void continueStartup(bool firstRun);
    void observe(const QString& name, void (QVAppController::*handler)(const QVNotification&));
    void showDownloadingNotice();
    void scheduledRunEnded(const QVNotification& notification);
    void withdrawDownloadingNotice();
    void lowerVersionOfApplication(const QVNotification& notification);
    void userDataFileUnreadable(const QVNotification& notification);
    void checkPreferencesFile();
    void wireLookup();
    void showMainWindow();
    void showTrayIcon();
    void makeMenus();
    void makePlayHandler();
    void makeRemoteController();
    bool isSelectAllValid() const;
    QWidget* alertParent() const;
    // Over the main window; raised during start-up before the window is up, the alert waits for the end of
    // start-up, since a window that comes up afterwards covers an alert shown without a parent.
    void showAlertOverMainWindow(const Alert& alert);
    void showAlertsWaitingForMainWindow();
    void installIdleTimer();
    void makeQuitCheck();
    // The quit's "store open work": the slideshow editor's last edits, the player's volume and window frame.
    void storeOpenWork();
    bool handBackSchedule();
    bool mainWindowHasSheet() const;
    void startUpdateManager();
    void finishUpdatesAtQuit(const std::function<void()>& done);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QVLaunchMode mLaunchMode;
    QDBusConnection mBus;
    const QString mVersion;
    std::shared_ptr<QVAggregateController> mAggregateController;
    std::unique_ptr<QVDaemonLauncher> mDaemonLauncher;
    QVSingleInstance* mSingleInstance = nullptr;
    QVScheduleDownloadDirector* m_SDDirector = nullptr;
    QPointer<QVMainWindow> mMainWindow;
    QVULA* mULA = nullptr;
    QVAboutController* mAboutController = nullptr;
    QVPreferenceWindowController* mPrefWindowController = nullptr; // made once, in putUpMainWindow
    QPointer<QVHUDPanel> mErrorPanel;
    QSystemTrayIcon* mTrayIcon = nullptr;
    DesktopNotification* mDownloadingNotice = nullptr; // a hidden launch's notice where no tray shows its icon
    QVDockIconStatusHandler* mDockHandler = nullptr;
    bool mAppIsLaunched = false;
    bool mStartupRefused = false;
    bool bDMGLaunch = false;
    bool mFirstRun = false;
    bool mTerminated = false;
    bool mFirstPaintNoted = false;
    bool mDiskSpaceAlertUp = false;
    bool mCannotDownloadAlertUp = false;
    QList<Alert> mAlertsWaitingForMainWindow;
    QVIdleTimer* mIdleTimer = nullptr;
    std::unique_ptr<QVIdleWork> mIdleWork;
    std::unique_ptr<QVQuitCheck> mQuitCheck;
    TerminationSignal* mTerminationSignal = nullptr;
    QVMenuCommands* mMenuCommands = nullptr;
    Previewer mPreviewer;
    // The host outlives the handler, whose players still call it as they go.
    std::unique_ptr<QVPlayHost> mPlayHost;
    std::unique_ptr<QVPlayHandler> mPlayHandler;
    QVSmartFolderHandler* mSmartFolderHandler = nullptr;
    QVAppleRemoteController* mRemoteController = nullptr;
    std::unique_ptr<QVOverlayChannelTarget> mOverlayChannelTarget = std::make_unique<QVOverlayChannelTarget>();
    QVSoftwareUpdateUI* mUpdateUIHandler = nullptr; // made with the update manager's start, in putUpMainWindow

    mutable std::mutex mThumbnailPathLock; // guards mThumbnailPath
    QString mThumbnailPath;
};
