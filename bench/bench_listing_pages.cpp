// 100 listing pages of 100 items each, fetched from the loopback simulator, parsed and turned into items, as the
// program does it: a Clipwell search collection made through the registry's factory asks for its first page,
// then for each next page when the last one is in (the results page's "next"); the plug-in's data delegate
// fetches and parses each page on the data pool, and the collection makes its items and registers the batch on
// the main thread. Beside it, the plain baseline: the same 100 pages fetched one after another by one
// QNetworkAccessManager, parsed with libxml2 and each <item> turned into a map of its fields.
//
// The pages are rendered once before timing (10,000 posts of the Clipwell feed format, each with a title,
// identifier, category, date, thumbnail, one enclosure and a player address), so the simulator only sends bytes.
//
// Each runs one untimed pass first, then five repetitions of five passes, the repetitions of the two shuffled
// together. The last lines print the median time per page of each and their ratio (aims: under 2 ms a page, 1.3),
// and the CPU time of all the process's threads per page beside the baseline's.

#include "core/QVAggregateController.h"
#include "core/QVAggregateCreationResponse.h"
#include "core/QVCustomAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVPluginManager.h"
#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kPages = 100;
constexpr int kPerPage = 100;
const QString kSite = QStringLiteral("http://www.clipwell.example");
const QString kSearchText = QStringLiteral("clip");

using Pages = std::vector<QByteArray>;

std::shared_ptr<const Pages> renderPages(const QString& baseUrl)
{
    auto pages = std::make_shared<Pages>();
    for (int page = 0; page < kPages; ++page) {
        QList<qvsim::ClipwellSite::Post> posts;
        for (int i = page * kPerPage; i < (page + 1) * kPerPage; ++i) {
            qvsim::ClipwellSite::Post post;
            post.id = QStringLiteral("cw-%1").arg(100001 + i);
            post.title = QStringLiteral("Clip %1 of the day").arg(i);
            post.category = (i % 2) ? QStringLiteral("Travel") : QStringLiteral("Music");
            post.pubDate = QStringLiteral("Tue, 05 Feb 2008 10:20:30 +0000");
            post.enclosures = { { QStringLiteral("video/mp4"), post.id + QStringLiteral(".mp4"), 1048576 + i } };
            posts.append(post);
        }
        pages->push_back(qvsim::ClipwellSite::feed(posts, page + 1 < kPages, page + 2, baseUrl));
    }
    return pages;
}

struct Environment {
    QTemporaryDir folder;
    qvsim::SiteSimulator simulator;
    QVPluginManager manager; // the application's own plug-ins folder, next to the program
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<const Pages> pages;
    qint64 pageBytes = 0;

    Environment()
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        if (!simulator.start())
            std::fprintf(stderr, "the simulator did not start\n");
        pages = renderPages(simulator.baseUrl());
        pageBytes = pages->front().size();
        const std::shared_ptr<const Pages> served = pages;
        simulator.addRoute(QStringLiteral("/clipwell/posts/"), [served](const qvsim::Request& request) {
            const int page = request.queryValue(QStringLiteral("page")).toInt();
            if (page < 1 || page > kPages)
                return qvsim::Response::error(404);
            return qvsim::Response::xml(served->at(std::size_t(page - 1)), "application/rss+xml");
        });
        UserDefaults::standardUserDefaults().setValue(
            QStringLiteral("ClipwellServer"), qvsim::ClipwellSite::webBase(simulator));
        const QVariantMap sites = manager.getSiteList();
        if (!sites.contains(kSite))
            std::fprintf(stderr, "Clipwell.plugin was not found in %s\n", qPrintable(manager.pluginsDir()));
        QVAggregateController::Options options;
        options.siteList = sites;
        options.siteOrder = QVariantMap {};
        registry = QVAggregateController::create(options);
        registry->install();
        QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter>(&manager, [](QVRequestRouter*) {}));
    }
    ~Environment()
    {
        QVMediaItem::setRequestRouter(nullptr);
        registry->uninstall();
        manager.shutdown();
    }
    QUrl pageUrl(int page) const
    {
        return QUrl(qvsim::ClipwellSite::webBase(simulator)
            + QStringLiteral("/posts/?file_type=mov,mpg,mp4,m4v,flv&show_nsfw=0&pagelen=%1&page=%2&search=%3&skin=rss")
                  .arg(kPerPage)
                  .arg(page)
                  .arg(kSearchText));
    }
};

Environment& environment()
{
    static Environment* env = new Environment(); // lives until the process ends, like the program's registry
    return *env;
}

// Runs the main thread's loop until done() holds; false after 30 s.
bool waitFor(const std::function<bool()>& done, QEventLoop::ProcessEventsFlags flags)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.hasExpired(30000))
            return false;
        QCoreApplication::processEvents(flags);
        // A spin gives up the core between looks: the thread it waits for may be queued behind it on that core
        // (a woken thread often starts on its waker's), and would otherwise wait for the end of its time slice.
        if (!(flags & QEventLoop::WaitForMoreEvents))
            std::this_thread::yield();
    }
    return true;
}

// Each batch the search registers reaches its requester on the main thread.
class Requester : public QVAggregateCreationResponse {
public:
    void aggregateDidCreate(const std::shared_ptr<QVAggregate>&) override { ++answers; }
    int answers = 0;
};

// CPU time of every thread of the process (the simulator's too, for both): on a busy machine the wall time of a
// page is mostly the wait for a core at each thread hand-off, and this shows the work itself.
double processCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void reportCpu(benchmark::State& state, double cpuSeconds)
{
    state.counters["cpu_ms_a_page"] = cpuSeconds * 1000.0 / (double(state.iterations()) * kPages);
}

bool settled(const std::shared_ptr<QVCustomAggregate>& search)
{
    const QVRequestPtr request = search->dataRequest();
    return !search->isFetchingData() && request && !request->isQueued() && request->progressOfTheRequest() == 1.0;
}

// Waits for the page's batch (an event on the main thread), then for its request to end on its worker, which
// tells the main thread nothing: that short wait spins on the request's atomic state instead of sleeping.
bool waitForPage(const Requester& requester, int page, const std::shared_ptr<QVCustomAggregate>& search)
{
    return waitFor([&] { return requester.answers >= page; }, QEventLoop::WaitForMoreEvents)
        && waitFor([&] { return settled(search); }, QEventLoop::AllEvents);
}

// One search through all the pages, as the program lists them, then the search is deleted (outside the timing
// and the CPU count when `state` is given). Returns what went wrong, or null when every page came.
const char* listAllPages(Environment& env, benchmark::State* state, double* cpu)
{
    const double cpuAtStart = processCpuSeconds();
    auto requester = std::make_shared<Requester>();
    auto ask = std::make_shared<QVariantMap>(QVariantMap { { kAggrType, QVAggregate::kSiteSearchAggregate },
        { kAggrCategory, QVAggregate::kVideoCategory }, { kAggrName, kSearchText }, { kSearchTerm, kSearchText },
        { QVContract::kSiteId, kSite }, { QVContract::kResultCountKey, kPerPage },
        { kAggrDelegate, QVAggregateController::requestDelegate(requester) } });
    env.registry->requestForAggregateOfType(ask);
    const QString key = ask->value(kAggrKey).toString();
    if (!waitFor([&] { return requester->answers >= 1; }, QEventLoop::WaitForMoreEvents))
        return "the first page did not come";
    const auto search = std::dynamic_pointer_cast<QVCustomAggregate>(env.registry->aggregateForKey(key));
    if (!search || !waitForPage(*requester, 1, search))
        return "the first page did not end";
    const char* error = nullptr;
    for (int page = 2; page <= kPages && !error; ++page) {
        if (!search->getNextSearchResults())
            error = "the search has no next page";
        else if (!waitForPage(*requester, page, search))
            error = "a page did not come";
    }

    if (cpu)
        *cpu += processCpuSeconds() - cpuAtStart;
    if (state)
        state->PauseTiming();
    if (!error && search->count() != kPages * kPerPage)
        error = "the search did not make every item";
    search->searchOperationEnded();
    env.registry->deleteAggregateForKey(key);
    QCoreApplication::processEvents();
    if (state)
        state->ResumeTiming();
    return error;
}

void BM_SearchCollection_100PagesOf100(benchmark::State& state)
{
    Environment& env = environment();
    // One search first, untimed, as the baseline does: what only the first listing of a run pays (the workers'
    // first connections, memory the process has never touched) is not a page's cost.
    if (const char* error = listAllPages(env, nullptr, nullptr)) {
        state.SkipWithError(error);
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        if (const char* error = listAllPages(env, &state, &cpu)) {
            state.SkipWithError(error);
            break;
        }
    }
    state.counters["page_bytes"] = double(env.pageBytes);
    state.counters["pages_per_second"]
        = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
    reportCpu(state, cpu);
}

QString text(const xmlChar* value)
{
    return value ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
}

QString attribute(xmlNode* node, const char* name)
{
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    QString result = text(value);
    xmlFree(value);
    return result;
}

QString content(xmlNode* node)
{
    xmlChar* value = xmlNodeGetContent(node);
    QString result = text(value);
    xmlFree(value);
    return result;
}

// Every <item> of the page as a map of its fields.
QVariantList parsePage(const QByteArray& body)
{
    QVariantList items;
    xmlDoc* doc = xmlReadMemory(body.constData(), int(body.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return items;
    xmlNode* rss = xmlDocGetRootElement(doc);
    for (xmlNode* channel = rss ? rss->children : nullptr; channel; channel = channel->next) {
        if (channel->type != XML_ELEMENT_NODE)
            continue;
        for (xmlNode* node = channel->children; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>("item")) != 0)
                continue;
            QVariantMap item;
            for (xmlNode* field = node->children; field; field = field->next) {
                if (field->type != XML_ELEMENT_NODE)
                    continue;
                const QString name = text(field->name);
                if (name == QLatin1String("enclosure")) {
                    item.insert(QStringLiteral("url"), attribute(field, "url"));
                    item.insert(QStringLiteral("type"), attribute(field, "type"));
                    item.insert(QStringLiteral("length"), attribute(field, "length").toLongLong());
                } else if (name == QLatin1String("thumbnail") || name == QLatin1String("player")) {
                    item.insert(name, attribute(field, "url"));
                } else {
                    item.insert(name, content(field));
                }
            }
            items.append(item);
        }
    }
    xmlFreeDoc(doc);
    return items;
}

// The same pages fetched one after another and parsed on this thread; the number of items found.
qsizetype fetchAndParseAllPages(Environment& env, QNetworkAccessManager& network)
{
    QVariantList all;
    for (int page = 1; page <= kPages; ++page) {
        QNetworkReply* reply = network.get(QNetworkRequest(env.pageUrl(page)));
        waitFor([&] { return reply->isFinished(); }, QEventLoop::WaitForMoreEvents);
        all.append(parsePage(reply->readAll()));
        delete reply;
    }
    benchmark::DoNotOptimize(all);
    return all.size();
}

void BM_PlainFetchAndLibxml2Parse_100PagesOf100_Baseline(benchmark::State& state)
{
    Environment& env = environment();
    QNetworkAccessManager network;
    fetchAndParseAllPages(env, network); // untimed, as for the search
    const double cpuAtStart = processCpuSeconds();
    for (auto _ : state) {
        if (fetchAndParseAllPages(env, network) != kPages * kPerPage)
            state.SkipWithError("the plain parse did not find every item");
    }
    const double cpu = processCpuSeconds() - cpuAtStart;
    state.counters["page_bytes"] = double(env.pageBytes);
    state.counters["pages_per_second"]
        = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
    reportCpu(state, cpu);
}

constexpr int kRepetitions = 5;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Keeps each repetition's mean time a page so the figures can be given per page and as a ratio to the baseline:
// the medians of the repetitions, which run interleaved so that a slower spell of the machine does not fall on
// one side only.
class PageReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own reporter does.
    PageReporter()
        : ConsoleReporter(::isatty(::fileno(stdout)) ? OO_ColorTabular : OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                mSeconds[run.run_name.function_name].push_back(run.real_accumulated_time / double(run.iterations));
                const auto cpu = run.counters.find("cpu_ms_a_page");
                if (cpu != run.counters.end())
                    mCpuMs[run.run_name.function_name].push_back(cpu->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double ours = median(mSeconds[kOurs]);
        const double plain = median(mSeconds[kPlain]);
        if (ours > 0)
            std::printf("search collection: %.3f ms a page (aim: under 2 ms)%s\n", ours * 1000.0 / kPages,
                pageList(mSeconds[kOurs]).c_str());
        if (plain > 0)
            std::printf("plain fetch + libxml2 parse: %.3f ms a page%s\n", plain * 1000.0 / kPages,
                pageList(mSeconds[kPlain]).c_str());
        if (ours > 0 && plain > 0)
            std::printf("search collection / plain: %.3f (aim: 1.3)\n", ours / plain);
        const double oursCpu = median(mCpuMs[kOurs]);
        const double plainCpu = median(mCpuMs[kPlain]);
        if (oursCpu > 0 && plainCpu > 0)
            std::printf("CPU of all threads: %.3f ms a page against %.3f ms plain, ratio %.3f\n", oursCpu, plainCpu,
                oursCpu / plainCpu);
    }

private:
    static constexpr const char* kOurs = "BM_SearchCollection_100PagesOf100";
    static constexpr const char* kPlain = "BM_PlainFetchAndLibxml2Parse_100PagesOf100_Baseline";

    // " (median of a, b, c)" when there was more than one repetition.
    static std::string pageList(const std::vector<double>& seconds)
    {
        if (seconds.size() < 2)
            return {};
        std::string text = " (median of";
        for (std::size_t i = 0; i < seconds.size(); ++i) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "%s %.3f", i ? "," : "", seconds[i] * 1000.0 / kPages);
            text += figure;
        }
        return text + ")";
    }

    std::map<std::string, std::vector<double>> mSeconds;
    std::map<std::string, std::vector<double>> mCpuMs;
};

} // namespace

BENCHMARK(BM_SearchCollection_100PagesOf100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_PlainFetchAndLibxml2Parse_100PagesOf100_Baseline)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(kRepetitions);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    xmlInitParser();
    // The repetitions of the two run in a shuffled order (one of each at a time) unless the command line says
    // otherwise.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    const bool chosen = std::any_of(args.begin() + 1, args.end(),
        [](const char* arg) { return std::strncmp(arg, "--benchmark_enable_random_interleaving", 38) == 0; });
    if (!chosen)
        args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    PageReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
