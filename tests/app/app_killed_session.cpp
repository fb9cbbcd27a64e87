// The program's application controller with its real main window, in a process of its own that a test may kill:
// "work" makes a new photo collection and downloads a photo from the Imbrook grid, then runs on until it is ended;
// "list" starts on what the last run left and names its collections and photos. Each step is a line of the spy
// log ("killed-session ..."). The site settings come as the program's own do, in QUORVEL_SETTINGS.
//
// usage: app_killed_session work|list

#include "support/AppSession.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVSpyLog.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineViewController.h"
#include "platform/Teardown.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QApplication>

#include <algorithm>
#include <vector>

namespace {

using namespace std::chrono_literals;

using qvtest::kImbrook;
void note(const QString& text)
{
    QVSpyLog::note(QStringLiteral("killed-session ") + text);
}

int fail(const QString& why)
{
    note(QStringLiteral("failed ") + why);
    return 1;
}

int work(qvtest::AppSession& session)
{
    const std::shared_ptr<QVAggregateController> registry = QVAggregateController::sharedAggregateController();
    QStringList before;
    for (const std::shared_ptr<QVAggregate>& each : registry->aggregateList())
        before.append(each->aggregateKey());
    session.sourceList()->createNewPhotoCollection();
    std::shared_ptr<QVAggregate> collection;
    for (const std::shared_ptr<QVAggregate>& each : registry->aggregateList()) {
        if (!before.contains(each->aggregateKey()) && each->aggregateType() == QVAggregate::kUserAggregate)
            collection = each;
    }
    if (!collection)
        return fail(QStringLiteral("no new collection"));
    note(QStringLiteral("collection ") + collection->aggregateName());

    if (!session.show(session.siteRow(kImbrook), kImbrook))
        return fail(QStringLiteral("no Imbrook listing"));
    QVContentPaneController* pane = session.pane();
    QVThumnailBrowserView* grid = pane->thumbnailGrid();
    if (pane->carrier()->currentView() != grid)
        session.chooseView(QVViewType::kThumbnailView);
    const QList<QVMediaItemPtr> shown = pane->itemArray();
    const auto found = std::find_if(shown.cbegin(), shown.cend(),
        [](const QVMediaItemPtr& item) { return item->state() == QVMediaItem::kNotDownloaded; });
    if (found == shown.cend())
        return fail(QStringLiteral("nothing to download"));
    const QVMediaItemPtr& photo = *found;
    grid->setSelectedIndexesFromListViewShoulDisplay({ int(shown.indexOf(photo)) }, true);
    grid->downloadItems();
    if (!qvtest::waitUntil([&] { return photo->state() == QVMediaItem::kDownloaded; }, 180s))
        return fail(QStringLiteral("the photo did not download"));
    note(QStringLiteral("photo ") + photo->itemID());
    note(QStringLiteral("file ") + photo->filePath());
    note(QStringLiteral("ready"));
    return QApplication::exec(); // until the test ends it
}

int list()
{
    const std::shared_ptr<QVAggregateController> registry = QVAggregateController::sharedAggregateController();
    for (const std::shared_ptr<QVAggregate>& each : registry->aggregateList()) {
        if (each->aggregateType() == QVAggregate::kUserAggregate)
            note(QStringLiteral("collection ") + each->aggregateName());
    }
    if (const std::shared_ptr<QVAggregate> photos
        = registry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kPhotoItem)) {
        for (const QVMediaItemPtr& item : photos->items())
            note(QStringLiteral("photo ") + item->itemID());
    }
    note(QStringLiteral("listed"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // As the program does: the shared objects and their threads end before the application object goes.
    const Teardown::AtExit sharedObjectsEnd;
    const QStringList arguments = app.arguments();
    const QString mode = arguments.value(1);
    if (mode != QLatin1String("work") && mode != QLatin1String("list"))
        return 2;
    const QStringList settings = qEnvironmentVariable("QUORVEL_SETTINGS").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    qvtest::AppSession session(settings);
    if (const ::testing::AssertionResult started = session.start(); !started)
        return fail(QString::fromStdString(started.message()));
    note(QStringLiteral("started"));
    return mode == QLatin1String("work") ? work(session) : list();
}
