// The source list's commands as a person reaches them in the running program: the "−" button under the list, the
// menu bar's collection commands and the site list of the preferences, each acting on the real registry and the
// real rows of the main window, against the site simulator.

#include "support/AppSessionTest.h"
#include "support/SiteKeys.h"
#include "support/TestUtil.h"

#include "app/QVPreferenceWindowController.h"
#include "app/QVTableViewController.h"
#include "app/QVULA.h"
#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVCustomAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "core/contract/QVPluginContract.h"
#include "mainwindow/QVContentPaneController.h"
#include "mainwindow/QVContentViewHolder.h"
#include "mainwindow/QVMainWindow.h"
#include "mainwindow/QVOutlineView.h"
#include "mainwindow/QVOutlineViewModel.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "platform/Keychain.h"
#include "platform/Localization.h"
#include "platform/UserDefaults.h"
#include "tools/sitesim/SiteSimulator.h"
#include "views/Grid/QVThumnailBrowserView.h"
#include "views/QVViewType.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using qvtest::waitUntil;
using Command = QVMenuCommands::Command;
namespace C = QVContract;

using qvtest::kAlbumora;
using qvtest::kClipwell;
// Works the source list of the running program with real clicks, key presses and menu commands,
// then compares the registry, the rows and the content pane. The commands act on the selected row,
// so a test selects first and runs the command afterwards. Effects that arrive through the event
// loop are waited for with waitUntil, while the others are checked at once. The tests share the
// session in sSession; alerts are collected in mAlerts, where answerWith has to be set before the
// action that asks. Nodes are looked up again by key or site after a change, because a row may
// have gone.
class SourceListInTheProgram : public qvtest::AppSessionTest {
protected:
    static std::shared_ptr<QVAggregateController> registry()
    {
        return QVAggregateController::sharedAggregateController();
    }
    static QVOutlineViewController* sourceList() { return sSession->sourceList(); }
    static QVOutlineView* rows() { return sourceList()->outlineView(); }

    // Clicks a row as a person does; the source list then has the keyboard.
    static void click(const QVOutlineViewNode* node)
    {
        // The node is turned into a model index and then a row. The rectangle that comes back is
        // in viewport coordinates, so the click goes to the viewport and not to the view around
        // it.
        const int row = rows()->rowForIndex(sourceList()->model()->indexForNode(node));
        const QRect rect = rows()->visualRect(rows()->indexAtRow(row));
        QTest::mouseClick(rows()->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    // The in-place name editor the list opened, once it is there.
    static QLineEdit* renameEditor()
    {
        // The result of the wait is dropped: if no editor shows up in time this stays null, and
        // the callers check for that. With several visible editors the last one found wins.
        QLineEdit* editor = nullptr;
        waitUntil([&] {
            for (QLineEdit* each : rows()->findChildren<QLineEdit*>())
                editor = each->isVisible() ? each : editor;
            return editor != nullptr;
        });
        return editor;
    }

    static std::shared_ptr<QVAggregate> collectionNamed(const QString& name)
    {
        // Only user collections are compared, so a built-in entry with the same name is passed
        // over. With two collections of one name the first in the registry's order is returned.
        for (const std::shared_ptr<QVAggregate>& each : registry()->aggregateList()) {
            if (each->aggregateType() == QVAggregate::kUserAggregate && each->aggregateName() == name)
                return each;
        }
        return nullptr;
    }

    // A new video collection made through the File menu and named through the row's editor, as a person does.
    static std::shared_ptr<QVAggregate> makeCollection(const QString& name)
    {
        // The ASSERT macros return without a value and cannot be used in a function that has a
        // result. A failure is therefore recorded here and null handed on, which the calling test
        // has to check.
        EXPECT_TRUE(sSession->runCommand(Command::NewVideoCollection));
        QLineEdit* editor = renameEditor();
        if (editor == nullptr) {
            ADD_FAILURE() << "no name editor opened for the new collection";
            return nullptr;
        }
        // The editor opens with a name already in it or not; selecting everything first makes the
        // typed name replace the text instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        // Return only commits the editor. The collection counts as made once the registry knows it
        // under the new name, and a timeout gives null.
        waitUntil([&] { return collectionNamed(name) != nullptr; });
        return collectionNamed(name);
    }

    // The Downloads row, while the source list shows one.
    static const QVOutlineViewNode* downloadsRow()
    {
        // The group itself can be missing, which counts as having no Downloads row. The pointer
        // returned is borrowed from the group's children, so it is fetched afresh for every check
        // and not kept.
        const QVOutlineViewNode* medley = sourceList()->groupOfKind(QVOutlineViewController::kMedleyGroup);
        if (medley == nullptr)
            return nullptr;
        for (const QVOutlineViewNode::Ptr& node : medley->childNodes()) {
            if (node->collectionType() == QVAggregate::kDownloadingAggregate)
                return node.get();
        }
        return nullptr;
    }

    // Whether the menu shows the command enabled now: its menu opens and closes again, as a person's look does.
    static bool offered(Command command)
    {
        QAction* action = sSession->app().menuCommands()->action(command);
        // The action has to be a child of its menu, since the menu is found through the parent.
        auto* menu = qobject_cast<QMenu*>(action->parent());
        Q_EMIT menu->aboutToShow();
        // Read between the two signals, so that whatever updates the action when its menu opens
        // has already run.
        const bool enabled = action->isEnabled();
        Q_EMIT menu->aboutToHide();
        return enabled;
    }

    static QStringList siteRowIds()
    {
        // The ids come in row order, which lets a test check the order of the sites as well as
        // their presence. Without a site group the list is empty.
        QStringList ids;
        if (const QVOutlineViewNode* sites = sourceList()->groupOfKind(QVOutlineViewController::kSiteGroup)) {
            for (const QVOutlineViewNode::Ptr& node : sites->childNodes())
                ids.append(node->infoDictionary().value(C::kSiteId).toString());
        }
        return ids;
    }

    // Opens the preferences through the menu, lets `edit` change the open window, and answers it with OK.
    static void editPreferences(const std::function<void(QVPreferenceWindowController&)>& edit)
    {
        bool edited = false;
        // Queued before the command runs, because the command is expected to return only after the
        // window has been answered; queued afterwards it would come too late. The lambda holds
        // references to locals of this function, so it has to run before the function returns.
        QTimer::singleShot(0, qApp, [&] {
            QVPreferenceWindowController* shown = nullptr;
            waitUntil([&] {
                for (QWidget* each : QApplication::topLevelWidgets()) {
                    if (auto* window = qobject_cast<QVPreferenceWindowController*>(each); window && window->isVisible())
                        shown = window;
                }
                return shown != nullptr;
            });
            // Leaves edited false, so the missing window is reported after the command returns.
            if (shown == nullptr)
                return;
            edit(*shown);
            // The changes made by edit take effect only through OK, so the click comes after them.
            shown->okButtonClick();
            edited = true;
        });
        EXPECT_TRUE(sSession->runCommand(Command::Preferences));
        EXPECT_TRUE(edited) << "the preferences window never came up";
    }
};

TEST_F(SourceListInTheProgram, TheMenuBarMakesRenamesAndDeletesCollections)
{
    const std::shared_ptr<QVAggregate> made = makeCollection(QStringLiteral("Harbour Walks"));
    ASSERT_NE(made, nullptr);
    // A new collection is left selected once it has been named.
    EXPECT_EQ(rows()->selectedNode()->aggregateKey(), made->aggregateKey());

    // Rename, from the Edit menu, on the row the person clicked.
    click(sourceList()->nodeOfKey(made->aggregateKey()));
    ASSERT_TRUE(sSession->runCommand(Command::RenameCollection));
    QLineEdit* editor = renameEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Harbour Nights"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The same object is watched throughout: renaming changes the name and keeps the key, which is
    // why the row can still be found by that key below.
    ASSERT_TRUE(waitUntil([&] { return made->aggregateName() == QStringLiteral("Harbour Nights"); }));
    EXPECT_EQ(sourceList()->nodeOfKey(made->aggregateKey())->nameOfNode(), QStringLiteral("Harbour Nights"));

    // Delete, from the Edit menu: an empty collection goes without a question.
    click(sourceList()->nodeOfKey(made->aggregateKey()));
    ASSERT_TRUE(sSession->runCommand(Command::DeleteCollection));
    // The test's own shared pointer keeps the collection alive, so its key can still be read after
    // the registry has let go of it.
    EXPECT_EQ(registry()->aggregateForKey(made->aggregateKey()), nullptr);
    EXPECT_EQ(sourceList()->nodeOfKey(made->aggregateKey()), nullptr);
    EXPECT_TRUE(mAlerts->shown.isEmpty());

    // A site's row is not a collection: the menu's Rename and Delete are off there.
    click(sSession->siteRow(kClipwell));
    EXPECT_FALSE(offered(Command::RenameCollection));
    EXPECT_FALSE(offered(Command::DeleteCollection));
}

TEST_F(SourceListInTheProgram, TheMinusButtonDeletesTheSelectedCollectionAsTheDeleteKeyDoes)
{
    // Two collections are needed because the button behaves differently with and without items:
    // the empty one is deleted silently, the full one only after a question.
    const std::shared_ptr<QVAggregate> empty = makeCollection(QStringLiteral("Empty Shelf"));
    const std::shared_ptr<QVAggregate> full = makeCollection(QStringLiteral("Full Shelf"));
    ASSERT_TRUE(empty && full);
    auto item = QVCustomAggregate::createItemFromInfoOfType(
        { { C::kMediaId, QStringLiteral("shelf-video") }, { C::kMediaTitle, QStringLiteral("Shelf") } },
        QVAggregate::kVideoCategory, full->aggregateKey(), QString());
    full->addItem(item);

    QToolButton* minus = sourceList()->deleteButton();
    // The collection made last holds the selection, so the empty one has to be clicked before the
    // button is used.
    click(sourceList()->nodeOfKey(empty->aggregateKey()));
    ASSERT_TRUE(minus->isEnabled());
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_EQ(registry()->aggregateForKey(empty->aggregateKey()), nullptr);
    EXPECT_EQ(sourceList()->nodeOfKey(empty->aggregateKey()), nullptr);
    EXPECT_TRUE(mAlerts->shown.isEmpty()) << "an empty collection goes without a question";

    // One with items asks first; Cancel keeps it, Delete takes it.
    click(sourceList()->nodeOfKey(full->aggregateKey()));
    // Set before the click, because the alert is answered during it: the count is checked on the
    // very next line. Here 0 is Cancel and 1 is Delete.
    mAlerts->answerWith = 0;
    QTest::mouseClick(minus, Qt::LeftButton);
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_TRUE(mAlerts->shown.first().message.contains(QStringLiteral("'Full Shelf'?")));
    EXPECT_NE(registry()->aggregateForKey(full->aggregateKey()), nullptr);
    mAlerts->answerWith = 1;
    // No new click on the row is needed: after Cancel the collection is still there and still
    // selected.
    QTest::mouseClick(minus, Qt::LeftButton);
    EXPECT_EQ(registry()->aggregateForKey(full->aggregateKey()), nullptr);
    EXPECT_EQ(sourceList()->nodeOfKey(full->aggregateKey()), nullptr);

    // A row that cannot go leaves the button off.
    click(sSession->siteRow(kClipwell));
    EXPECT_FALSE(minus->isEnabled());
}

TEST_F(SourceListInTheProgram, EmptyTrashIsOfferedWithItsShortcutOnlyWhileTheTrashHoldsItems)
{
    QAction* emptyTrash = sSession->app().menuCommands()->action(Command::EmptyTrash);
    ASSERT_NE(emptyTrash, nullptr);
    EXPECT_EQ(emptyTrash->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete));
    // The rest depends on starting with an empty Trash, so anything left in it stops the test
    // here.
    ASSERT_TRUE(registry()->isTrashEmpty());
    EXPECT_FALSE(offered(Command::EmptyTrash));

    // A library item moved to the Trash.
    const std::shared_ptr<QVAggregate> library
        = registry()->itemHandler()->defaultAggregateOfTheItemOfType(QVAggregate::kVideoCategory);
    ASSERT_NE(library, nullptr);
    auto item = QVCustomAggregate::createItemFromInfoOfType(
        { { C::kMediaId, QStringLiteral("trash-video") }, { C::kMediaTitle, QStringLiteral("Old Reel") } },
        QVAggregate::kVideoCategory, library->aggregateKey(), QString());
    library->addItem(item);
    // Deleting from the library moves the item to the Trash and does not destroy it, which is what
    // turns the command on.
    registry()->deleteItemsFromAggregateWithKey({ item }, library->aggregateKey());
    ASSERT_FALSE(registry()->isTrashEmpty());
    EXPECT_TRUE(offered(Command::EmptyTrash));

    // The shortcut asks, as the menu item does; OK empties the Trash.
    click(sSession->siteRow(kClipwell));
    mAlerts->answerWith = 1;
    // The chord goes to the main window and not to a menu, so this covers the shortcut itself.
    QTest::keySequence(sSession->window(), emptyTrash->shortcut());
    ASSERT_EQ(mAlerts->shown.size(), 1);
    EXPECT_EQ(mAlerts->shown.first().title, Localization::string(QStringLiteral("Empty_Trash_Title")));
    // Emptying may finish after the alert has been answered, hence the wait.
    EXPECT_TRUE(waitUntil([] { return registry()->isTrashEmpty(); }));
}

TEST_F(SourceListInTheProgram, TheDownloadsRowComingAndGoingLeavesTheSelectionWhereItWas)
{
    ASSERT_TRUE(sSession->show(sSession->siteRow(kClipwell), kClipwell));
    QVContentPaneController* pane = sSession->pane();
    // The download is started through the thumbnail grid, so that view has to be the current one.
    if (pane->viewType() != QVViewType::kThumbnailView)
        sSession->chooseView(QVViewType::kThumbnailView);
    QVMediaItemPtr video;
    int index = -1;
    const QList<QVMediaItemPtr> listed = pane->itemArray();
    // Takes the first item that has not been downloaded and has an address to download from. Its
    // position is kept because the grid selects by index into this same list.
    for (int i = 0; i < listed.size() && !video; ++i) {
        if (listed.at(i)->state() == QVMediaItem::kNotDownloaded && !listed.at(i)->downloadURL().isEmpty()) {
            video = listed.at(i);
            index = i;
        }
    }
    ASSERT_NE(video, nullptr);
    // The transfer hangs, so the download is still running when it is cancelled.
    sSimulator->setFault(QStringLiteral("/clipwell/files/*"), qvsim::Fault::hang(), qvsim::SiteSimulator::kSticky);
    pane->thumbnailGrid()->setSelectedIndexesFromListViewShoulDisplay({ index }, true);
    pane->thumbnailGrid()->downloadItems();
    ASSERT_TRUE(waitUntil([] { return downloadsRow() != nullptr; }));
    EXPECT_EQ(rows()->selectedNode(), sSession->siteRow(kClipwell)) << "the new row took the selection";

    video->cancelDownload();
    ASSERT_TRUE(waitUntil([] { return downloadsRow() == nullptr; }));
    sSimulator->clearFaults();
    // Gives a late change of selection the chance to happen before the selection is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(rows()->selectedNode(), sSession->siteRow(kClipwell)) << "the row going took the selection";
    EXPECT_EQ(pane->getAggregate()->aggregateKey(), kClipwell);
}

TEST_F(SourceListInTheProgram, ThePreferencesSiteListAppliesAtOk)
{
    const QStringList before = siteRowIds();
    // The expected order below is worked out from this list, so it has to be complete and contain
    // the site that is unticked.
    ASSERT_EQ(before.size(), 5);
    ASSERT_TRUE(before.contains(kAlbumora));
    const std::shared_ptr<QVAggregate> kept = makeCollection(QStringLiteral("Kept Selected"));
    ASSERT_NE(kept, nullptr);
    // The selection is put on a collection, outside the site group, to show that changing the
    // sites does not disturb it.
    click(sourceList()->nodeOfKey(kept->aggregateKey()));

    // Albumora unticked, the last site moved to the top.
    editPreferences([](QVPreferenceWindowController& window) {
        QVTableViewController* table = window.siteTable();
        // Row numbers of the table and positions in getSiteInformation run in parallel, so the
        // site of a row is read by the same index.
        for (int row = 0; row < table->rowCount(); ++row) {
            const QModelIndex name = table->index(row, QVTableViewController::SiteNameColumn);
            if (window.getSiteInformation().at(row).toMap().value(C::kSiteId).toString() == kAlbumora)
                table->setData(
                    name.siblingAtColumn(QVTableViewController::CheckboxColumn), Qt::Unchecked, Qt::CheckStateRole);
        }
        // The move comes after the unticking, so the loop above runs over the order it started
        // with.
        const int last = table->rowCount() - 1;
        // mimeData hands over a new object that the caller owns, hence the unique_ptr. Dropping at
        // row 0 puts the site before all the others.
        std::unique_ptr<QMimeData> dragged(table->mimeData({ table->index(last, 0) }));
        table->dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {});
    });

    QStringList expected = before;
    // With five sites A B C D E the move gives E A B C D, and taking out the unticked one leaves
    // four in that order.
    expected.move(expected.size() - 1, 0);
    expected.removeAll(kAlbumora);
    EXPECT_EQ(siteRowIds(), expected) << "the rows follow the preferences at once";
    EXPECT_EQ(sSession->siteRow(kAlbumora), nullptr) << "an unticked site cannot be browsed";
    EXPECT_EQ(rows()->selectedNode()->aggregateKey(), kept->aggregateKey()) << "the selection stays where it was";

    // A selected site that goes hands the selection on; ticked again, it comes back.
    click(sSession->siteRow(expected.first()));
    const QString gone = expected.first();
    // One OK carries both changes: the selected site is unticked and the one removed earlier is
    // ticked again.
    editPreferences([gone](QVPreferenceWindowController& window) {
        QVTableViewController* table = window.siteTable();
        for (int row = 0; row < table->rowCount(); ++row) {
            const QVariantMap site = window.getSiteInformation().at(row).toMap();
            const QModelIndex tick = table->index(row, QVTableViewController::CheckboxColumn);
            if (site.value(C::kSiteId).toString() == gone)
                table->setData(tick, Qt::Unchecked, Qt::CheckStateRole);
            if (site.value(C::kSiteId).toString() == kAlbumora)
                table->setData(tick, Qt::Checked, Qt::CheckStateRole);
        }
    });
    EXPECT_FALSE(siteRowIds().contains(gone));
    EXPECT_TRUE(siteRowIds().contains(kAlbumora));
    // Checked before it is used: with the selected row gone, the list has to have picked another
    // one.
    ASSERT_NE(rows()->selectedNode(), nullptr);
    EXPECT_NE(rows()->selectedNode()->infoDictionary().value(C::kSiteId).toString(), gone);
    EXPECT_TRUE(waitUntil([] {
        const std::shared_ptr<QVAggregate> shown = sSession->pane()->getAggregate();
        const QVOutlineViewNode* selected = rows()->selectedNode();
        // A collection's row is matched by its aggregate key. For a site the pane's aggregate has
        // the site id as its key, so that is accepted too.
        return shown && selected
            && (shown->aggregateKey() == selected->aggregateKey()
                || shown->aggregateKey() == selected->infoDictionary().value(C::kSiteId).toString());
    })) << "the pane shows what the list now selects";
}

} // namespace
