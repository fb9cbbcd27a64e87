// The running program's ways to the desktop's own programs, as a person takes them: the Help menu's help and
// acknowledgements, and a site's page from its row in the source list. Each asks the desktop for its address once;
// on a desktop with no program for it (no browser, no help viewer), the person is told so instead of the command
// doing nothing.

#include "support/AppSessionTest.h"
#include "support/SiteKeys.h"

#include "mainwindow/QVOutlineCommands.h"
#include "mainwindow/QVOutlineViewNode.h"
#include "platform/DesktopServices.h"
#include "platform/Localization.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Command = QVMenuCommands::Command;
using qvtest::kClipwell;

class DesktopOpenInTheProgram : public qvtest::AppSessionTest {
protected:
    void TearDown() override
    {
        DesktopServices::setOpener({});
        AppSessionTest::TearDown();
    }

    // The desktop from now on: it records each address it is asked to open and takes it only when `takes`.
    void desktopThat(bool takes)
    {
        mAsked.clear();
        DesktopServices::setOpener([this, takes](const QUrl& address) {
            mAsked.append(address);
            return takes;
        });
    }

    // Opens the Clipwell row's own menu, as a right click on the selected row does, and chooses Open in Site.
    static void openClipwellInSite()
    {
        QVOutlineViewNode* row = sSession->siteRow(kClipwell);
        ASSERT_TRUE(sSession->show(row, kClipwell));
        std::unique_ptr<QMenu> menu(sSession->sourceList()->commands()->menuForNode(row, sSession->window()));
        ASSERT_NE(menu, nullptr);
        QAction* open = nullptr;
        for (QAction* action : menu->actions())
            open = action->text() == Localization::string(QStringLiteral("Open_In_Site_Menu_Title")) ? action : open;
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isEnabled());
        open->trigger();
    }

    QList<QUrl> mAsked;
};

TEST_F(DesktopOpenInTheProgram, EachWayAsksTheDesktopOnceAndTellsWhenNoProgramTakesTheAddress)
{
    struct Way {
        const char* name;
        std::function<void()> take;
        std::function<bool(const QUrl&)> isItsAddress;
    };
    const auto localFileEndingIn = [](const char* end) {
        return [end](const QUrl& address) {
            return address.isLocalFile() && address.toLocalFile().endsWith(QLatin1String(end));
        };
    };
    const Way ways[] = {
        { "help", [] { EXPECT_TRUE(sSession->runCommand(Command::Help)); },
            localFileEndingIn("/Quorvel Help/QVMain.html") },
        { "acknowledgements", [] { EXPECT_TRUE(sSession->runCommand(Command::Acknowledgements)); },
            localFileEndingIn("/acknowledgement.html") },
        { "site page", [] { openClipwellInSite(); },
            [](const QUrl& address) { return address == QUrl(QStringLiteral("http://www.clipwell.example/")); } },
    };
    for (const Way& way : ways) {
        for (const bool takes : { true, false }) {
            SCOPED_TRACE(std::string(way.name) + (takes ? ", taken" : ", no program"));
            desktopThat(takes);
            mAlerts->shown.clear();
            way.take();
            ASSERT_EQ(mAsked.size(), 1);
            EXPECT_TRUE(way.isItsAddress(mAsked.front())) << mAsked.front().toString().toStdString();
            if (takes) {
                EXPECT_TRUE(mAlerts->shown.isEmpty());
            } else {
                ASSERT_EQ(mAlerts->shown.size(), 1);
                EXPECT_EQ(mAlerts->shown.front().key, QStringLiteral("Open_Failed_Msg"));
                // It names what did not open, and what opening it needs.
                const QString message = mAlerts->shown.front().message;
                const QString name = mAsked.front().isLocalFile() ? QFileInfo(mAsked.front().toLocalFile()).fileName()
                                                                  : mAsked.front().toString();
                EXPECT_TRUE(message.contains(name)) << message.toStdString();
                EXPECT_TRUE(message.contains(QStringLiteral("web browser"))) << message.toStdString();
                EXPECT_TRUE(message.contains(QStringLiteral("xdg-open"))) << message.toStdString();
            }
        }
    }
}

} // namespace
