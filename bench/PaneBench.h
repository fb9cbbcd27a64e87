#pragma once

// The main window's content pane over a registry of the benchmark's own, showing one library of many items in the
// list at 1280x800, with an item in the middle selected and scrolled into sight: what the benchmarks of the pane's
// rows measure the real model, delegates and cell values through.

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "views/List/QVListViewClass.h"
#include "views/QVViewType.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace panebench {

inline const QSize kViewport(1280, 800);

// The one file every downloaded item of a fixture names: an audio file, whose picture is the program's own. The
// grid, hidden behind the list, still asks for the thumbnails of the rows it would show, and for a video file
// that runs outside programs (ffprobe, ffmpeg), which no benchmark of the list should measure.
inline QString sharedFile(const QTemporaryDir& folder)
{
    QString path = folder.filePath(QStringLiteral("song.mp3"));
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("data");
    }
    return path;
}

struct PaneFixture {
    // The item of each row, made with the folder the fixture keeps (for files the items name).
    using MakeItem = std::function<std::shared_ptr<QVMediaItem>(int row, const QTemporaryDir& folder)>;

    PaneFixture(int rows, int itemType, const MakeItem& make)
    {
        UserDefaults::standardUserDefaults().setStoragePathForTesting(folder.filePath(QStringLiteral("prefs.ini")));
        QVAggregateController::Options options;
        options.siteList = QVariantMap {};
        options.siteOrder = QVariantMap {};
        const QString thumbnails = folder.filePath(QStringLiteral("thumbnails"));
        options.thumbnailsStoragePath = [thumbnails] { return QString(thumbnails); };
        registry = QVAggregateController::create(options);
        registry->install();
        registry->createMissingPredefinedAggregates();
        library = registry->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
        QList<std::shared_ptr<QVMediaItem>> items;
        items.reserve(rows);
        for (int i = 0; i < rows; ++i) {
            items << make(i, folder);
            items.last()->addParentAggregateWithKey(library->aggregateKey());
        }
        library->setItemList(items);
        pane = new QVContentPaneController(registry);
        view.reset(pane->contentView());
        view->resize(kViewport);
        view->show();
        // The list before the library, so that the grid does not lay the items out first.
        pane->setViewType(QVViewType::kListView);
        NotificationCenter::defaultCenter().post(kHierarchySelectionChangedNotification, {},
            { { kAggrKey, library->aggregateKey() }, { kAggrType, library->aggregateType() },
                { kAggrCategory, library->aggregateCategoryType() }, { kAggrName, library->aggregateName() } });
        pane->listView()->selectIndexes({ rows / 2 });
        // A moment shown, as before anyone acts on it: the window's idle work after showing a collection done.
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 500)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ~PaneFixture()
    {
        view.reset();
        registry->uninstall();
        registry->waitForThumbnailPasses();
        QApplication::processEvents();
        UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
    }
    PaneFixture(const PaneFixture&) = delete;
    PaneFixture& operator=(const PaneFixture&) = delete;

    QTemporaryDir folder;
    std::shared_ptr<QVAggregateController> registry;
    std::shared_ptr<QVAggregate> library;
    QVContentPaneController* pane = nullptr;
    std::unique_ptr<QWidget> view;
};

} // namespace panebench
