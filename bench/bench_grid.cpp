// The thumbnail grid: a full viewport paint at 1280 x 800 with 185-point cells and cached thumbnails for 1,000,
// 10,000 and 100,000 items (the cost must not grow with the list: the three also painted in turn), a 200-step
// scroll sweep that must ask for no thumbnail until it stops and then exactly for the visible cells lacking one,
// and Select All on 100,000 items; each beside a plain QListView in icon mode over the same items.
#include "core/QVMediaItem.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoItem.h"
#include "support/FakeContentPane.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/GridTestKit.h"

#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The fixture's grid and the list view of the painting baseline are both resized to this, so the
// two paint times cover widgets of the same size.
const QSize kViewport(1280, 800);
constexpr int kThumbnailVariety = 64; // distinct pictures among the items, as a real listing has

// A gradient whose hues come from the seed alone. The remainder keeps them inside the 0 to 359
// that QColor takes: seed 7 gives 371 % 360 = 11 at one corner and 491 % 360 = 131 at the other.
// As 53 shares no factor with 360, the 64 seeds in use all start from different hues.
QImage thumbnailPicture(int seed)
{
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 160, 120);
    fill.setColorAt(0, QColor::fromHsv((seed * 53) % 360, 180, 220));
    fill.setColorAt(1, QColor::fromHsv((seed * 53 + 120) % 360, 160, 80));
    painter.fillRect(image.rect(), fill);
    return image;
}

// The thumbnails manager is reached through a static accessor and keyed by item id, so the prefix
// has to keep one fixture's ids apart from another's. Pictures repeat after 64 items: item 70 gets
// picture 70 % 64 = 6.
QList<std::shared_ptr<QVMediaItem>> makeItems(int count, bool cached, const QString& prefix)
{
    std::vector<QImage> pictures;
    pictures.reserve(kThumbnailVariety);
    for (int i = 0; i < kThumbnailVariety; ++i)
        pictures.push_back(thumbnailPicture(i));
    QList<std::shared_ptr<QVMediaItem>> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<QVVideoItem>();
        const QString id = prefix + QString::number(i);
        item->setItemID(id);
        item->setItemType(QVMediaItem::kVideoItem);
        item->setTitleForDisplay(QStringLiteral("A video of the listing, number %1").arg(i));
        item->setThumbnailURL(QStringLiteral("http://127.0.0.1/thumb/") + id);
        item->setPlayTime(QStringLiteral("00:03:12"));
        // The picture is stored under the item's own id and the item is then marked as having its
        // real thumbnail. Uncached items get neither, which leaves the scroll sweep something to
        // ask for.
        if (cached) {
            QVMediaItem::thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(
                pictures[static_cast<std::size_t>(i % kThumbnailVariety)], id);
            item->setIsActualThumbnailImage(true);
        }
        items.append(std::move(item));
    }
    return items;
}

// A grid over a filled pane, painted into an image without being shown. The grid is given a
// pointer to the pane, so the pane is declared first: members are destroyed in reverse order, and
// the grid goes before what it points to.
struct GridFixture {
    explicit GridFixture(int count, bool cached, const QString& prefix)
    {
        pane.mItems = makeItems(count, cached, prefix);
        grid.setContentPane(&pane);
        grid.setFocusOnView(true);
        grid.resize(kViewport);
        grid.updateTheFrame(true);
        grid.updateTheFrame(false);
        // Made after the resize, because the image takes its size from the viewport.
        frame = QImage(grid.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // Renders at once in the calling thread, so a timer around this call holds the whole paint and
    // no event loop is needed. The same image is painted over each time, which keeps its
    // allocation out of the figures.
    void paint()
    {
        QPainter painter(&frame);
        grid.viewport()->render(&painter);
    }
    FakeContentPane pane; // a shown list of items; the calls it logs are not looked at
    QVThumnailBrowserView grid;
    QImage frame;
};

void BM_GridViewportPaint(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool allSelected = state.range(1) != 0;
    GridFixture f(count, true, QStringLiteral("paint-%1-").arg(count));
    f.grid.scrollPoint(QPointF(0, f.grid.contentSize().height() / 2)); // the middle of the list
    if (allSelected)
        f.grid.selectAll();
    f.paint(); // scales the visible thumbnails once
    widgetbench::measureEachRun(state, [&f] { f.paint(); });
    state.SetLabel(allSelected ? "all selected" : "none selected");
}

// Flatness: the three sizes painted in turn, round after round, so that the machine's drift in speed over a run
// (other work, the processor's clock) weighs on each alike; each round starts with another size.
void BM_GridPaintFlatness(benchmark::State& state)
{
    // Held by pointer because a widget cannot be moved, and the vector moves its elements as it
    // grows.
    std::vector<std::unique_ptr<GridFixture>> fixtures;
    const int counts[] = { 1000, 10000, 100000 };
    for (const int count : counts) {
        fixtures.push_back(std::make_unique<GridFixture>(count, true, QStringLiteral("flat-%1-").arg(count)));
        GridFixture& f = *fixtures.back();
        f.grid.scrollPoint(QPointF(0, f.grid.contentSize().height() / 2));
        // An untimed first paint, so that the scaling of the visible thumbnails stays out of the
        // samples.
        f.paint();
    }
    // One row of samples per fixture, in the order of the sizes: row 0 is the 1,000-item grid that
    // the ratios divide by.
    std::vector<std::vector<double>> samples(fixtures.size());
    std::size_t round = 0;
    for (auto _ : state) {
        double roundSeconds = 0;
        for (std::size_t step = 0; step < fixtures.size(); ++step) {
            // Round 0 paints fixtures 0, 1, 2, round 1 paints 1, 2, 0, and round 2 paints 2, 0, 1.
            const std::size_t which = (round + step) % fixtures.size();
            QElapsedTimer timer;
            timer.start();
            fixtures[which]->paint();
            const double seconds = timer.nsecsElapsed() / 1e9;
            samples[which].push_back(seconds);
            roundSeconds += seconds;
        }
        state.SetIterationTime(roundSeconds);
        ++round;
    }
    // Medians keep a single slow paint from moving the ratio. With 2.0 ms at 1,000 items and 2.1
    // ms at 100,000 the ratio is 1.05, inside the limit of 1.1 set in main.
    const double small = widgetbench::median(samples[0]);
    state.counters["ratio_10000"] = widgetbench::median(samples[1]) / small;
    state.counters["ratio_100000"] = widgetbench::median(samples[2]) / small;
}

// The same count, titles and pictures in Qt's own view. The model owns the items handed to it, and
// it is declared before the view so that it outlives it.
void BM_ListViewIconModePaintBaseline(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStandardItemModel model;
    std::vector<QIcon> icons;
    icons.reserve(kThumbnailVariety);
    for (int i = 0; i < kThumbnailVariety; ++i)
        icons.emplace_back(QPixmap::fromImage(thumbnailPicture(i)));
    model.setRowCount(count);
    for (int i = 0; i < count; ++i) {
        auto* row = new QStandardItem(icons[static_cast<std::size_t>(i % kThumbnailVariety)],
            QStringLiteral("A video of the listing, number %1").arg(i));
        model.setItem(i, row);
    }
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    view.setGridSize(QSize(185, 185));
    view.setIconSize(QSize(165, 126));
    view.setResizeMode(QListView::Adjust);
    view.setModel(&model);
    view.resize(kViewport);
    view.show();
    // The scroll bar's range comes from the layout, so the view is shown and its events run before
    // the maximum is read for the middle position.
    QApplication::processEvents();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QImage frame(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    widgetbench::measureViewportPaints(state, view, frame);
}

void BM_GridScrollSweep(benchmark::State& state)
{
    constexpr int kItems = 10000;
    constexpr int kSteps = 200;
    auto router = std::make_shared<gridtest::RecordingRouter>(); // counts the fetches, answers none
    QVMediaItem::setRequestRouter(router);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new round number gives new ids, so no round can find thumbnails kept under an earlier
        // round's keys.
        GridFixture f(kItems, false, QStringLiteral("sweep-%1-").arg(round++));
        // Set to zero after the fixture is built, so that requests made while the grid was set up
        // do not count towards the sweep.
        router->thumbnailRequests = 0;
        f.grid.setScrollStoppedFlag(false);
        const int maximum = f.grid.verticalScrollBar()->maximum();
        std::vector<double> frames;
        state.ResumeTiming();
        for (int step = 1; step <= kSteps; ++step) {
            QElapsedTimer timer;
            timer.start();
            // Multiplied before dividing, so the last step lands exactly on the end: with a
            // maximum of 1,000, step 1 goes to 5 and step 200 to 1,000.
            f.grid.verticalScrollBar()->setValue(maximum * step / kSteps);
            f.paint();
            // Work the scroll has queued runs inside the frame's time, and a fetch it starts is
            // counted before the sweep's total is read.
            QApplication::processEvents();
            frames.push_back(timer.nsecsElapsed() / 1e6);
        }
        state.PauseTiming();
        // Read before the flag changes: what the router counts between this line and the next
        // reading was asked for by the stop itself.
        const int duringSweep = router->thumbnailRequests;
        f.grid.setScrollStoppedFlag(true);
        const int atStop = router->thumbnailRequests;
        const QVIndexRange range
            = f.grid.layoutManager().imageIndexRangeInRectFromSumOfMedias(f.grid.visibleRect(), kItems);
        // The range's length is one less than its number of cells: location 12 with length 17
        // covers cells 12 to 29, which is 18. A length of 0 therefore still means one cell, and
        // only the empty flag means none. No item here has a thumbnail, so every visible cell is a
        // missing one.
        const int visible = range.empty ? 0 : static_cast<int>(range.length) + 1;
        state.counters["requests_while_scrolling"] = duringSweep;
        state.counters["requests_at_stop"] = atStop - duringSweep;
        state.counters["visible_cells_missing"] = visible;
        state.counters["frame_median_ms"] = widgetbench::median(frames);
        state.ResumeTiming();
    }
    QVMediaItem::setRequestRouter(nullptr);
}

// The selection is cleared with the clock stopped, so each timed Select All starts from nothing
// selected. Reading the count back is part of the timed work.
void BM_GridSelectAll(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    GridFixture f(count, false, QStringLiteral("select-%1-").arg(count));
    for (auto _ : state) {
        f.grid.selectAll();
        benchmark::DoNotOptimize(f.grid.getSelectedIndexArray().count());
        state.PauseTiming();
        f.grid.selectNone();
        state.ResumeTiming();
    }
}

void BM_ListViewSelectAllBaseline(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    QStandardItemModel model;
    model.setRowCount(count);
    for (int i = 0; i < count; ++i)
        model.setItem(i, new QStandardItem(QStringLiteral("A video of the listing, number %1").arg(i)));
    QListView view;
    view.setViewMode(QListView::IconMode);
    view.setUniformItemSizes(true);
    // A list view allows a single selected item by default; this mode lets Select All take every
    // row.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setModel(&model);
    for (auto _ : state) {
        view.selectAll();
        state.PauseTiming();
        view.clearSelection();
        state.ResumeTiming();
    }
}

} // namespace

// The second argument chooses the selection: 0 for none, 1 for all. The aims in main read the
// unselected runs.
BENCHMARK(BM_GridViewportPaint)
    ->Args({ 1000, 0 })
    ->Args({ 10000, 0 })
    ->Args({ 100000, 0 })
    ->Args({ 10000, 1 })
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// A fixed iteration count becomes part of the benchmark's reported name, so a change here must be
// repeated in the name main looks up. The same holds for the sweep's 3 iterations.
BENCHMARK(BM_GridPaintFlatness)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewIconModePaintBaseline)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridScrollSweep)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSelectAll)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListViewSelectAllBaseline)->Arg(100000)->Unit(benchmark::kMillisecond);

// Each aim finds its figure by the benchmark's full reported name, with its arguments, fixed
// iterations and the manual_time ending, so these strings must follow the registrations above.
int main(int argc, char** argv)
{
    std::vector<qvbench::Aim> aims;
    for (const char* count : { "1000", "10000", "100000" }) {
        const std::string paint = std::string("BM_GridViewportPaint/") + count + "/0/manual_time";
        aims.push_back(qvbench::counterAim(
            paint, "median_ms", 6, "ms", std::string("a grid viewport paint at ") + count + " items (median)"));
        // 1,000 items is the size the others are divided by, so it has no ratio of its own.
        if (std::string(count) != "1000")
            aims.push_back(qvbench::counterAim("BM_GridPaintFlatness/iterations:200/manual_time",
                std::string("ratio_") + count, 1.1, "times",
                std::string("the grid's paint at ") + count + " items over 1,000, painted in turn (flat)"));
    }
    aims.push_back(qvbench::timeAim("BM_GridSelectAll/100000", 10, "Select All in the grid at 100,000 items"));
    aims.push_back(qvbench::counterAim("BM_GridScrollSweep/iterations:3", "requests_while_scrolling", 0, "thumbnails",
        "thumbnails asked for while the grid scrolls"));
    return widgetbench::runWidgetBenchmarks(argc, argv, aims);
}
