#pragma once

#include <QDBusConnection>
#include <QString>

#include <chrono>

// Keeps the schedule daemon running for this user: the desktop's autostart entry that starts it at login, and
// starting it now when it does not run. The daemon is found by its bus name on the session bus, which only it
// can hold (it refuses to start a second time), so there is never a second daemon. Main thread only.
class QVDaemonLauncher {
public:
    struct Settings {
        QString daemonProgram; // default: QVScheduleDaemon beside the program
        QString autostartFile; // default: <config>/autostart/org.quorvel.QVScheduleDaemon.desktop
        QString busName; // default: the daemon protocol's bus name
    };

    explicit QVDaemonLauncher(const QDBusConnection& bus = QDBusConnection::sessionBus(), Settings settings = {});

    // Whether the daemon serves on the bus now.
    bool FindProcess() const;
    // Starts the daemon when it does not run; true when it runs or was started.
    bool launchScheduleDaemon();
    // The login item and the launch. At the first launch after the agreement (firstRun) a running daemon is
    // asked to quit first (it may be an older one) and the autostart entry is written afresh; otherwise the
    // entry is written only when missing. Failures are logged; start-up goes on.
    void addToLoginItems(bool firstRun);

    // Whether the autostart entry exists and starts a program named like the daemon.
    bool isEntryPresent() const;
    // The autostart entry that starts this program at login.
    static QByteArray autostartEntry(const QString& program);
    // The program as a quoted argument of an autostart entry's Exec line.
    static QString quoteExecArgument(const QString& program);
    // The program an Exec line's value starts (the reverse of quoteExecArgument).
    static QString execProgram(const QString& exec);

    const Settings& settings() const { return mSettings; }

private:
    bool quitRunningDaemon(std::chrono::milliseconds timeout);
    bool writeEntry();

    QDBusConnection mBus;
    Settings mSettings;
    qint64 mLaunchedPid = 0; // the daemon this run started, which may not be on the bus yet
};
