// The real QVScheduleDaemon program on the session bus, with the fake application that records its launches.

#include "core/QVScheduleDaemonProtocol.h"
#include "daemon/QVScheduleFile.h"
#include "platform/AppPaths.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <limits>
#include <memory>
#include <sys/stat.h>

using namespace std::chrono_literals;
using QVScheduleDaemonProtocol::WireEntry;
using QVScheduleDaemonProtocol::WireList;

namespace {

// Keeps the dates in the order given, as milliseconds since the epoch.
WireEntry wire(const QString& key, int option, const QList<QDateTime>& dates)
{
    WireEntry entry;
    entry.key = key;
    entry.option = option;
    for (const QDateTime& date : dates)
        entry.dates.append(date.toMSecsSinceEpoch());
    return entry;
}

// Whole seconds, as the schedule file keeps them.
QDateTime fromNow(std::chrono::seconds offset)
{
    // The part below a second is dropped. A list with milliseconds would no longer compare equal
    // after the daemon has written it to the file and read it back.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() + offset.count(), Qt::UTC);
}

// Entries with no, one and several dates, all far off so nothing falls due.
WireList farList()
{
    // The dates of each entry rise, because the daemon returns them sorted. That lets the tests
    // compare get() directly with the list they sent.
    const QDateTime year = fromNow(std::chrono::hours(24 * 365));
    return { wire(QStringLiteral("aggr-several"), 8, { year, year.addDays(1), year.addDays(40) }),
        wire(QStringLiteral("aggr-one"), 32, { year.addSecs(90) }), wire(QStringLiteral("aggr-none"), 4, {}) };
}

// Gives each test a home, runtime folder, installation folder and bus name of its own, so that no
// daemon sees another test's schedule or marker. A test starts the daemon, talks to it over the
// bus and learns about launches only from the log the fake application writes. The usual order is
// startServingDaemon(), then set(), then get() or a wait on events().
class DaemonProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "No session bus: run the daemon tests under dbus-run-session";
        // The list type must be registered with Qt's D-Bus layer before the first call carries
        // one.
        QVScheduleDaemonProtocol::registerTypes();
        ASSERT_TRUE(mDir.isValid());
        mHome = mDir.path();
        mRuntime = mHome + QStringLiteral("/runtime");
        // The mode is set by hand afterwards because a folder made by mkpath depends on the umask,
        // and a runtime folder has to be open to its owner alone.
        ASSERT_TRUE(QDir().mkpath(mRuntime));
        ::chmod(QFile::encodeName(mRuntime).constData(), 0700);
        mInstall = mHome + QStringLiteral("/Quorvel");
        ASSERT_TRUE(QDir().mkpath(mInstall));
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for the tests within one program.
        static int counter = 0;
        mBusName
            = QStringLiteral("org.quorvel.test.daemon%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    }

    // The daemons go first, so that none can start another application after the log has been
    // read.
    void TearDown() override
    {
        for (const auto& process : mDaemons) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // The applications were started by the daemon and are no QProcess of this test, so the ids
        // in the log are the only hold on them. Otherwise one in "connect" mode would stay for up
        // to a minute.
        for (const QJsonObject& event : events())
            ::kill(pid_t(event.value(QStringLiteral("pid")).toInteger()), SIGKILL);
    }

    // fileSizeBlocks: started under "ulimit -f" with that many 1 KiB blocks, so a longer file cannot be written.
    QProcess* startDaemon(
        const QString& appMode = QStringLiteral("record"), const QString& busAddress = {}, int fileSizeBlocks = 0)
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!busAddress.isEmpty())
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        // HOME decides where the schedule file lies and XDG_RUNTIME_DIR where the marker lies;
        // scheduleFile() and markerPath() rely on both.
        env.insert(QStringLiteral("HOME"), mHome);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime);
        // These variables are meant for the fake application, which inherits the daemon's
        // environment. The bus name goes the same way besides being an argument of the daemon, as
        // the application is started with --hidden alone.
        env.insert(QStringLiteral("QUORVEL_FAKE_APP_LOG"), logPath());
        env.insert(QStringLiteral("QUORVEL_FAKE_APP_MODE"), appMode);
        env.insert(QString::fromLatin1(QVScheduleDaemonProtocol::kBusNameEnvironment), mBusName);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString bin = QCoreApplication::applicationDirPath();
        const QString daemon = AppPaths::programDir() + QStringLiteral("/bin/QVScheduleDaemon");
        // Short times keep the tests quick: the alive check comes every 300 ms and a relaunch
        // after 100 ms. The waits that look for a wrong extra start are chosen to span several of
        // these.
        const QStringList arguments { QStringLiteral("--app"), bin + QStringLiteral("/quorvel_fake_scheduled_app"),
            QStringLiteral("--watch"), mInstall, QStringLiteral("--bus-name"), mBusName,
            QStringLiteral("--alive-first-ms"), QStringLiteral("300"), QStringLiteral("--alive-interval-ms"),
            QStringLiteral("300"), QStringLiteral("--relaunch-delay-ms"), QStringLiteral("100") };
        // After bash -c and its script, the next word becomes $0 and the rest "$@", so the
        // daemon's path and arguments pass through unchanged even with spaces. Because of exec,
        // processId() is the daemon's own id and stopWith() signals it directly.
        if (fileSizeBlocks > 0) {
            // The limit is set in the shell, which then becomes the daemon (same process, same limit).
            process->start(QStringLiteral("bash"),
                QStringList { QStringLiteral("-c"),
                    QStringLiteral("ulimit -f %1 && exec \"$0\" \"$@\"").arg(fileSizeBlocks), daemon }
                    + arguments);
        } else {
            process->start(daemon, arguments);
        }
        EXPECT_TRUE(process->waitForStarted(5000));
        // The list owns the process from here on. The plain pointer stays valid when the list
        // grows, since only the owning pointers move.
        QProcess* started = process.get();
        mDaemons.push_back(std::move(process));
        return started;
    }

    // Started and serving its name.
    QProcess* startServingDaemon(const QString& appMode = QStringLiteral("record"), int fileSizeBlocks = 0)
    {
        // The wait also ends when the daemon exits, so a failed start shows at once in the state
        // check and not after the whole wait. The name is looked up on the normal session bus, so
        // a daemon on another bus needs startDaemon() and a wait of its own.
        QProcess* process = startDaemon(appMode, {}, fileSizeBlocks);
        EXPECT_TRUE(qvtest::waitUntil([&] {
            return process->state() == QProcess::NotRunning
                || QDBusConnection::sessionBus().interface()->isServiceRegistered(mBusName).value();
        }));
        EXPECT_EQ(process->state(), QProcess::Running);
        return process;
    }

    // True means only that the process ended within 10 seconds. How it ended is for the caller to
    // check through exitStatus() and exitCode().
    static bool stopWith(QProcess* process, int sig)
    {
        ::kill(pid_t(process->processId()), sig);
        return process->waitForFinished(10000);
    }

    // A refusal or a time-out comes back as a message of type ErrorMessage, so callers check the
    // type before they use the reply.
    QDBusMessage call(const QString& method, const QVariantList& arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(
            mBusName, QVScheduleDaemonProtocol::kObjectPath, QVScheduleDaemonProtocol::kInterfaceName, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000);
    }

    // With launch set, the daemon is asked to start the application at once, even if nothing is
    // due. Sending a list also gives control of the schedule back to the daemon.
    QDBusMessage set(const WireList& entries, bool launch)
    {
        return call(
            QVScheduleDaemonProtocol::kSetScheduleDownLoadArrayAndLaunch, { QVariant::fromValue(entries), launch });
    }

    // Accepted only from the connection that holds the schedule, which means after get().
    QDBusMessage update(const WireList& entries)
    {
        return call(QVScheduleDaemonProtocol::kUpdateSDArray, { QVariant::fromValue(entries) });
    }

    // More than a read: the daemon hands the schedule to this connection, and from then on it
    // accepts update() from here. A test that needs the daemon to stay in control must not call
    // this in between.
    WireList get()
    {
        const QDBusReply<WireList> reply = call(QVScheduleDaemonProtocol::kGetScheduleDownloadArray);
        EXPECT_TRUE(reply.isValid()) << qPrintable(reply.error().message());
        return reply.value();
    }

    QString logPath() const { return mHome + QStringLiteral("/launches.log"); }
    // Written out here and not taken from the protocol header, so a changed marker name shows up
    // as a failing test.
    QString markerPath() const { return mRuntime + QStringLiteral("/zerathArg"); }
    QString scheduleFile() const
    {
        return mHome + QStringLiteral("/Documents/Quorvel User Data/ScheduledDownload.xml");
    }

    // An empty kind returns every event, and a missing log means that nothing has started yet. A
    // line that is only half written does not parse and is left out; a later poll finds it
    // complete.
    QList<QJsonObject> events(const QString& kind = {}) const
    {
        QList<QJsonObject> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (!event.isEmpty() && (kind.isEmpty() || event.value(QStringLiteral("event")).toString() == kind))
                result.append(event);
        }
        return result;
    }
    qsizetype launches() const { return events(QStringLiteral("start")).size(); }

    QTemporaryDir mDir;
    QString mHome;
    QString mRuntime;
    QString mInstall;
    QString mBusName;
    // Declared after mDir and so destroyed before it: the processes are gone by the time the
    // temporary folder is removed.
    std::vector<std::unique_ptr<QProcess>> mDaemons;
};

TEST_F(DaemonProcess, HandsTheListBackAndForth)
{
    startServingDaemon();
    const WireList first = farList();
    ASSERT_EQ(set(first, false).type(), QDBusMessage::ReplyMessage);

    // While the daemon holds the schedule, updates are refused, with a reason.
    const WireList other { wire(QStringLiteral("other"), 16, { fromNow(std::chrono::hours(48)) }) };
    const QDBusMessage refused = update(other);
    ASSERT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), QVScheduleDaemonProtocol::kErrorNotInControl);
    // Shows that the refused update changed nothing, and takes the schedule, which the next update
    // needs.
    EXPECT_EQ(get(), first);

    // Once taken, updates from the connection holding it replace the list; dates come back in order.
    const QDateTime later = fromNow(std::chrono::hours(100));
    const WireList unordered { wire(QStringLiteral("other"), 16, { later, later.addDays(-2), later.addDays(3) }) };
    ASSERT_EQ(update(unordered).type(), QDBusMessage::ReplyMessage);
    const WireList back = get();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].key, QStringLiteral("other"));
    // Sent as day 0, -2 and +3, the dates come back as -2, 0 and +3.
    EXPECT_EQ(back[0].dates,
        (QList<qint64> {
            later.addDays(-2).toMSecsSinceEpoch(), later.toMSecsSinceEpoch(), later.addDays(3).toMSecsSinceEpoch() }));

    // Handing back an empty list arms nothing and launches nothing.
    ASSERT_EQ(set({}, false).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(get().isEmpty());
    EXPECT_EQ(launches(), 0);
}

TEST_F(DaemonProcess, RefusesBadCallsAndKeepsServing)
{
    QProcess* daemon = startServingDaemon();
    const WireList good = farList();
    ASSERT_EQ(set(good, false).type(), QDBusMessage::ReplyMessage);

    // Each of these lists breaks a single rule: one date too many, a time no date can hold, a
    // negative option, or a key one character too long.
    WireList tooManyDates { wire(QStringLiteral("k"), 8, {}) };
    tooManyDates[0].dates.fill(
        fromNow(std::chrono::hours(1)).toMSecsSinceEpoch(), QVScheduleDaemonProtocol::kMaxDatesPerEntry + 1);
    WireList outOfRange { wire(QStringLiteral("k"), 8, {}) };
    outOfRange[0].dates = { std::numeric_limits<qint64>::max() };
    const WireList badOption { wire(QStringLiteral("k"), -8, {}) };
    const WireList longKey { wire(QString(QVScheduleDaemonProtocol::kMaxKeyLength + 1, QLatin1Char('k')), 8, {}) };
    for (const WireList& bad : { tooManyDates, outOfRange, badOption, longKey }) {
        // Sent with launch set, so a daemon that acted before checking the list would show up as a
        // launch at the end of the test.
        const QDBusMessage reply = set(bad, true);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    }
    // Arguments of the wrong types, too few of them, and a method that does not exist.
    const QList<QVariantList> wrongShapes { { QStringLiteral("not a list"), true }, { QVariant::fromValue(good) },
        { 42 } };
    for (const QVariantList& arguments : wrongShapes)
        EXPECT_EQ(call(QVScheduleDaemonProtocol::kSetScheduleDownLoadArrayAndLaunch, arguments).type(),
            QDBusMessage::ErrorMessage);
    EXPECT_EQ(call(QStringLiteral("launchSomethingElse")).type(), QDBusMessage::ErrorMessage);

    EXPECT_EQ(daemon->state(), QProcess::Running);
    // The list set at the start is still the one in force, so none of the refused calls replaced
    // it, even in part.
    EXPECT_EQ(get(), good);
    EXPECT_EQ(launches(), 0);
}

TEST_F(DaemonProcess, DueEntryLaunchesTheApplicationOnceWithTheMarker)
{
    startServingDaemon(QStringLiteral("record"));
    // Due shortly: the daemon arms its timer, then leaves the marker and starts the application hidden.
    ASSERT_EQ(
        set({ wire(QStringLiteral("soon"), 4, { fromNow(2s) }), wire(QStringLiteral("later"), 4, {}) }, false).type(),
        QDBusMessage::ReplyMessage);
    // The entry is due between one and two seconds after it was made, because fromNow() drops the
    // fraction: at 10:00:00.9 it gives 10:00:02, which is 1.1 s away. A launch seen here would
    // have come too early.
    EXPECT_EQ(launches(), 0);
    ASSERT_TRUE(qvtest::waitUntil([&] { return launches() == 1; }, 15s));
    const QJsonObject start = events(QStringLiteral("start")).constFirst();
    EXPECT_TRUE(start.value(QStringLiteral("marker")).toBool());
    EXPECT_EQ(
        start.value(QStringLiteral("args")).toVariant().toStringList(), QStringList { QStringLiteral("--hidden") });
    // In "record" mode the application exits without connecting, so nothing has taken the marker
    // away.
    EXPECT_TRUE(QFileInfo::exists(markerPath()));
    // The timer is dropped after the launch: no second start follows.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return launches() == 1; }, 600ms)) << launches() << " starts";
}

TEST_F(DaemonProcess, AnotherConnectionsUpdateIsRefused)
{
    startServingDaemon();
    const WireList mine = farList();
    ASSERT_EQ(set(mine, false).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(get(), mine); // this connection now holds the schedule

    // Connection names are shared within the whole program, so the test's own bus name is used to
    // keep this one unique.
    const QString otherName = QStringLiteral("daemon-test-other-%1").arg(mBusName);
    {
        // A second connection has its own address on the bus, so the daemon sees it as another
        // caller although it comes from the same process. The block ends its use before
        // disconnectFromBus() closes it.
        QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, otherName);
        QDBusMessage message = QDBusMessage::createMethodCall(mBusName, QVScheduleDaemonProtocol::kObjectPath,
            QVScheduleDaemonProtocol::kInterfaceName, QVScheduleDaemonProtocol::kUpdateSDArray);
        message << QVariant::fromValue(WireList { wire(QStringLiteral("theirs"), 4, { fromNow(60s) }) });
        const QDBusMessage reply = other.call(message, QDBus::Block, 10000);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), QVScheduleDaemonProtocol::kErrorNotInControl);
    }
    QDBusConnection::disconnectFromBus(otherName);
    // The holder's own update still goes through.
    const WireList changed { wire(QStringLiteral("changed"), 16, { fromNow(std::chrono::hours(30)) }) };
    EXPECT_EQ(update(changed).type(), QDBusMessage::ReplyMessage);
    // Also shows that the refused list under "theirs" left no trace.
    EXPECT_EQ(get(), changed);
}

TEST_F(DaemonProcess, TenDueCallsStartTheApplicationOnce)
{
    startServingDaemon(QStringLiteral("record"));
    // An hour overdue, so each of the calls below gives the daemon a reason to start the
    // application right away.
    const WireList due { wire(QStringLiteral("overdue"), 8, { fromNow(-3600s) }) };
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(set(due, false).type(), QDBusMessage::ReplyMessage);
    // Waits for one or more starts and not for exactly one, so that a wrong second start fails the
    // count below and not this wait.
    ASSERT_TRUE(qvtest::waitUntil([&] { return launches() >= 1; }, 15s));
    // The started application has not connected, so no call started a second copy, nor does a later one.
    ASSERT_EQ(set(due, false).type(), QDBusMessage::ReplyMessage);
    // Starts are detached: give a wrong second one time to show.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return launches() == 1; }, 600ms)) << launches() << " starts";
}

TEST_F(DaemonProcess, MarkerIsDeletedWhenTheApplicationConnects)
{
    startServingDaemon(QStringLiteral("connect"));
    ASSERT_EQ(
        set({ wire(QStringLiteral("overdue"), 8, { fromNow(-3600s) }) }, false).type(), QDBusMessage::ReplyMessage);
    // The application logs "got" only after the daemon's reply has reached it. The marker check
    // below therefore needs no wait: the daemon has to delete the marker by the time it answers.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !events(QStringLiteral("got")).isEmpty(); }, 15s));
    // The marker was there when the application started and is gone once it has connected, which
    // covers both ends of its life.
    EXPECT_TRUE(events(QStringLiteral("start")).constFirst().value(QStringLiteral("marker")).toBool());
    const QJsonObject got = events(QStringLiteral("got")).constFirst();
    EXPECT_TRUE(got.value(QStringLiteral("ok")).toBool());
    EXPECT_EQ(got.value(QStringLiteral("keys")).toVariant().toStringList(), QStringList { QStringLiteral("overdue") });
    EXPECT_FALSE(QFileInfo::exists(markerPath()));
    // The application holds the schedule and stays alive: the daemon neither relaunches nor takes it back.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return launches() == 1 && !QFileInfo::exists(markerPath()); }, 900ms))
        << launches() << " starts";
}

TEST_F(DaemonProcess, AliveCheckTakesControlBackFromAVanishedApplication)
{
    startServingDaemon(QStringLiteral("connect-and-exit"));
    ASSERT_EQ(set({ wire(QStringLiteral("overdue"), 8, { fromNow(-60s) }) }, false).type(), QDBusMessage::ReplyMessage);
    // The application takes the list and vanishes; the alive check notices, takes the schedule back, finds
    // the first entry still due and starts the application again, marker and all.
    ASSERT_TRUE(qvtest::waitUntil([&] { return launches() >= 2; }, 20s));
    const QList<QJsonObject> starts = events(QStringLiteral("start"));
    EXPECT_TRUE(starts.at(1).value(QStringLiteral("marker")).toBool());
    // The second start may not have logged its list yet, so only one such event is certain.
    EXPECT_GE(events(QStringLiteral("got")).size(), 1);
}

TEST_F(DaemonProcess, RelaunchesWithoutMarkerWhenAsked)
{
    startServingDaemon(QStringLiteral("record"));
    // Nothing in this list is due for a year, so a start can only come from the launch flag. Such
    // a start leaves no marker, which sets it apart from one made for a due entry.
    ASSERT_EQ(set(farList(), true).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(qvtest::waitUntil([&] { return launches() == 1; }, 15s));
    EXPECT_FALSE(events(QStringLiteral("start")).constFirst().value(QStringLiteral("marker")).toBool());
    EXPECT_FALSE(QFileInfo::exists(markerPath()));
}

TEST_F(DaemonProcess, ScheduleFileSurvivesAKillAndAQuit)
{
    QProcess* first = startServingDaemon();
    const WireList list = farList();
    ASSERT_EQ(set(list, false).type(), QDBusMessage::ReplyMessage);
    // Written when the list changed, so even a daemon killed outright keeps it.
    ASSERT_TRUE(QFileInfo::exists(scheduleFile()));
    // SIGKILL cannot be caught, so the daemon gets no chance to write anything on its way out.
    ASSERT_TRUE(stopWith(first, SIGKILL));

    QProcess* second = startServingDaemon();
    // Besides checking the list read from the file, this takes the schedule, without which the
    // update below would be refused.
    EXPECT_EQ(get(), list);
    const WireList changed { wire(QStringLiteral("changed"), 16, { fromNow(std::chrono::hours(30)) }) };
    ASSERT_EQ(update(changed).type(), QDBusMessage::ReplyMessage);
    // A termination signal ends the daemon through its normal quit path.
    ASSERT_TRUE(stopWith(second, SIGTERM));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    // Read straight from the file, with no daemon in between, so it shows what the quit left on
    // disk.
    EXPECT_EQ(QVScheduleDaemonProtocol::toWire(QVScheduleFile::read(scheduleFile())), changed);

    startServingDaemon();
    EXPECT_EQ(get(), changed);
    // The daemon has to answer the call before it ends; the exit itself is awaited separately.
    ASSERT_EQ(call(QVScheduleDaemonProtocol::kQuit).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(mDaemons.back()->waitForFinished(10000));
    EXPECT_EQ(mDaemons.back()->exitCode(), 0);
}

TEST_F(DaemonProcess, AFileSizeLimitFailsTheWriteNotTheDaemon)
{
    QProcess* daemon = startServingDaemon(QStringLiteral("record"), 1);
    // Far longer than the limit's 1 KiB as a file.
    const QDateTime year = fromNow(std::chrono::hours(24 * 365));
    WireList list;
    // The 60 keys alone take 10 x 27 + 50 x 28 = 1670 characters, so the file passes 1024 bytes
    // whatever form the dates take.
    for (int i = 0; i < 60; ++i)
        list.append(wire(QStringLiteral("aggregate-with-a-long-key-%1").arg(i), 8, { year, year.addDays(i + 1) }));
    // Writing past the limit raises SIGXFSZ, which by default ends the process. A reply shows that
    // the daemon got past it and met the failure as an ordinary write error.
    ASSERT_EQ(set(list, false).type(), QDBusMessage::ReplyMessage) << "the daemon did not live through the write";
    // The list is served from memory, so a failed write does not lose it while the daemon runs.
    EXPECT_EQ(get(), list);
    EXPECT_FALSE(QFileInfo::exists(scheduleFile())) << "a file cut short at the limit was kept";
    // The quit path writes the file again, fails again, and still ends normally.
    ASSERT_TRUE(stopWith(daemon, SIGTERM));
    EXPECT_EQ(daemon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon->exitCode(), 0);
}

TEST_F(DaemonProcess, QuitsWhenTheInstallationGoesToTheTrash)
{
    QProcess* daemon = startServingDaemon();
    const WireList list = farList();
    ASSERT_EQ(set(list, false).type(), QDBusMessage::ReplyMessage);

    // A rename is not a trip to the Trash; the daemon follows the folder under its new name.
    const QString renamed = mHome + QStringLiteral("/Quorvel Renamed");
    // The daemon was told to watch the old path, so it must neither take the vanished name for a
    // removal nor lose sight of the folder.
    ASSERT_TRUE(QDir().rename(mInstall, renamed));
    ASSERT_TRUE(qvtest::staysTrueFor([&] { return daemon->state() == QProcess::Running; }, 500ms))
        << "the daemon quit after a rename";

    const QString trash = mHome + QStringLiteral("/.local/share/Trash/files");
    // The Trash lies under the test's own home, which is the HOME the daemon was started with.
    ASSERT_TRUE(QDir().mkpath(trash));
    ASSERT_TRUE(QDir().rename(renamed, trash + QStringLiteral("/Quorvel")));
    // No signal or call is sent; the move alone has to end the daemon, and through the path that
    // saves the list.
    ASSERT_TRUE(daemon->waitForFinished(10000));
    EXPECT_EQ(daemon->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(daemon->exitCode(), 0);
    EXPECT_EQ(QVScheduleDaemonProtocol::toWire(QVScheduleFile::read(scheduleFile())), list);
}

TEST_F(DaemonProcess, QuitsWhenItsSessionBusGoesAway)
{
    // A bus of this test's own, so ending it ends no other program's session.
    QProcess bus;
    // With --nofork the bus stays this test's own child, so terminate() reaches it. The address
    // goes to standard output, where the test reads it as the first line.
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    ASSERT_TRUE(bus.waitForStarted(5000));
    // Waits for a whole line, since a part of the address would be of no use to connect with.
    ASSERT_TRUE(qvtest::waitUntil([&] { return bus.canReadLine(); }));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    const QString connectionName = QStringLiteral("daemon-test-private-%1").arg(mBusName);
    {
        QDBusConnection mine = QDBusConnection::connectToBus(address, connectionName);
        ASSERT_TRUE(mine.isConnected()) << qPrintable(mine.lastError().message());
        // Only the daemon's environment is given the private address; this program's own session
        // connection stays as it was.
        QProcess* daemon = startDaemon(QStringLiteral("record"), address);
        // The same wait as in startServingDaemon(), but the name is asked for over the private
        // bus, the only one that knows it.
        ASSERT_TRUE(qvtest::waitUntil([&] {
            return daemon->state() == QProcess::NotRunning || mine.interface()->isServiceRegistered(mBusName).value();
        }));
        ASSERT_EQ(daemon->state(), QProcess::Running);
        QDBusMessage message = QDBusMessage::createMethodCall(mBusName, QVScheduleDaemonProtocol::kObjectPath,
            QVScheduleDaemonProtocol::kInterfaceName, QVScheduleDaemonProtocol::kSetScheduleDownLoadArrayAndLaunch);
        const WireList list = farList();
        message << QVariant::fromValue(list) << false;
        ASSERT_EQ(mine.call(message, QDBus::Block, 10000).type(), QDBusMessage::ReplyMessage);

        // Stopped only after the reply to the call, so the daemon surely had the list before its
        // bus went away.
        bus.terminate();
        ASSERT_TRUE(bus.waitForFinished(5000));
        // It ends through its normal quit path: the list stays in the schedule file for the next session.
        ASSERT_TRUE(daemon->waitForFinished(15000)) << "the daemon outlived its session bus";
        EXPECT_EQ(daemon->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(daemon->exitCode(), 0);
        EXPECT_EQ(QVScheduleDaemonProtocol::toWire(QVScheduleFile::read(scheduleFile())), list);
    }
    // Called after the block, when the local connection object no longer uses the name.
    QDBusConnection::disconnectFromBus(connectionName);
}

TEST_F(DaemonProcess, SecondDaemonOnTheSameNameGivesUp)
{
    startServingDaemon();
    // startServingDaemon() would not do here: it would find the name registered by the first
    // daemon and take the second for a working one.
    QProcess* second = startDaemon();
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 1);
}

} // namespace
