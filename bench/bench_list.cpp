// The list view: 10,000 rows changed wholesale (other items, or the same ones reordered with a selection kept;
// the table laid out and repainted) and one page repaint at 1280 x 800 in the middle of the list; each beside a
// plain QTableView over a QStandardItemModel holding the same rows and values. The page is the main window's
// content pane showing the video library with its own columns: every cell's value is read from its item through
// the pane's model and delegates as the program reads it, nothing made beforehand.
#include "core/QVVideoItem.h"
#include "views/List/QVListTableModel.h"
#include "views/List/QVListViewClass.h"
#include "views/ListTestKit.h"

#include "bench/PaneBench.h"
#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QSize kViewport(1280, 800);
constexpr int kRows = 10000;
const QStringList kValueColumns { QStringLiteral("Downloaded On"), QStringLiteral("Size"), QStringLiteral("Duration"),
    QStringLiteral("Rating") };

QVariantMap valuesFor(int i)
{
    return { { QStringLiteral("Downloaded On"),
                 QStringLiteral("12/%1/09 10:%2 PM").arg(1 + i % 28).arg(i % 60, 2, 10, QLatin1Char('0')) },
        { QStringLiteral("Size"), QStringLiteral("%1 MB").arg(1 + i % 700) },
        { QStringLiteral("Duration"),
            QStringLiteral("%1:%2").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 59, 2, 10, QLatin1Char('0')) },
        { QStringLiteral("Rating"), i % 6 } };
}

QString titleFor(int i)
{
    return QStringLiteral("A video of the library, number %1").arg(i);
}

struct ListFixture {
    ListFixture()
        : list(pane)
    {
        pane.setCollection(QVAggregate::kDefaultAggregate);
        pane.mList = &list;
        for (int i = 0; i < kRows; ++i) {
            auto item = std::make_shared<QVVideoItem>();
            item->setItemID(QStringLiteral("bench-%1").arg(i));
            item->setTitle(titleFor(i));
            item->setState(i % 3 == 0 ? QVMediaItem::kNotDownloaded : QVMediaItem::kViewed);
            pane.mItems << item;
            pane.mValues.insert(item->itemID(), valuesFor(i));
        }
        for (const QString& identifier : kValueColumns) {
            QVListColumn column;
            column.identifier = identifier;
            column.width = identifier == QStringLiteral("Downloaded On") ? 150 : 65;
            column.cell = identifier == QStringLiteral("Rating") ? QVListColumn::kRatingCell : QVListColumn::kTextCell;
            list.addTableColumn(column);
        }
        list.resize(kViewport);
        list.show();
        list.reload();
        QApplication::processEvents();
        frame = QImage(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    listtest::ListPane pane;
    QVListViewClass list;
    QImage frame;
};

struct PlainFixture {
    PlainFixture()
    {
        fill();
        view.setModel(&model);
        view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view.verticalHeader()->setDefaultSectionSize(QVListViewClass::kRowHeight);
        view.verticalHeader()->hide();
        view.resize(kViewport);
        view.show();
        QApplication::processEvents();
        frame = QImage(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    }
    // What a plain table does to show a new set of rows: its model is filled anew.
    void fill()
    {
        model.clear();
        model.setColumnCount(2 + int(kValueColumns.size()));
        model.setRowCount(kRows);
        for (int i = 0; i < kRows; ++i) {
            model.setItem(i, 1, new QStandardItem(titleFor(i)));
            const QVariantMap values = valuesFor(i);
            for (int c = 0; c < kValueColumns.size(); ++c)
                model.setItem(i, 2 + c, new QStandardItem(values.value(kValueColumns[c]).toString()));
        }
    }
    QStandardItemModel model;
    QTableView view;
    QImage frame;
};

template <typename Fixture, typename Reset> void measureReset(benchmark::State& state, Fixture& f, Reset reset)
{
    widgetbench::measureEachRun(state, [&] {
        reset(f);
        QApplication::processEvents(); // the table's layout and the repaint that follow the reset
    });
}

template <typename View> void measurePaint(benchmark::State& state, View& view, QImage& frame)
{
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    QApplication::processEvents();
    widgetbench::measureViewportPaints(state, view, frame);
}

void BM_ListReset(benchmark::State& state)
{
    ListFixture f;
    // The rows change wholesale at each run: another 10,000 items in place of the shown ones, or, with a selection
    // of 100 items that stays on them, the same items in the reverse order (a sort).
    const bool reorder = state.range(0) != 0;
    QList<QVContentPane::ItemPtr> other;
    if (reorder) {
        QList<int> rows;
        for (int i = 0; i < 100; ++i)
            rows << i * 97;
        f.list.selectRowIndexes(rows, false);
        other = f.pane.mItems;
        std::reverse(other.begin(), other.end());
    } else {
        for (int i = 0; i < kRows; ++i) {
            auto item = std::make_shared<QVVideoItem>();
            item->setItemID(QStringLiteral("other-%1").arg(i));
            item->setTitle(titleFor(i));
            other << item;
            f.pane.mValues.insert(item->itemID(), valuesFor(i));
        }
    }
    measureReset(state, f, [&other](ListFixture& fixture) {
        std::swap(fixture.pane.mItems, other);
        fixture.list.reload();
    });
    if (reorder && f.list.selectedRows().size() != 100)
        state.SkipWithError("the selection was not kept");
    state.SetLabel(reorder ? "reordered, 100 rows selected" : "other rows, none selected");
}

void BM_PlainTableResetBaseline(benchmark::State& state)
{
    PlainFixture f;
    measureReset(state, f, [](PlainFixture& fixture) { fixture.fill(); });
}

// A library's video: one in three not downloaded (its Download button drawn), the others viewed, their file (one
// for all) there.
std::shared_ptr<QVMediaItem> libraryVideo(int i, const QTemporaryDir& folder)
{
    const QString path = panebench::sharedFile(folder);
    auto item = std::make_shared<QVVideoItem>();
    item->setItemID(QStringLiteral("bench-%1").arg(i));
    item->setItemType(QVMediaItem::kVideoItem);
    item->setTitle(titleFor(i));
    item->setTitleForDisplay(titleFor(i));
    item->setSize(QStringLiteral("%1 MB").arg(1 + i % 700));
    item->setPlayTime(
        QStringLiteral("00:%1:%2").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 59, 2, 10, QLatin1Char('0')));
    item->setRating(i % 6);
    item->setDateDownloaded(QDateTime(QDate(2009, 12, 1 + i % 28), QTime(22, i % 60), Qt::UTC));
    if (i % 3 == 0) {
        item->setState(QVMediaItem::kNotDownloaded);
    } else {
        item->setState(QVMediaItem::kViewed);
        item->setFilePath(path);
    }
    return item;
}

void BM_ListPagePaint(benchmark::State& state)
{
    panebench::PaneFixture f(kRows, QVMediaItem::kVideoItem, libraryVideo);
    QVListViewClass& list = *f.pane->listView();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    measurePaint(state, list, frame);
    state.counters["columns"] = list.tableModel() ? list.tableModel()->columnCount() : 0;
}

void BM_PlainTablePagePaintBaseline(benchmark::State& state)
{
    PlainFixture f;
    measurePaint(state, f.view, f.frame);
}

} // namespace

BENCHMARK(BM_ListReset)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTableResetBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPagePaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTablePagePaintBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return widgetbench::runWidgetBenchmarks(argc, argv,
        { qvbench::counterAim("BM_ListReset/0/manual_time", "median_ms", 30, "ms", "a reset of 10,000 rows (median)"),
            qvbench::counterAim("BM_ListReset/1/manual_time", "median_ms", 30, "ms",
                "a reordering reset of 10,000 rows keeping 100 selected (median)"),
            qvbench::counterAim("BM_ListPagePaint/manual_time", "median_ms", 8, "ms",
                "a page repaint of the list at 1280x800 (median)") });
}
