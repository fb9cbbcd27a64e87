/*
 * Exercises the update installer at two levels: the installer alone on files in a temporary
 * folder, and the update manager running whole checks against a simulated site. The manager
 * fixture lays out an installation, publishes a list with archives, and passes in hooks that
 * record program starts and quits instead of performing them. A check then runs on the event loop,
 * where a scripted presenter answers its alerts, until the manager is idle or has asked to
 * terminate. The tests then read the files on disk, the versions list, the alerts and the recorded
 * events. Published lists, hooks and scripted answers have to be in place before the check starts,
 * because the check consumes them as it goes.
 */
#include "UpdateTestSupport.h"
#include "app/Middleware/Update/QVPluginUpdateManager.h"
#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/Middleware/Update/QVProgramFolder.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "app/Middleware/Update/QVUpdateInstaller.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/AlertPresenter.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

using qvsim::UpdateSite;
using qvtest::waitUntil;

using namespace Qt::StringLiterals;

namespace {

// Answers alerts from a list (then button 0), and records each alert's key.
class RecordingPresenter : public AlertPresenter {
public:
    // Taken from the front, one per alert: { 0, 1 } presses button 0 on the first alert and button
    // 1 on the second. An unexpected extra alert gets 0, so tests compare the shown keys as well.
    QList<int> answers;
    // Grows across checks. A test that runs a second check clears it first, or the old keys would
    // count against the new run.
    QStringList shown;
    QList<Alert::Tone> tones; // of the alerts shown, in turn
    void showAlert(const Alert& alert, QWidget*, Answer answer) override
    {
        shown << alert.key;
        tones << alert.tone;
        // The button is picked when the alert is shown, not when the answer is delivered, so the
        // answers stay matched to the order of the alerts.
        const int chosen = answers.isEmpty() ? 0 : answers.takeFirst();
        // The answer is delivered from the event loop, after showAlert() has returned, as it would
        // be with a person pressing a button. Callback and choice are captured by value because
        // this call's locals are gone by then.
        QTimer::singleShot(0, QCoreApplication::instance(), [answer, chosen] {
            if (answer)
                answer(chosen);
        });
    }
    // Dialogs are answered with 0 within the call. They take nothing from the answers and leave no
    // trace in the shown keys, so only alerts count in the tests' lists.
    void openDialog(QDialog*, Answer answer) override
    {
        if (answer)
            answer(0);
    }
};

// A file that cannot be opened reads as a null string, which equals an empty one. Comparing with a
// non-empty text therefore also proves that the file exists.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the parent folders and replaces a file that is already there. The result of mkpath() is
// not looked at: if the folder could not be made, opening the file fails and the function returns
// false.
bool writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// ---- the installer on its own

class UpdateInstaller : public ::testing::Test {
protected:
    QString path(const QString& relative) const { return mDir.filePath(relative); }
    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // folder that is removed when the object goes.
    QTemporaryDir mDir;
};

// The ".old" goes in front of the extension, so a kept bundle still ends in ".plugin". A name
// without an extension gets it at the end.
TEST_F(UpdateInstaller, BackupNamesKeepTheExtensionLast)
{
    EXPECT_EQ(
        QVUpdateInstaller::backupPath(QStringLiteral("/p/Clipwell.plugin")), QStringLiteral("/p/Clipwell.old.plugin"));
    EXPECT_EQ(QVUpdateInstaller::backupPath(QStringLiteral("/opt/Quorvel")), QStringLiteral("/opt/Quorvel.old"));
}

// Checks the plan only; nothing is moved here. The staged copies lie under new/, the installed
// ones under plugins/, and the plan depends on the given type as well as on what the disk holds at
// the destination.
TEST_F(UpdateInstaller, PlansFollowTheKindOfCopyAndWhatStandsThere)
{
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Clipwell.plugin/lib.so")), "new"));
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Support/Info.plist")), "new"));
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Support/Added.txt")), "new"));
    // Fresh, like Support/Added.txt, has no counterpart under plugins/. These two are the entries
    // expected to need no backup.
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Fresh/a")), "new"));
    ASSERT_TRUE(writeText(path(QStringLiteral("new/notes.txt")), "new"));
    ASSERT_TRUE(writeText(path(QStringLiteral("plugins/Clipwell.plugin/lib.so")), "old"));
    ASSERT_TRUE(writeText(path(QStringLiteral("plugins/Support/Info.plist")), "old"));
    ASSERT_TRUE(writeText(path(QStringLiteral("plugins/notes.txt")), "old"));
    const QString plugins = path(QStringLiteral("plugins"));
    using Moves = QList<QVUpdateInstaller::Move>;
    struct Case {
        const char* copy;
        const char* type;
        QStringList expected; // destination|backup
    };
    // A bundle is swapped as a whole. A folder that already stands is merged entry by entry:
    // Added.txt is new and has an empty backup, while Info.plist is kept as Info.plist.old, with
    // the suffix at the very end. A folder that is not there yet goes in with one move. notes.txt
    // is a plain file despite its "folder" type, and as a single item it gets the backupPath()
    // form, notes.old.txt.
    const Case cases[] = {
        { "Clipwell.plugin", "plugin", { u"Clipwell.plugin|Clipwell.old.plugin"_s } },
        { "Support", "folder", { u"Support/Added.txt|"_s, u"Support/Info.plist|Support/Info.plist.old"_s } },
        { "Fresh", "folder", { u"Fresh|"_s } },
        { "notes.txt", "folder", { u"notes.txt|notes.old.txt"_s } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy);
        const Moves moves = QVUpdateInstaller::planPluginReplacement(
            path(QStringLiteral("new/")) + QLatin1String(c.copy), plugins, QLatin1String(c.type));
        QStringList got;
        // Paths are made relative to the plug-ins folder so that the expectations need not know
        // the temporary folder's name. An entry without a backup ends in a bare bar, as in
        // "Fresh|".
        for (const auto& move : moves)
            got << QDir(plugins).relativeFilePath(move.destination) + QLatin1Char('|')
                    + (move.backup.isEmpty() ? QString() : QDir(plugins).relativeFilePath(move.backup));
        // Comparing whole lists pins the order of the moves too: Added.txt comes before
        // Info.plist.
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(UpdateInstaller, AFailingMovePutsEverythingBack)
{
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Support/A.txt")), "new A"));
    ASSERT_TRUE(writeText(path(QStringLiteral("new/Support/B.txt")), "new B"));
    ASSERT_TRUE(writeText(path(QStringLiteral("plugins/Support/A.txt")), "old A"));
    ASSERT_TRUE(writeText(path(QStringLiteral("plugins/Support/B.txt")), "old B"));
    const auto moves = QVUpdateInstaller::planPluginReplacement(
        path(QStringLiteral("new/Support")), path(QStringLiteral("plugins")), QStringLiteral("folder"));
    // The fault below counts on this number: two moves with a backup each take four renames, old
    // copy out and new copy in for A and for B.
    ASSERT_EQ(moves.size(), 2);

    // Every step but the very last rename succeeds.
    int renames = 0;
    // The counter keeps growing, so the fourth call and each one after it return false without
    // touching the disk. The old files expected below can therefore only come back by a way that
    // does not go through this function.
    QVUpdateInstaller installer([&renames](const QString& from, const QString& to) {
        return ++renames < 4 && QVUpdateInstaller::moveItem(from, to);
    });
    EXPECT_FALSE(installer.install(moves));
    EXPECT_FALSE(installer.errorString().isEmpty());
    EXPECT_EQ(readText(path(QStringLiteral("plugins/Support/A.txt"))), QStringLiteral("old A"));
    EXPECT_EQ(readText(path(QStringLiteral("plugins/Support/B.txt"))), QStringLiteral("old B"));
    // The staged copies have to be back in new/ as well, since the same plan is run again further
    // down.
    EXPECT_EQ(readText(path(QStringLiteral("new/Support/A.txt"))), QStringLiteral("new A"));
    EXPECT_EQ(readText(path(QStringLiteral("new/Support/B.txt"))), QStringLiteral("new B"));
    // The exact listing shows that no A.txt.old or B.txt.old stayed behind after the rollback.
    EXPECT_EQ(
        QDir(path(QStringLiteral("plugins/Support"))).entryList(QDir::Files), (QStringList { u"A.txt"_s, u"B.txt"_s }));

    // The same moves without the fault: new copies in, old ones kept aside.
    QVUpdateInstaller real;
    ASSERT_TRUE(real.install(moves)) << qPrintable(real.errorString());
    EXPECT_EQ(readText(path(QStringLiteral("plugins/Support/A.txt"))), QStringLiteral("new A"));
    // A successful install leaves the old copies where the plan put them. Deleting them is a
    // separate step, and backups() tells the caller which ones there are.
    EXPECT_EQ(readText(path(QStringLiteral("plugins/Support/A.txt.old"))), QStringLiteral("old A"));
    EXPECT_EQ(real.backups().size(), 2);
}

// ---- the manager against a temporary installation and the loopback update server

// A new program folder: the program and the folder's marker.
QByteArray newProgramArchive()
{
    // The top folder of the archive, Quorvel.app, stands for the program folder itself: its
    // bin/quorvel ends up as bin/quorvel of the installation. The mode 0100755 marks a regular
    // file that everyone may execute and only its owner may write.
    return UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/QuorvelProgramFolder"), "marker" },
        { QStringLiteral("Quorvel.app/bin/quorvel"), "new program", 0100755 } });
}

// The same identifier is the key in the site's list and in PluginVersions.plist, which is how an
// offered version is matched with the installed one.
const QString kClipwellId = QStringLiteral("org.quorvel.clipwell");
const QString kSupportId = QStringLiteral("org.quorvel.support");

// An installation in a temporary folder with program version 2.0 and Clipwell 1.0, and a site
// offering Clipwell 1.1. Without further changes a check finds just the plug-in update; tests that
// want the program updated publish their own list and archive.
class UpdateManagerInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The simulator has to run before the settings are written, because they are made from it.
        ASSERT_TRUE(mSimulator.start());
        mSite.install(mSimulator);
        mInstall = mDir.filePath(QStringLiteral("Quorvel"));
        mConfiguration.resourcesDir = mInstall + QStringLiteral("/share/quorvel");
        ASSERT_TRUE(QDir().mkpath(mConfiguration.resourcesDir));
        // The marker is what lets this folder be replaced as a program folder; the shared prefix
        // test further down shows a folder without it being refused.
        ASSERT_TRUE(writeText(mInstall + QStringLiteral("/QuorvelProgramFolder"), "marker"));
        // The defaults are shared by the whole process, and one test below ends with this
        // preference at 0. Setting it here keeps the tests independent of their order.
        UserDefaults::standardUserDefaults().setValue(QVPluginUpdateManager::kCheckForUpdates, 1);
        // This helper and PropertyList::writeFile() return an error text, so an empty string means
        // success.
        ASSERT_EQ(writeSoftwareUpdateSettings(mConfiguration.resourcesDir, mSimulator), QString());
        ASSERT_EQ(
            PropertyList::writeFile(versionsPath(), QVariantMap { { kClipwellId, QStringLiteral("1.0") } }), QString());
        ASSERT_TRUE(
            writeText(pluginsFolder() + QStringLiteral("/Clipwell.plugin/Contents/Linux/libClipwell.so"), "old"));
        mConfiguration.bundleName = QStringLiteral("Quorvel");
        mConfiguration.bundleVersion = QStringLiteral("2.0");
        // Key, lists and archives all come from the same simulated site, so the manager holds the
        // key that belongs to what it is served.
        mConfiguration.publicKey = mSite.publicKey();
        // Lies outside the installation. Several tests check that it is empty after a run, which
        // shows that no unpacked copy was left.
        mConfiguration.stagingRoot = mDir.filePath(QStringLiteral("cache/Updates"));

        mSite.addArchive(QStringLiteral("Clipwell.plugin.zip"),
            UpdateSite::makeZip(
                { { QStringLiteral("Clipwell.plugin/Contents/Linux/libClipwell.so"), "new", 0100755 } }));
        // The listed program version 2.0 equals bundleVersion, so no program update is offered.
        // Clipwell's 1.1 is above the 1.0 written to the versions list, so it is.
        mSite.setList(
            { { QStringLiteral("AppInfoKey"), QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.0") } } },
                { kClipwellId,
                    QVariantMap { { QStringLiteral("PluginName"), QStringLiteral("Clipwell") },
                        { QStringLiteral("Version"), QStringLiteral("1.1") },
                        { QStringLiteral("Type"), QStringLiteral("plugin") } } } });

        mPresenter = std::make_shared<RecordingPresenter>();
        // The shared presenter is process-wide state; TearDown() takes it out again so that later
        // tests do not reach this one.
        AlertPresenter::setShared(mPresenter);
        mPool = makeUpdateTestPool();
        QVPluginUpdateManager::Installation installation;
        installation.installFolder = mInstall;
        installation.pluginsFolder = pluginsFolder();
        installation.binFolder = mInstall + QStringLiteral("/bin");
        mManager = std::make_unique<QVPluginUpdateManager>(mConfiguration, installation);
        QVPluginUpdateManager::Hooks hooks;
        hooks.downloadPool = [this] { return mPool; };
        // Records the start as one line, the program and its arguments joined by spaces, and
        // reports success without starting anything.
        hooks.startDetached = [this](const QString& program, const QStringList& arguments) {
            mEvents << (QStringList { program } + arguments).join(QLatin1Char(' '));
            return true;
        };
        // Only notes the request. The test process lives on and can look at what the manager did
        // before asking to quit.
        hooks.terminate = [this] { mEvents << QStringLiteral("terminate"); };
        // Kept so that a test can copy the set, change one hook and hand the whole set to the
        // manager again.
        mHooks = hooks;
        mManager->setDelegate(hooks);
    }

    void TearDown() override
    {
        // The manager goes first, while the pool it gets through its hook is still running and the
        // presenter is still in place. Only then is the pool shut down.
        mManager.reset();
        mPool->shutdown();
        AlertPresenter::setShared(nullptr);
    }

    // Version 2.1 of the program on the site, as an archive without the program folder's marker (the
    // administrator's helper, not this process, checks what it unpacks).
    void offerProgramWithoutMarker()
    {
        mSite.addAppArchive(QStringLiteral("Quorvel.zip"),
            UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/bin/quorvel"), "new program", 0100755 } }));
        // The second argument names the program's archive. Version 2.1 is above the installation's
        // 2.0, and Clipwell is not listed, so only the program is on offer.
        mSite.setList({ { QStringLiteral("AppInfoKey"),
                          QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.1") } } } },
            QStringLiteral("Quorvel.zip"));
    }
    QString pluginsFolder() const { return mInstall + QStringLiteral("/lib/quorvel/plugins"); }
    // The manager again, for another installation.
    void remake(const QVPluginUpdateManager::Installation& installation)
    {
        // The new manager is built before the assignment destroys the old one, so both exist for a
        // moment. The hooks were given to the old one and have to be set again.
        mManager = std::make_unique<QVPluginUpdateManager>(mConfiguration, installation);
        mManager->setDelegate(mHooks);
    }
    QString versionsPath() const { return mConfiguration.resourcesDir + QStringLiteral("/PluginVersions.plist"); }
    QString installedVersion() const
    {
        // Gives an empty string when the plug-in has no entry, so a missing version cannot pass
        // for an expected one.
        return PropertyList::readFile(versionsPath()).value.toMap().value(kClipwellId).toString();
    }
    QString installedLibrary() const
    {
        return readText(pluginsFolder() + QStringLiteral("/Clipwell.plugin/Contents/Linux/libClipwell.so"));
    }
    // Runs one automatic check to its end (the manager idle again, with its last alert answered).
    bool runCheck()
    {
        // manageUpdates() starts a check whatever the time of the last one, unlike
        // monitorForUpdates(). The wait relies on the manager having left the idle state when this
        // call returns; otherwise it would end at once with nothing done. A false result means the
        // wait ran out.
        mManager->manageUpdates();
        return waitUntil([this] { return mManager->updateState() == QVPluginUpdateManager::kIdle; });
    }

    // Declared first and so destroyed last: the folder outlives the simulator, the site and the
    // manager that work in it.
    QTemporaryDir mDir;
    qvsim::SiteSimulator mSimulator;
    UpdateSite mSite;
    QString mInstall;
    QVUpdateConfiguration mConfiguration;
    std::shared_ptr<RecordingPresenter> mPresenter;
    std::shared_ptr<QVThreadPool> mPool;
    std::unique_ptr<QVPluginUpdateManager> mManager;
    // Program starts and quit requests in the order they came, which lets a test check that the
    // helper is started before the quit.
    QStringList mEvents;
    QVPluginUpdateManager::Hooks mHooks;
};

TEST_F(UpdateManagerInstall, APluginUpdateIsInstalledKeptAsideAndNotOfferedAgain)
{
    mPresenter->answers = { 1 }; // Restart Later
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(mPresenter->shown, QStringList { QStringLiteral("plugin_Install_Complete_Title") });
    EXPECT_EQ(installedLibrary(), QStringLiteral("new"));
    EXPECT_EQ(installedVersion(), QStringLiteral("1.1"));
    const QString kept = pluginsFolder() + QStringLiteral("/Clipwell.old.plugin");
    EXPECT_EQ(readText(kept + QStringLiteral("/Contents/Linux/libClipwell.so")), QStringLiteral("old"));
    // The flag stays set from the install until the kept copies are deleted, so the quit knows
    // that there is work left.
    EXPECT_TRUE(mManager->oldPluginsHaveToBeDeleted());
    EXPECT_TRUE(mEvents.isEmpty()) << "Restart Later restarts nothing";
    EXPECT_TRUE(QDir(mConfiguration.stagingRoot).isEmpty()) << "the unpacked copies are gone with the run";

    // At quit the kept copy goes.
    mManager->deleteOldPlugins();
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(mManager->oldPluginsHaveToBeDeleted());

    // The next check finds nothing to do and waits for the next.
    mPresenter->shown.clear();
    // The first run used up the only answer. An alert shown by mistake would be answered with 0
    // and still appear in the shown keys checked next.
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(mPresenter->shown.isEmpty());
    EXPECT_EQ(installedVersion(), QStringLiteral("1.1"));
    EXPECT_TRUE(mManager->updateMonitorTimer().isActive());
    // The constant is in seconds and QTimer counts in milliseconds, hence the factor of 1000.
    EXPECT_EQ(mManager->updateMonitorTimer().interval(), QVPluginUpdateManager::kUpdateInterval * 1000);
}

// The program comes back as a person's start brings it, with its window: through the relaunch helper, never
// through the schedule daemon's hidden start.
TEST_F(UpdateManagerInstall, RestartNowStartsTheProgramAgainWithItsWindowWithoutTheKeptCopies)
{
    mPresenter->answers = { 0 }; // Restart Now
    ASSERT_TRUE(runCheck());
    // Waits for the quit request itself, so the test does not depend on whether the manager turns
    // idle before or after it.
    ASSERT_TRUE(waitUntil([this] { return mEvents.contains(QStringLiteral("terminate")); }));
    // Two events in this order: one line of the form "<install>/bin/quorvel-relaunch <pid>
    // <install>/bin/quorvel --relaunched", then the quit. The helper has to be started while this
    // process still exists, and it is told which process to wait for.
    EXPECT_EQ(mEvents,
        (QStringList { mInstall + QStringLiteral("/bin/quorvel-relaunch ") + QString::number(::getpid()) + u" "_s
                + mInstall + u"/bin/quorvel --relaunched"_s,
            u"terminate"_s }));
    EXPECT_EQ(installedLibrary(), QStringLiteral("new"));
    // The test never calls deleteOldPlugins(); the restart removes the kept copy on its own.
    EXPECT_FALSE(QFileInfo::exists(pluginsFolder() + QStringLiteral("/Clipwell.old.plugin")));
}

TEST_F(UpdateManagerInstall, AMoveThatFailsPutsThePluginBackAndKeepsItsVersion)
{
    // A folder plug-in of two entries; the second entry's move fails after the first went in.
    ASSERT_TRUE(writeText(pluginsFolder() + QStringLiteral("/Support/A.txt"), "old A"));
    ASSERT_TRUE(writeText(pluginsFolder() + QStringLiteral("/Support/B.txt"), "old B"));
    // Clipwell is written as already up to date and Support as version 1. The list below offers
    // only Support 2, so the counted renames all belong to that plug-in.
    ASSERT_EQ(PropertyList::writeFile(versionsPath(),
                  QVariantMap { { kClipwellId, QStringLiteral("1.1") }, { kSupportId, QStringLiteral("1") } }),
        QString());
    mSite.addArchive(QStringLiteral("Support.zip"),
        UpdateSite::makeZip(
            { { QStringLiteral("Support/A.txt"), "new A" }, { QStringLiteral("Support/B.txt"), "new B" } }));
    mSite.setList({ { kSupportId,
        QVariantMap { { QStringLiteral("PluginName"), QStringLiteral("Support") },
            { QStringLiteral("Version"), QStringLiteral("2") },
            { QStringLiteral("Type"), QStringLiteral("folder") } } } });
    int renames = 0;
    bool failing = true;
    QVPluginUpdateManager::Hooks hooks = mHooks;
    hooks.rename = [&](const QString& from, const QString& to) {
        // Renames one to three put A.txt aside, bring the new A.txt in and put B.txt aside; the
        // fourth, the new B.txt, fails. Unlike in the installer's own test only this one call
        // fails, and later ones work again. Once the flag is false the counter is no longer
        // touched.
        return !(failing && ++renames == 4) && QVUpdateInstaller::moveItem(from, to);
    };
    // The hook holds the counter and the flag by reference, so clearing the flag later takes
    // effect without setting the hooks again.
    mManager->setDelegate(hooks);

    ASSERT_TRUE(runCheck());
    EXPECT_EQ(mPresenter->shown, QStringList { QStringLiteral("Update_Install_Failed_Title") });
    EXPECT_EQ(readText(pluginsFolder() + QStringLiteral("/Support/A.txt")), QStringLiteral("old A"));
    EXPECT_EQ(readText(pluginsFolder() + QStringLiteral("/Support/B.txt")), QStringLiteral("old B"));
    EXPECT_EQ(QDir(pluginsFolder() + QStringLiteral("/Support")).entryList(QDir::Files),
        (QStringList { u"A.txt"_s, u"B.txt"_s }));
    // The version may be written only after the files are in place. Had it become 2 here, the next
    // check would take the plug-in for current and the failed install would never be made up for.
    EXPECT_EQ(PropertyList::readFile(versionsPath()).value.toMap().value(kSupportId).toString(), QStringLiteral("1"))
        << "a plug-in that was not installed is offered again";
    EXPECT_FALSE(mManager->oldPluginsHaveToBeDeleted());
    EXPECT_TRUE(mEvents.isEmpty());

    // The next check, with nothing in the way, installs it.
    failing = false;
    mPresenter->shown.clear();
    mPresenter->answers = { 1 };
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(mPresenter->shown, QStringList { QStringLiteral("plugin_Install_Complete_Title") });
    EXPECT_EQ(readText(pluginsFolder() + QStringLiteral("/Support/B.txt")), QStringLiteral("new B"));
    // Entries merged into a standing folder are kept beside the new ones with the suffix at the
    // end, not under the backupPath() form used for whole bundles.
    EXPECT_EQ(readText(pluginsFolder() + QStringLiteral("/Support/B.txt.old")), QStringLiteral("old B"));
    EXPECT_EQ(PropertyList::readFile(versionsPath()).value.toMap().value(kSupportId).toString(), QStringLiteral("2"));
}

TEST_F(UpdateManagerInstall, ACheckIsDueEightHoursAfterTheLastOne)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setValue(QVPluginUpdateManager::kCheckForUpdates, 1);
    // Seven hours ago is inside the eight-hour interval: no check starts, and the timer is set for
    // the time that remains or the next round.
    defaults.setValue(
        QVPluginUpdateManager::kLastUpdateCheck, QDateTime::currentDateTimeUtc().addSecs(qint64 { -7 } * 3600));
    mManager->monitorForUpdates();
    EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kIdle);
    EXPECT_TRUE(mManager->updateMonitorTimer().isActive());

    // The site from SetUp() still offers Clipwell 1.1, so the overdue check below ends in the
    // install alert. Button 1 puts the restart off.
    mPresenter->answers = { 1 };
    defaults.setValue(
        QVPluginUpdateManager::kLastUpdateCheck, QDateTime::currentDateTimeUtc().addSecs(qint64 { -9 } * 3600));
    mManager->monitorForUpdates();
    // Nine hours is past the interval, so the check begins within the call. The timer rests while
    // a check runs.
    EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kAutomatic);
    EXPECT_FALSE(mManager->updateMonitorTimer().isActive());
    // The check has to end before the preference is switched off, or the rest of the test would
    // watch a run still in progress.
    EXPECT_TRUE(waitUntil([this] { return mManager->updateState() == QVPluginUpdateManager::kIdle; }));

    // Switched off in the preferences: no timer.
    defaults.setValue(QVPluginUpdateManager::kCheckForUpdates, 0);
    mManager->checkForUpdateButtonStateDidChange(false);
    EXPECT_FALSE(mManager->updateMonitorTimer().isActive());
    mManager->monitorForUpdates();
    EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kIdle);
}

TEST_F(UpdateManagerInstall, ANewProgramReplacesTheUsersOwnInstallationAndIsStartedAgain)
{
    ASSERT_TRUE(writeText(mInstall + QStringLiteral("/bin/quorvel"), "old program"));
    mSite.addAppArchive(QStringLiteral("Quorvel.zip"), newProgramArchive());
    mSite.setList({ { QStringLiteral("AppInfoKey"),
                      QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.1") },
                          { QStringLiteral("AppInfoDescriptionKey"), QStringLiteral("Faster.") } } } },
        QStringLiteral("Quorvel.zip"));
    QStringList started;
    QVPluginUpdateManager::Hooks hooks = mHooks;
    hooks.startDetached = [&started](const QString& program, const QStringList& arguments) {
        // Stores the program and its arguments as separate entries: helper, process id, program
        // and flag make the four counted below.
        started << program << arguments;
        return true;
    };
    mManager->setDelegate(hooks);
    mPresenter->answers = { 0, 0 }; // install it, restart now

    mManager->manageUpdates();
    // This test waits for the quit request rather than for the idle state, since accepting the
    // restart is what triggers the replacement.
    ASSERT_TRUE(waitUntil([this] { return mEvents.contains(QStringLiteral("terminate")); }));
    EXPECT_EQ(mPresenter->shown, (QStringList { u"Update_Available_Title"_s, u"App_Install_Complete_Title"_s }));
    // News, not warnings.
    EXPECT_EQ(mPresenter->tones, (QList { Alert::Tone::Information, Alert::Tone::Information }));
    EXPECT_EQ(readText(mInstall + QStringLiteral("/bin/quorvel")), QStringLiteral("new program"));
    // The installation folder has no extension, so its backup name is the folder's name with
    // ".old" at the end, right beside it.
    EXPECT_FALSE(QFileInfo::exists(mInstall + QStringLiteral(".old"))) << "the old copy is not left behind";
    // Stops the test if the count differs, because the indexed reads that follow would run past
    // the end of a shorter list.
    ASSERT_EQ(started.size(), 4);
    EXPECT_EQ(started.at(0), mInstall + QStringLiteral("/bin/quorvel-relaunch"));
    EXPECT_EQ(started.at(1), QString::number(::getpid())) << "the helper waits for this process";
    EXPECT_EQ(started.at(2), mInstall + QStringLiteral("/bin/quorvel"));
    EXPECT_EQ(started.at(3), QStringLiteral("--relaunched"));
    EXPECT_EQ(mManager->updateState(), QVPluginUpdateManager::kIdle);
}

TEST_F(UpdateManagerInstall, RestartLaterReplacesTheProgramAtQuitWithoutStartingIt)
{
    ASSERT_TRUE(writeText(mInstall + QStringLiteral("/bin/quorvel"), "old program"));
    mSite.addAppArchive(QStringLiteral("Quorvel.zip"), newProgramArchive());
    mSite.setList(
        { { QStringLiteral("AppInfoKey"), QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.1") } } } },
        QStringLiteral("Quorvel.zip"));
    mPresenter->answers = { 0, 1 }; // install it, restart later
    ASSERT_TRUE(runCheck());
    // Choosing to restart later leaves the downloaded program staged and marked as pending. The
    // installed one is untouched until replaceTheApp() is called at quit.
    ASSERT_TRUE(mManager->isAppUpdateDownloadedButYetToBeReplaced());
    EXPECT_EQ(readText(mInstall + QStringLiteral("/bin/quorvel")), QStringLiteral("old program"));

    mManager->replaceTheApp();
    EXPECT_EQ(readText(mInstall + QStringLiteral("/bin/quorvel")), QStringLiteral("new program"));
    EXPECT_FALSE(mManager->isAppUpdateDownloadedButYetToBeReplaced());
    EXPECT_TRUE(mEvents.isEmpty()) << "nothing restarts at quit";
    // The staged copy has to outlive the check this time, so the staging folder is empty only
    // after the replacement.
    EXPECT_TRUE(QDir(mConfiguration.stagingRoot).isEmpty());
}

TEST_F(UpdateManagerInstall, APackagedInstallationIsNeverReplaced)
{
    // Starts from the fixture's installation and changes only who owns it. The manager gets this
    // at construction, so a new one has to be built.
    QVPluginUpdateManager::Installation installation = mManager->installation();
    installation.ownership = QVPluginUpdateManager::Ownership::PackageManaged;
    installation.releaseNotesURL = QStringLiteral("https://example.invalid/notes");
    mManager = std::make_unique<QVPluginUpdateManager>(mConfiguration, installation);
    QList<QUrl> opened;
    QVPluginUpdateManager::Hooks hooks = mHooks;
    hooks.openUrl = [&opened](const QUrl& address) { opened << address; };
    mManager->setDelegate(hooks);
    // A valid newer program is on offer, so it is the ownership alone that keeps it from being
    // installed.
    mSite.addAppArchive(QStringLiteral("Quorvel.zip"), newProgramArchive());
    mSite.setList(
        { { QStringLiteral("AppInfoKey"), QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.1") } } } },
        QStringLiteral("Quorvel.zip"));
    mPresenter->answers = { 0 }; // More Info
    // The single answer leads to the release notes address given in the installation. There is no
    // second alert, because nothing is downloaded for installing.
    ASSERT_TRUE(runCheck());
    EXPECT_EQ(mPresenter->shown, QStringList { u"Update_Available_Title"_s });
    EXPECT_EQ(opened, QList<QUrl> { QUrl(QStringLiteral("https://example.invalid/notes")) });
    EXPECT_EQ(installedLibrary(), QStringLiteral("old"));
    EXPECT_FALSE(mManager->isAppUpdateDownloadedButYetToBeReplaced());
}

// A prefix shared with other programs and the person's own files: an accepted update replaces the program folder
// that carries the marker and nothing else; a folder without it (the prefix itself) is refused, and says so.
TEST_F(UpdateManagerInstall, AnUpdateReplacesOnlyTheMarkedProgramFolderOfASharedPrefix)
{
    const QString prefix = mDir.filePath(QStringLiteral("prefix"));
    const QString program = prefix + QStringLiteral("/lib/quorvel");
    ASSERT_TRUE(writeText(program + QStringLiteral("/QuorvelProgramFolder"), "marker"));
    ASSERT_TRUE(writeText(program + QStringLiteral("/bin/quorvel"), "old program"));
    ASSERT_TRUE(writeText(prefix + QStringLiteral("/share/keyrings/login.keyring"), "the person's passwords"));
    ASSERT_TRUE(writeText(prefix + QStringLiteral("/lib/other/data"), "another program's data"));
    ASSERT_TRUE(QDir().mkpath(prefix + QStringLiteral("/bin")));
    // The link is relative, prefix/bin/quorvel pointing into lib/quorvel, so it still resolves
    // once the program folder has been replaced by one with the same layout.
    ASSERT_TRUE(QFile::link(QStringLiteral("../lib/quorvel/bin/quorvel"), prefix + QStringLiteral("/bin/quorvel")));
    mSite.addAppArchive(QStringLiteral("Quorvel.zip"), newProgramArchive());
    mSite.setList(
        { { QStringLiteral("AppInfoKey"), QVariantMap { { QStringLiteral("AppVersion"), QStringLiteral("2.1") } } } },
        QStringLiteral("Quorvel.zip"));
    // A snapshot of everything in the prefix that the update must leave alone: two foreign files,
    // the link's target and the names in lib. A quorvel.old left beside the program folder would
    // show up in that last listing.
    const auto othersFiles = [&] {
        return QStringList { readText(prefix + QStringLiteral("/share/keyrings/login.keyring")),
            readText(prefix + QStringLiteral("/lib/other/data")),
            QFileInfo(prefix + QStringLiteral("/bin/quorvel")).symLinkTarget(),
            QDir(prefix + QStringLiteral("/lib"))
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .join(QLatin1Char(',')) };
    };
    const QStringList others = othersFiles();
    // Unreadable files would give empty strings before and after, and the comparison would prove
    // nothing. This makes sure the snapshot holds real content.
    ASSERT_EQ(others.at(0), QStringLiteral("the person's passwords"));

    // The order matters because both cases work on the same files: the refused prefix has to leave
    // "old program" in place, and only the second case turns it into "new program".
    const struct {
        const char* name;
        QString folder;
        QStringList alerts;
        QList<Alert::Tone> tones;
        const char* program;
    } cases[] = {
        { "the shared prefix", prefix, { u"Update_Available_Title"_s, u"Update_Not_Program_Folder_Title"_s },
            { Alert::Tone::Information, Alert::Tone::Warning }, "old program" },
        { "the program folder", program, { u"Update_Available_Title"_s, u"App_Install_Complete_Title"_s },
            { Alert::Tone::Information, Alert::Tone::Information }, "new program" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVPluginUpdateManager::Installation installation;
        installation.installFolder = c.folder;
        installation.pluginsFolder = pluginsFolder();
        installation.binFolder = c.folder + QStringLiteral("/bin");
        // The ownership is worked out from the folder on disk rather than set by hand, so the
        // refusal in the first case is not arranged by the test.
        installation.ownership
            = QVPluginUpdateManager::Installation::ownershipOf(c.folder, c.folder + QStringLiteral("/share"));
        remake(installation);
        mPresenter->shown.clear();
        mPresenter->tones.clear();
        mPresenter->answers = { 0, 0 }; // install it, restart now
        // In both cases the offer takes the first 0. The second 0 answers the refusal in the first
        // case and the finished install, with its restart, in the second.
        ASSERT_TRUE(runCheck());
        EXPECT_EQ(mPresenter->shown, c.alerts);
        EXPECT_EQ(mPresenter->tones, c.tones);
        EXPECT_EQ(readText(program + QStringLiteral("/bin/quorvel")), QLatin1String(c.program));
        EXPECT_EQ(othersFiles(), others) << "nothing beside the program folder is moved, replaced or left behind";
    }
}

TEST_F(UpdateManagerInstall, APluginArchiveMissingOnTheServerEndsTheRunWithThePluginsThatArrived)
{
    const QString vomaroId = QStringLiteral("org.quorvel.vomaro");
    // No archive is added for Vomaro, so its download cannot succeed. Its entry carries a digest
    // of its own, while the entries of plug-ins that do have an archive leave it out.
    const QVariantMap vomaro { { QStringLiteral("PluginName"), QStringLiteral("Vomaro") },
        { QStringLiteral("Version"), QStringLiteral("3") }, { QStringLiteral("Type"), QStringLiteral("plugin") },
        { QStringLiteral("SHA256"), UpdateSite::sha256Hex("never served") } };
    const QVariantMap clipwell { { QStringLiteral("PluginName"), QStringLiteral("Clipwell") },
        { QStringLiteral("Version"), QStringLiteral("1.1") }, { QStringLiteral("Type"), QStringLiteral("plugin") } };
    // The first case does not list Clipwell, so the old library stays and no alert is shown. In
    // the second Clipwell arrives and is installed although Vomaro does not. The order counts,
    // since the second case changes the library for good.
    const struct {
        const char* name;
        QVariantMap list;
        QStringList alerts;
        const char* library;
    } cases[] = {
        { "the only archive missing", { { vomaroId, vomaro } }, {}, "old" },
        { "one archive of two missing", { { vomaroId, vomaro }, { kClipwellId, clipwell } },
            { u"plugin_Install_Complete_Title"_s }, "new" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mSite.setList(c.list);
        mPresenter->shown.clear();
        mPresenter->answers = { 1 }; // Restart Later
        ASSERT_TRUE(runCheck()) << "the run waits for an archive that never comes";
        EXPECT_EQ(mPresenter->shown, c.alerts);
        EXPECT_EQ(installedLibrary(), QLatin1String(c.library));
        // A plug-in that never arrived must not get a version, or it would be taken for installed.
        EXPECT_FALSE(PropertyList::readFile(versionsPath()).value.toMap().contains(vomaroId));
        EXPECT_TRUE(QDir(mConfiguration.stagingRoot).isEmpty());
    }
    // The next check still runs.
    EXPECT_FALSE(mManager->isAutomaticUpdateInProgress());
    // Offers only the missing plug-in once more: a failed download must neither block the next
    // check nor stop the timer that leads to the one after.
    mSite.setList({ { vomaroId, vomaro } });
    ASSERT_TRUE(runCheck());
    EXPECT_TRUE(mManager->updateMonitorTimer().isActive());
}

// The person cannot write an administrator's plug-ins folder: nothing is downloaded that could not be put in place,
// and the reason is said once, not at every check.
TEST_F(UpdateManagerInstall, AnAdministratorsInstallationDownloadsNoPluginsAndSaysWhyOnce)
{
    QVPluginUpdateManager::Installation installation = mManager->installation();
    installation.ownership = QVPluginUpdateManager::Ownership::AdministratorOwned;
    // Done once, outside the loop, so both checks go through the same manager and the second can
    // be silent about what the first one said.
    remake(installation);
    for (int check = 0; check < 2; ++check) {
        SCOPED_TRACE(check);
        mPresenter->shown.clear();
        ASSERT_TRUE(runCheck());
        EXPECT_EQ(mPresenter->shown,
            check == 0 ? QStringList { u"Plugin_Update_Needs_Administrator_Title"_s } : QStringList {});
        EXPECT_EQ(installedLibrary(), QStringLiteral("old"));
        EXPECT_EQ(installedVersion(), QStringLiteral("1.0"));
        // Asks the server's own record of requests. Empty folders alone would not show whether
        // something had been downloaded and thrown away.
        EXPECT_TRUE(mSimulator.requestsFor(QStringLiteral("/updates/plugins/Clipwell.plugin.zip")).isEmpty());
        EXPECT_TRUE(mManager->updateMonitorTimer().isActive()) << "checks go on";
        EXPECT_TRUE(QDir(mConfiguration.stagingRoot).isEmpty());
    }
}

TEST(UpdateConfiguration, TheKeyOfSomeoneElsesInstallationIsNeverTakenFromTheSettings)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("quorvel"));
    const QString resources = program + QStringLiteral("/share/quorvel");
    // Two sites serve as sources of two different keys: one lies in the installation's files, the
    // other is named in the settings.
    UpdateSite installed;
    UpdateSite named;
    // The same key is written below share and into the resources folder, so the expectations hold
    // whichever of the two files is read.
    ASSERT_TRUE(writeText(program + QStringLiteral("/share/UpdateSigningKey.pub"), installed.publicKey().toBase64()));
    ASSERT_TRUE(writeText(resources + QStringLiteral("/UpdateSigningKey.pub"), installed.publicKey().toBase64()));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setVolatileValues(
        { { QStringLiteral("UpdatePublicKey"), QString::fromLatin1(named.publicKey().toBase64()) } });
    // The owner's id is used as the asking person's id below, so owner + 1 stands for somebody
    // else. A negative value would mean that no owner was found.
    const qint64 owner = QVProgramFolder::ownerOf(program);
    ASSERT_GE(owner, 0);
    // When the asking person owns the installation, the key from the settings wins over the one in
    // the files.
    EXPECT_EQ(QVUpdateConfiguration::publicKeyFor(program, resources, owner), named.publicKey())
        << "the person's own installation may be aimed at another server";
    EXPECT_EQ(QVUpdateConfiguration::publicKeyFor(program, resources, owner + 1), installed.publicKey())
        << "someone else's takes only its own key";
    // The volatile values belong to the shared defaults and would reach later tests. With them
    // gone, even the owner gets the key from the files.
    defaults.setVolatileValues({});
    EXPECT_EQ(QVUpdateConfiguration::publicKeyFor(program, resources, owner), installed.publicKey());
}

} // namespace

namespace {

// The administrator's helper runs as long as the password prompt and the unpacking take, without holding the
// window: the manager goes on only when it has ended, and restarts only after a successful install.
TEST_F(UpdateManagerInstall, TheAdministratorsInstallRunsWithoutHoldingTheWindow)
{
    // 126 and 127: pkexec's own refusals (the prompt dismissed, not authorised).
    for (const int helperStatus : { 0, 1, 126, 127 }) {
        SCOPED_TRACE(helperStatus);
        QVPluginUpdateManager::Installation installation = mManager->installation();
        installation.ownership = QVPluginUpdateManager::Ownership::AdministratorOwned;
        mManager = std::make_unique<QVPluginUpdateManager>(mConfiguration, installation);
        // Empty until the manager starts the helper, so it also serves as the sign that the helper
        // was started. Being declared inside the loop, it is empty again for each status.
        std::function<void(int)> helperDone;
        QStringList ran;
        QStringList started;
        QVPluginUpdateManager::Hooks hooks = mHooks;
        // Stands in for the helper: it keeps the completion callback and returns at once. The test
        // decides later when the helper ends and with which status.
        hooks.runAsAdministrator
            = [&](const QString& helper, const QStringList&, bool wait, std::function<void(int)> done) {
                  ran << helper;
                  EXPECT_FALSE(wait) << "not a quit";
                  helperDone = std::move(done);
              };
        hooks.startDetached = [&started](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
        mManager->setDelegate(hooks);
        mEvents.clear();
        offerProgramWithoutMarker();
        mPresenter->answers = { 0, 0 }; // install it, restart now

        mManager->manageUpdates();
        // The wait is for the helper's start, not for the idle state, because the install cannot
        // be finished before the callback is called.
        ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(helperDone); }));
        EXPECT_EQ(ran, QStringList { installation.binFolder + QStringLiteral("/quorvel-install-helper") });
        bool fired = false;
        // The timer can fire only if the event loop turns while the helper is still out. After it
        // fired there must be no restart and no quit yet.
        QTimer::singleShot(50, [&fired] { fired = true; });
        EXPECT_TRUE(waitUntil([&] { return fired; })) << "the window turns while the helper runs";
        EXPECT_FALSE(mEvents.contains(QStringLiteral("terminate")));
        EXPECT_TRUE(started.isEmpty());

        // Drops the alerts of the offer and the download, so that only what follows the helper's
        // end is looked at.
        mPresenter->shown.clear();
        // The checks come straight after this call without waiting, so the manager has to deal
        // with the result inside the callback.
        helperDone(helperStatus);
        EXPECT_EQ(mPresenter->shown.contains(QStringLiteral("Update_Install_Failed_Title")), helperStatus != 0)
            << "a refused or failed install is told as such";
        if (helperStatus == 0) {
            EXPECT_TRUE(mEvents.contains(QStringLiteral("terminate")));
            // This test's hook stores only the program and not its arguments, so one start is one
            // entry.
            ASSERT_EQ(started.size(), 1);
            EXPECT_TRUE(started.first().endsWith(QStringLiteral("quorvel-relaunch")));
        } else {
            EXPECT_FALSE(mEvents.contains(QStringLiteral("terminate")));
            EXPECT_TRUE(started.isEmpty());
        }
    }
}

// Put in at quit ("restart later"), the administrator's install still runs without holding anything: the quit's
// end waits for the helper's end, whatever it was, and nothing starts again.
TEST_F(UpdateManagerInstall, TheAdministratorsInstallAtQuitEndsTheQuitWhenTheHelperHasEnded)
{
    for (const int helperStatus : { 0, 126 }) {
        SCOPED_TRACE(helperStatus);
        QVPluginUpdateManager::Installation installation = mManager->installation();
        installation.ownership = QVPluginUpdateManager::Ownership::AdministratorOwned;
        mManager = std::make_unique<QVPluginUpdateManager>(mConfiguration, installation);
        std::function<void(int)> helperDone;
        bool atQuit = false;
        QVPluginUpdateManager::Hooks hooks = mHooks;
        // The third parameter tells whether the install belongs to a quit: false in the restart
        // test above, true here.
        hooks.runAsAdministrator
            = [&](const QString&, const QStringList&, bool quitting, std::function<void(int)> done) {
                  atQuit = quitting;
                  helperDone = std::move(done);
              };
        mManager->setDelegate(hooks);
        mEvents.clear();
        offerProgramWithoutMarker();
        mPresenter->answers = { 0, 1 }; // install it, restart later
        ASSERT_TRUE(runCheck());
        ASSERT_TRUE(mManager->isAppUpdateDownloadedButYetToBeReplaced());
        EXPECT_FALSE(static_cast<bool>(helperDone)) << "nothing is installed before the quit";

        bool quitEnded = false;
        // The callback marks the end of the quit. The helper has to be started within this call,
        // as the next line checks without waiting.
        mManager->replaceTheApp([&quitEnded] { quitEnded = true; });
        ASSERT_TRUE(static_cast<bool>(helperDone));
        EXPECT_TRUE(atQuit);
        EXPECT_FALSE(quitEnded) << "the quit goes on only when the helper has ended";
        // The pending mark is cleared when the helper starts, before its result is known.
        EXPECT_FALSE(mManager->isAppUpdateDownloadedButYetToBeReplaced()) << "a second quit does not start it again";

        // Status 126 is a refused install, yet the quit must end just as it does after 0.
        // Otherwise dismissing the prompt would leave the program unable to close.
        helperDone(helperStatus);
        EXPECT_TRUE(quitEnded);
        EXPECT_FALSE(mEvents.contains(QStringLiteral("terminate"))) << "nothing restarts at quit";
        EXPECT_TRUE(QDir(mConfiguration.stagingRoot).isEmpty()) << "the downloaded copy goes either way";
    }
}

} // namespace
