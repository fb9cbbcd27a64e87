// The daemon's controller in-process, without a bus: which entry it looks at, when it launches, and when it
// listens to the application.

#include "daemon/QVSDController.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
        QVSDController::Settings settings;
        settings.appPath = QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel_fake_scheduled_app");
        settings.markerFolder = mDir.path();
        settings.scheduleFilePath = mDir.filePath(QStringLiteral("data/ScheduledDownload.xml"));
        settings.aliveFirst = 1h;
        settings.aliveInterval = 1h;
        mController = std::make_unique<QVSDController>(settings);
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
        QTest::qWait(200);
        return reached && launches() == count;
    }

    QTemporaryDir mDir;
    std::unique_ptr<QVSDController> mController;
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
    const QList<QVScheduleDownload> due { entry(
        QStringLiteral("due"), { QDateTime::currentDateTimeUtc().addSecs(-5) }) };
    mController->setScheduleDownLoadArrayAndLaunch(due, false);
    ASSERT_TRUE(launchesSettleAt(1));
    // The application never connected: a clock step or a wake opens it again while the entry is due.
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(2));

    mController->getScheduleDownloadArray(QStringLiteral(":1.7"));
    mController->timerViolated();
    EXPECT_TRUE(launchesSettleAt(2));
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
