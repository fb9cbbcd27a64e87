// The program as a person starts it: a real bin/quorvel process with its own home folder, its own private session
// bus and the schedule daemon it starts there. What it did is read from its spy log.

#include "support/ProgramProcesses.h"
#include "support/TestUtil.h"

#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString kDaemonBus = QStringLiteral("org.quorvel.scheduledaemon");
constexpr auto kStartTimeout = qvtest::ProgramProcesses::kStartTimeout;
using qvtest::readFile;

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
        ASSERT_TRUE(mRun.startBus());
        mBusAddress = mRun.busAddress();
    }

    QString runtimeDir() const { return mRun.runtimeDir(); }
    QString userDataDir() const { return mRun.userDataDir(); }

    QProcess* start(const QStringList& arguments, const QString& answers = QString())
    {
        return mRun.start(arguments, answers);
    }
    QStringList spy() const { return mRun.spy(); }
    bool waitForSpy(const QString& line) { return mRun.waitForSpy(line); }
    bool waitForExit(QProcess* program) { return mRun.waitForExit(program); }
    void expectInOrder(const QStringList& expected) { ASSERT_TRUE(mRun.inOrder(expected)); }
    // The notes of the main window's first paint.
    QStringList paintedLines() const
    {
        static const QRegularExpression painted(QStringLiteral("^main-window painted items=\\d+$"));
        return spy().filter(painted);
    }
    bool daemonServes() { return mRun.daemonServes(); }
    void expectUnreadableFilesToldOnce(bool hidden);
    QString preferencesFolder() const { return mHome.filePath(QStringLiteral(".config/Quorvel")); }
    // A preferences file no settings reader takes; answers what it holds (empty when it could not be written).
    QByteArray writeUnreadablePreferences() const
    {
        QByteArray garbage("[General]\nDownloadLocation=");
        for (int i = 0; i < 256; ++i)
            garbage.append(char(255 - i));
        QFile file(preferencesFolder() + QStringLiteral("/Quorvel.conf"));
        if (!QDir().mkpath(preferencesFolder()) || !file.open(QIODevice::WriteOnly) || file.write(garbage) < 0)
            return {};
        return garbage;
    }

    QTemporaryDir mHome;
    qvtest::ProgramProcesses mRun { mHome.path() };
    QString mBusAddress;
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
    // Its first paint follows, noted once, with how many items the window shows.
    EXPECT_TRUE(qvtest::waitUntil([this] { return !paintedLines().isEmpty(); }, kStartTimeout));
    EXPECT_EQ(paintedLines().size(), 1) << spy().join(QLatin1Char('\n')).toStdString();
    EXPECT_GT(spy().indexOf(paintedLines().value(0)), spy().indexOf(QStringLiteral("main-window shown")));

    // The folders, the login item, and the daemon the director took the schedule from.
    EXPECT_TRUE(QFileInfo(userDataDir() + QStringLiteral("/Quorvel Downloads/Thumbnails")).isDir());
    EXPECT_TRUE(
        QFileInfo::exists(mHome.filePath(QStringLiteral(".config/autostart/org.quorvel.QVScheduleDaemon.desktop"))));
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
    EXPECT_TRUE(paintedLines().isEmpty()) << "nothing painted while the window is hidden";
    EXPECT_TRUE(lines.contains(QStringLiteral("tray shown")) || lines.contains(QStringLiteral("tray unavailable")));
    // Taking the schedule from the daemon removes the marker.
    EXPECT_TRUE(qvtest::waitUntil([&] { return !marker.exists(); }, kStartTimeout));
    // The tile shows the progress only while the network is up.
    EXPECT_EQ(lines.contains(QStringLiteral("dock progress shown")), lines.contains(QStringLiteral("network up")));

    // Asked for again (the tray icon's click, or another launch): the window comes and the tile is plain again.
    QProcess* second = start({});
    ASSERT_TRUE(waitForExit(second));
    EXPECT_TRUE(waitForSpy(QStringLiteral("main-window shown")));
    EXPECT_TRUE(qvtest::waitUntil([this] { return !paintedLines().isEmpty(); }, kStartTimeout));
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
    const QByteArray before = readFile(saveFile);
    const QStringList filesBefore = QDir(userDataDir()).entryList(QDir::Files | QDir::Hidden);
    // An unreadable preferences file as well: start-up ends early, and the person is still told it was kept aside.
    ASSERT_FALSE(writeUnreadablePreferences().isEmpty());

    QProcess* program = start({});
    ASSERT_TRUE(waitForExit(program));
    EXPECT_EQ(program->exitCode(), 0);
    const QStringList lines = spy();
    EXPECT_TRUE(lines.contains(QStringLiteral("alert Xml_Read_Error")));
    EXPECT_TRUE(lines.contains(QStringLiteral("alert Preferences_File_Unreadable")));
    EXPECT_FALSE(lines.contains(QStringLiteral("user-data loaded")));
    EXPECT_FALSE(lines.contains(QStringLiteral("main-window shown")));
    EXPECT_FALSE(lines.contains(QStringLiteral("director daemon=connected")));
    EXPECT_EQ(readFile(saveFile), before);
    EXPECT_EQ(QDir(userDataDir()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

// A preferences file that cannot be read, and the library's newer file cut short (a disk that filled up under
// another program) beside its whole older copy. Started normally or hidden as the daemon starts it, the program
// keeps both files aside and tells of each once, at the end of start-up: shown before the main window, an alert
// ends up under the window that comes up next.
void ProgramProcessTest::expectUnreadableFilesToldOnce(bool hidden)
{
    const QString folder = preferencesFolder();
    const QByteArray garbage = writeUnreadablePreferences();
    ASSERT_FALSE(garbage.isEmpty());
    ASSERT_TRUE(QDir().mkpath(userDataDir()));
    const QString older = userDataDir() + QStringLiteral("/.~Save.xml");
    ASSERT_TRUE(QFile::copy(qvtest::fixturesDir() + QStringLiteral("/userdata/complete-3.0.xml"), older));
    const QByteArray whole = readFile(older);
    QFile cut(userDataDir() + QStringLiteral("/Save.xml"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.left(whole.size() / 2));
    cut.close();
    QFile olderFile(older);
    ASSERT_TRUE(olderFile.open(QIODevice::ReadWrite));
    ASSERT_TRUE(olderFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    olderFile.close();

    if (hidden) {
        QFile marker(runtimeDir() + QStringLiteral("/zerathArg"));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
    }
    start(hidden ? QStringList { QStringLiteral("--hidden") } : QStringList());
    ASSERT_TRUE(waitForSpy(QStringLiteral("start-up done")));
    const QStringList lines = spy();
    const qsizetype shown = lines.indexOf(QStringLiteral("main-window shown"));
    EXPECT_EQ(shown < 0, hidden);
    const qsizetype loaded = lines.indexOf(QStringLiteral("aggregates-loaded"));
    ASSERT_GE(loaded, 0);
    for (const QString& alert :
        { QStringLiteral("alert Preferences_File_Unreadable"), QStringLiteral("alert User_Data_File_Unreadable") }) {
        SCOPED_TRACE(alert.toStdString());
        EXPECT_EQ(lines.count(alert), 1);
        EXPECT_GT(lines.indexOf(alert), std::max(shown, loaded));
        EXPECT_LT(lines.indexOf(alert), lines.indexOf(QStringLiteral("start-up done")));
    }
    const QStringList aside
        = QDir(folder).entryList({ QStringLiteral("Quorvel.conf.unreadable-*") }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(folder + QLatin1Char('/') + aside.first()), garbage);
    const QStringList libraryAside
        = QDir(userDataDir()).entryList({ QStringLiteral("Save.xml.unreadable-*") }, QDir::Files | QDir::Hidden);
    ASSERT_EQ(libraryAside.size(), 1);
    EXPECT_EQ(readFile(userDataDir() + QLatin1Char('/') + libraryAside.first()), whole.left(whole.size() / 2));
}

TEST_F(ProgramProcessTest, UnreadableFilesAreKeptAsideAndToldOverTheMainWindow)
{
    expectUnreadableFilesToldOnce(false);
}

TEST_F(ProgramProcessTest, AHiddenStartTellsOfUnreadableFilesAtOnce)
{
    expectUnreadableFilesToldOnce(true);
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
    EXPECT_TRUE(readFile(saveFile).contains("<End"));
    EXPECT_TRUE(
        readFile(mHome.filePath(QStringLiteral(".config/Quorvel/Quorvel.conf"))).contains("Application_Window_Frame"));
    ASSERT_TRUE(qvtest::waitUntil([&] { return daemon.handedBack().has_value(); }, 10s));
    EXPECT_FALSE(*daemon.handedBack());

    daemonBus.unregisterService(kDaemonBus);
    daemonBus.unregisterObject(QVScheduleDaemonProtocol::kObjectPath);
    QDBusConnection::disconnectFromBus(daemonBus.name());
}

} // namespace
