/*
 * Runs the whole program inside the test process and works it as a user would, through the source
 * list, the views, the search field and the menus. The constructor sets the defaults and builds
 * the controller; start must succeed before the other methods are used, since they reach into the
 * main window. Methods that show something select a row and then wait for a visible result, for
 * which paneShows and settled define when a collection is whole. The destructor takes back what
 * would outlive the program, so that one process can run several sessions in turn.
 */
#include "support/AppSession.h"

#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVSingleInstance.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentStrip.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "mainwindow/QVSearchField.h"
#include "mainwindow/QVToolBarHandlr.h"
#include "platform/UserDefaults.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace qvtest {

using namespace std::chrono_literals;
namespace C = QVContract;

namespace {
// The longest a selected collection may take to arrive whole, as a site's items come over the
// network.
constexpr auto kNetworkWait = 90s;
}

AppSession::AppSession(const QStringList& siteSettings, QVLaunchMode launchMode)
{
    QVariantMap values;
    for (const QString& line : siteSettings) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // A line without an equals sign, or with nothing before it, is passed over. The first sign
        // splits, so "a=b=c" gives the key a with the value "b=c". For a repeated key the last
        // line counts.
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    // Set before the controller is built, so that the program already finds these values as it
    // starts.
    UserDefaults::standardUserDefaults().setVolatileValues(values);
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("PlaySoundEffects"), 0);
    mApp = std::make_unique<QVAppController>(launchMode, QDBusConnection::sessionBus());
}

AppSession::~AppSession()
{
    // The program goes first, so that its teardown still has its bus name and its settings.
    mApp.reset();
    // A program gives its name back as its process ends; this one goes on, so the next copy may claim it.
    if (QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface())
        bus->unregisterService(QVSingleInstance::kBusName);
    UserDefaults::standardUserDefaults().setVolatileValues({});
    // The program's quit asks the application's event loop to end, and until an application loop runs again
    // every loop started after it (a modal window's) ends at once. This process goes on: one short application
    // loop takes the request back, as a new process would start without it.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    // The timer fires once this loop is running and ends it; without the timer the call would not
    // return.
    QCoreApplication::exec();
}

::testing::AssertionResult AppSession::start()
{
    if (mApp->init() != QVAppController::Start::Run)
        return ::testing::AssertionFailure() << "another copy of the program holds the bus name";
    mApp->applicationDidFinishLaunching();
    // A scheduled launch succeeds without a visible window: loaded data and an existing window are
    // enough, so it leaves before the checks for visibility and activation.
    if (mApp->launchMode() == QVLaunchMode::Scheduled)
        return mApp->isAppLaunched() && window() ? ::testing::AssertionSuccess()
                                                 : ::testing::AssertionFailure() << "the user's data was not loaded";
    if (!mApp->isAppLaunched() || !window() || !window()->isVisible())
        return ::testing::AssertionFailure() << "the main window did not come up (is the agreement given?)";
    window()->activateWindow();
    if (!QTest::qWaitForWindowActive(window()))
        return ::testing::AssertionFailure() << "the main window did not become active";
    return ::testing::AssertionSuccess();
}

// Compares the id in each row's info dictionary. The result is null if there is no site group or
// no such row, which show reports as a failure. The pointer is a bare one and holds only while the
// source list keeps the node.
QVOutlineViewNode* AppSession::siteRow(const QString& siteId) const
{
    const QVOutlineViewNode* sites = sourceList()->groupOfKind(QVOutlineViewController::kSiteGroup);
    if (!sites)
        return nullptr;
    for (const QVOutlineViewNode::Ptr& node : sites->childNodes()) {
        if (node->infoDictionary().value(C::kSiteId).toString() == siteId)
            return node.get();
    }
    return nullptr;
}

::testing::AssertionResult AppSession::show(QVOutlineViewNode* row, const QString& key) const
{
    if (!row)
        return ::testing::AssertionFailure() << "no row for " << key.toStdString();
    sourceList()->selectItem(row);
    if (!waitUntil([&] { return paneShows(key); }, kNetworkWait)) {
        // After a timeout the message tells how far things came: which collection the pane has,
        // how many of its items, and whether loading was over. This separates a slow site from a
        // wrong selection. A count of -1 means there is no collection.
        const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
        return ::testing::AssertionFailure()
            << key.toStdString() << " was not shown whole: the pane shows "
            << (shown ? shown->aggregateKey().toStdString() : std::string("nothing")) << ", " << pane()->itemCount()
            << " items of " << (shown ? shown->count() : -1) << (settled(shown) ? ", settled" : ", not settled");
    }
    return ::testing::AssertionSuccess();
}

// A collection that is not a QVCustomAggregate has nothing to fetch here and counts as settled as
// soon as it exists; null does not. For the others the items must be obtained, no fetch may be
// under way, and a request, if there is one, must have left the queue and stand at exactly 1.0.
bool AppSession::settled(const std::shared_ptr<QVAggregate>& collection)
{
    const auto site = std::dynamic_pointer_cast<QVCustomAggregate>(collection);
    if (!site)
        return collection != nullptr;
    const QVRequestPtr request = site->dataRequest();
    return site->isItemsObtained() && !site->isFetchingData()
        && (!request || (!request->isQueued() && request->progressOfTheRequest() == 1.0));
}

// The pane must hold as many items as the collection, so 20 of 50 is not yet shown. An empty pane
// does not count either, even for an empty collection, so waiting for one runs into the timeout.
bool AppSession::paneShows(const QString& key) const
{
    const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
    return shown && shown->aggregateKey() == key && settled(shown) && pane()->itemCount() > 0
        && pane()->itemCount() == shown->count();
}

std::shared_ptr<QVAggregate> AppSession::showLibrary(
    int itemType, int count, int viewType, const QString& idPrefix, const QString& suffix) const
{
    std::shared_ptr<QVAggregate> shown
        = QVAggregateController::sharedAggregateController()->itemHandler()->defaultAggregateOfTheItemOfType(itemType);
    // Fills the library up to count instead of adding that many: with 2 items present and a count
    // of 5, the indexes 2, 3 and 4 are made. A library that already has enough stays as it is. An
    // empty one needs a count of at least 1, because show fails on an empty pane.
    for (int index = shown->count(); index < count; ++index) {
        const QString id = QStringLiteral("%1-%2-%3").arg(idPrefix).arg(itemType).arg(index);
        QVMediaItemPtr item = QVCustomAggregate::createItemFromInfoOfType(
            { { QVContract::kMediaId, id }, { QVContract::kMediaTitle, QStringLiteral("Item %1").arg(index) } },
            shown->aggregateCategoryType(), shown->aggregateKey(), QString());
        const QString path = QDir::home().filePath(id + suffix);
        QFile file(path);
        // Opening for writing creates an empty file, so that the item's path exists. EXPECT is
        // used because a fatal assertion is only possible in a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        item->setFilePath(path);
        item->setState(QVMediaItem::kViewed);
        shown->addItem(item);
    }
    EXPECT_TRUE(show(sourceList()->nodeOfKey(shown->aggregateKey()), shown->aggregateKey()));
    chooseView(viewType);
    EXPECT_EQ(pane()->viewType(), viewType);
    return shown;
}

void AppSession::chooseView(int viewType) const
{
    // As runCommand: the View menu acts on the main window while it is the active one.
    window()->windowHandle()->requestActivate();
    [[maybe_unused]] const bool activated = QTest::qWaitForWindowActive(window()->windowHandle());
    // Nothing is reported from here; showLibrary compares the pane's view type afterwards.
    window()->toolBarHandlr()->menuItemForType(viewType)->trigger();
}

::testing::AssertionResult AppSession::searchVideoSite(const QString& text) const
{
    if (!show(siteRow(kClipwell), kClipwell))
        return ::testing::AssertionFailure() << "the video site is not shown";
    chooseView(QVViewType::kThumbnailView);
    QVSearchField* field = window()->toolBarHandlr()->searchField();
    field->setFocus();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    // The type check comes first for a reason: before the search has begun the pane still has the
    // site's collection, and a test for "not searching" alone could pass too early.
    if (!waitUntil(
            [this] {
                const std::shared_ptr<QVAggregate> shown = pane()->getAggregate();
                return shown && shown->aggregateType() == QVAggregate::kSiteSearchAggregate && !pane()->isSearching()
                    && pane()->stripMainButton()->isEnabled();
            },
            std::chrono::seconds(20)))
        return ::testing::AssertionFailure() << "the search's page did not come";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppSession::showAlbumSite() const
{
    // Does not go through show, as success here is the account pop-up and not a pane full of
    // items.
    sourceList()->selectItem(siteRow(kAlbumora));
    if (!waitUntil([this] { return pane()->strip().accountChooser()->isVisible(); }))
        return ::testing::AssertionFailure() << "the account pop-up did not show";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult AppSession::runCommand(QVMenuCommands::Command which) const
{
    // The commands act on the main window while it is the active one, as after a click into it.
    // (An ended sheet may still count as the active window on a platform without a window manager; the
    // commands that need the main window active then say so by being disabled.)
    window()->windowHandle()->requestActivate();
    // Whether it became active shows below, in the command being enabled.
    [[maybe_unused]] const bool activated = QTest::qWaitForWindowActive(window()->windowHandle());
    QAction* action = mApp->menuCommands()->action(which);
    // The menu is not opened here, so the signal is sent by hand to let anything that updates the
    // commands on opening do so before isEnabled is read. An action whose parent is not a menu
    // skips this.
    if (auto* menu = qobject_cast<QMenu*>(action->parent()))
        Q_EMIT menu->aboutToShow();
    if (!action->isEnabled()) {
        const QWidget* active = QApplication::activeWindow();
        return ::testing::AssertionFailure()
            << action->text().toStdString() << " is disabled; the active window is "
            << (active ? active->metaObject()->className() + std::string(" ") + active->objectName().toStdString()
                       : std::string("none"));
    }
    // Handlers connected directly run inside this call. If a command opens a modal dialog, the
    // call returns only when that is closed, so a test has to arrange the answer beforehand.
    action->trigger();
    return ::testing::AssertionSuccess();
}

} // namespace qvtest
