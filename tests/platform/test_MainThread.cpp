/*
 * Exercises the hand-over of work to the main thread, with the thread that runs the tests as main.
 * Posted closures wait in a queue until the main thread handles events, which here happens inside
 * waitUntil. The blocking call instead returns after its closure has run, so a worker using it
 * depends on main still handling events.
 */
#include "platform/MainThread.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <thread>

TEST(MainThread, KnowsWhichThreadIsMain)
{
    EXPECT_TRUE(MainThread::isMainThread());
    // Starts as true so that the false expected below can only come from the worker's own answer.
    bool onWorker = true;
    std::thread worker([&] { onWorker = MainThread::isMainThread(); });
    worker.join();
    EXPECT_FALSE(onWorker);
}

TEST(MainThread, PostFromAWorkerRunsOnMainLater)
{
    QThread* const mainThread = QThread::currentThread();
    std::atomic<QThread*> ranOn { nullptr };
    std::thread worker([&] { MainThread::post([&] { ranOn = QThread::currentThread(); }); });
    worker.join();
    // The worker has already posted and ended, but the main thread has handled no events since, so
    // the closure cannot have run yet.
    EXPECT_EQ(ranOn.load(), nullptr);
    ASSERT_TRUE(qvtest::waitUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), mainThread);
}

TEST(MainThread, PostFromMainIsQueuedInOrder)
{
    QStringList order;
    MainThread::post([&] { order << QStringLiteral("first"); });
    MainThread::post([&] { order << QStringLiteral("second"); });
    // Appended before both posted entries, which shows that post queues its closure even when the
    // caller is already on main.
    order << QStringLiteral("now");
    ASSERT_TRUE(qvtest::waitUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (QStringList { QStringLiteral("now"), QStringLiteral("first"), QStringLiteral("second") }));
}

TEST(MainThread, InvokeAndWaitRunsOnMainBeforeReturning)
{
    QThread* const mainThread = QThread::currentThread();
    QThread* ranOn = nullptr;
    // On the main thread the closure has to run directly, since queueing it and then waiting would
    // block the thread that must run it.
    MainThread::invokeAndWait([&] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, mainThread) << "runs at once on the main thread";

    ranOn = nullptr;
    std::atomic<bool> workerSawResult { false };
    QThread* worker = QThread::create([&] {
        MainThread::invokeAndWait([&] { ranOn = QThread::currentThread(); });
        workerSawResult = ranOn == mainThread;
    });
    worker->start();
    // Polling keeps main handling events while the worker is blocked in invokeAndWait; calling
    // wait() at once would leave both threads waiting for each other.
    ASSERT_TRUE(qvtest::waitUntil([&] { return worker->isFinished(); }));
    // Joins the thread before the delete, because destroying a QThread that is still running
    // aborts the program.
    worker->wait();
    delete worker;
    EXPECT_TRUE(workerSawResult.load());
}
