/*
 * Tests the thread pool and its workers: which worker takes a queued request, when a full one puts
 * it back or pre-empts another, how finished requests free their place, and when workers are added
 * or stopped. A request goes from the pool's queue to a worker, which runs its delegate and holds
 * the request until the delegate's progress reads exactly 1.0. Fake delegates let the tests decide
 * when that happens. Because workers run on threads of their own, the tests wait for a state
 * before they check it, and read the queue on the worker's loop where a half-done step would
 * matter.
 */
#include "core/ThreadPool/QVThread.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVPluginContract.h"
#include "support/FakeDelegate.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

using qvtest::FakeDelegate;
using qvtest::FakeResponder;
using qvtest::makeFakeRequest;
using qvtest::waitUntil;

namespace {

// A strategy with just the limits a test cares about left open. The distribution table has 2 rows
// of 1 column, so DISTRIB_ARRAY gets two entries; both are maxWorkers, so the row makes no
// difference. No worker comes from this: each test calls createThreads for the number it starts
// with.
std::shared_ptr<const QVConfigStrategy> strategy(int perWorker, int maxWorkers, bool preempt)
{
    const QVariantMap values {
        { QStringLiteral("MAX_REQ_PER_THREAD"), perWorker },
        { QStringLiteral("REQ_CIELING"), 1000 },
        { QStringLiteral("NUMBER_ROWS"), 2 },
        { QStringLiteral("NUMBER_COLS"), 1 },
        { QStringLiteral("DISTRIB_ARRAY"), QVariantList { maxWorkers, maxWorkers } },
        { QStringLiteral("PRE_EMPT_REQ"), preempt },
    };
    return std::make_shared<const QVConfigStrategy>(values);
}

// A delegate that takes up a place until the test lets it go. It shows the given progress once it
// runs, and setProgress(1.0) or finish() ends it; a given progress of 1.0 counts as finished at
// once.
std::shared_ptr<FakeDelegate> heldDelegate(double progress)
{
    auto delegate = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    delegate->setProgressWhileRunning(progress);
    return delegate;
}

// Runs fn on the worker's thread and waits for its answer.
template <typename Fn> auto onWorker(QVThread& worker, Fn fn) -> decltype(fn())
{
    // The posted lambda uses these locals by reference, so this function must not return before fn
    // has answered; get() sees to that. fn must return a value, as its result is passed to
    // set_value. The checks are EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    std::promise<decltype(fn())> promise;
    auto answer = promise.get_future();
    EXPECT_TRUE(worker.post([&] { promise.set_value(fn()); }));
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return answer.get();
}

// Queues the delegates' requests one by one, each started before the next is queued.
std::vector<QVRequestPtr> queueStarted(QVThreadPool& pool, const std::vector<std::shared_ptr<FakeDelegate>>& delegates)
{
    // Waiting for each start fixes the order in which a worker holds the requests, which the
    // pre-emption and put-back tests rely on. Each delegate must be new, since the wait is for an
    // execute count of exactly 1. The returned requests keep the delegates alive for as long as
    // the caller holds them.
    std::vector<QVRequestPtr> requests;
    for (const auto& delegate : delegates) {
        requests.push_back(makeFakeRequest(delegate));
        EXPECT_TRUE(pool.addRequestToPool(requests.back()));
        EXPECT_TRUE(waitUntil([&] { return delegate->executeCount() == 1; }));
    }
    return requests;
}

// Two held requests fill the worker's two places, and pre-emption is off, so even a progress of
// 0.1 costs no request its place. The worker takes rc, finds no room and must put it back in front
// of rd; at the end of the queue it would be overtaken by requests that came later.
TEST(QVThreadPool, FullWorkerPutsTheTakenRequestBackAtTheHead)
{
    QVThreadPool pool(strategy(2, 1, false));
    pool.createThreads(1);
    const auto held = queueStarted(pool, { heldDelegate(0.5), heldDelegate(0.1) });

    auto c = std::make_shared<FakeDelegate>();
    auto d = std::make_shared<FakeDelegate>();
    const QVRequestPtr rc = makeFakeRequest(c);
    const QVRequestPtr rd = makeFakeRequest(d);
    ASSERT_TRUE(pool.addRequestToPool(rc));
    ASSERT_TRUE(pool.addRequestToPool(rd));

    QVThread& worker = *pool.threads().front();
    EXPECT_FALSE(onWorker(worker, [&] { return pool.processNextRequest(&worker); }));
    EXPECT_EQ(pool.queuedRequests(), (std::vector<QVRequestPtr> { rc, rd }));
    EXPECT_EQ(c->executeCount(), 0);
    EXPECT_EQ(d->executeCount(), 0);
    EXPECT_EQ(worker.requests(), held);
}

struct PreemptCase {
    const char* name;
    double first;
    double second;
    int preemptedIndex; // -1: none
};

class QVThreadPoolPreemption : public ::testing::TestWithParam<PreemptCase> { };

// The worker goes through its requests in start order and stops the first whose progress is below
// 0.8, at most one. If none is below, the new request still starts, so the worker then holds three
// with a limit of two.
TEST_P(QVThreadPoolPreemption, FullWorkerPreemptsItsFirstRequestBelowFourFifthsAndStillStartsTheNewOne)
{
    const PreemptCase& tc = GetParam();
    QVThreadPool pool(strategy(2, 1, true));
    pool.createThreads(1);
    const std::vector<std::shared_ptr<FakeDelegate>> held { heldDelegate(tc.first), heldDelegate(tc.second) };
    const auto requests = queueStarted(pool, held);

    auto fresh = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(fresh)));
    ASSERT_TRUE(waitUntil([&] { return fresh->executeCount() == 1; }));

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(held[static_cast<std::size_t>(i)]->unexecuteCount(), i == tc.preemptedIndex ? 1 : 0)
            << "request " << i;
    EXPECT_EQ(pool.queuedRequestCount(), 0u);
}

// With 0.85 and 0.5 the first is too far along, so the second is stopped. With 0.5 and 0.3 only
// the first is, though the second has done less. 0.85 and 0.9 are both left running. 0.8 is not
// below 0.8, so the 0.79 behind it is stopped.
INSTANTIATE_TEST_SUITE_P(Cases, QVThreadPoolPreemption,
    ::testing::Values(PreemptCase { "SkipsEightyFive", 0.85, 0.5, 1 }, PreemptCase { "OnlyTheFirst", 0.5, 0.3, 0 },
        PreemptCase { "NoneBelow", 0.85, 0.9, -1 }, PreemptCase { "EightIsNotBelowEight", 0.8, 0.79, 1 }),
    [](const auto& param) { return std::string(param.param.name); });

class QVThreadPoolProgress : public ::testing::TestWithParam<double> { };

// A request counts until its progress equals 1.0, with no rounding: 0.9999999 still takes a place,
// and a comparison with a wider tolerance would drop a request that is still running. The second
// half moves the same delegate to 1.0 and expects its place to be free at the next count.
TEST_P(QVThreadPoolProgress, OnlyExactlyOneDropsARequest)
{
    const double progress = GetParam();
    QVThreadPool pool(strategy(4, 1, false));
    pool.createThreads(1);
    auto delegate = heldDelegate(progress);
    const auto requests = queueStarted(pool, { delegate });
    QVThread& worker = *pool.threads().front();

    EXPECT_EQ(worker.requestsBeingProcessed(), progress == 1.0 ? 0 : 1);
    delegate->setProgress(1.0);
    EXPECT_EQ(worker.requestsBeingProcessed(), 0);
}

INSTANTIATE_TEST_SUITE_P(Values, QVThreadPoolProgress, ::testing::Values(0.0, 0.5, 0.999, 0.9999999, 1.0));

struct FreeCase {
    const char* name;
    bool finishOnWorkerLoop; // else the test thread sets 1.0, and only the worker's own look can see it
};

class QVThreadPoolLiveness : public ::testing::TestWithParam<FreeCase> { };

// One worker with one place, and two requests behind the one it holds. When the first finishes,
// the second must start with no call to onIdleTasks, and the third must stay queued because the
// second never finishes.
TEST_P(QVThreadPoolLiveness, QueuedRequestStartsAsSoonAsAPlaceFreesWithoutAnIdleCall)
{
    QVThreadPool pool(strategy(1, 1, false));
    pool.createThreads(1);
    auto first = heldDelegate(0.5);
    const auto held = queueStarted(pool, { first });
    QVThread& worker = *pool.threads().front();

    auto second = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    auto third = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(second)));
    const QVRequestPtr thirdRequest = makeFakeRequest(third);
    ASSERT_TRUE(pool.addRequestToPool(thirdRequest));
    EXPECT_FALSE(onWorker(worker, [&] { return pool.processNextRequest(&worker); })); // full
    EXPECT_EQ(second->executeCount(), 0);

    if (GetParam().finishOnWorkerLoop)
        ASSERT_TRUE(worker.post([first] { first->finish(); }));
    else
        first->setProgress(1.0);

    ASSERT_TRUE(waitUntil([&] { return second->executeCount() == 1; }));
    EXPECT_EQ(third->executeCount(), 0);
    // The worker may be between taking the third request and putting it back (it is full), so the queue is
    // read on the worker's own loop, where that step never stands half done.
    EXPECT_EQ(onWorker(worker, [&] { return pool.queuedRequests(); }), std::vector<QVRequestPtr> { thirdRequest });
}

INSTANTIATE_TEST_SUITE_P(Cases, QVThreadPoolLiveness,
    ::testing::Values(FreeCase { "FinishedOnTheWorkerLoop", true }, FreeCase { "FinishedFromAnotherThread", false }),
    [](const auto& param) { return std::string(param.param.name); });

// The pool's workers once every one of them sleeps in its loop.
std::vector<std::shared_ptr<QVThread>> sleepingWorkers(QVThreadPool& pool)
{
    std::vector<std::shared_ptr<QVThread>> workers = pool.threads();
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(workers.begin(), workers.end(), [](const auto& worker) { return worker->isWaiting(); });
    }));
    return workers;
}

TEST(QVThreadPool, AQueuedRequestGoesToTheSleepingWorkerWithRoomThatStartedOneLastAndWakesNoOther)
{
    QVThreadPool pool(strategy(1, 3, false));
    pool.createThreads(3);
    const auto workers = sleepingWorkers(pool);

    // The first goes to the first worker (none has started anything), the second to the next one with room.
    auto first = heldDelegate(0.5);
    auto second = heldDelegate(0.5);
    // The first request runs before the second is queued, so the first worker is already full and
    // the second request has to go on to workers[1].
    queueStarted(pool, { first, second });
    EXPECT_EQ(first->executeWorker(), workers[0].get());
    EXPECT_EQ(second->executeWorker(), workers[1].get());
    first->setProgress(1.0);
    second->setProgress(1.0);
    // Finished requests are dropped at the workers' own looks.
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->heldRequestCount() == 0; });
    }));
    sleepingWorkers(pool);
    // lastStart is 0 for a worker that never started a request and changes with a start, so an
    // unchanged value after the loop shows that the first worker got none of the eight.
    const std::uint64_t firstWorkersStart = workers[0]->lastStart();

    // From now on the second worker is the warm one: every request goes there, one after another. Each is let go
    // of at the worker's own look (not from here, which would wake it), so the worker sleeps when the next comes.
    for (int i = 0; i < 8; ++i) {
        auto next = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Later);
        ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(next)));
        ASSERT_TRUE(waitUntil([&] { return next->progressOfTheRequest() == 1.0; })) << "request " << i;
        EXPECT_EQ(next->executeWorker(), workers[1].get()) << "request " << i;
        // Without this wait the second worker could still be full or awake when the next request
        // comes, and that one could go to another worker.
        ASSERT_TRUE(waitUntil([&] { return workers[1]->heldRequestCount() == 0 && workers[1]->isWaiting(); }));
    }
    EXPECT_EQ(workers[0]->lastStart(), firstWorkersStart);
    EXPECT_EQ(workers[2]->lastStart(), 0u) << "the third worker never started a request";
    EXPECT_EQ(pool.queuedRequestCount(), 0u);
}

TEST(QVThreadPool, RequestsQueuedBackToBackOnOneRequestWorkersAllStartWithoutAnIdleCall)
{
    // Both may be offered to the same sleeping worker; the one it cannot hold goes to the other worker at once.
    QVThreadPool pool(strategy(1, 2, false));
    pool.createThreads(2);
    const auto workers = sleepingWorkers(pool);
    for (int round = 0; round < 10; ++round) {
        auto a = heldDelegate(0.5);
        auto b = heldDelegate(0.5);
        ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(a)));
        ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(b)));
        ASSERT_TRUE(waitUntil([&] { return a->executeCount() == 1 && b->executeCount() == 1; })) << "round " << round;
        EXPECT_NE(a->executeWorker(), b->executeWorker());
        a->setProgress(1.0);
        b->setProgress(1.0);
        ASSERT_TRUE(waitUntil([&] {
            return std::all_of(
                workers.begin(), workers.end(), [](const auto& w) { return w->requestsBeingProcessed() == 0; });
        }));
    }
}

class QVThreadPoolNoDelegate : public ::testing::TestWithParam<bool> { };

// A request with no delegate fails at once on the worker and takes up no place. Its responder
// hears of the failure if there is one; without one the request just ends, and the queue goes on
// either way.
TEST_P(QVThreadPoolNoDelegate, RequestWithoutDelegateEndsAtOnceAndItsResponderHearsOfTheFailure)
{
    const bool withResponder = GetParam();
    QVThreadPool pool(strategy(1, 1, false));
    pool.createThreads(1);

    auto responder = std::make_shared<FakeResponder>();
    const QVRequestPtr unbound
        = makeFakeRequest(nullptr, QVContract::kRequestSingleVideo, withResponder ? responder : nullptr);
    auto next = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    ASSERT_TRUE(pool.addRequestToPool(unbound));
    ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(next)));

    // The worker holds one request at most, so the second starts only if the first took no place.
    ASSERT_TRUE(waitUntil([&] { return next->executeCount() == 1; }));
    EXPECT_FALSE(unbound->isQueued());
    if (withResponder) {
        ASSERT_EQ(responder->count(), 1u);
        const FakeResponder::Call call = *responder->last();
        EXPECT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), QVContract::kErrorURLNotFound);
        EXPECT_EQ(call.error.code(), -1);
        EXPECT_EQ(call.requestType, QVContract::kRequestSingleVideo);
        EXPECT_EQ(call.pool, &pool);
    } else {
        EXPECT_EQ(responder->count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Responder, QVThreadPoolNoDelegate, ::testing::Bool());

// The pool has no worker at first, so the request is sure to be waiting when it is queued a second
// time; with a worker running, the outcome would depend on timing. The refusal covers only the
// wait: once started, the same request may be queued again and its delegate runs a second time.
TEST(QVThreadPool, QueueingRefusesNullAndARequestThatAlreadyWaitsButTakesItAgainOnceStarted)
{
    QVThreadPool pool(strategy(4, 1, false));
    EXPECT_FALSE(pool.addRequestToPool(nullptr));

    auto delegate = std::make_shared<FakeDelegate>();
    const QVRequestPtr request = makeFakeRequest(delegate);
    ASSERT_TRUE(pool.addRequestToPool(request));
    EXPECT_FALSE(pool.addRequestToPool(request));
    EXPECT_EQ(pool.queuedRequestCount(), 1u);

    // A new worker takes what is already queued.
    pool.createThreads(1);
    ASSERT_TRUE(waitUntil([&] { return delegate->executeCount() == 1; }));

    // The next page: the same request again, once it has started.
    ASSERT_TRUE(pool.addRequestToPool(request));
    ASSERT_TRUE(waitUntil([&] { return delegate->executeCount() == 2; }));
}

TEST(QVThreadPool, RebalancingWithAnEmptyQueueCreatesNoWorker)
{
    // Pre-emption lets one worker hold more than its share; the strategy then asks for more workers.
    QVThreadPool pool(strategy(1, 4, true));
    pool.createThreads(1);
    std::vector<std::shared_ptr<FakeDelegate>> held;
    // Each new request makes the full worker pre-empt one, but these stay unfinished when
    // pre-empted and go on counting, so one worker with a share of one ends up holding three.
    for (int i = 0; i < 3; ++i) {
        held.push_back(heldDelegate(0.5));
        held.back()->setUnexecuteFinishes(false);
    }
    const auto requests = queueStarted(pool, held);
    // For 1 worker, 0 lazy ones and an average of 3 the strategy answers 2, so it does want more
    // workers. That the count stays at 1 below is then due to the empty queue, in which a new
    // worker would find nothing to take.
    ASSERT_EQ(pool.strategy().accountOfThreadsWithTotalThreadsAndLazyThreadsAndAvgRequests(1, 0, 3), 2);

    pool.onIdleTasks();
    EXPECT_EQ(pool.threadCount(), 1u);
}

TEST(QVThreadPool, RebalancingAddsWorkersForQueuedRequestsAndTheyStartThem)
{
    QVThreadPool pool(strategy(1, 4, false));
    pool.createThreads(1);
    const auto held = queueStarted(pool, { heldDelegate(0.5) });
    auto b = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    auto c = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(b)));
    ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(c)));

    // Load 3 on one worker of one: two more. The full worker may be putting a request back at the head while the
    // queue is counted, as on the idle timer; the next tick then sees the whole load, so tick until it settles.
    waitUntil([&] {
        pool.onIdleTasks();
        return pool.threadCount() >= 3u;
    });
    EXPECT_EQ(pool.threadCount(), 3u);
    ASSERT_TRUE(waitUntil([&] { return b->executeCount() == 1 && c->executeCount() == 1; }));
    EXPECT_NE(b->executeWorker(), c->executeWorker());
}

// An idle worker sleeps in its loop, an empty one holds no request; only one that is both may be
// stopped. The busy worker sleeps too while its delegate reports 0.5, so what spares it is the
// request it holds.
TEST(QVThreadPool, RebalancingStopsOnlyIdleEmptyWorkersAndNeverTheLast)
{
    QVThreadPool pool(strategy(2, 4, false));
    pool.createThreads(3);
    auto busy = heldDelegate(0.5);
    const auto held = queueStarted(pool, { busy });
    QVThread* busyWorker = busy->executeWorker();
    ASSERT_NE(busyWorker, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const auto workers = pool.threads();
        return std::all_of(workers.begin(), workers.end(), [](const auto& w) { return w->isWaiting(); });
    }));

    pool.onIdleTasks(); // three workers for a load of one: stop two
    ASSERT_EQ(pool.threadCount(), 1u);
    EXPECT_EQ(pool.threads().front().get(), busyWorker);

    busy->setProgress(1.0);
    pool.onIdleTasks(); // one worker, no load: it stays
    // Asking for five still leaves one: trykillThreads keeps the last worker, whereas
    // trykillThread on a given worker may stop even that one, as the next test shows.
    pool.trykillThreads(5);
    EXPECT_EQ(pool.threadCount(), 1u);
}

TEST(QVThreadPool, AWorkerIsNeverStoppedBetweenTakingARequestAndRunningIt)
{
    QVThreadPool pool(strategy(2, 2, false));
    pool.createThreads(1);
    const std::shared_ptr<QVThread> worker = pool.threads().front();
    ASSERT_TRUE(waitUntil([&] { return worker->isWaiting(); }));

    // entered tells the test that the delegate is running, and release keeps it there, so the
    // first attempt to stop the worker is certain to fall inside executeRequest.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto delegate = std::make_shared<FakeDelegate>(FakeDelegate::Finish::Never);
    delegate->setOnExecute([&entered, released](FakeDelegate&) {
        entered.set_value();
        released.wait();
    });
    const QVRequestPtr request = makeFakeRequest(delegate);
    ASSERT_TRUE(pool.addRequestToPool(request));
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    EXPECT_FALSE(pool.trykillThread(worker)); // inside executeRequest
    release.set_value();
    // Now the delegate has returned and the worker keeps the request as unfinished, which also
    // forbids stopping it, asleep or not.
    ASSERT_TRUE(waitUntil([&] { return worker->requests().size() == 1u; }));
    EXPECT_FALSE(pool.trykillThread(worker)); // holds an unfinished request
    delegate->setProgress(1.0);
    ASSERT_TRUE(waitUntil([&] { return worker->isWaiting(); }));
    EXPECT_TRUE(pool.trykillThread(worker));
    EXPECT_EQ(pool.threadCount(), 0u);
}

// Four producers queue 600 requests while the test's thread adds and stops workers. A lost request
// shows as a wait that runs out, one run twice as a repeated answer or an execute count above 1.
TEST(QVThreadPool, EveryRequestRunsExactlyOnceOnAWorkerUnderConcurrentQueueingAndRebalancing)
{
    constexpr int kProducers = 4;
    constexpr int kPerProducer = 150;
    QVThreadPool pool(strategy(3, 4, false));
    pool.createThreads(2);
    auto responder = std::make_shared<FakeResponder>();

    std::vector<std::shared_ptr<FakeDelegate>> delegates;
    std::vector<QVRequestPtr> requests;
    for (int i = 0; i < kProducers * kPerProducer; ++i) {
        // Half finish inside executeRequest and half afterwards, so places come free in both ways.
        // The answer is the request's own number, which lets the checks below tell the requests
        // apart.
        auto delegate
            = std::make_shared<FakeDelegate>(i % 2 ? FakeDelegate::Finish::Later : FakeDelegate::Finish::OnExecute);
        delegate->setAnswer(i);
        requests.push_back(makeFakeRequest(delegate, QVContract::kRequestSearch, responder));
        delegates.push_back(std::move(delegate));
    }

    std::atomic<int> refused { 0 };
    std::vector<std::thread> producers;
    producers.reserve(kProducers);
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            // Each producer has a range of its own, producer 1 for instance 150 to 299, so no
            // request is queued twice and a single refusal is an error.
            for (int i = p * kPerProducer; i < (p + 1) * kPerProducer; ++i) {
                if (!pool.addRequestToPool(requests[static_cast<std::size_t>(i)]))
                    ++refused;
                if (i % 16 == 0)
                    std::this_thread::yield();
            }
        });
    }
    const std::size_t total = requests.size();
    const bool allDone = waitUntil(
        [&] {
            pool.onIdleTasks(); // workers come and go while requests arrive
            return responder->countOf(FakeResponder::Kind::End) == total;
        },
        std::chrono::seconds(60));
    // Joined before the ASSERT, which returns from the test on failure: destroying a std::thread
    // that is still joinable ends the program.
    for (std::thread& t : producers)
        t.join();
    ASSERT_TRUE(allDone);
    EXPECT_EQ(refused.load(), 0);

    std::set<int> answered;
    for (const FakeResponder::Call& call : responder->calls()) {
        EXPECT_TRUE(answered.insert(call.data.toInt()).second) << "answered twice: " << call.data.toInt();
        EXPECT_NE(call.thread, QCoreApplication::instance()->thread());
        EXPECT_EQ(call.pool, &pool);
    }
    for (const auto& delegate : delegates)
        EXPECT_EQ(delegate->executeCount(), 1);
    EXPECT_EQ(pool.queuedRequestCount(), 0u);
}

// A delegate may own objects tied to the worker's thread, such as network replies, so the last
// reference must go there even when another thread is the one to notice that the request has
// finished.
TEST(QVThreadPool, DroppedRequestsAreReleasedOnTheirWorkersThread)
{
    QVThreadPool pool(strategy(2, 1, false));
    pool.createThreads(1);
    QVThread& worker = *pool.threads().front();

    std::promise<QThread*> destroyedOn;
    std::weak_ptr<FakeDelegate> weak;
    {
        auto delegate = heldDelegate(0.5);
        delegate->setOnDestroyed([&destroyedOn] { destroyedOn.set_value(QThread::currentThread()); });
        // Once this block ends the test holds nothing but this weak pointer: the delegate goes out
        // of scope, and the requests returned by queueStarted are thrown away on purpose.
        weak = delegate;
        queueStarted(pool, { delegate });
    }
    // Only the worker's list holds the request now; the idle rebalancing (main thread) sees it finish.
    weak.lock()->setProgress(1.0);
    pool.onIdleTasks();
    auto answer = destroyedOn.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get(), worker.thread());
}

// Qt's network manager may be used only on the thread it belongs to, so each worker has one of its
// own and hands it out there; a call from another thread gets nullptr.
TEST(QVThreadPool, WorkerOffersItsOwnNetworkManagerOnItsThreadOnly)
{
    QVThreadPool pool(strategy(1, 2, false));
    pool.createThreads(2);
    const auto workers = pool.threads();
    EXPECT_EQ(QVThread::current(), nullptr);
    EXPECT_EQ(workers[0]->networkAccessManager(), nullptr); // not from another thread

    struct Seen {
        QVThread* current;
        QNetworkAccessManager* manager;
        QNetworkAccessManager* again;
    };
    std::vector<Seen> seen;
    seen.reserve(workers.size());
    for (const auto& worker : workers) {
        seen.push_back(onWorker(*worker, [&] {
            QNetworkAccessManager* manager = worker->networkAccessManager();
            return Seen { QVThread::current(), manager, worker->networkAccessManager() };
        }));
    }
    for (std::size_t i = 0; i < workers.size(); ++i) {
        EXPECT_EQ(seen[i].current, workers[i].get());
        ASSERT_NE(seen[i].manager, nullptr);
        EXPECT_EQ(seen[i].manager, seen[i].again);
        EXPECT_EQ(seen[i].manager->thread(), workers[i]->thread());
        EXPECT_EQ(seen[i].manager->transferTimeout(), QVThread::kTransferTimeoutMs);
        EXPECT_EQ(seen[i].manager->redirectPolicy(), QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    EXPECT_NE(seen[0].manager, seen[1].manager);
}

// A request that never finishes is held on purpose: shutdown must not wait for it to be done.
TEST(QVThreadPool, ShutdownEndsEveryWorkerAndRefusesNewRequests)
{
    QVThreadPool pool(strategy(2, 4, false));
    pool.createThreads(3);
    const auto held = queueStarted(pool, { heldDelegate(0.5) });
    const auto workers = pool.threads();

    pool.shutdown();
    EXPECT_EQ(pool.threadCount(), 0u);
    for (const auto& worker : workers)
        EXPECT_TRUE(worker->isFinished());
    EXPECT_FALSE(pool.addRequestToPool(makeFakeRequest(std::make_shared<FakeDelegate>())));
}

} // namespace
