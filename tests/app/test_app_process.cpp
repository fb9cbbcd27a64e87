// The program as a person starts it: a real bin/quorvel process with its own home folder, its own private session
// bus and the schedule daemon it starts there. What it did is read from its spy log.

#include "support/TestUtil.h"

#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString kDaemonBus = QStringLiteral("org.quorvel.scheduledaemon");
constexpr auto kStartTimeout = 120s; // sanitizer builds on a busy machine start slowly

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A schedule daemon of the test's own: gives an empty list and records what it is handed back. Calls arrive
// on the bus connection's thread.
class FakeScheduleDaemon : public QDBusVirtualObject {
public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        namespace P = QVScheduleDaemonProtocol;
        if (message.member() == P::kGetScheduleDownloadArray) {
            connection.send(message.createReply(QVariant::fromValue(P::WireList())));
            return true;
        }
        if (message.member() == P::kSetScheduleDownLoadArrayAndLaunch && message.arguments().size() == 2) {
            std::lock_guard lock(mLock);
            mHandedBack = message.arguments().at(1).toBool();
            connection.send(message.createReply());
            return true;
        }
        // Updates are taken; a request to quit is ignored: this daemon stays for the test.
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    // The relaunch flag of the hand-back; nothing before one came.
    std::optional<bool> handedBack() const
    {
        std::lock_guard lock(mLock);
        return mHandedBack;
    }

private:
    mutable std::mutex mLock;
    std::optional<bool> mHandedBack;
};

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        ASSERT_TRUE(QDir().mkdir(runtimeDir()));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A bus of our own, so that no other test's program or daemon is ever in the way.
        mBus.start(QStringLiteral("dbus-daemon"),
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        ASSERT_TRUE(mBus.waitForStarted());
        ASSERT_TRUE(qvtest::waitUntil([this] { return mBus.canReadLine(); }, 30s));
        mBusAddress = QString::fromUtf8(mBus.readLine()).trimmed();
        ASSERT_FALSE(mBusAddress.isEmpty());
    }

    void TearDown() override
    {
        for (const std::unique_ptr<QProcess>& program : mPrograms) {
            if (program->state() != QProcess::NotRunning) {
                program->terminate();
                if (!program->waitForFinished(20000))
                    program->kill();
                program->waitForFinished(5000);
            }
        }
        stopDaemon();
        mBus.terminate();
        if (!mBus.waitForFinished(10000))
            mBus.kill();
        mBus.waitForFinished(5000);
    }

    QString runtimeDir() const { return mHome.filePath(QStringLiteral("runtime")); }
    QString spyPath() const { return mHome.filePath(QStringLiteral("spy.log")); }
    QString userDataDir() const { return mHome.filePath(QStringLiteral("Documents/Quorvel User Data")); }

    QDBusConnection bus()
    {
        return QDBusConnection::connectToBus(mBusAddress, QStringLiteral("program-test-%1").arg(quintptr(this)));
    }

    QProcess* start(const QStringList& arguments, const QString& answers = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), mHome.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), mHome.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), mHome.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), mHome.filePath(QStringLiteral("cache")));
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.remove(QStringLiteral("QUORVEL_SCHEDULE_DAEMON_BUS_NAME"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), mBusAddress);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_SPY_LOG"), spyPath());
        env.insert(QStringLiteral("QUORVEL_TEST_ANSWERS"), answers);
        auto program = std::make_unique<QProcess>();
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(AppPaths::binDir() + QStringLiteral("/quorvel"), arguments);
        EXPECT_TRUE(program->waitForStarted());
        mPrograms.push_back(std::move(program));
        return mPrograms.back().get();
    }

    QStringList spy() const
    {
        return QString::fromUtf8(readAll(spyPath())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    bool waitForSpy(const QString& line, std::chrono::milliseconds timeout = kStartTimeout)
    {
        return qvtest::waitUntil([&] { return spy().contains(line); }, timeout);
    }

    bool waitForExit(QProcess* program)
    {
        return qvtest::waitUntil([program] { return program->state() == QProcess::NotRunning; }, kStartTimeout);
    }

    // The lines appear in this order (other lines may come between them).
    void expectInOrder(const QStringList& expected)
    {
        const QStringList lines = spy();
        qsizetype at = 0;
        for (const QString& line : expected) {
            const qsizetype found = lines.indexOf(line, at);
            ASSERT_GE(found, 0) << "missing or out of order: " << line.toStdString() << "\nspy log:\n"
                                << lines.join(QLatin1Char('\n')).toStdString();
            at = found + 1;
        }
    }

    bool daemonServes()
    {
        const QDBusReply<bool> reply = bus().interface()->isServiceRegistered(kDaemonBus);
        return reply.isValid() && reply.value();
    }

    // The daemon the program started: asked to quit, and ended for good when it does not.
    void stopDaemon()
    {
        QDBusConnection connection = bus();
        if (!connection.isConnected() || !daemonServes())
            return;
        const QDBusReply<uint> pid = connection.interface()->servicePid(kDaemonBus);
        connection.call(QDBusMessage::createMethodCall(kDaemonBus, QStringLiteral("/scheduledaemon"),
                            QStringLiteral("org.quorvel.ScheduleDaemonProtocol"), QStringLiteral("quit")),
            QDBus::Block, 10000);
        if (!pid.isValid() || pid.value() == 0)
            return;
        const pid_t daemon = pid_t(pid.value());
        if (!qvtest::waitUntil([daemon] { return ::kill(daemon, 0) != 0; }, 20s))
            ::kill(daemon, SIGKILL);
    }

    QTemporaryDir mHome;
    QProcess mBus;
    QString mBusAddress;
    std::vector<std::unique_ptr<QProcess>> mPrograms;
};

TEST_F(ProgramProcessTest, AFirstStartComesUpInOrderAndASecondCopyBringsItForward)
{
    QProcess* program = start({});
    ASSERT_TRUE(waitForSpy(QStringLiteral("start-up done")));
    expectInOrder({ QStringLiteral("launch-mode 0"), QStringLiteral("single-instance claimed"),
        QStringLiteral("observers"), QStringLiteral("dialog AgreementWindow"), QStringLiteral("agreement accepted"),
        QStringLiteral("login-items"), QStringLiteral("window-frame {{0, 0}, {975, 630}}"),
        QStringLiteral("preferences"), QStringLiteral("registry sites=5"), QStringLiteral("user-data loaded"),
        QStringLiteral("aggregates-loaded"), QStringLiteral("main-window shown"), QStringLiteral("folders"),
        QStringLiteral("download-path ok"), QStringLiteral("start-up done") });

    // The folders, the login item, and the daemon the director took the schedule from.
    EXPECT_TRUE(QFileInfo(userDataDir() + QStringLiteral("/Quorvel Downloads/Thumbnails")).isDir());
    EXPECT_TRUE(
        QFileInfo::exists(mHome.filePath(QStringLiteral("config/autostart/org.quorvel.QVScheduleDaemon.desktop"))));
    EXPECT_TRUE(daemonServes());
    EXPECT_TRUE(waitForSpy(QStringLiteral("director daemon=connected")));

    // A second launch of the same installation brings the first forward and ends at once.
    QProcess* second = start({});
    ASSERT_TRUE(waitForExit(second));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForSpy(QStringLiteral("reopen")));
    EXPECT_EQ(spy().count(QStringLiteral("single-instance claimed")), 1);
    EXPECT_EQ(program->state(), QProcess::Running);
}

TEST_F(ProgramProcessTest, AScheduledLaunchShowsNoWindow)
{
    // As the daemon opens it: the marker in the private runtime folder and the hidden argument.
    QFile marker(runtimeDir() + QStringLiteral("/zerathArg"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    start({ QStringLiteral("--hidden") });
    ASSERT_TRUE(waitForSpy(QStringLiteral("start-up done")));
    const QStringList lines = spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("launch-mode 2")));
    EXPECT_FALSE(lines.contains(QStringLiteral("main-window shown")));
    EXPECT_TRUE(lines.contains(QStringLiteral("tray shown")) || lines.contains(QStringLiteral("tray unavailable")));
    // Taking the schedule from the daemon removes the marker.
    EXPECT_TRUE(qvtest::waitUntil([&] { return !marker.exists(); }, kStartTimeout));
    // The tile shows the progress only while the network is up.
    EXPECT_EQ(lines.contains(QStringLiteral("dock progress shown")), lines.contains(QStringLiteral("network up")));

    // Asked for again (the tray icon's click, or another launch): the window comes and the tile is plain again.
    QProcess* second = start({});
    ASSERT_TRUE(waitForExit(second));
    EXPECT_TRUE(waitForSpy(QStringLiteral("main-window shown")));
    EXPECT_EQ(spy().contains(QStringLiteral("dock progress hidden")), lines.contains(QStringLiteral("network up")));
}

TEST_F(ProgramProcessTest, DecliningTheAgreementEndsTheProgramBeforeAnythingStarts)
{
    QProcess* program = start({}, QStringLiteral("0"));
    ASSERT_TRUE(waitForExit(program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList lines = spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("agreement declined")));
    EXPECT_FALSE(lines.contains(QStringLiteral("login-items")));
    EXPECT_FALSE(QFileInfo::exists(userDataDir()));
    EXPECT_FALSE(daemonServes());
}

TEST_F(ProgramProcessTest, ADataFileOfANewerVersionStopsStartUpAndStaysAsItWas)
{
    ASSERT_TRUE(QDir().mkpath(userDataDir()));
    const QString saveFile = userDataDir() + QStringLiteral("/Save.xml");
    ASSERT_TRUE(QFile::copy(qvtest::fixturesDir() + QStringLiteral("/userdata/newer-3.1.xml"), saveFile));
    const QByteArray before = readAll(saveFile);
    const QStringList filesBefore = QDir(userDataDir()).entryList(QDir::Files | QDir::Hidden);

    QProcess* program = start({});
    ASSERT_TRUE(waitForExit(program));
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList lines = spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("alert Xml_Read_Error")));
    EXPECT_FALSE(lines.contains(QStringLiteral("user-data loaded")));
    EXPECT_FALSE(lines.contains(QStringLiteral("main-window shown")));
    EXPECT_FALSE(lines.contains(QStringLiteral("director daemon=connected")));
    EXPECT_EQ(readAll(saveFile), before);
    EXPECT_EQ(QDir(userDataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

TEST_F(ProgramProcessTest, AnUnreadablePreferencesFileIsKeptAsideAndTheProgramStarts)
{
    const QString folder = mHome.filePath(QStringLiteral("config/Quorvel"));
    ASSERT_TRUE(QDir().mkpath(folder));
    QByteArray garbage("[General]\nDownloadLocation=");
    for (int i = 0; i < 256; ++i)
        garbage.append(char(255 - i));
    QFile file(folder + QStringLiteral("/Quorvel.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    start({});
    ASSERT_TRUE(waitForSpy(QStringLiteral("start-up done")));
    EXPECT_TRUE(spy().contains(QStringLiteral("alert Preferences_File_Unreadable")));
    const QStringList aside
        = QDir(folder).entryList({ QStringLiteral("Quorvel.conf.unreadable-*") }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readAll(folder + QLatin1Char('/') + aside.first()), garbage);
}

TEST_F(ProgramProcessTest, TheEndSignalSavesTheLibraryAndHandsTheScheduleBack)
{
    QVScheduleDaemonProtocol::registerTypes();
    QDBusConnection daemonBus
        = QDBusConnection::connectToBus(mBusAddress, QStringLiteral("fake-daemon-%1").arg(quintptr(this)));
    FakeScheduleDaemon daemon;
    ASSERT_TRUE(daemonBus.registerVirtualObject(QVScheduleDaemonProtocol::kObjectPath, &daemon));
    ASSERT_TRUE(daemonBus.registerService(kDaemonBus));

    QProcess* program = start({});
    ASSERT_TRUE(waitForSpy(QStringLiteral("start-up done")));
    ASSERT_TRUE(waitForSpy(QStringLiteral("director daemon=connected")));
    const QString saveFile = userDataDir() + QStringLiteral("/Save.xml");
    ASSERT_FALSE(QFileInfo::exists(saveFile));

    ::kill(pid_t(program->processId()), SIGTERM);
    ASSERT_TRUE(waitForExit(program));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0);
    expectInOrder({ QStringLiteral("signal 15"), QStringLiteral("quit without dialogs"), QStringLiteral("save written"),
        QStringLiteral("terminate"), QStringLiteral("schedule handed back"), QStringLiteral("terminated") });
    // The library made at this first start, whole, and the window's frame for the next start.
    EXPECT_TRUE(readAll(saveFile).contains("<End"));
    EXPECT_TRUE(
        readAll(mHome.filePath(QStringLiteral("config/Quorvel/Quorvel.conf"))).contains("Application_Window_Frame"));
    ASSERT_TRUE(qvtest::waitUntil([&] { return daemon.handedBack().has_value(); }, 10s));
    EXPECT_FALSE(*daemon.handedBack());

    daemonBus.unregisterService(kDaemonBus);
    daemonBus.unregisterObject(QVScheduleDaemonProtocol::kObjectPath);
    QDBusConnection::disconnectFromBus(daemonBus.name());
}

} // namespace
