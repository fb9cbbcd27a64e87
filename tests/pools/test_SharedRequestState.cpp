// The state the request engine shares between threads, hammered from several at once: the pools' queue (the
// thread-safe array) and a request's request-info dictionary. Run under ThreadSanitizer (scripts/tsan.sh) these
// also check that every hand-over is one the checker sees: a report fails the program.

#include "core/QVRequest.h"
#include "core/ThreadPool/QVTSMutableArray.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVDelegate.h"
#include "core/contract/QVRequestInfo.h"
#include "support/FakeDelegate.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <atomic>
#include <barrier>
#include <set>
#include <thread>
#include <vector>

using qvtest::FakeDelegate;
using qvtest::makeFakeRequest;
using qvtest::waitUntil;

namespace {

constexpr int kThreads = 4;
constexpr int kPerThread = 400;

QVRequestPtr numberedRequest(int number)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(number);
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QStringLiteral("Number"), number);
    request->setRequestInfo(info);
    return request;
}

std::shared_ptr<const QVConfigStrategy> oneWorkerStrategy()
{
    const QVariantMap values {
        { QStringLiteral("MAX_REQ_PER_THREAD"), 8 },
        { QStringLiteral("REQ_CIELING"), 1000 },
        { QStringLiteral("NUMBER_ROWS"), 2 },
        { QStringLiteral("NUMBER_COLS"), 1 },
        { QStringLiteral("DISTRIB_ARRAY"), QVariantList { 1, 1 } },
        { QStringLiteral("PRE_EMPT_REQ"), false },
    };
    return std::make_shared<const QVConfigStrategy>(values);
}

// A responder that only counts (into a counter the test keeps), so that swapping it costs nothing but the swap.
class CountingResponder : public QVDelegate {
public:
    explicit CountingResponder(std::atomic<int>& calls)
        : mCalls(calls)
    {
    }
    void didStartForRequest(int) override { ++mCalls; }
    void didEndWithDataPendingDataRequest(const QVariant&, int, int) override { ++mCalls; }
    void didErrorOccuredRequest(const QVError&, int) override { ++mCalls; }
    void setPendingMetaDataType(const QVariant&, int) override { ++mCalls; }

private:
    std::atomic<int>& mCalls;
};

} // namespace

// Producers append and put back at the head, consumers take the head, a reader walks snapshots: every request
// comes out exactly once, whole (its type and its info agree), and nothing is left.
TEST(SharedRequestState, TheQueueHandsEveryRequestOutOnceUnderLoad)
{
    QVTSMutableArray<QVRequest> queue;
    std::barrier start(2 * kThreads + 1);
    std::atomic<int> producersLeft { kThreads };
    std::atomic<bool> readerFailed { false };
    std::vector<std::vector<int>> takenBy(kThreads);
    std::vector<std::thread> threads;
    threads.reserve(2 * kThreads + 1);

    for (int p = 0; p < kThreads; ++p) {
        threads.emplace_back([&, p] {
            start.arrive_and_wait();
            for (int i = 0; i < kPerThread; ++i) {
                const int number = p * kPerThread + i;
                // Every other request goes in at the head, as a full worker's put-back does.
                if (i % 2 == 0)
                    queue.addObject(numberedRequest(number));
                else
                    queue.insertObjectAtIndex(numberedRequest(number), 0);
            }
            --producersLeft;
        });
    }
    for (int c = 0; c < kThreads; ++c) {
        threads.emplace_back([&, c] {
            start.arrive_and_wait();
            while (true) {
                const QVRequestPtr request = queue.takeFirstObject();
                if (!request) {
                    if (producersLeft.load() == 0 && queue.count() == 0)
                        break;
                    std::this_thread::yield();
                    continue;
                }
                if (request->requestInfo()->value(QStringLiteral("Number")).toInt() != request->requestType())
                    readerFailed = true;
                takenBy[c].push_back(request->requestType());
            }
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        while (producersLeft.load() > 0 || queue.count() > 0) {
            for (const QVRequestPtr& request : queue.objectEnumerator()) {
                if (!request
                    || request->requestInfo()->value(QStringLiteral("Number")).toInt() != request->requestType())
                    readerFailed = true;
            }
            (void)queue.objectAtIndex(queue.count() / 2);
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(readerFailed) << "a request was seen half made";
    std::multiset<int> taken;
    for (const std::vector<int>& numbers : takenBy)
        taken.insert(numbers.begin(), numbers.end());
    ASSERT_EQ(taken.size(), std::size_t(kThreads * kPerThread)) << "requests were lost or taken twice";
    for (int number = 0; number < kThreads * kPerThread; ++number)
        EXPECT_EQ(taken.count(number), 1u) << "request " << number;
    EXPECT_EQ(queue.count(), 0u);
}

// One request-info dictionary, as a builder and its delegate share it: writers keep counters of their own in
// it, readers copy it whole, and the responder is swapped while others ask for it. Every copy is consistent,
// every write lands, and a responder in hand stays usable after it was swapped out.
TEST(SharedRequestState, TheRequestInfoTakesWritesAndReadsFromEveryThread)
{
    auto info = std::make_shared<QVRequestInfo>();
    std::atomic<int> responderCalls { 0 };
    info->setResponder(std::make_shared<CountingResponder>(responderCalls));
    std::barrier start(2 * kThreads + 1);
    std::atomic<int> writersLeft { kThreads };
    std::atomic<bool> inconsistent { false };
    std::vector<std::thread> threads;
    threads.reserve(2 * kThreads + 1);

    for (int w = 0; w < kThreads; ++w) {
        threads.emplace_back([&, w] {
            const QString key = QStringLiteral("Page%1").arg(w);
            const QString shadow = QStringLiteral("Shadow%1").arg(w);
            start.arrive_and_wait();
            for (int i = 1; i <= kPerThread; ++i) {
                // The shadow is written first: a copy that holds the page holds its shadow too.
                info->setValue(shadow, i);
                info->setValue(key, i);
                if (info->value(key).toInt() != i)
                    inconsistent = true;
                if (i % 50 == 0)
                    info->removeValue(QStringLiteral("Scratch"));
                else
                    info->setValue(QStringLiteral("Scratch"), i);
            }
            --writersLeft;
        });
    }
    for (int r = 0; r < kThreads; ++r) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            do {
                const QVariantMap copy = info->values();
                for (int w = 0; w < kThreads; ++w) {
                    const QString key = QStringLiteral("Page%1").arg(w);
                    if (copy.contains(key)
                        && copy.value(QStringLiteral("Shadow%1").arg(w)).toInt() < copy.value(key).toInt())
                        inconsistent = true;
                }
                // Swapped out or not, a responder in hand stays usable.
                if (const std::shared_ptr<QVDelegate> responder = info->responder())
                    responder->didStartForRequest(0);
            } while (writersLeft.load() > 0);
        });
    }
    threads.emplace_back([&] {
        start.arrive_and_wait();
        while (writersLeft.load() > 0) {
            info->setResponder(std::make_shared<CountingResponder>(responderCalls));
            info->setConversionDelegate(nullptr);
            (void)info->contains(QStringLiteral("Scratch"));
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_FALSE(inconsistent) << "a copy of the dictionary was taken half written";
    for (int w = 0; w < kThreads; ++w)
        EXPECT_EQ(info->value(QStringLiteral("Page%1").arg(w)).toInt(), kPerThread);
    EXPECT_GE(responderCalls.load(), kThreads) << "a reader found no responder";
}

// A thread that has started a program goes on handing requests to a pool's worker under the queue's lock, and
// the process goes on starting threads. Qt starts programs with a child that shares the parent's memory until it
// execs; a race checker that took that child for a fork lost the starting thread's locks from then on (when no
// other thread ran) or stopped the next thread the process started (when one did).
class SharedRequestStateAfterAProgram : public ::testing::TestWithParam<bool> { };

TEST_P(SharedRequestStateAfterAProgram, TheQueueStillHandsOverUnderItsLock)
{
    QVThreadPool busy(oneWorkerStrategy());
    if (GetParam())
        busy.createThreads(1); // another thread runs while the program starts

    QProcess program;
    program.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(program.waitForFinished(30000)) << program.errorString().toStdString();
    ASSERT_EQ(program.exitCode(), 0);

    QVThreadPool pool(oneWorkerStrategy());
    pool.createThreads(1); // started after the program, as a pool made on first use is
    std::vector<std::shared_ptr<FakeDelegate>> delegates;
    for (int i = 0; i < 8; ++i) {
        delegates.push_back(std::make_shared<FakeDelegate>());
        ASSERT_TRUE(pool.addRequestToPool(makeFakeRequest(delegates.back(), i)));
    }
    for (const auto& delegate : delegates)
        EXPECT_TRUE(waitUntil([&] { return delegate->executeCount() == 1; }));
    pool.shutdown();
    busy.shutdown();
}

INSTANTIATE_TEST_SUITE_P(OtherThreads, SharedRequestStateAfterAProgram, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "AnotherThreadRuns" : "NoOtherThread"; });
