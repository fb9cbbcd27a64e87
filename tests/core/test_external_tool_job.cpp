/*
 * Runs small shell scripts and fixed programs through Job and the blocking run(), and checks how
 * each run ends and what its RunResult says. The fixture writes its scripts into a temporary
 * directory, where they also leave the files the tests read back. The tests on the main thread
 * start a job and then turn the event loop until finished arrives, since the result comes only
 * with that signal. The last test does the waiting on a worker thread instead and hands the
 * results back through an atomic flag.
 */
#include "core/QVExternalTool.h"

#include "support/StandInProgram.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>

using QVExternalTool::Job;
using QVExternalTool::Options;
using QVExternalTool::RunResult;

namespace {

class ExternalToolJob : public ::testing::Test {
protected:
    QString path(const QString& name) const { return mDir.filePath(name); }

    // A stand-in that starts a child of its own (recording its id in "child") and then sleeps.
    QString sleeperWithChild()
    {
        // The script ends as two processes: the background sleep, whose id goes to "child", and
        // the shell itself, which exec turns into the second sleep under the same process id.
        // Ending only the main program would leave the first one running.
        return qvtest::writeStandIn(path(QStringLiteral("tool")),
            QStringLiteral("sleep 30 & echo $! > '%1'\nexec sleep 30").arg(path(QStringLiteral("child"))));
    }
    // Gives 0 while the file is missing or still empty, so callers can poll for a value above 0.
    qint64 childPid() const
    {
        QFile file(path(QStringLiteral("child")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
    }

    // The spy sees only signals sent after it is made, so the run must not have ended before this
    // call. An earlier finished would be missed and the wait would last its full 20 seconds.
    static RunResult waitForEnd(Job& job)
    {
        QSignalSpy finished(&job, &Job::finished);
        EXPECT_TRUE(finished.wait(20000)) << "the job never finished";
        EXPECT_EQ(finished.size(), 1);
        // After a failed wait a default result is returned, so that the caller's checks still run
        // instead of reading from an empty list.
        return finished.isEmpty() ? RunResult {} : finished.first().first().value<RunResult>();
    }

    QTemporaryDir mDir;
};

} // namespace

// The run's ends: each is reported once, later, with the whole group of processes gone and the loop turning.
TEST_F(ExternalToolJob, TimeOutAndCancelEndTheWholeGroupWithoutBlockingTheLoop)
{
    for (const bool byCancel : { false, true }) {
        SCOPED_TRACE(byCancel ? "cancel" : "time-out");
        // Both passes use the same path. A file left by the first pass would give childPid() an
        // old id before the new script has written its own.
        QFile::remove(path(QStringLiteral("child")));
        const QString tool = sleeperWithChild();
        qvtest::LoopTurns loop;
        bool fired = false;
        QTimer::singleShot(200, [&fired] { fired = true; });

        Job job;
        Options options;
        // The limit of 1000 ms leaves the 200 ms timer time to fire while the program still runs.
        // In the cancel pass nothing but cancel() is expected to end the run.
        options.timeoutMs = byCancel ? 0 : 1000;
        options.stopGraceMs = 300;
        job.start(tool, {}, options);
        // The child's id has to be known before the run ends, or the last check of the pass would
        // ask about process 0.
        ASSERT_TRUE(qvtest::waitUntil([&] { return childPid() > 0; }));
        EXPECT_TRUE(job.isRunning());
        EXPECT_TRUE(qvtest::waitUntil([&] { return fired; }, std::chrono::milliseconds(1500)))
            << "a timer due while the program runs fires";
        if (byCancel)
            job.cancel();
        const RunResult result = waitForEnd(job);

        EXPECT_LT(loop.longestGapMs(), qvtest::kLoopGapLimitMs);
        EXPECT_TRUE(result.started);
        EXPECT_EQ(result.cancelled, byCancel);
        EXPECT_EQ(result.timedOut, !byCancel);
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.errorText.isEmpty());
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(tool)));
        EXPECT_TRUE(qvtest::processGone(childPid())) << "what the program started goes with it";
    }
}

// The watchdog ends a run that goes quiet, never one that shows progress: by its output, or by the growth of
// the file it writes.
TEST_F(ExternalToolJob, TheStallWatchdogEndsOnlyAQuietRun)
{
    const QString written = path(QStringLiteral("out.part"));
    struct Case {
        const char* name;
        QString body;
        QString watched;
    };
    // Both scripts show progress for about 12 x 0.1 = 1.2 s and then go quiet. The second prints
    // nothing, so only the growth of the watched file can keep it alive.
    const Case cases[] = {
        { "output", QStringLiteral("for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo $i; sleep 0.1; done\nexec sleep 30"),
            {} },
        { "growing file",
            QStringLiteral("for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo $i >> '%1'; sleep 0.1; done\nexec sleep 30")
                .arg(written),
            written },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString tool = qvtest::writeStandIn(path(QStringLiteral("tool")), c.body);
        Job job;
        Options options;
        options.stallMs = 600;
        options.watchedFile = c.watched;
        options.stopGraceMs = 0;
        QElapsedTimer clock;
        clock.start();
        job.start(tool, {}, options);
        const RunResult result = waitForEnd(job);
        EXPECT_TRUE(result.stalled);
        EXPECT_FALSE(result.ok());
        // With a 600 ms stall limit, a watchdog that missed the progress would end the run at
        // about 600 ms. One that restarts at each step ends it near 1.2 + 0.6 = 1.8 s, so 1100 ms
        // tells the two apart.
        EXPECT_GE(clock.elapsed(), 1100) << "stopped while it was still making progress";
        EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(tool)));
    }
}

TEST_F(ExternalToolJob, ResultsArriveBySignalWithOutputAndTheErrorTextKept)
{
    const QString tool = qvtest::writeStandIn(
        path(QStringLiteral("tool")), QStringLiteral("echo \"$1\"; echo 'no space left' >&2; exit 3"));
    Job job;
    QByteArray seen;
    QObject::connect(&job, &Job::outputReceived, &job, [&seen](const QByteArray& data) { seen += data; });
    // An argument is one word: no shell reads it.
    job.start(tool, { QStringLiteral("a; rm -rf $HOME") });
    const RunResult result = waitForEnd(job);
    EXPECT_EQ(result.exitCode, 3);
    // A non-zero exit code still counts as the program ending by itself.
    EXPECT_TRUE(result.endedByItself());
    EXPECT_EQ(result.standardOutput, QByteArrayLiteral("a; rm -rf $HOME\n"));
    // The pieces sent while the program ran, joined in order, must equal the output kept in the
    // result.
    EXPECT_EQ(seen, result.standardOutput);
    EXPECT_TRUE(result.errorText.contains(QStringLiteral("no space left"))) << result.errorText.toStdString();
}

TEST_F(ExternalToolJob, AProgramThatCannotStartStillEndsOnceAndLater)
{
    for (const QString& program : { QString(), QStringLiteral("/nonexistent/tool") }) {
        Job job;
        // Made before start(), so that a signal sent from inside start() would be counted by the
        // check below.
        QSignalSpy finished(&job, &Job::finished);
        job.start(program, {});
        EXPECT_EQ(finished.size(), 0) << "never inside start()";
        ASSERT_TRUE(finished.wait(10000));
        const auto result = finished.first().first().value<RunResult>();
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.errorText.isEmpty());
        EXPECT_FALSE(job.isRunning());
    }
}

// The waiting form, for a worker thread that owns the wait: limits hold there too, and input can be fed.
TEST_F(ExternalToolJob, TheWaitingFormOnAWorkerKeepsTheLimitsAndFeedsInput)
{
    const QString tool = qvtest::writeStandIn(path(QStringLiteral("tool")), QStringLiteral("exec sleep 30"));
    RunResult slept;
    RunResult fed;
    std::atomic<bool> done { false }; // hands the results over (the thread's end is Qt's own business)
    QThread* worker = QThread::create([&] {
        Options quiet;
        quiet.stallMs = 300;
        quiet.stopGraceMs = 0;
        slept = QVExternalTool::run(tool, {}, quiet);

        // Made inside the worker's function, so the job belongs to the thread that waits on it.
        // That thread runs no event loop, and the waitFor calls have to do the work.
        Job job;
        Options feeding;
        feeding.feedInput = true;
        job.start(QStringLiteral("/bin/cat"), {}, feeding);
        job.write(QByteArrayLiteral("frame"));
        job.waitForBytesWritten(5000);
        // cat copies its input until the input ends. Without this it would keep running and the
        // wait below would use up its 10 seconds.
        job.closeInput();
        job.waitForFinished(10000);
        fed = job.result();
        // Stored last: once the main thread reads true, it also sees the finished writes to slept
        // and fed.
        done.store(true);
    });
    worker->start();
    ASSERT_TRUE(qvtest::waitUntil([&done] { return done.load(); }, std::chrono::seconds(20)));
    // The flag is set shortly before the thread itself ends, and a QThread must not be deleted
    // while it is still running.
    worker->wait();
    delete worker;
    EXPECT_TRUE(slept.stalled);
    EXPECT_TRUE(qvtest::processGone(qvtest::standInPid(tool)));
    EXPECT_TRUE(fed.ok()) << fed.errorText.toStdString();
    EXPECT_EQ(fed.standardOutput, QByteArrayLiteral("frame"));
}
