#pragma once

#include "core/QVScheduleDownload.h"

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

class QTimer;
class QVFileWatcher;
class QVPathAlias;
class QVSaveDataConversion;
class QVTimerChangeNotif;
class QVWallClockTimer;
class SleepNotificationHandler;

// The schedule daemon's one controller. It keeps the scheduled downloads while the application is not running,
// stores them in the schedule file, hands them to the application over the session bus and takes them back,
// and when the first entry falls due it leaves the launch marker and starts the application hidden. It never
// changes an entry: the application orders, fires and moves the entries on; the daemon watches only the first
// entry's earliest date. Main thread only.
class QVSDController : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QString appPath; // the program started when an entry falls due; never taken from a caller
        QString watchPath; // the application's installation; a move into a Trash folder quits
        QString scheduleFilePath; // empty: no file is read or written
        QString markerFolder; // the user's private temporary folder; empty: no marker can be left
        std::chrono::milliseconds aliveFirst { std::chrono::seconds(300) };
        std::chrono::milliseconds aliveInterval { std::chrono::seconds(120) };
        std::chrono::milliseconds relaunchDelay { std::chrono::seconds(1) };
        // After starting the application the daemon waits this long for it to connect before it would start it
        // again (and then takes its launch marker away). Long enough for a cold start on a loaded machine.
        std::chrono::milliseconds launchGrace { std::chrono::seconds(120) };
        // How often the daemon looks whether its session bus is still there.
        std::chrono::milliseconds busCheckInterval { std::chrono::seconds(2) };
    };

    explicit QVSDController(Settings settings, QObject* parent = nullptr);
    ~QVSDController() override;

    // ---- start and end ----
    // Registers the bus name and serves the protocol object on the bus. False when there is no bus or the
    // name is taken (another daemon runs: a second one must not fire the same schedules). Once serving, the
    // daemon asks to quit when the bus goes away (the session ended).
    bool vendObject(const QDBusConnection& bus, const QString& busName);
    // Reads the schedule file, installs the clock-change and wake handlers and checks the first entry.
    void applicationDidFinishLaunching();
    // Writes the schedule file; the daemon may then end.
    void applicationShouldTerminate();

    // ---- the protocol; callers are the bus's unique connection names ----
    QList<QVScheduleDownload> getScheduleDownloadArray(const QString& caller);
    void setScheduleDownLoadArrayAndLaunch(const QList<QVScheduleDownload>& entries, bool launch);
    // Taken only while the application holds the schedule, and only from the connection that took it; false when
    // the caller does not hold it.
    bool updateSDArray(const QList<QVScheduleDownload>& entries, const QString& caller);

    // ---- the schedule ----
    // A clock step or a wake: check the first entry again, while the daemon holds the schedule.
    void timerViolated();
    // The first entry only: a future date arms the schedule timer; a date now or past (or no date at all)
    // leaves the marker and starts the application, unless an earlier start is still awaited.
    void checkStatusAndSchedule();
    void scheduleTimer(const QDateTime& date);
    void checkApp();
    void checkAppPlaying();
    void launchMainApp();
    bool launchQuorvel();
    // The application was started and has neither connected nor had its grace period run out.
    bool awaitingApp() const;

    // ---- the schedule file ----
    QString fileNameForReading() const;
    bool serializeWithObject(QVSaveDataConversion& adapter);
    void deserializeWithObject(QVSaveDataConversion& adapter);

    // ---- the installation watch ----
    QString updateProjectFileLocation();
    void watcherReceivedNotificationForPath(const QString& path);
    // Whether a path lies in a Trash folder: a component ".Trash", ".Trashes" or ".Trash-<uid>", or the
    // user's own trash below the XDG data folder.
    static bool isInTrash(const QString& path);

    bool controlWithApp() const { return m_ControlWithApp; }
    // The handlers that report clock steps; tests reach them to stand in for a step.
    QVTimerChangeNotif* timerChangeNotif() const { return m_TimerChangeNotif; }
    QVWallClockTimer* scheduleTimerRef() const { return m_ScheduleTimer; }
    const QList<QVScheduleDownload>& scheduleDownloads() const { return m_ScheduleDownloads; }
    const Settings& settings() const { return m_Settings; }

Q_SIGNALS:
    // The daemon should end (its installation went to the Trash, its session bus is gone, or a client asked).
    void quitRequested();

private:
    void replaceList(const QList<QVScheduleDownload>& entries);
    // Starts the application (with the marker for a due entry) once: not again while a start is awaited.
    void launchOnce(bool withMarker);
    void stopAwaitingApp();
    void saveIfChanged();
    bool createMarker();
    void removeMarker();
    QString markerPath() const;
    void stopAppCheck();

    Settings m_Settings;
    QList<QVScheduleDownload> m_ScheduleDownloads; // in the order the application sent them
    QList<QVScheduleDownload> m_SavedDownloads; // what the schedule file holds
    bool m_Saved = false; // whether m_SavedDownloads is known
    QVWallClockTimer* m_ScheduleTimer = nullptr;
    QVTimerChangeNotif* m_TimerChangeNotif = nullptr;
    std::unique_ptr<SleepNotificationHandler> m_SleepChangeNotif;
    bool m_ControlWithApp = false;
    QString m_AppConnection; // unique bus name of the connection holding control
    QTimer* m_AppCheckTimer = nullptr;
    QTimer* m_RelaunchTimer = nullptr;
    QTimer* m_LaunchGraceTimer = nullptr; // runs while a start of the application is awaited
    QTimer* m_BusCheckTimer = nullptr; // runs while the daemon serves on a bus
    bool m_LaunchLeftMarker = false; // the awaited start was told by the marker
    QVFileWatcher* m_fileWatcher = nullptr;
    std::unique_ptr<QVPathAlias> mAliasHandle;
    QDBusConnection m_Bus;
};
