// The File menu's command that opens the pasted-link sheet: offered only while the main window is key, the
// network is reachable, no link download runs and the sheet is not already open.

#include "support/ScriptedAlerts.h"

#include "app/Middleware/QVMenuCommands.h"
#include "core/QVDynamicItemGenerator.h"
#include "platform/Localization.h"
#include "views/Info/QVPreviewURLDownloadSheet.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

TEST(LinkDownloadMenu, theFileMenuOpensTheSheetOnlyWhenALinkCanBeDownloaded)
{
    using C = QVMenuCommands::Command;
    auto alerts = qvtest::ScriptedAlerts::install();
    QMainWindow window;
    auto lookup = std::make_shared<QVDynamicItemGenerator>(QStringLiteral("lookupsim.test"));
    QVPreviewURLDownloadSheet sheet(lookup, {});
    bool key = true;
    bool reachable = false;
    QVMenuCommands commands(
        &window, { { C::DownloadFromLink, [&] { sheet.downloadMediaItemFromPreviewURL(&window); } } }, [&] {
            QVMenuCommands::MenuState state;
            state.downloadFromLinkAllowed = sheet.validateMenuItem(key, reachable);
            return state;
        });

    QAction* action = commands.action(C::DownloadFromLink);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), Localization::string(QStringLiteral("Download_From_Link_Menu_Title")));
    auto* menu = qobject_cast<QMenu*>(action->parent());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), Localization::string(QStringLiteral("File_Menu_Title")));

    EXPECT_FALSE(commands.perform(C::DownloadFromLink)); // no network
    reachable = true;
    key = false;
    EXPECT_FALSE(commands.perform(C::DownloadFromLink)); // another window is key
    key = true;
    Q_EMIT menu->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
    EXPECT_TRUE(commands.perform(C::DownloadFromLink));
    EXPECT_TRUE(sheet.isSheetOpen());
    EXPECT_FALSE(commands.perform(C::DownloadFromLink)); // open already

    sheet.cancelButton()->click();
    lookup->setDisplayItem(false); // a link download under way
    EXPECT_FALSE(commands.perform(C::DownloadFromLink));
    lookup->setDisplayItem(true);
    EXPECT_TRUE(commands.perform(C::DownloadFromLink));
    qvtest::ScriptedAlerts::uninstall();
}

} // namespace
