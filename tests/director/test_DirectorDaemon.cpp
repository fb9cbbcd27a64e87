// The director against the real QVScheduleDaemon program on the session bus (each test its own bus name, home and
// runtime folder): the list the daemon holds reaches the director, every change reaches the daemon, and the list
// goes back at the end; a daemon that starts late or restarts is taken over at the next mirroring.

#include "director/DirectorTestKit.h"
#include "schedule/PrivateBus.h"
#include "support/TestUtil.h"

#include "core/QVFavoriteAggregate.h"
#include "core/QVScheduleDaemonClient.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVScheduleDownloadDirector.h"
#include "core/SleepNotificationHandler.h"
#include "core/contract/QVSmartFolderRules.h"
#include "daemon/QVScheduleFile.h"
#include "platform/AppPaths.h"
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace directortest;
using namespace std::chrono_literals;
namespace P = QVScheduleDaemonProtocol;
namespace R = QVSmartFolderRules;

namespace {

// Qt keeps connections by name for the whole process, so SetUp opens this one and TearDown has to
// remove it before the next test opens it again.
const QString kSeedConnection = QStringLiteral("director-test-seed");

// Whole seconds ahead (the daemon's file keeps no more), far enough that nothing falls due.
QDateTime ahead(int days)
{
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + qint64(days) * 86400);
}

// Gives each test a temporary home, a bus name and a second bus connection, and starts daemons and
// a director on request. The order is up to the test: a director made before startDaemon finds
// nobody at the name and begins with its own empty list. TearDown also runs after a skipped or
// failed SetUp, so it copes with members that were never filled.
class DirectorWithDaemon : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS") || !QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "No session bus: run the director's daemon tests under dbus-run-session";
        P::registerTypes();
        ASSERT_TRUE(mDir.isValid());
        mHome = mDir.path();
        mRuntime = mHome + QStringLiteral("/runtime");
        // The XDG base directory specification wants the runtime folder open to its owner alone,
        // so it is created here and then narrowed to mode 0700.
        ASSERT_TRUE(QDir().mkpath(mRuntime));
        ::chmod(QFile::encodeName(mRuntime).constData(), 0700);
        ASSERT_TRUE(QDir().mkpath(mHome + QStringLiteral("/Quorvel")));
        // The process id keeps test programs running side by side apart, and the counter keeps the
        // tests within one program apart.
        static int counter = 0;
        mBusName
            = QStringLiteral("org.quorvel.test.director%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        // A connection of its own has its own unique name on the bus, so the daemon sees its calls
        // as coming from someone other than the director, which uses the shared session
        // connection.
        mSeed = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, kSeedConnection));
    }

    void TearDown() override
    {
        // The director goes first, while the daemon still runs, because its end hands the list
        // back over the bus.
        mDirector.reset();
        for (const auto& process : mDaemons) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        // Programs the daemon launched are not children of this test, so their process ids come
        // from the log they write. The log is read after the daemons are dead, when they can
        // launch no more.
        for (const QJsonObject& event : events())
            ::kill(pid_t(event.value(QStringLiteral("pid")).toInteger()), SIGKILL);
        // Qt closes a named connection once the last QDBusConnection object for it is gone, so the
        // test's own handle is dropped before the name is removed.
        mSeed.reset();
        QDBusConnection::disconnectFromBus(kSeedConnection);
    }

    // Returns once the daemon owns its bus name, so a test can call it straight away. The fixture
    // keeps ownership of the process; the returned pointer is for looking and killing. A second
    // call after the first daemon died uses the same home and bus name, which is how a restart is
    // played.
    QProcess* startDaemon()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The daemon finds its schedule file below HOME, so this keeps it in the temporary folder,
        // where keysInScheduleFile reads it.
        env.insert(QStringLiteral("HOME"), mHome);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), mRuntime);
        env.insert(QStringLiteral("QUORVEL_FAKE_APP_LOG"), logPath());
        env.insert(QStringLiteral("QUORVEL_FAKE_APP_MODE"), QStringLiteral("record"));
        env.insert(QString::fromLatin1(P::kBusNameEnvironment), mBusName);
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString bin = QCoreApplication::applicationDirPath();
        process->start(AppPaths::programDir() + QStringLiteral("/bin/QVScheduleDaemon"),
            { QStringLiteral("--app"), bin + QStringLiteral("/quorvel_fake_scheduled_app"), QStringLiteral("--watch"),
                mHome + QStringLiteral("/Quorvel"), QStringLiteral("--bus-name"), mBusName,
                QStringLiteral("--relaunch-delay-ms"), QStringLiteral("100") });
        EXPECT_TRUE(process->waitForStarted(5000));
        // A daemon that exits early ends the wait too, instead of using up the whole time-out; the
        // check after it tells the two outcomes apart.
        EXPECT_TRUE(qvtest::waitUntil([&] {
            return process->state() == QProcess::NotRunning
                || QDBusConnection::sessionBus().interface()->isServiceRegistered(mBusName).value();
        }));
        EXPECT_EQ(process->state(), QProcess::Running);
        QProcess* started = process.get();
        mDaemons.push_back(std::move(process));
        return started;
    }

    // The director takes the daemon's list while it is constructed, so seeding comes before this
    // call. No clock is set, hence the tests use dates days ahead. The reference is valid until
    // mDirector is reset. A second call would build the new director before the old one is
    // destroyed, so reset first.
    QVScheduleDownloadDirector& makeDirector()
    {
        QVScheduleDownloadDirector::Options options;
        options.daemon = std::make_shared<QVScheduleDaemonClient>(QDBusConnection::sessionBus(), mBusName);
        options.startDownload = [this](const QString& key) { started.append(key); };
        // No connection was ever opened under this name, which gives a disconnected one: real
        // sleep and wake signals of the machine cannot reach the director.
        options.wakeBus = QDBusConnection(QStringLiteral("quorvel-no-bus"));
        mDirector = std::make_unique<QVScheduleDownloadDirector>(nullptr, std::move(options));
        return *mDirector;
    }

    // The daemon called from a connection of its own, as another program would.
    QDBusMessage seedCall(const QString& method, const QVariantList& arguments)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(mBusName, P::kObjectPath, P::kInterfaceName, method);
        message.setArguments(arguments);
        // Blocks without running the event loop, so anything the daemon sends to the director
        // meanwhile is handled later, usually inside a waitUntil. An error comes back as a message
        // of type ErrorMessage.
        return mSeed->call(message, QDBus::Block, 10000);
    }
    // Uses the hand-back call with launch false, so the daemon gets a list without starting the
    // application. A failed ASSERT here leaves this helper alone; the test goes on.
    void seedList(const QList<QVScheduleDownload>& entries)
    {
        ASSERT_EQ(
            seedCall(P::kSetScheduleDownLoadArrayAndLaunch, { QVariant::fromValue(P::toWire(entries)), false }).type(),
            QDBusMessage::ReplyMessage);
    }
    // Not a plain read: the get moves control of the schedule to the seed connection, and a
    // director that held it has its next update refused. A failed call is recorded as a test
    // failure and gives an empty list.
    QList<QVScheduleDownload> takeList()
    {
        const QDBusReply<P::WireList> reply = seedCall(P::kGetScheduleDownloadArray, {});
        EXPECT_TRUE(reply.isValid()) << qPrintable(reply.error().message());
        return P::fromWire(reply.value()).value_or(QList<QVScheduleDownload> {});
    }

    // What the daemon wrote to its schedule file (it writes after every change it takes).
    QStringList keysInScheduleFile() const
    {
        return keysOf(
            QVScheduleFile::read(mHome + QStringLiteral("/Documents/Quorvel User Data/") + QVScheduleFile::fileName()));
    }

    // Plays the user scheduling a collection: it puts one "download later" action on a new
    // favorites collection and posts the notification the director listens to. The repeat is one
    // of the kDownload values of an action, not the kSchedule bits that entry takes.
    void schedule(const QString& key, int repeat, const QDateTime& time)
    {
        auto favorites = std::make_shared<QVFavoriteAggregate>();
        favorites->setInfo({ { kAggrKey, key }, { kAggrType, QVAggregate::kFavoriteAggregate } });
        favorites->addAggregateAttributeForKey(QVariantList { QVariantMap { { R::kActionKey, R::kActionDownloadLater },
                                                   { R::kDownloadOptionKey, repeat }, { R::kDownloadTime, time } } },
            R::kActions);
        // A QVariant is read back by its exact type, so the pointer is cast to the base class
        // before it is wrapped.
        NotificationCenter::defaultCenter().post(kQVScheduleDidCreateNotification, {},
            { { kScheduleAggregate, QVariant::fromValue(std::static_pointer_cast<QVAggregate>(favorites)) } });
    }

    QString logPath() const { return mHome + QStringLiteral("/launches.log"); }
    // One JSON object per line, written by the fake application. With no log file the result is
    // empty, which the tests read as "nothing was launched".
    QList<QJsonObject> events() const
    {
        QList<QJsonObject> result;
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return result;
        for (const QByteArray& line : log.readAll().split('\n')) {
            // The empty piece after the last newline and a line still being written do not parse;
            // both give an empty object and are passed over.
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (!event.isEmpty())
                result.append(event);
        }
        return result;
    }

    // Declared first and so destroyed last: the folder is removed after the members that use it
    // are gone.
    QTemporaryDir mDir;
    QString mHome;
    QString mRuntime;
    QString mBusName;
    std::unique_ptr<QDBusConnection> mSeed;
    std::vector<std::unique_ptr<QProcess>> mDaemons;
    std::unique_ptr<QVScheduleDownloadDirector> mDirector;
    // Keys the director asked to download. Its callback writes here through this, so the director
    // must not outlive the fixture; TearDown resets it first.
    QStringList started;
};

TEST_F(DirectorWithDaemon, TheListGoesToTheDirectorAndEveryChangeBackToTheDaemon)
{
    startDaemon();
    // Seeded against the date order, 30 days before 10, so the comparison below also proves that
    // the director sorts by the first date.
    const QList<QVScheduleDownload> seeded { entry(QStringLiteral("weekly"), R::kScheduleWeekly, { ahead(30) }),
        entry(QStringLiteral("monthly"), R::kScheduleMonthly, { ahead(10), ahead(90) }) };
    seedList(seeded);

    QVScheduleDownloadDirector& director = makeDirector();
    ASSERT_TRUE(director.isDaemonConnected());
    EXPECT_EQ(director.scheduleDownloads(), (QList<QVScheduleDownload> { seeded[1], seeded[0] }));

    // 20 days ahead falls between monthly at 10 and weekly at 30, so the new key belongs in the
    // middle.
    schedule(QStringLiteral("Fav"), R::kDownloadDaily, ahead(20));
    EXPECT_TRUE(qvtest::waitUntil([&] {
        return keysInScheduleFile()
            == QStringList { QStringLiteral("monthly"), QStringLiteral("Fav"), QStringLiteral("weekly") };
    }));
    NotificationCenter::defaultCenter().post(
        QStringLiteral("QVScheduleDidRemoveNotification"), {}, { { kAggrKey, QStringLiteral("weekly") } });
    EXPECT_TRUE(qvtest::waitUntil([&] {
        return keysInScheduleFile() == QStringList { QStringLiteral("monthly"), QStringLiteral("Fav") };
    }));

    // At the end the daemon gets the list back, exactly, and holds the schedule again: nothing is launched.
    const QList<QVScheduleDownload> last = director.scheduleDownloads();
    mDirector.reset();
    EXPECT_EQ(takeList(), last);
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DirectorWithDaemon, ADaemonThatStartsLaterIsTakenOverAtTheNextMirroring)
{
    // What the daemon will read at its start.
    ASSERT_TRUE(QVScheduleFile::write({ entry(QStringLiteral("kept by the daemon"), R::kScheduleDaily, { ahead(3) }) },
        mHome + QStringLiteral("/Documents/Quorvel User Data/") + QVScheduleFile::fileName()));

    // Nobody owns the bus name yet, so the director starts unconnected and keeps what is scheduled
    // in its own list.
    QVScheduleDownloadDirector& director = makeDirector();
    EXPECT_FALSE(director.isDaemonConnected());
    schedule(QStringLiteral("Fav"), R::kDownloadWeekly, ahead(2));
    EXPECT_EQ(keysOf(director.scheduleDownloads()), QStringList { QStringLiteral("Fav") });

    startDaemon();
    // One full round of idle calls brings exactly one mirroring, which finds the daemon and merges
    // both lists: Fav at 2 days comes before the daemon's entry at 3.
    for (int call = 0; call < QVScheduleDownloadDirector::kIdleCallsPerUpdate; ++call)
        director.onIdleTask();
    EXPECT_TRUE(director.isDaemonConnected());
    const QStringList both { QStringLiteral("Fav"), QStringLiteral("kept by the daemon") };
    EXPECT_EQ(keysOf(director.scheduleDownloads()), both);
    EXPECT_TRUE(qvtest::waitUntil([&] { return keysInScheduleFile() == both; }));

    // The daemon restarts: it has forgotten that we hold the schedule, so the director takes it over again.
    QProcess* first = mDaemons.back().get();
    first->kill();
    first->waitForFinished(5000);
    // The loss of the bus name arrives as an event, so the director learns of it only while the
    // wait runs the event loop.
    EXPECT_TRUE(qvtest::waitUntil([&] { return !director.isDaemonConnected(); }));
    startDaemon();
    // This time a change, not an idle round, brings the takeover. It happens inside the post,
    // which is why the next check needs no wait.
    schedule(QStringLiteral("Later"), R::kDownloadMonthly, ahead(40));
    EXPECT_TRUE(director.isDaemonConnected());
    EXPECT_TRUE(qvtest::waitUntil([&] {
        return keysInScheduleFile()
            == QStringList { QStringLiteral("Fav"), QStringLiteral("kept by the daemon"), QStringLiteral("Later") };
    }));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DirectorWithDaemon, RelaunchModeHasTheDaemonStartTheApplicationAgain)
{
    startDaemon();
    // Five days ahead, so nothing is due and a launch can come only from the relaunch flag.
    seedList({ entry(QStringLiteral("far"), R::kScheduleOnce, { ahead(5) }) });
    QVScheduleDownloadDirector& director = makeDirector();
    ASSERT_TRUE(director.isDaemonConnected());
    // The flag travels with the hand-back in the director's destructor, so it has to be set before
    // the reset.
    director.setRelaunchMode(true);
    mDirector.reset();

    ASSERT_TRUE(qvtest::waitUntil([&] { return !events().isEmpty(); }));
    const QJsonObject start = events().constFirst();
    EXPECT_EQ(start.value(QStringLiteral("event")).toString(), QStringLiteral("start"));
    // A restart, not a due download: no marker.
    EXPECT_FALSE(start.value(QStringLiteral("marker")).toBool());
    // The relaunch did not cost the schedule: the daemon still holds the entry it was handed.
    EXPECT_EQ(keysOf(takeList()), QStringList { QStringLiteral("far") });
}

TEST_F(DirectorWithDaemon, WakingFromSleepChecksTheListAgain)
{
    // A stand-in login manager on a private bus announces the wake.
    qvtest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    // This connection owns the login manager's name and also sends the signal, so the signal comes
    // from the sender a subscriber to that service expects.
    QDBusConnection login = bus.connect();
    ASSERT_TRUE(login.registerService(SleepNotificationHandler::loginService()));
    const auto announceWake = [&] {
        QDBusMessage signal = QDBusMessage::createSignal(SleepNotificationHandler::loginPath(),
            SleepNotificationHandler::loginInterface(), SleepNotificationHandler::sleepSignal());
        // The argument tells the direction: true goes out before sleeping, false after waking.
        signal << false;
        login.send(signal);
    };

    QDateTime clock = QDateTime(QDate(2050, 5, 1), QTime(12, 0), Qt::UTC);
    auto daemon = std::make_shared<FakeDaemon>();
    daemon->held = { entry(QStringLiteral("daily"), R::kScheduleDaily, { clock.addSecs(3600) }) };
    QVScheduleDownloadDirector::Options options;
    // Captured by reference, so setting the local variable later moves the director's time.
    options.clock = [&clock] { return clock; };
    options.daemon = daemon;
    options.startDownload = [this](const QString& key) { started.append(key); };
    options.wakeBus = bus.connect();
    {
        QVScheduleDownloadDirector director(nullptr, std::move(options));
        ASSERT_TRUE(director.sleepChangeNotif()->isInstalled());
        EXPECT_TRUE(started.isEmpty());

        // Slept through the date. The subscription reaches the bus in its own time: wake until it is heard.
        clock = clock.addDays(1);
        // A signal sent before the subscription is in place is lost, so each round announces the
        // wake again and gives it 100 ms to arrive.
        EXPECT_TRUE(qvtest::waitUntil([&] {
            announceWake();
            return qvtest::waitUntil([&] { return !started.isEmpty(); }, 100ms);
        }));
        announceWake();
        // The condition is never true: the call just runs the event loop for 200 ms, so that a
        // wrong second start would have time to show.
        qvtest::waitUntil([] { return false; }, 200ms);
        EXPECT_EQ(started, QStringList { QStringLiteral("daily") });
        // Due on 1 May at 13:00, noticed on 2 May at 12:00: the next daily date is 2 May at 13:00,
        // one hour after the clock.
        EXPECT_EQ(director.scheduleDownloads().constFirst().dateofDownload(), clock.addSecs(3600));
    }
}

TEST_F(DirectorWithDaemon, AnotherConnectionTakingTheScheduleLosesItToTheDirector)
{
    startDaemon();
    QVScheduleDownloadDirector& director = makeDirector();
    ASSERT_TRUE(director.isDaemonConnected());
    schedule(QStringLiteral("Fav"), R::kDownloadDaily, ahead(20));
    ASSERT_TRUE(qvtest::waitUntil([&] { return keysInScheduleFile() == QStringList { QStringLiteral("Fav") }; }));

    // Another program of the user takes the list. The director's next change is refused rather than dropped in
    // silence, and the director takes the schedule back with its change.
    EXPECT_EQ(keysOf(takeList()), QStringList { QStringLiteral("Fav") });
    // The director does not yet know that it lost control. The refusal of this update tells it,
    // and it then takes the list again and sends its own with both keys, all after the post, hence
    // the wait.
    schedule(QStringLiteral("Later"), R::kDownloadMonthly, ahead(40));
    EXPECT_TRUE(qvtest::waitUntil([&] {
        return keysInScheduleFile() == QStringList { QStringLiteral("Fav"), QStringLiteral("Later") };
    }));
    EXPECT_TRUE(director.isDaemonConnected());

    // The other program no longer holds it: its update is refused, with a reason.
    const QDBusMessage refused = seedCall(P::kUpdateSDArray,
        { QVariant::fromValue(P::toWire(
            QList<QVScheduleDownload> { entry(QStringLiteral("intruder"), R::kScheduleOnce, { ahead(1) }) })) });
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), P::kErrorNotInControl);
    // The refused update left no trace in the file, so the daemon turned it down before changing
    // its list.
    EXPECT_EQ(keysInScheduleFile(), (QStringList { QStringLiteral("Fav"), QStringLiteral("Later") }));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(DirectorWithDaemon, WithoutADaemonTheDirectorStartsAndEndsQuickly)
{
    // Nobody serves the name: the calls fail at once rather than waiting for a time-out.
    QVScheduleDaemonClient client(QDBusConnection::sessionBus(), mBusName);
    EXPECT_FALSE(client.getScheduleDownloadArray().has_value());
    EXPECT_FALSE(client.isConnected());
    EXPECT_FALSE(client.updateSDArray({}));
    EXPECT_FALSE(client.setScheduleDownLoadArrayAndLaunch({}, true));
}

} // namespace
