// The item-command handler of a shown content pane over a real registry: the collection submenu and adding to a
// collection, the trash entry through the pane, and the item commands in a File menu.
#include "support/ContentPaneTestKit.h"
#include "support/ScriptedAlerts.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"
#include "mainwindow/QVContentPaneController.h"
#include "platform/Localization.h"
#include "views/Commands/QVContextMenuHandler.h"
#include "views/Commands/QVItemCommandMenu.h"

#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace Menu = QVItemCommandMenu;

class ItemCommandMenuInPane : public qvtest::ContentPaneFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the lines below use the mPaneView it provides.
        qvtest::ContentPaneFixture::SetUp();
        mAlerts = qvtest::ScriptedAlerts::install();
        mPaneView->activateWindow();
        // Waits until the window is really active, since activation is asynchronous. A failed
        // assertion here keeps the test body from running, while TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(mPaneView.get()));
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp(): the alerts go before the fixture they were
        // installed on top of.
        qvtest::ScriptedAlerts::uninstall();
        qvtest::ContentPaneFixture::TearDown();
    }

    // Downloaded videos with files, in the video library, which is then shown with all of them selected.
    std::shared_ptr<QVAggregate> showLibraryWith(int count)
    {
        auto library = mRegistry->itemHandler()->defaultAggregateOfTheItemOfType(QVMediaItem::kVideoItem);
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<QVMediaItem>();
            item->setItemID(QStringLiteral("v%1").arg(i));
            item->setTitle(QStringLiteral("Video %1").arg(i));
            item->setItemType(QVMediaItem::kVideoItem);
            item->setState(QVMediaItem::kDownloaded);
            const QString path = mFolder.filePath(QStringLiteral("v%1.mp4").arg(i));
            // Gives the item a real file in the fixture's folder, as its state is kDownloaded and
            // its path is set below. For i = 0 this is v0.mp4, matching the item ID v0.
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("data");
            item->setFilePath(path);
            library->addItem(item);
            // Membership is recorded on both sides: the library holds the item, and the item holds
            // the library's key.
            item->addParentAggregateWithKey(library->aggregateKey());
        }
        postSelection(library);
        // Selecting comes after the library is shown, because the selection is made in the pane's
        // current contents.
        mPane->selectAll();
        return library;
    }

    // Lists the texts in the order of menu->actions(), so an index into the result is also an
    // index into the actions.
    static QStringList titles(const QMenu* menu)
    {
        QStringList out;
        for (const QAction* action : menu->actions())
            out << action->text();
        return out;
    }

    std::shared_ptr<qvtest::ScriptedAlerts> mAlerts;
};

TEST_F(ItemCommandMenuInPane, AddingToACollectionOffersTheOthersOfTheKind)
{
    const auto holiday = makeUserCollection(QStringLiteral("Holiday"), QVAggregate::kVideoCategory);
    const auto work = makeUserCollection(QStringLiteral("Work"), QVAggregate::kVideoCategory);
    // A photo collection among the video ones: it must be missing from the submenu offered for
    // videos.
    makeUserCollection(QStringLiteral("Pictures"), QVAggregate::kPhotoCategory);
    showLibraryWith(2);
    ASSERT_EQ(mPane->getDownloadedSelectedItemIndices().size(), 2);

    QVContextMenuHandler& handler = mPane->contextMenuHandler();
    QMenu* menu = handler.getContextualMenuForItemsAtIndices(mPane->getSelectedItemIndices());
    handler.validateMenu(menu);
    QAction* add = Menu::entryNamed(*menu, Menu::kAddToCollectionKey);
    ASSERT_TRUE(add->isEnabled());
    QStringList offered = titles(add->menu());
    // Sorted so that the comparison does not depend on the order in which the submenu lists the
    // collections.
    offered.sort();
    EXPECT_EQ(offered, (QStringList { QStringLiteral("Holiday"), QStringLiteral("Work") }));

    // The index comes from a fresh, unsorted title list, because positions in the sorted offered
    // no longer match the actions.
    QAction* toWork = add->menu()->actions().at(titles(add->menu()).indexOf(QStringLiteral("Work")));
    toWork->trigger();
    EXPECT_EQ(work->count(), 2);
    EXPECT_EQ(holiday->count(), 0);

    // The trash entry hands over to the pane, which moves the library's items to the Trash.
    handler.validateMenu(menu);
    // The menu is validated again first, since adding the items to Work has changed the
    // collections since the last validation.
    QAction* trash = Menu::entryNamed(*menu, QStringLiteral("MoveToTrashTitle"));
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(handler.perform(trash));
    // The library is still the collection on show, so an empty pane means that both videos have
    // left it.
    EXPECT_EQ(mPane->itemCount(), 0);
}

TEST_F(ItemCommandMenuInPane, TheFileMenuCarriesTheItemCommands)
{
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(Localization::string(QStringLiteral("File_Menu_Title")));
    // An ordinary entry is put in beforehand, so the commands are installed into a menu that
    // already has contents.
    file->addAction(QStringLiteral("Close"));
    QVContextMenuHandler& handler = mPane->contextMenuHandler();
    handler.installInFileMenu(file);
    ASSERT_EQ(handler.fileMenu(), file);
    // Checked before anything is selected or validated: the entries must be findable by key as
    // soon as they are installed.
    for (const char* key : { "Show_Info_Title", "Show_In_File_Manager_Title", "Mail_Link_Title", "Rating",
             "Add_to_Collection", "Export_Video_Title" })
        EXPECT_NE(Menu::entryNamed(*file, QString::fromLatin1(key)), nullptr) << key;

    // Made before validation so that the selected video has a collection to go to, which the
    // enabled check on the add entry relies on.
    makeUserCollection(QStringLiteral("Holiday"), QVAggregate::kVideoCategory);
    showLibraryWith(1);
    handler.validateMenu(file);
    EXPECT_TRUE(Menu::entryNamed(*file, QStringLiteral("Show_In_File_Manager_Title"))->isEnabled());
    EXPECT_TRUE(Menu::entryNamed(*file, Menu::kAddToCollectionKey)->isEnabled());
    // With one video selected the entry is looked up by the video key, not by the Mail_Link_Title
    // used before validation. Its text is the localized title followed by a single ellipsis
    // character, U+2026, so three dots would not match.
    EXPECT_EQ(Menu::entryNamed(*file, QStringLiteral("Mail_Link_Video_Title"))->text(),
        Localization::string(QStringLiteral("Mail_Link_Video_Title")) + QChar(0x2026));
}

} // namespace
