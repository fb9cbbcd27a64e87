// The content pane's shown items: one item's rating changed through the item menu's command in a 100,000-row list
// at 1280x800 (the model's one-row change, the list's redraw of that row), beside a plain QTableView over a
// QStandardItemModel holding the same rows, where one cell's value is set.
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

#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <memory>

namespace {

const QSize kViewport(1280, 800);
constexpr int kRows = 100000;

QString titleFor(int i)
{
    return QStringLiteral("A video of the library, number %1").arg(i, 6, 10, QLatin1Char('0'));
}

struct PaneFixture {
    PaneFixture()
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        registry = QVAggregateController::create(options);
        registry->install();
        registry->createMissingPredefinedAggregates();
        library = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
        // One file stands for every item's: the item menu acts on downloaded items whose file is there.
        const QString path = folder.filePath(QStringLiteral("video.mp4"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("data");
        file.close();
        for (int i = 0; i < kRows; ++i) {
            auto item = std::make_shared<QVMediaItem>();
            item->setItemID(QStringLiteral("bench-%1").arg(i));
            item->setTitle(titleFor(i));
            item->setTitleForDisplay(titleFor(i));
            item->setItemType(QVMediaItem::kVideoItem);
            item->setState(QVMediaItem::kDownloaded);
            item->setFilePath(path);
            library->addItem(item);
            item->addParentAggregateWithKey(library->aggregateKey());
        }
        pane = new QVContentPaneController(registry);
        view.reset(pane->contentView());
        view->resize(kViewport);
        view->show();
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, library->aggregateKey() }, { kAggrType, library->aggregateType() },
                { kAggrCategory, library->aggregateCategoryType() }, { kAggrName, library->aggregateName() } });
        pane->setViewType(QVContentPaneController::kListView);
        // An item in the middle of the list, selected and scrolled into sight.
        pane->listView()->selectIndexes({ kRows / 2 });
        QApplication::processEvents();
        pane->contextMenuHandler().getContextualMenuForItemsAtIndices(pane->getDownloadedSelectedItemIndices());
    }
    ~PaneFixture()
    {
        view.reset();
        registry->uninstall();
        registry->waitForThumbnailPasses();
        QApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }
    QTemporaryDir folder;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<QVAggregate> library;
    QVContentPaneController* pane = nullptr;
    std::unique_ptr<QWidget> view;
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

} // namespace

BENCHMARK(BM_RatingOneItemIn100kList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_PlainTableOneCellSetBaseline)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

int main(int argc, char** argv)
{
    return widgetbench::runWidgetBenchmarks(argc, argv);
}
