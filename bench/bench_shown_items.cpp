// The content pane's shown items in a 100,000-row list at 1280x800: one item's rating changed through the item
// menu's command (the model's one-row change, the list's redraw of that row), beside a plain QTableView over a
// QStandardItemModel holding the same rows, where one cell's value is set; and one keystroke in the toolbar's
// live filter (the pane's filtering of its rows and the list's repaint), each letter of a word measured as it is
// typed after the ones before it, beside a plain QSortFilterProxyModel over the same rows under a QTableView; and
// one tick of the idle timer with 20 of the rows downloading (the model's walk over every row for the ones that
// move, their dataChanged and the list's redraw of them).
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/List/QVListViewClass.h"

#include "bench/PaneBench.h"
#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using panebench::kViewport;
constexpr int kRows = 100000;

// Titles of a few words each, as a library's are, so that each letter typed in the filter takes rows away.
QString titleFor(int i)
{
    static const char* const kWords[] = { "harbour", "evening", "storm", "lights", "boats", "garden", "market",
        "winter", "river", "station", "bridge", "morning", "summer", "castle", "forest", "beach", "street", "tower",
        "island", "valley", "concert", "party", "snow", "sunset" };
    constexpr int kCount = int(std::size(kWords));
    return QStringLiteral("%1 %2, %3 %4")
        .arg(QLatin1String(kWords[i % kCount]), QLatin1String(kWords[(i / kCount) % kCount]),
            QLatin1String(kWords[(i / (kCount * kCount)) % kCount]))
        .arg(i);
}

// The word typed into the live filter, a letter at a time.
const QString kTyped = QStringLiteral("storm");

// Downloaded videos sharing one file: the item menu acts on downloaded items whose file is there.
std::shared_ptr<QVMediaItem> videoFor(int i, const QTemporaryDir& folder)
{
    const QString path = panebench::sharedFile(folder);
    auto item = std::make_shared<QVMediaItem>();
    item->setItemID(QStringLiteral("bench-%1").arg(i));
    item->setTitle(titleFor(i));
    item->setTitleForDisplay(titleFor(i));
    item->setItemType(QVMediaItem::kVideoItem);
    item->setState(QVMediaItem::kDownloaded);
    item->setFilePath(path);
    return item;
}

struct PaneFixture : panebench::PaneFixture {
    PaneFixture()
        : panebench::PaneFixture(kRows, QVMediaItem::kVideoItem, videoFor)
    {
        pane->contextMenuHandler().getContextualMenuForItemsAtIndices(pane->getDownloadedSelectedItemIndices());
    }
};

void BM_RatingOneItemIn100kList(benchmark::State& state)
{
    PaneFixture f;
    int rating = 0;
    widgetbench::measureEachRun(state, [&] {
        rating = rating == 4 ? 3 : 4;
        f.pane->contextMenuHandler().applyRating(rating);
        QApplication::processEvents(); // the row's repaint
    });
}

void BM_IdleTickIn100kListWith20Downloading(benchmark::State& state)
{
    PaneFixture f;
    // Rows around the one shown, as downloads started from there would be.
    for (int row = kRows / 2 - 10; row < kRows / 2 + 10; ++row)
        f.pane->itemAtIndex(row)->setState(QVMediaItem::kDownloading);
    f.pane->refreshDownloading();
    QApplication::processEvents();
    std::vector<double> ticks; // the pane's call alone, in milliseconds
    widgetbench::measureEachRun(state, [&] {
        QElapsedTimer timer;
        timer.start();
        f.pane->refreshDownloading();
        ticks.push_back(timer.nsecsElapsed() / 1e6);
        QApplication::processEvents(); // the rows' repaint
    });
    state.counters["call_median_ms"] = widgetbench::median(ticks);
}

void BM_PlainTableOneCellSetBaseline(benchmark::State& state)
{
    QStandardItemModel model(kRows, 2);
    for (int i = 0; i < kRows; ++i) {
        model.setItem(i, 0, new QStandardItem(titleFor(i)));
        model.setItem(i, 1, new QStandardItem(QString::number(0)));
    }
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(QVListViewClass::kRowHeight);
    view.setModel(&model);
    view.resize(kViewport);
    view.show();
    view.scrollTo(model.index(kRows / 2, 0));
    QApplication::processEvents();
    int rating = 0;
    widgetbench::measureEachRun(state, [&] {
        rating = rating == 4 ? 3 : 4;
        model.item(kRows / 2, 1)->setText(QString::number(rating));
        QApplication::processEvents();
    });
}

// One letter typed: the filter holds the word's letters before it (typed untimed, after the whole list was shown
// again), then the next one is typed and the list repainted; filter_median_ms is the proxy's filtering alone.
void BM_LiveFilterKeystrokeIn100kList(benchmark::State& state)
{
    PaneFixture f;
    const auto typed = static_cast<int>(state.range(0));
    int rows = 0;
    std::vector<double> filtering; // the proxy's filtering alone, in milliseconds
    for (auto _ : state) {
        f.pane->setFilterText(QString());
        for (int letter = 1; letter < typed; ++letter)
            f.pane->setFilterText(kTyped.left(letter));
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        // The filter's own part first (the pane's call then finds the text in place), then the pane's.
        f.pane->liveFilterProxy().mediaItemsWithTitle(kTyped.left(typed));
        filtering.push_back(timer.nsecsElapsed() / 1e6);
        f.pane->setFilterText(kTyped.left(typed));
        QApplication::processEvents(); // the list's repaint
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        rows = f.pane->itemCount();
    }
    state.counters["rows"] = rows;
    state.counters["filter_median_ms"] = widgetbench::median(filtering);
    state.SetLabel(kTyped.left(typed).toStdString());
}

void BM_PlainFilterKeystrokeBaseline(benchmark::State& state)
{
    QStandardItemModel model(kRows, 1);
    for (int i = 0; i < kRows; ++i)
        model.setItem(i, 0, new QStandardItem(titleFor(i)));
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    QTableView view;
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(QVListViewClass::kRowHeight);
    view.setModel(&proxy);
    view.resize(kViewport);
    view.show();
    QApplication::processEvents();
    const auto typed = static_cast<int>(state.range(0));
    for (auto _ : state) {
        proxy.setFilterFixedString(QString());
        for (int letter = 1; letter < typed; ++letter)
            proxy.setFilterFixedString(kTyped.left(letter));
        QApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        proxy.setFilterFixedString(kTyped.left(typed));
        QApplication::processEvents();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    state.counters["rows"] = proxy.rowCount();
}

} // namespace

BENCHMARK(BM_LiveFilterKeystrokeIn100kList)
    ->DenseRange(1, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_PlainFilterKeystrokeBaseline)
    ->DenseRange(1, 5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_RatingOneItemIn100kList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_PlainTableOneCellSetBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_IdleTickIn100kListWith20Downloading)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv)
{
    // The rating and the idle tick have no aim of their own; the filter: every letter within a frame.
    std::vector<qvbench::Aim> aims;
    for (int typed = 1; typed <= int(kTyped.size()); ++typed) {
        aims.push_back(
            qvbench::timeAim("BM_LiveFilterKeystrokeIn100kList/" + std::to_string(typed) + "/iterations:10/manual_time",
                16, "typing \"" + kTyped.left(typed).toStdString() + "\" in the live filter at 100,000 items"));
    }
    return widgetbench::runWidgetBenchmarks(argc, argv, aims);
}
