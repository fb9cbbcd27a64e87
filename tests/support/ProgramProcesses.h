#pragma once

// The real program as a person starts it, for tests: bin/quorvel run in a given home folder on a private
// session bus of its own (with the schedule daemon it starts there), answering its alerts from a script, and
// what it did read back from its spy log.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace qvtest {

class ProgramProcesses {
public:
    // Sanitizer builds on a busy machine start slowly.
    static constexpr std::chrono::seconds kStartTimeout { 120 };

    // `home` is the program's home folder; its runtime folder is home/runtime, its spy log home/spy.log.
    // `program` is the program started (default: bin/quorvel beside the test program).
    explicit ProgramProcesses(QString home, QString program = QString());
    // Ends every program still running, the daemon, then the bus.
    ~ProgramProcesses();
    ProgramProcesses(const ProgramProcesses&) = delete;
    ProgramProcesses& operator=(const ProgramProcesses&) = delete;

    // Starts the private bus; false when dbus-daemon did not come up.
    bool startBus();
    QString busAddress() const { return mBusAddress; }

    // Starts the program with these arguments; `answers` are the scripted alert answers ("" agrees to all),
    // `extra` adds to (or replaces) its environment.
    QProcess* start(const QStringList& arguments, const QString& answers = QString(),
        const QProcessEnvironment& extra = QProcessEnvironment());
    // The same for another program of the build (a test's own, which runs the program's controller).
    QProcess* startProgram(const QString& path, const QStringList& arguments, const QString& answers = QString(),
        const QProcessEnvironment& extra = QProcessEnvironment());
    // Sends the end signal and waits for the program to end.
    bool terminate(QProcess* program);
    bool waitForExit(QProcess* program) const;

    QString home() const { return mHome; }
    QString runtimeDir() const { return mHome + QStringLiteral("/runtime"); }
    QString configDir() const { return mHome + QStringLiteral("/.config"); }
    QString spyPath() const { return mHome + QStringLiteral("/spy.log"); }
    QString userDataDir() const { return mHome + QStringLiteral("/Documents/Quorvel User Data"); }
    QString settingsFile() const { return configDir() + QStringLiteral("/Quorvel/Quorvel.conf"); }
    // The library as the next start reads it: of "Save.xml" and ".~Save.xml", which the autosave writes in turn,
    // the one with the higher save counter; empty when neither is there.
    QByteArray savedLibrary() const;

    QStringList spy() const;
    // Forgets the spy log so far: the next run's lines alone are read.
    void clearSpy() const;
    bool waitForSpy(const QString& line, std::chrono::milliseconds timeout = kStartTimeout) const;
    // The lines appear in this order (other lines may come between them).
    ::testing::AssertionResult inOrder(const QStringList& expected) const;

    bool daemonServes() const;
    // The daemon the programs started: asked to quit, and ended for good when it does not.
    void stopDaemon() const;

private:
    QString mHome;
    QString mProgram;
    QProcess mBus;
    QString mBusAddress;
    std::vector<std::unique_ptr<QProcess>> mPrograms;
};

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);

} // namespace qvtest
