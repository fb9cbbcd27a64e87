/*
 * Starts a background daemon for the user and keeps the desktop's autostart entry for it.
 * addToLoginItems drives the rest: on a first run it asks a running daemon to quit, then it
 * launches one, then it writes the entry if needed. Whether the daemon runs is judged by its name
 * on the bus, and the pid of the last launch bridges the time until that name appears.
 * quoteExecArgument writes the entry's Exec value and execProgram reads it back, so the two must
 * change together.
 */
#include "app/Middleware/QVDaemonLauncher.h"

#include "core/QVExternalTool.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <csignal>

namespace {

// Both the default program's file name and the name isEntryPresent looks for in the Exec line.
const QString kDaemonName = QStringLiteral("QVScheduleDaemon");
constexpr std::chrono::milliseconds kQuitTimeout { 3000 };

} // namespace

// Fields left empty in the settings get their defaults here, so the other methods can use all
// three without checking them.
QVDaemonLauncher::QVDaemonLauncher(const QDBusConnection& bus, Settings settings)
    : mBus(bus)
    , mSettings(std::move(settings))
{
    if (mSettings.daemonProgram.isEmpty())
        mSettings.daemonProgram = AppPaths::binDir() + QLatin1Char('/') + kDaemonName;
    if (mSettings.autostartFile.isEmpty())
        mSettings.autostartFile = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart/org.quorvel.QVScheduleDaemon.desktop");
    if (mSettings.busName.isEmpty())
        mSettings.busName = QVScheduleDaemonProtocol::busName();
}

bool QVDaemonLauncher::FindProcess() const
{
    // Without a bus connection the daemon counts as not running, and so does a query that fails
    // below.
    if (!mBus.isConnected() || mBus.interface() == nullptr)
        return false;
    const QDBusReply<bool> reply = mBus.interface()->isServiceRegistered(mSettings.busName);
    return reply.isValid() && reply.value();
}

bool QVDaemonLauncher::launchScheduleDaemon()
{
    if (FindProcess())
        return true;
    // One started moments ago is still registering on the bus; a second one would only be refused there.
    if (mLaunchedPid > 0 && ::kill(pid_t(mLaunchedPid), 0) == 0)
        return true;
    if (!QFileInfo(mSettings.daemonProgram).isExecutable()) {
        qWarning("The schedule daemon %s is missing", qUtf8Printable(mSettings.daemonProgram));
        return false;
    }
    // The new pid is kept in mLaunchedPid, where the check above finds it on the next call.
    const bool started = QVExternalTool::startDetached(mSettings.daemonProgram, {}, QDir::homePath(), &mLaunchedPid);
    if (!started)
        qWarning("Cannot start the schedule daemon %s", qUtf8Printable(mSettings.daemonProgram));
    return started;
}

void QVDaemonLauncher::addToLoginItems(bool firstRun)
{
    // The first launch after an installation replaces whatever daemon ran before with this installation's.
    if (firstRun && FindProcess() && !quitRunningDaemon(kQuitTimeout))
        qWarning("The running schedule daemon did not quit");
    // This has to follow the quit: while the old daemon still holds the name, launchScheduleDaemon
    // returns true without starting anything. If the old one did not quit, it stays in service.
    launchScheduleDaemon();
    if ((firstRun || !isEntryPresent()) && !writeEntry())
        qWarning("Cannot write the autostart entry %s", qUtf8Printable(mSettings.autostartFile));
}

bool QVDaemonLauncher::quitRunningDaemon(std::chrono::milliseconds timeout)
{
    // The watcher is set up before the call goes out, so a quick exit is not missed.
    QDBusServiceWatcher watcher(mSettings.busName, mBus, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first, the name's release or the timeout, so the wait is
    // bounded even if the daemon ignores the call.
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    const QDBusMessage call = QDBusMessage::createMethodCall(mSettings.busName, QVScheduleDaemonProtocol::kObjectPath,
        QVScheduleDaemonProtocol::kInterfaceName, QVScheduleDaemonProtocol::kQuit);
    mBus.asyncCall(call);
    // The name may already be gone by the time the watcher listens.
    if (FindProcess())
        loop.exec();
    // The bus is asked again because the loop's end does not tell which of the two happened.
    return !FindProcess();
}

bool QVDaemonLauncher::isEntryPresent() const
{
    QFile file(mSettings.autostartFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // The first line that starts with "Exec=" decides; "TryExec=" does not match, as the key must
    // open the line. Only the file name is compared, so an entry for a daemon in another directory
    // counts as present.
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("Exec=")))
            return QFileInfo(execProgram(line.mid(5))).fileName() == kDaemonName;
    }
    return false;
}

// Undoes the two escapings of quoteExecArgument in reverse order. The value "/opt/a\\$b", quotes
// included, first becomes "/opt/a\$b" when each double backslash shrinks to one, and then the loop
// drops the quotes and the remaining backslash, giving /opt/a$b. An unquoted value ends at its
// first space, and a quoted one at the first quote that is not escaped.
QString QVDaemonLauncher::execProgram(const QString& exec)
{
    const QString value = QString(exec).replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (!value.startsWith(QLatin1Char('"')))
        return value.section(QLatin1Char(' '), 0, 0);
    QString program;
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size())
            program += value.at(++i);
        else if (value.at(i) == QLatin1Char('"'))
            break;
        else
            program += value.at(i);
    }
    return program;
}

QString QVDaemonLauncher::quoteExecArgument(const QString& program)
{
    // Inside double quotes an Exec argument escapes ", `, $ and \ with a backslash; the desktop file format
    // then escapes every backslash once more.
    QString quoted;
    for (const QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    // Doubling comes after the loop so that it also covers the backslashes added there: a $ ends
    // up as \\$, and a backslash in the path as four.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Both paths are filled in by a single arg call, so a "%2" inside the first path is not taken for
// a placeholder. TryExec and Exec need different escaping of the same program, hence the two
// separate conversions.
QByteArray QVDaemonLauncher::autostartEntry(const QString& program)
{
    // No "Hidden=true": in an autostart entry it means the entry was deleted. TryExec keeps the session from
    // starting a daemon that was removed with its installation (a plain string: only backslashes are escaped).
    const QString text
        = QStringLiteral("[Desktop Entry]\n"
                         "Type=Application\n"
                         "Name=Quorvel Schedule Daemon\n"
                         "TryExec=%1\n"
                         "Exec=%2\n"
                         "NoDisplay=true\n"
                         "Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n")
              .arg(QString(program).replace(QLatin1Char('\\'), QStringLiteral("\\\\")), quoteExecArgument(program));
    return text.toUtf8();
}

bool QVDaemonLauncher::writeEntry()
{
    if (!QDir().mkpath(QFileInfo(mSettings.autostartFile).absolutePath()))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit. A short write
    // skips the commit, and the previous entry stays as it was.
    QSaveFile file(mSettings.autostartFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray entry = autostartEntry(mSettings.daemonProgram);
    return file.write(entry) == entry.size() && file.commit();
}
