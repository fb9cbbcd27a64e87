// 100 listing pages of 100 items each, fetched from the loopback simulator, parsed and turned into items, as the
// program does it: a Clipwell search collection made through the registry's factory asks for its first page,
// then for each next page when the last one is in (the results page's "next"); the plug-in's data delegate
// fetches and parses each page on the data pool, and the collection makes its items and registers the batch on
// the main thread. Beside it, the plain baseline: the same 100 pages fetched one after another by one
// QNetworkAccessManager on this thread, each parsed when it has come with libxml2's event parser into a plain
// struct per <item> holding the same fields as texts (no tree, no maps, no dates or sizes worked out).
//
// The pages are rendered once before timing (10,000 posts of the Clipwell feed format, each with a title,
// identifier, category, date, thumbnail, one enclosure and a player address), so the simulator only sends bytes.
//
// Each runs one untimed pass first, then five repetitions of five passes, the repetitions of the two shuffled
// together. The aims, printed at the end with "met" or "MISSED" (the program then ends non-zero), are on the
// medians: under 2 ms a page, and at most 1.6 times the baseline, which does less: no plug-in dictionaries, no
// items made and registered, no thread hand-offs (bench/README.md gives the reasons). Each run also counts the CPU
// time of all the process's threads per page.

#include "bench/BenchAims.h"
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
#include <libxml/parserInternals.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QVariantMap>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    auto search = std::dynamic_pointer_cast<QVCustomAggregate>(env.registry->aggregateForKey(key));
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
    const std::weak_ptr<QVCustomAggregate> gone = search;
    search.reset();
    if (!waitFor([&] { return gone.expired(); }, QEventLoop::AllEvents) && !error)
        error = "the deleted search was never let go";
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

// An item of the page, as a plain program keeps it: the texts the feed gives, nothing worked out from them.
struct PlainItem {
    QString id, title, category, date, thumbnail, url, type, player;
    qint64 length = 0;
};

// libxml2's event parse of one page into PlainItems: the <item> elements' fields, by their names.
class PlainPageParse {
public:
    std::vector<PlainItem> items;

    bool parse(const QByteArray& body)
    {
        xmlSAXHandler sax;
        std::memset(&sax, 0, sizeof sax);
        sax.initialized = XML_SAX2_MAGIC;
        sax.startElementNs = onStart;
        sax.endElementNs = onEnd;
        sax.characters = onText;
        sax.cdataBlock = onText;
        xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(body.constData(), int(body.size()));
        if (!ctxt)
            return false;
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
        std::memcpy(ctxt->sax, &sax, sizeof sax);
        ctxt->userData = this;
        xmlParseDocument(ctxt);
        const bool wellFormed = ctxt->wellFormed != 0;
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
        return wellFormed;
    }

private:
    static bool is(const xmlChar* name, const char* text)
    {
        return std::strcmp(reinterpret_cast<const char*>(name), text) == 0;
    }
    static QString value(const xmlChar* const* attribute)
    {
        const char* begin = reinterpret_cast<const char*>(attribute[3]);
        return QString::fromUtf8(begin, reinterpret_cast<const char*>(attribute[4]) - begin);
    }

    static void onStart(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
        int attributeCount, int, const xmlChar** attributes)
    {
        auto& parse = *static_cast<PlainPageParse*>(ctx);
        parse.mText.clear();
        if (is(localName, "item")) {
            parse.mItem = PlainItem();
            parse.mInItem = true;
            return;
        }
        if (!parse.mInItem)
            return;
        PlainItem& item = parse.mItem;
        for (int i = 0; i < attributeCount; ++i) {
            const xmlChar* const* attribute = attributes + std::ptrdiff_t { 5 } * i;
            if (is(attribute[0], "url")) {
                if (is(localName, "enclosure"))
                    item.url = value(attribute);
                else if (is(localName, "thumbnail"))
                    item.thumbnail = value(attribute);
                else if (is(localName, "player"))
                    item.player = value(attribute);
            } else if (is(localName, "enclosure") && is(attribute[0], "type")) {
                item.type = value(attribute);
            } else if (is(localName, "enclosure") && is(attribute[0], "length")) {
                item.length = value(attribute).toLongLong();
            }
        }
    }

    static void onEnd(void* ctx, const xmlChar* localName, const xmlChar*, const xmlChar*)
    {
        auto& parse = *static_cast<PlainPageParse*>(ctx);
        if (!parse.mInItem)
            return;
        PlainItem& item = parse.mItem;
        if (is(localName, "item")) {
            parse.items.push_back(std::move(item));
            parse.mInItem = false;
        } else if (is(localName, "guid")) {
            item.id = QString::fromUtf8(parse.mText);
        } else if (is(localName, "title")) {
            item.title = QString::fromUtf8(parse.mText);
        } else if (is(localName, "category")) {
            item.category = QString::fromUtf8(parse.mText);
        } else if (is(localName, "pubDate")) {
            item.date = QString::fromUtf8(parse.mText);
        }
    }

    static void onText(void* ctx, const xmlChar* text, int length)
    {
        static_cast<PlainPageParse*>(ctx)->mText.append(reinterpret_cast<const char*>(text), length);
    }

    PlainItem mItem;
    bool mInItem = false;
    QByteArray mText;
};

// The same pages fetched one after another on this thread, each parsed when its reply has ended; the number of
// items found.
std::size_t fetchAndParseAllPages(Environment& env, QNetworkAccessManager& network)
{
    std::size_t count = 0;
    for (int page = 1; page <= kPages; ++page) {
        QNetworkReply* reply = network.get(QNetworkRequest(env.pageUrl(page)));
        waitFor([&] { return reply->isFinished(); }, QEventLoop::WaitForMoreEvents);
        PlainPageParse parse;
        if (parse.parse(reply->readAll()))
            count += parse.items.size();
        benchmark::DoNotOptimize(parse.items);
        delete reply;
    }
    return count;
}

void BM_PlainFetchAndLibxml2Parse_100PagesOf100_Baseline(benchmark::State& state)
{
    Environment& env = environment();
    QNetworkAccessManager network;
    fetchAndParseAllPages(env, network); // untimed, as for the search
    const double cpuAtStart = processCpuSeconds();
    for (auto _ : state) {
        if (fetchAndParseAllPages(env, network) != std::size_t(kPages) * kPerPage)
            state.SkipWithError("the plain parse did not find every item");
    }
    const double cpu = processCpuSeconds() - cpuAtStart;
    state.counters["page_bytes"] = double(env.pageBytes);
    state.counters["pages_per_second"]
        = benchmark::Counter(double(state.iterations()) * kPages, benchmark::Counter::kIsRate);
    reportCpu(state, cpu);
}

constexpr int kRepetitions = 5;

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
    qvbench::InterleavedArguments args(argc, argv);
    benchmark::Initialize(&args.count, args.values());
    if (benchmark::ReportUnrecognizedArguments(args.count, args.values()))
        return 1;

    // Figures are the medians of the repetitions; an iteration lists every page once.
    const std::string ours = "BM_SearchCollection_100PagesOf100/iterations:5/repeats:5/real_time";
    const std::string plain = "BM_PlainFetchAndLibxml2Parse_100PagesOf100_Baseline/iterations:5/repeats:5/real_time";
    qvbench::Aim page;
    page.benchmark = ours;
    page.atMost = 2;
    page.unit = "ms a page";
    page.scale = 1e3 / kPages;
    page.text = "a listing page of 100 items through the search collection";
    qvbench::Aim ratio;
    ratio.benchmark = ours;
    ratio.baseline = plain;
    // The plug-in contract's dictionary per item, making and registering the items, and the hop to a data worker
    // and back to the main thread that the threading rules keep: none of them the plain loop's.
    ratio.atMost = 1.6;
    ratio.unit = "times";
    ratio.text = "search collection against the plain fetch and event parse";
    return qvbench::runWithAims({ page, ratio });
}
