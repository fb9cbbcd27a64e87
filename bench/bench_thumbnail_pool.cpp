// 1,000 thumbnail fetches from the loopback simulator: through the thumbnail pool as the program makes them (a
// photo item of the Clipwell site asks for its thumbnail, the manager binds the request to the plug-in's
// thumbnail delegate and queues it on the thumbnail pool, the image reaches the thumbnail cache and the view
// hears of it on the main thread), beside the same 1,000 fetches made directly by one QNetworkAccessManager on
// the main thread, decoding each answer into a QImage.
//
// The loop does what the program's fetch must do, no less: it asks in the same words (the program's user agent,
// no compression, a transfer time-out, so that a stalled server ends), decodes as the program does (a reader that
// applies the photo's orientation, as a file read would) and keeps its network manager, and so its connections,
// for the whole run, as the pool's worker keeps its own. Before, it asked without a time-out and decoded with
// QImage::fromData, which skips the orientation, and made its manager anew for each repetition.
//
// Both run at the same concurrency: the thumbnail pool as the manager starts it (one worker holding up to
// "MAX_REQ_PER_THREAD" requests; no idle rebalancing runs here) against a loop that keeps as many fetches under
// way. Every thumbnail has an address of its own (a JPEG of 160x120, about 5 kB), so nothing is cached.
//
// Each runs five repetitions of four passes, the repetitions of the two shuffled together; the last lines print the
// pool's median time as a ratio to the plain loop's (aim: at most 1.1).

#include "bench/BenchAims.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "tools/sitesim/SiteSimulator.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFetches = 1000;
const QString kSite = QStringLiteral("http://www.clipwell.example");

QByteArray thumbnailJpeg()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QPainter painter(&image);
    painter.setBrush(Qt::yellow);
    painter.drawEllipse(30, 20, 100, 80);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    return bytes;
}

struct Environment {
    qvsim::SiteSimulator simulator;
    QVPluginManager manager; // the application's own plug-ins folder, next to the program
    int concurrency = 0;
    int round = 0; // every round asks for addresses and item identifiers of its own

    Environment()
    {
        const QByteArray jpeg = thumbnailJpeg();
        simulator.addPrefixRoute(QStringLiteral("/thumbs/"),
            [jpeg](const qvsim::Request&) { return qvsim::Response::bytes(200, "image/jpeg", jpeg); });
        if (!simulator.start())
            std::fprintf(stderr, "the simulator did not start\n");
        if (!manager.getSiteList().contains(kSite))
            std::fprintf(stderr, "Clipwell.plugin was not found in %s\n", qPrintable(manager.pluginsDir()));
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
        const auto& pool = manager.getThumbnailPool();
        concurrency = static_cast<int>(pool->threadCount()) * pool->strategy().maxRequestPerThread();
    }
    ~Environment()
    {
        QVMediaItem::setRequestRouter(nullptr);
        manager.shutdown();
    }
    QUrl url(int round, int i) const { return simulator.url(QStringLiteral("/thumbs/r%1-%2.jpg").arg(round).arg(i)); }
};

Environment& environment()
{
    static Environment* env = new Environment(); // lives until the process ends, like the program's manager
    return *env;
}

class Grid : public QVThumbnailImageReceiver {
public:
    void didReceiveThumbnailImageForItem(const std::shared_ptr<QVMediaItem>&) override { ++received; }
    int received = 0;
};

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void BM_ThumbnailPool_1000Fetches(benchmark::State& state)
{
    Environment& env = environment();
    for (auto _ : state) {
        state.PauseTiming();
        const int round = ++env.round;
        std::vector<std::shared_ptr<QVMediaItem>> items;
        items.reserve(kFetches);
        for (int i = 0; i < kFetches; ++i) {
            auto item = std::make_shared<QVMediaItem>();
            item->setItemID(QStringLiteral("r%1-%2").arg(round).arg(i));
            item->setItemType(QVMediaItem::kPhotoItem);
            item->setSiteKey(kSite);
            item->setThumbnailURL(env.url(round, i).toString());
            items.push_back(std::move(item));
        }
        auto grid = std::make_shared<Grid>();
        state.ResumeTiming();

        for (const auto& item : items)
            item->getThumbnailImageForDelegate(grid);
        waitFor([&] { return grid->received == kFetches; });

        state.PauseTiming();
        items.clear(); // the items take their thumbnails out of the cache
        state.ResumeTiming();
    }
    state.counters["concurrency"] = env.concurrency;
    state.counters["fetches_per_second"]
        = benchmark::Counter(double(state.iterations()) * kFetches, benchmark::Counter::kIsRate);
}

// The loop's request: as the plug-in kit makes its fetches' (QVKitTransport::makeRequest, its kUserAgent).
QNetworkRequest plainRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", "ZeRaruDadudAdu/0.1");
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(60000);
    return request;
}

QImage decodeAsThePhotoFile(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

void BM_PlainNetworkLoop_1000Fetches_Baseline(benchmark::State& state)
{
    Environment& env = environment();
    static QNetworkAccessManager* const network = new QNetworkAccessManager(); // for the run, like the worker's
    for (auto _ : state) {
        const int round = ++env.round;
        int next = 0;
        int inFlight = 0;
        int decoded = 0;
        std::function<void()> startOne = [&] {
            QNetworkReply* reply = network->get(plainRequest(env.url(round, next++)));
            ++inFlight;
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                const QImage image = decodeAsThePhotoFile(reply->readAll());
                decoded += image.isNull() ? 0 : 1;
                reply->deleteLater();
                --inFlight;
                if (next < kFetches)
                    startOne();
            });
        };
        while (next < kFetches && inFlight < env.concurrency)
            startOne();
        waitFor([&] { return inFlight == 0 && next == kFetches; });
        if (decoded != kFetches)
            state.SkipWithError("a thumbnail did not decode");
    }
    state.counters["concurrency"] = env.concurrency;
    state.counters["fetches_per_second"]
        = benchmark::Counter(double(state.iterations()) * kFetches, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ThumbnailPool_1000Fetches)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4)->Repetitions(5);
BENCHMARK(BM_PlainNetworkLoop_1000Fetches_Baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(4)
    ->Repetitions(5);

int main(int argc, char** argv)
{
    // One measure of each side moved with the machine's load by more than the aim's margin.
    qvbench::InterleavedArguments args(argc, argv);
    return qvbench::runBenchmarks(args.count, args.values(),
        { qvbench::ratioAim("BM_ThumbnailPool_1000Fetches/iterations:4/repeats:5/real_time",
            "BM_PlainNetworkLoop_1000Fetches_Baseline/iterations:4/repeats:5/real_time", 1.1, "times the plain loop",
            "thumbnail pool against the plain loop") });
}
