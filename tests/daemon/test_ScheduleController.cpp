// The daemon's controller in-process, without a bus: which entry it looks at, when it launches, and when it
// listens to the application.

#include "core/QVTimerChangeNotif.h"
#include "core/QVWallClockTimer.h"
#include "daemon/QVSDController.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

QVScheduleDownload entry(const QString& key, const QList<QDateTime>& dates)
{
    QVScheduleDownload made;
    made.setString(key);
    made.setDownloadOption(8);
    made.setDates(dates);
    return made;
}

class ScheduleController : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // The fake application records each start in the log its environment names.
        qputenv("QUORVEL_FAKE_APP_LOG", QFile::encodeName(log()));
        qputenv("QUORVEL_FAKE_APP_MODE", "record");
        makeController();
    }

    void makeController(std::chrono::milliseconds launchGrace = 1h, const QString& app = {})
    {
        QVSDController::Settings settings;
        settings.appPath = app.isEmpty()
            ? QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel_fake_scheduled_app")
            : app;
        settings.markerFolder = mDir.path();
        settings.scheduleFilePath = mDir.filePath(QStringLiteral("data/ScheduledDownload.xml"));
        settings.aliveFirst = 1h;
        settings.aliveInterval = 1h;
        settings.launchGrace = launchGrace;
        settings.relaunchDelay = 50ms;
        mController.reset();
        mController = std::make_unique<QVSDController>(settings);
    }

    // Clock steps come through an offset of the test's own, whatever the machine's clock does meanwhile.
    void useFakeClockOffset()
    {
        for (QVWallClockTimer* timer :
            { mController->scheduleTimerRef(), mController->timerChangeNotif()->dateChangeEventHandlerRef() })
            timer->setClockOffset([this] { return mOffsetMs; });
    }
    // A step as the kernel reports it: every wall-clock timer of the daemon hears it.
    void stepClock(qint64 byMs)
    {
        mOffsetMs += byMs;
        mController->timerChangeNotif()->dateChangeEventHandlerRef()->clockWasSet();
        mController->scheduleTimerRef()->clockWasSet();
    }

    void TearDown() override
    {
        qunsetenv("QUORVEL_FAKE_APP_LOG");
        qunsetenv("QUORVEL_FAKE_APP_MODE");
    }

    QString log() const { return mDir.filePath(QStringLiteral("launches.log")); }
    QString marker() const { return mDir.filePath(QStringLiteral("zerathArg")); }
    int launches() const
    {
        QFile file(log());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    // Launches are detached processes: wait for the expected count, then make sure no more follow.
    bool launchesSettleAt(int count)
    {
        const bool reached = qvtest::waitUntil([&] { return launches() >= count; });
        return reached && qvtest::staysTrueFor([&] { return launches() == count; }, 200ms);
    }

    QTemporaryDir mDir;
    std::unique_ptr<QVSDController> mController;
    qint64 mOffsetMs = 0;
};

TEST_F(ScheduleController, LooksAtTheFirstEntryOnly)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The second entry is long overdue, but the application keeps the list in order: it is not looked at.
    mController->setScheduleDownLoadArrayAndLaunch(
        { entry(QStringLiteral("first"), { now.addSecs(3600) }), entry(QStringLiteral("second"), { now.addDays(-3) }) },
        false);
    EXPECT_TRUE(launchesSettleAt(0));
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_TRUE(QFileInfo::exists(mDir.filePath(QStringLiteral("data/ScheduledDownload.xml"))));
}

TEST_F(ScheduleController, AnEmptyListArmsAndLaunchesNothing)
{
    mController->applicationDidFinishLaunching(); // no file yet: an empty list
    mController->setScheduleDownLoadArrayAndLaunch({}, false);
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(0));
}

TEST_F(ScheduleController, DueNowOrWithoutDatesLaunchesWithTheMarker)
{
    struct Case {
        const char* name;
        QList<QDateTime> dates;
    };
    const Case cases[] = {
        { "this very second", { QDateTime::currentDateTimeUtc() } },
        { "no date at all", {} },
        { "overdue", { QDateTime::currentDateTimeUtc().addYears(-3) } },
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(marker());
        mController->setScheduleDownLoadArrayAndLaunch({ entry(QStringLiteral("due"), c.dates) }, false);
        EXPECT_TRUE(QFileInfo::exists(marker()));
        EXPECT_TRUE(launchesSettleAt(++expected));
        // The application comes and takes the list, so the next hand-back may start it again.
        mController->getScheduleDownloadArray(QStringLiteral(":1.7"));
    }
}

TEST_F(ScheduleController, ListensToTheApplicationOnlyWhileItHoldsTheSchedule)
{
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(2);
    const QList<QVScheduleDownload> mine { entry(QStringLiteral("mine"), { later }) };
    const QList<QVScheduleDownload> theirs { entry(QStringLiteral("theirs"), { later, later.addDays(1) }) };
    mController->setScheduleDownLoadArrayAndLaunch(mine, false);

    mController->updateSDArray(theirs, QStringLiteral(":1.7")); // nobody holds it yet
    EXPECT_EQ(mController->scheduleDownloads(), mine);
    ASSERT_FALSE(QFile::exists(marker()));
    QFile(marker()).open(QIODevice::WriteOnly);

    EXPECT_EQ(mController->getScheduleDownloadArray(QStringLiteral(":1.7")), mine);
    EXPECT_TRUE(mController->controlWithApp());
    EXPECT_FALSE(QFileInfo::exists(marker())); // the application has seen it

    mController->updateSDArray(theirs, QStringLiteral(":1.99")); // another connection
    EXPECT_EQ(mController->scheduleDownloads(), mine);
    mController->updateSDArray(theirs, QStringLiteral(":1.7"));
    EXPECT_EQ(mController->scheduleDownloads(), theirs);

    mController->setScheduleDownLoadArrayAndLaunch(mine, false);
    EXPECT_FALSE(mController->controlWithApp());
    mController->updateSDArray(theirs, QStringLiteral(":1.7"));
    EXPECT_EQ(mController->scheduleDownloads(), mine);
}

TEST_F(ScheduleController, AClockStepOrWakeRechecksOnlyWhileTheDaemonHoldsTheSchedule)
{
    makeController(2s);
    const QList<QVScheduleDownload> due { entry(
        QStringLiteral("due"), { QDateTime::currentDateTimeUtc().addSecs(-5) }) };
    mController->setScheduleDownLoadArrayAndLaunch(due, false);
    // While the started application may still connect, a re-check starts no second copy.
    EXPECT_TRUE(mController->awaitingApp());
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(1));
    // It never connected: once its grace period is over the marker goes, and a clock step or a wake opens it again
    // while the entry is due.
    ASSERT_TRUE(qvtest::waitUntil([&] { return !mController->awaitingApp(); }));
    EXPECT_FALSE(QFileInfo::exists(marker()));
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(2));
    EXPECT_TRUE(QFileInfo::exists(marker()));

    mController->getScheduleDownloadArray(QStringLiteral(":1.7"));
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(2));
}

TEST_F(ScheduleController, ManyTinyClockStepsChangeNothingAndABigOneRechecks)
{
    makeController(100ms);
    mController->applicationDidFinishLaunching();
    useFakeClockOffset();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    mController->setScheduleDownLoadArrayAndLaunch({ entry(QStringLiteral("due"), { now.addSecs(-5) }) }, false);
    ASSERT_TRUE(launchesSettleAt(1));
    ASSERT_TRUE(qvtest::waitUntil([&] { return !mController->awaitingApp(); }));

    // A time service setting the clock by under a millisecond, over and over: no check, no start.
    for (int i = 0; i < 200; ++i)
        stepClock(i % 2 == 0 ? 1 : -1);
    EXPECT_TRUE(launchesSettleAt(1));
    // A step a person makes is a change: the due entry is looked at again.
    stepClock(-3600 * 1000);
    EXPECT_TRUE(launchesSettleAt(2));

    // Tiny steps while an entry waits in the future leave its timer on its date.
    const QDateTime later = now.addDays(1);
    mController->getScheduleDownloadArray(QStringLiteral(":1.7"));
    mController->setScheduleDownLoadArrayAndLaunch({ entry(QStringLiteral("later"), { later }) }, false);
    for (int i = 0; i < 50; ++i)
        stepClock(i % 2 == 0 ? 1 : -1);
    EXPECT_EQ(mController->scheduleTimerRef()->fireDate(), later);
    EXPECT_TRUE(launchesSettleAt(2));
}

TEST_F(ScheduleController, RepeatedDueCallsStartTheApplicationOnce)
{
    const QList<QVScheduleDownload> due { entry(
        QStringLiteral("due"), { QDateTime::currentDateTimeUtc().addSecs(-60) }) };
    for (int i = 0; i < 10; ++i)
        mController->setScheduleDownLoadArrayAndLaunch(due, false);
    for (int i = 0; i < 10; ++i)
        mController->setScheduleDownLoadArrayAndLaunch({}, true);
    // The asked-for restart comes after a short delay and finds the first start still awaited.
    EXPECT_TRUE(launchesSettleAt(1));
}

TEST_F(ScheduleController, AStartThatFailsLeavesNoMarker)
{
    makeController(1h, mDir.filePath(QStringLiteral("no-such-program")));
    const QList<QVScheduleDownload> due { entry(QStringLiteral("due"), { QDateTime::currentDateTimeUtc() }) };
    mController->setScheduleDownLoadArrayAndLaunch(due, false);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    // Nothing is on its way, so nothing is awaited.
    EXPECT_FALSE(mController->awaitingApp());
}

TEST_F(ScheduleController, ReadsItsFileAtStart)
{
    const QDateTime later = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 86400);
    const QList<QVScheduleDownload> list { entry(QStringLiteral("kept"), { later }) };
    mController->setScheduleDownLoadArrayAndLaunch(list, false);
    mController.reset();

    QVSDController::Settings settings;
    settings.scheduleFilePath = mDir.filePath(QStringLiteral("data/ScheduledDownload.xml"));
    QVSDController again(settings);
    again.applicationDidFinishLaunching();
    EXPECT_EQ(again.scheduleDownloads(), list);
}

} // namespace
