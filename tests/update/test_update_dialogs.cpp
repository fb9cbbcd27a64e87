/*
 * Plays through the software update dialogs with scripted answers and made-up download figures,
 * then checks windows, buttons, texts and the update bit of the application status. The manager
 * behind the UI has no run in progress and is expected to stay idle. Answers take effect through
 * the event loop, hence the waiting, while progress ticks are called directly instead of waiting
 * for the timer. The alert presenter and the application status are process-wide, so teardown
 * resets both.
 */
#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/QVScriptedAlertPresenter.h"
#include "app/QVSoftwareUpdateUI.h"
#include "core/QVAppStatus.h"
#include "platform/Localization.h"
#include "support/TestUtil.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using qvtest::waitUntil;

namespace {

// The dialogs against a manager without a run: what each answer does to the update bit and to the windows.
class UpdateDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points the folders at the temporary one, so that no real installation is referred to.
        QVPluginUpdateManager::Installation installation;
        installation.installFolder = mDir.path();
        installation.pluginsFolder = mDir.path();
        installation.binFolder = mDir.path();
        QVUpdateConfiguration configuration;
        configuration.resourcesDir = mDir.path();
        mManager = std::make_unique<QVPluginUpdateManager>(configuration, installation);
        mUI = std::make_unique<QVSoftwareUpdateUI>(mManager.get(), nullptr);
        // Passes the bits that are set now to the reset, so that a bit left by another test cannot
        // decide a check here.
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    }

    // The order matters: the UI was built with a plain pointer to the manager and has to go before
    // it.
    void TearDown() override
    {
        mUI.reset();
        mManager.reset();
        AlertPresenter::setShared(nullptr);
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    }

    // Installs the presenter for the whole process and also returns it, so that a test can read
    // afterwards what was shown.
    std::shared_ptr<QVScriptedAlertPresenter> script(QList<int> answers)
    {
        auto presenter = std::make_shared<QVScriptedAlertPresenter>(std::move(answers));
        AlertPresenter::setShared(presenter);
        return presenter;
    }

    bool updateBit() const { return (QVAppStatus::appStatus().getAppStatus() & QVAppStatus::kUpdateInstalling) != 0; }

    // Saves a picture of the window when QUORVEL_SCREENSHOT_DIR names a folder, for a person to look at.
    static void shoot(QWidget* window, const QString& name)
    {
        const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        // Fits the window to its content first, because grab() paints it at its current size.
        window->adjustSize();
        window->grab().save(QDir(folder).filePath(name + u".png"_s));
    }

    // Declared first and so destroyed last, after the manager whose folders lie in it.
    QTemporaryDir mDir;
    std::unique_ptr<QVPluginUpdateManager> mManager;
    std::unique_ptr<QVSoftwareUpdateUI> mUI;
};

TEST_F(UpdateDialogs, TheUpdateDialogsAnswersSetTheUpdateBitOnlyForInstall)
{
    const struct {
        const char* name;
        bool application;
        int answer;
        bool updateBit;
    } cases[] = {
        { "application, Install", true, QVSoftwareUpdateUI::kInstall, true },
        { "application, Later", true, QVSoftwareUpdateUI::kLater, false },
        { "application, More Info", true, QVSoftwareUpdateUI::kMoreInfo, false },
        { "plug-ins, Install", false, QVSoftwareUpdateUI::kInstall, true },
        { "plug-ins, closed", false, QDialog::Rejected, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before each case, or the bit set by an Install case would still stand when Later
        // is checked.
        QVAppStatus::appStatus().resetAppStatus(QVAppStatus::kUpdateInstalling);
        auto presenter = script({ c.answer });
        if (c.application)
            mUI->displayUpdateAvailableDialogWithMessage(u"Faster downloads <b>now</b>."_s, true);
        else
            mUI->displayPluginUpdateAvailableDialog();
        // Invisibility alone could also mean that the dialog was not shown at all, so the
        // presenter's count is checked with it.
        ASSERT_TRUE(
            waitUntil([&] { return !mUI->updateAvailableDialog()->isVisible() && presenter->shown().size() == 1; }));
        ASSERT_TRUE(waitUntil([&] { return updateBit() == c.updateBit; }));
        EXPECT_EQ(presenter->shown(), QStringList { u"UpdateAvailableDialog"_s });
        // isHidden() tells whether the button itself was hidden; isVisible() would be false for
        // any child of the closed dialog.
        EXPECT_EQ(mUI->moreInfoButton()->isHidden(), !c.application);
        EXPECT_EQ(mUI->updateDialogTitle()->text(),
            Localization::string(c.application ? u"Update_Available_Title"_s : u"Plugin_Update_Available_Title"_s));
        // Even Install leaves the manager idle, as there is no run to carry on.
        EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kIdle);
    }
    // The description is shown as the text it is, never read as markup.
    EXPECT_EQ(mUI->updateMessageField()->textFormat(), Qt::PlainText);
}

TEST_F(UpdateDialogs, APackagedCopyIsOfferedWithMoreInfoOnly)
{
    script({ QVSoftwareUpdateUI::kMoreInfo });
    mUI->displayUpdateAvailableDialogWithMessage(u"Faster downloads."_s, false);
    // The argument false takes the Install button away and leaves More Info in place.
    EXPECT_TRUE(mUI->installButton()->isHidden());
    EXPECT_FALSE(mUI->moreInfoButton()->isHidden());
}

TEST_F(UpdateDialogs, TheProgressWindowShowsTheReceivedAndTotalSizes)
{
    double progress = 0;
    double total = 4.5; // three archives of 1.5 MB
    // The source is two callbacks, the received fraction and the total in MB. They read the locals
    // by reference, so changing a local sets what the next tick sees.
    mUI->displayProgressDialogWithSource({ [&] { return progress; }, [&] { return total; } });
    EXPECT_TRUE(mUI->progressWindow()->isVisible());
    // With minimum and maximum both 0, QProgressBar shows a busy indicator instead of a share.
    EXPECT_EQ(mUI->progressBar()->maximum(), 0) << "turning until the first figures";
    EXPECT_TRUE(mUI->installUpdateButton()->isHidden());
    EXPECT_FALSE(mUI->progressWindowButton()->isHidden());
    EXPECT_TRUE(mUI->updateTimer().isActive());
    EXPECT_EQ(mUI->updateTimer().interval(), 2000);

    mUI->updateProgress(); // takes the total
    EXPECT_TRUE(mUI->sizeField()->text().isEmpty());
    progress = 0.5;
    mUI->updateProgress();
    // Half of 4.5 MB is 2.25 MB, and on the bar's 1000 steps it is 500.
    EXPECT_EQ(mUI->sizeField()->text(), u"2.25 MB of 4.50 MB"_s);
    EXPECT_EQ(mUI->progressBar()->maximum(), 1000);
    EXPECT_EQ(mUI->progressBar()->value(), 500);
    shoot(mUI->progressWindow(), u"update-progress"_s);

    // One archive done: the updater forgets it, but what was shown does not go back.
    progress = 1.0 / 3.0;
    total = 3.0;
    // Taken alone, these figures would give 1.00 MB of 3.00 MB; the larger values shown before are
    // kept.
    mUI->updateProgress();
    EXPECT_EQ(mUI->sizeField()->text(), u"2.25 MB of 4.50 MB"_s);

    mUI->downloadCompleted(QVSoftwareUpdateUIInterface::kPlugins);
    EXPECT_FALSE(mUI->updateTimer().isActive());
    EXPECT_FALSE(mUI->installUpdateButton()->isHidden());
    EXPECT_TRUE(mUI->progressWindowButton()->isHidden());
    EXPECT_EQ(mUI->progressBar()->value(), mUI->progressBar()->maximum());
    EXPECT_EQ(mUI->updateTitleField()->text(), Localization::string(u"ReadyToInstallMsg"_s));
    EXPECT_TRUE(mUI->sizeField()->text().isEmpty());
    shoot(mUI->progressWindow(), u"update-ready"_s);

    // A second display starts without the first one's figures.
    progress = 0;
    total = 2.0;
    // A quarter of 2.0 MB is 0.50 MB, less than the 2.25 MB shown earlier, so figures kept from
    // the first display would show up here.
    mUI->displayProgressDialogWithSource({ [&] { return progress; }, [&] { return total; } });
    mUI->updateProgress();
    progress = 0.25;
    mUI->updateProgress();
    EXPECT_EQ(mUI->sizeField()->text(), u"0.50 MB of 2.00 MB"_s);
}

TEST_F(UpdateDialogs, AnUnknownLengthKeepsTheBarTurningAndTheSizeEmpty)
{
    // A total of 0 stands for an unknown length, so the fraction 0.3 cannot be turned into a size.
    // Several ticks are made because the first one may leave the size empty even when the total is
    // known.
    mUI->displayProgressDialogWithSource({ [] { return 0.3; }, [] { return 0.0; } });
    for (int tick = 0; tick < 3; ++tick)
        mUI->updateProgress();
    EXPECT_EQ(mUI->progressBar()->maximum(), 0);
    EXPECT_TRUE(mUI->sizeField()->text().isEmpty());
    shoot(mUI->progressWindow(), u"update-downloading"_s);
}

TEST_F(UpdateDialogs, CancelClosesTheProgressWindowAndClearsTheUpdateBit)
{
    // Set by hand, since no run does it here; otherwise the check for a cleared bit would prove
    // nothing.
    QVAppStatus::appStatus().setAppStatus(QVAppStatus::kUpdateInstalling);
    mUI->displayProgressDialogWithSource({ [] { return 0.0; }, [] { return 1.0; } });
    mUI->progressWindowButton()->click();
    EXPECT_FALSE(mUI->progressWindow()->isVisible());
    EXPECT_FALSE(mUI->updateTimer().isActive());
    EXPECT_FALSE(updateBit());
    EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kIdle);
}

TEST_F(UpdateDialogs, TheUpToDateMessageNamesTheRunningVersion)
{
    // The version replaces each star, so a text with two of them names it twice.
    EXPECT_EQ(
        QVSoftwareUpdateUI::upToDateText(u"Quorvel * is the newest."_s, u"3.1"_s), u"Quorvel 3.1 is the newest."_s);
    EXPECT_EQ(QVSoftwareUpdateUI::upToDateText(u"* (*)"_s, u"3.1"_s), u"3.1 (3.1)"_s);
    auto presenter = script({});
    mUI->displayNoUpdateDialog();
    EXPECT_EQ(presenter->shown(), QStringList { u"uptoDateMsg"_s });
    EXPECT_EQ(presenter->tones(), QList { Alert::Tone::Information }) << "being up to date is no warning";
}

TEST_F(UpdateDialogs, ScreenshotsOfTheUpdateDialog)
{
    if (qEnvironmentVariableIsEmpty("QUORVEL_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set QUORVEL_SCREENSHOT_DIR to save pictures of the dialogs";
    // Answered later, so that the dialog can be pictured first.
    script({ QVSoftwareUpdateUI::kLater, QVSoftwareUpdateUI::kLater });
    mUI->displayUpdateAvailableDialogWithMessage(
        u"Quorvel 2.1 downloads faster, remembers where each list was scrolled to and fixes the slideshow's "
        "music fading out too early."_s,
        true);
    // The answer arrives later through the event loop, so the dialog is still open and can be
    // painted now.
    shoot(mUI->updateAvailableDialog(), u"update-available"_s);
    waitUntil([&] { return mManager->updateState() == QVPluginUpdateManager::kIdle; });
    mUI->displayPluginUpdateAvailableDialog();
    shoot(mUI->updateAvailableDialog(), u"update-plugins"_s);
}

} // namespace
