// Throughput of a request pool: 10,000 trivial requests queued from one thread on a pool of 4 workers (up to 4
// requests each, no pre-emption), timed from the first queueing to the last execution, beside a plain baseline
// that runs the same requests one after another on the calling thread.
//
// A trivial request finishes inside executeRequest, so the figure is the engine's own cost per request:
// queueing, waking workers, taking under the pool's lock, listing and dropping.

#include "core/QVRequest.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVRequestProtocol.h"

#include "bench/BenchAims.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRequests = 10000;
constexpr int kWorkers = 4;

class TrivialRunner final : public QVRequestProtocol {
public:
    explicit TrivialRunner(std::atomic<int>& executed)
        : mExecuted(executed)
    {
    }
    void executeRequest() override
    {
        mProgress.store(1.0);
        mExecuted.fetch_add(1, std::memory_order_release);
    }
    void unexecuteRequest() override { }
    double progressOfTheRequest() override { return mProgress.load(); }

private:
    std::atomic<double> mProgress { 0.0 };
    std::atomic<int>& mExecuted;
};

std::vector<QVRequestPtr> makeRequests(std::atomic<int>& executed)
{
    std::vector<QVRequestPtr> requests;
    requests.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        auto request = std::make_shared<QVRequest>();
        request->setRequestType(1);
        request->setRunner(std::make_shared<TrivialRunner>(executed));
        requests.push_back(std::move(request));
    }
    return requests;
}

std::shared_ptr<const QVConfigStrategy> fourWorkers()
{
    const QVariantMap values {
        { QStringLiteral("MAX_REQ_PER_THREAD"), 4 },
        { QStringLiteral("REQ_CIELING"), 100 },
        { QStringLiteral("NUMBER_ROWS"), 2 },
        { QStringLiteral("NUMBER_COLS"), 1 },
        { QStringLiteral("DISTRIB_ARRAY"), QVariantList { kWorkers, kWorkers } },
        { QStringLiteral("PRE_EMPT_REQ"), false },
    };
    return std::make_shared<const QVConfigStrategy>(values);
}

void BM_Pool_TrivialRequests_4Workers(benchmark::State& state)
{
    QVThreadPool pool(fourWorkers());
    pool.createThreads(kWorkers);
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> executed { 0 };
        const std::vector<QVRequestPtr> requests = makeRequests(executed);
        state.ResumeTiming();

        for (const QVRequestPtr& request : requests)
            pool.addRequestToPool(request);
        while (executed.load(std::memory_order_acquire) < kRequests)
            std::this_thread::yield();
    }
    state.counters["requests_per_second"]
        = benchmark::Counter(double(state.iterations()) * kRequests, benchmark::Counter::kIsRate);
    pool.shutdown();
}

void BM_DirectExecution_Baseline(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::atomic<int> executed { 0 };
        const std::vector<QVRequestPtr> requests = makeRequests(executed);
        state.ResumeTiming();
        for (const QVRequestPtr& request : requests) {
            request->delegate()->executeRequest();
            benchmark::DoNotOptimize(request->progressOfTheRequest());
        }
    }
    state.counters["requests_per_second"]
        = benchmark::Counter(double(state.iterations()) * kRequests, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Pool_TrivialRequests_4Workers)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_DirectExecution_Baseline)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // No aim: the pool's rate stands beside the requests run directly.
    return qvbench::runBenchmarks(argc, argv, {});
}
