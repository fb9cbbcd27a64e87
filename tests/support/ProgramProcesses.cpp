/*
 * Runs the program and its schedule daemon as real processes on a private D-Bus session bus, with
 * their home and XDG folders redirected under the test's own. startBus has to succeed before any
 * program starts, because its address goes into each program's environment. Tests then watch the
 * processes through the spy log, the saved library files and the daemon's bus name. Destruction
 * ends the programs first, then the daemon, then the bus that is needed to reach the daemon.
 */
#include "support/ProgramProcesses.h"

#include "support/TestUtil.h"

#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>

namespace qvtest {

using namespace std::chrono_literals;

QByteArray readFile(const QString& path)
{
    // A file that can't be opened reads as empty, so a spy log not yet written simply has no
    // lines.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

namespace {

QDBusConnection connectTo(const QString& address, const void* owner)
{
    // Qt hands back the existing connection when the name is already in use, so repeated calls
    // from one object share a connection, and the owner's address keeps two live objects apart.
    return QDBusConnection::connectToBus(address, QStringLiteral("program-processes-%1").arg(quintptr(owner)));
}

} // namespace

ProgramProcesses::ProgramProcesses(QString home, QString program)
    : mHome(std::move(home))
    , mProgram(program.isEmpty() ? AppPaths::binDir() + QStringLiteral("/quorvel") : std::move(program))
{
    QDir().mkpath(runtimeDir());
    // The XDG rules want the runtime folder to be accessible to its owner alone.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

ProgramProcesses::~ProgramProcesses()
{
    for (const std::unique_ptr<QProcess>& program : mPrograms) {
        if (program->state() != QProcess::NotRunning) {
            program->terminate();
            // A program gets 20 seconds to end by itself before it is killed; the second wait
            // collects the killed process.
            if (!program->waitForFinished(20000))
                program->kill();
            program->waitForFinished(5000);
        }
    }
    if (mBus.state() == QProcess::NotRunning)
        return;
    stopDaemon();
    mBus.terminate();
    if (!mBus.waitForFinished(10000))
        mBus.kill();
    mBus.waitForFinished(5000);
}

bool ProgramProcesses::startBus()
{
    // A bus of our own, so that no other test's program or daemon is ever in the way.
    mBus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
    if (!mBus.waitForStarted() || !waitUntil([this] { return mBus.canReadLine(); }, 30s))
        return false;
    mBusAddress = QString::fromUtf8(mBus.readLine()).trimmed();
    return !mBusAddress.isEmpty();
}

QProcess* ProgramProcesses::start(
    const QStringList& arguments, const QString& answers, const QProcessEnvironment& extra)
{
    return startProgram(mProgram, arguments, answers, extra);
}

QProcess* ProgramProcesses::startProgram(
    const QString& path, const QStringList& arguments, const QString& answers, const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), mHome);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configDir());
    env.insert(QStringLiteral("XDG_DATA_HOME"), mHome + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), mHome + QStringLiteral("/.cache"));
    // These could be inherited from the environment the tests run in and would reach past the
    // redirected folders and the private bus.
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.remove(QStringLiteral("QUORVEL_SCHEDULE_DAEMON_BUS_NAME"));
    env.remove(QStringLiteral("QUORVEL_SETTINGS"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBusAddress);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUORVEL_SPY_LOG"), spyPath());
    env.insert(QStringLiteral("QUORVEL_TEST_ANSWERS"), answers);
    // Inserted last, so a caller's variables win over all those set above.
    env.insert(extra);
    auto program = std::make_unique<QProcess>();
    program->setProcessEnvironment(env);
    program->setProcessChannelMode(QProcess::ForwardedChannels);
    program->start(path, arguments);
    EXPECT_TRUE(program->waitForStarted());
    // mPrograms keeps ownership, so callers must not delete the pointer returned, which stays good
    // until this object is destroyed.
    mPrograms.push_back(std::move(program));
    return mPrograms.back().get();
}

bool ProgramProcesses::terminate(QProcess* program)
{
    ::kill(pid_t(program->processId()), SIGTERM);
    return waitForExit(program);
}

bool ProgramProcesses::waitForExit(QProcess* program) const
{
    return waitUntil([program] { return program->state() == QProcess::NotRunning; }, kStartTimeout);
}

QByteArray ProgramProcesses::savedLibrary() const
{
    static const QRegularExpression counterPattern(QStringLiteral("Save_Counter=\"(\\d+)\""));
    QByteArray newest;
    qint64 newestCounter = -1;
    for (const QString& name : { QStringLiteral("/Save.xml"), QStringLiteral("/.~Save.xml") }) {
        const QByteArray bytes = readFile(userDataDir() + name);
        // The counter is looked for only in the first 4096 bytes; a file without one there counts
        // as -1.
        const QRegularExpressionMatch match = counterPattern.match(QString::fromUtf8(bytes.left(4096)));
        const qint64 counter = match.hasMatch() ? match.captured(1).toLongLong() : -1;
        // With counters 7 in Save.xml and 8 in .~Save.xml the second wins; on a tie Save.xml
        // stays, being read first. An empty or missing file is never chosen over one with content.
        if (!bytes.isEmpty() && (newest.isEmpty() || counter > newestCounter)) {
            newest = bytes;
            newestCounter = counter;
        }
    }
    return newest;
}

QStringList ProgramProcesses::spy() const
{
    return QString::fromUtf8(readFile(spyPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ProgramProcesses::clearSpy() const
{
    QFile::remove(spyPath());
}

bool ProgramProcesses::waitForSpy(const QString& line, std::chrono::milliseconds timeout) const
{
    // Matches a whole line anywhere in the log, including one written before the wait began; clear
    // the log first when only a new occurrence should count.
    return waitUntil([&] { return spy().contains(line); }, timeout);
}

::testing::AssertionResult ProgramProcesses::inOrder(const QStringList& expected) const
{
    const QStringList lines = spy();
    qsizetype at = 0;
    for (const QString& line : expected) {
        const qsizetype found = lines.indexOf(line, at);
        if (found < 0)
            return ::testing::AssertionFailure() << "missing or out of order: " << line.toStdString() << "\nspy log:\n"
                                                 << lines.join(QLatin1Char('\n')).toStdString();
        // Searching on from the next line lets other lines lie between: A, B matches a log of A,
        // C, B. Expecting A twice needs two separate A lines.
        at = found + 1;
    }
    return ::testing::AssertionSuccess();
}

bool ProgramProcesses::daemonServes() const
{
    const QDBusReply<bool> reply
        = connectTo(mBusAddress, this).interface()->isServiceRegistered(QVScheduleDaemonProtocol::busName());
    return reply.isValid() && reply.value();
}

void ProgramProcesses::stopDaemon() const
{
    QDBusConnection connection = connectTo(mBusAddress, this);
    if (!connection.isConnected() || !daemonServes())
        return;
    const QString name = QVScheduleDaemonProtocol::busName();
    // The process id must be asked for before quitting, as the name has no owner once the daemon
    // is gone.
    const QDBusReply<uint> pid = connection.interface()->servicePid(name);
    connection.call(QDBusMessage::createMethodCall(name, QVScheduleDaemonProtocol::kObjectPath,
                        QVScheduleDaemonProtocol::kInterfaceName, QStringLiteral("quit")),
        QDBus::Block, 10000);
    // A pid of 0 would make kill signal the test's own process group.
    if (!pid.isValid() || pid.value() == 0)
        return;
    const pid_t daemon = pid_t(pid.value());
    // Signal 0 delivers nothing and only tests whether the process exists, so this waits for the
    // daemon's real end, not just its reply to quit.
    if (!waitUntil([daemon] { return ::kill(daemon, 0) != 0; }, 20s))
        ::kill(daemon, SIGKILL);
}

} // namespace qvtest
