// An update check the person asked for, through the real dialogs and manager against the loopback update server:
// what the person is told when the run gets nothing it may install.
#include "UpdateTestSupport.h"
#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/QVScriptedAlertPresenter.h"
#include "app/QVSoftwareUpdateUI.h"
#include "platform/Localization.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using qvsim::UpdateSite;
using qvtest::waitUntil;
using namespace Qt::StringLiterals;

namespace {

// The same id keys the installed versions written in SetUp and the served lists, which is what
// makes the list entry an update to an installed plug-in.
const QString kClipwellId = u"org.quorvel.clipwell"_s;
const QString kClipwellArchive = u"Clipwell.plugin.zip"_s;

// Version 1.1 stands above the 1.0 that SetUp records as installed, so the entry is offered. It
// carries no SHA256: setList takes the digest from the archive the site holds at that moment, so
// the archive has to be added first.
QVariantMap clipwellEntry()
{
    return { { u"PluginName"_s, u"Clipwell"_s }, { u"Version"_s, u"1.1"_s }, { u"Type"_s, u"plugin"_s } };
}

// Builds a complete small installation in a temporary folder and puts the manager, its UI and a
// scripted presenter on top of it. The table test below reuses this one manager for its rows, so a
// run has to be over before the next begins.
class ManualUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings written below are made from this server, so it has to be running first.
        ASSERT_TRUE(mSimulator.start());
        mSite.install(mSimulator);
        const QString install = mDir.filePath(u"Quorvel"_s);
        QVUpdateConfiguration configuration;
        configuration.resourcesDir = install + u"/share/quorvel"_s;
        ASSERT_TRUE(QDir().mkpath(configuration.resourcesDir));
        QFile marker(install + u"/QuorvelProgramFolder"_s);
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.close();
        ASSERT_EQ(writeSoftwareUpdateSettings(configuration.resourcesDir, mSimulator), QString());
        // Clipwell 1.0 is the installed version against which the list's 1.1 counts as newer.
        ASSERT_EQ(PropertyList::writeFile(configuration.resourcesDir + u"/PluginVersions.plist"_s,
                      QVariantMap { { kClipwellId, u"1.0"_s } }),
            QString());
        configuration.bundleName = u"Quorvel"_s;
        configuration.bundleVersion = u"2.0"_s;
        configuration.publicKey = mSite.publicKey();
        configuration.stagingRoot = mDir.filePath(u"cache/Updates"_s);
        UserDefaults::standardUserDefaults().setValue(QVPluginUpdateManager::kCheckForUpdates, 1);

        QVPluginUpdateManager::Installation installation;
        installation.installFolder = install;
        installation.pluginsFolder = install + u"/lib/quorvel/plugins"_s;
        installation.binFolder = install + u"/bin"_s;
        mPool = makeUpdateTestPool();
        mManager = std::make_unique<QVPluginUpdateManager>(configuration, installation);
        QVPluginUpdateManager::Hooks hooks;
        // The hook reads mPool through the fixture whenever it is called, so the pool must stay
        // set for as long as the manager lives.
        hooks.downloadPool = [this] { return mPool; };
        mManager->setDelegate(hooks);
        // The UI gets a plain pointer to the manager and does not own it, hence the order in
        // TearDown.
        mUI = std::make_unique<QVSoftwareUpdateUI>(mManager.get(), nullptr);
        // Install in the plug-ins' dialog; every alert after it is answered with OK.
        mPresenter = std::make_shared<QVScriptedAlertPresenter>(QList<int> { QVSoftwareUpdateUI::kInstall });
        AlertPresenter::setShared(mPresenter);
    }

    // Goes from user to used: the UI before the manager it points to, the manager before the pool
    // its hook hands out. The shared presenter is taken away last, so it is still in place while
    // the others are destroyed.
    void TearDown() override
    {
        mUI.reset();
        mManager.reset();
        mPool->shutdown();
        AlertPresenter::setShared(nullptr);
    }

    QTemporaryDir mDir;
    qvsim::SiteSimulator mSimulator;
    UpdateSite mSite;
    std::shared_ptr<QVThreadPool> mPool;
    std::unique_ptr<QVPluginUpdateManager> mManager;
    std::unique_ptr<QVSoftwareUpdateUI> mUI;
    std::shared_ptr<QVScriptedAlertPresenter> mPresenter;
};

TEST_F(ManualUpdate, ARunThatGetsNothingSaysWhyInsteadOfBlamingTheNetwork)
{
    const QString pluginTitle = Localization::string(u"Plugin_Update_Available_Title"_s);
    const QByteArray goodArchive
        = UpdateSite::makeZip({ { u"Clipwell.plugin/Contents/Linux/libClipwell.so"_s, "new", 0100755 } });
    // A row's serve function publishes a list and perhaps an archive; shown holds the alert titles
    // expected in order, so a row with two titles gets past the offer and fails afterwards.
    const struct {
        const char* name;
        std::function<void(UpdateSite&)> serve;
        QStringList shown;
        const char* namedInMessage;
    } cases[] = {
        { "the list's signature is wrong",
            [](UpdateSite& site) {
                // The signature is made over other bytes, so the check fails whatever the list
                // says, and no plug-in dialog comes before the alert.
                const QByteArray list = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";
                site.setListBytes(list, site.sign("another list"));
            },
            { u"Update_List_Unverified_Title"_s }, "" },
        { "the archive's digest does not match",
            [&](UpdateSite& site) {
                // The order creates the mismatch: setList records the digest of goodArchive, then
                // the archive is exchanged under the same name.
                site.addArchive(kClipwellArchive, goodArchive);
                site.setList({ { kClipwellId, clipwellEntry() } });
                site.addArchive(kClipwellArchive, UpdateSite::makeZip({ { u"Clipwell.plugin/changed"_s, "x" } }));
            },
            { u"UpdateAvailableDialog"_s, u"Update_Archive_Damaged_Title"_s }, "Clipwell" },
        { "the archive does not unpack",
            [](UpdateSite& site) {
                // Added before the list, so the digest matches and the run gets as far as
                // unpacking, where the entry's path climbs out of the folder.
                site.addArchive(kClipwellArchive, UpdateSite::makeZip({ { u"Clipwell.plugin/../../../evil"_s, "x" } }));
                site.setList({ { kClipwellId, clipwellEntry() } });
            },
            { u"UpdateAvailableDialog"_s, u"Update_Archive_Unpack_Failed_Title"_s }, "Clipwell" },
        { "the archive is not on the server",
            [](UpdateSite& site) {
                // There is no archive to take a digest from, so the entry brings its own.
                const QVariantMap entry { { u"PluginName"_s, u"Missing"_s }, { u"Version"_s, u"1"_s },
                    { u"Type"_s, u"plugin"_s }, { u"SHA256"_s, UpdateSite::sha256Hex("never served") } };
                site.setList({ { u"org.quorvel.missing"_s, entry } });
            },
            { u"UpdateAvailableDialog"_s, u"Plugin_Update_Not_Delivered_Title"_s }, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new presenter starts with no recorded alerts and with the Install answer unused; with
        // the old one the counts of two rows would add up.
        mPresenter = std::make_shared<QVScriptedAlertPresenter>(QList<int> { QVSoftwareUpdateUI::kInstall });
        AlertPresenter::setShared(mPresenter);
        c.serve(mSite);
        mManager->checkForUpdatesManuallyWithUIHandler(mUI.get());
        // Both conditions are needed. The manager is also idle before a run, and the last alert
        // may be up while the run is still ending, which would disturb the next row. A failure
        // here leaves the whole test, not just this row.
        ASSERT_TRUE(waitUntil([&] {
            return mManager->updateState() == QVPluginUpdateManager::kIdle
                && mPresenter->shown().size() == c.shown.size();
        }));
        EXPECT_EQ(mPresenter->shown(), c.shown);
        EXPECT_FALSE(mPresenter->shown().contains(u"Network Disconnection"_s));
        ASSERT_FALSE(mPresenter->messages().isEmpty());
        // The last message is the one that reports the failure; in rows that offer a plug-in, the
        // offer comes first.
        EXPECT_TRUE(mPresenter->messages().last().contains(QLatin1String(c.namedInMessage)))
            << qPrintable(mPresenter->messages().last());
        // A remaining %1 would mean that the text was shown without its argument filled in.
        EXPECT_FALSE(mPresenter->messages().last().contains(u"%1"_s));
        if (c.shown.contains(u"UpdateAvailableDialog"_s)) {
            // The windows of a plug-in update speak of plug-ins, not of a new version of the program.
            EXPECT_EQ(mUI->updateAvailableDialog()->windowTitle(), pluginTitle);
            // Asserted, since the next two lines use the pointer. The window still exists after a
            // failed run but must be hidden.
            ASSERT_NE(mUI->progressWindow(), nullptr);
            EXPECT_EQ(mUI->progressWindow()->windowTitle(), pluginTitle);
            EXPECT_FALSE(mUI->progressWindow()->isVisible());
        }
    }
}

} // namespace
