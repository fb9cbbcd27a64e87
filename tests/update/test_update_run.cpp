/*
 * Drives QVPluginUpdater through complete update runs against a simulated server, with a fake
 * manager that records what it is told. A test publishes a list and archives, calls handleUpdates,
 * waits for the offer, and then declines, cancels or asks for the download. The outcome is read
 * from the order of the recorded calls, the folders left in the staging root and the requests the
 * server saw. The fixture sets the installed versions that decide what counts as newer: 2.0 for
 * the program, 1.0 for Clipwell and 2.0 for Vomaro. Settings and configuration have to be changed
 * before makeUpdater hands them over.
 */
#include "UpdateTestSupport.h"
#include "app/Middleware/Update/QVPluginUpdateManagerInterface.h"
#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

using qvsim::UpdateSite;
using qvtest::waitUntil;
using Entry = UpdateSite::ZipEntry;

namespace {

// Records what the run tells its manager, in order.
class FakeManager : public QVPluginUpdateManagerInterface {
public:
    // Handed to the updater on request, so it must be set before a run starts; SetUp does this.
    std::shared_ptr<QVThreadPool> pool;
    QStringList calls;
    QString appPath;
    QStringList offeredPlugins;
    QStringList replaced; // "path|id|type"

    std::shared_ptr<QVThreadPool> getDownloadPool() override { return pool; }
    // The path comes without the .app ending, which the test adds itself when it looks for the
    // program.
    void newUpdatesDownloadedAtPath(const QString& path) override
    {
        calls << QStringLiteral("newUpdatesDownloadedAtPath");
        appPath = path;
    }
    void newPluginsAvailable(const QStringList& ids) override
    {
        calls << QStringLiteral("newPluginsAvailable");
        offeredPlugins = ids;
    }
    void noUpdatesAvailable() override { calls << QStringLiteral("noUpdatesAvailable"); }
    void startTheUpdateTimer() override { calls << QStringLiteral("startTheUpdateTimer"); }
    void connectiontoTheSiteFailed() override { calls << QStringLiteral("connectiontoTheSiteFailed"); }
    void updateRejected(Rejection why, const QString& what) override
    {
        // Indexed by the enum's value, so the names must stay in the order of Rejection.
        const char* names[] = { "UnverifiedList", "DamagedArchive", "UnpackableArchive" };
        // With a name the entry reads "updateRejected DamagedArchive Support"; without one,
        // trimmed drops the space left at the end and gives "updateRejected UnverifiedList". The
        // expected strings further down depend on this exact form.
        calls
            << (QStringLiteral("updateRejected ") + QLatin1String(names[int(why)]) + QLatin1Char(' ') + what).trimmed();
    }
    void replacePluginAtPathWithIdType(const QString& path, const QString& id, const QString& type) override
    {
        calls << QStringLiteral("replacePluginAtPathWithIdType");
        // One string holds the three arguments, so that a sorted list can be compared whole
        // although the plug-ins may arrive in either order.
        replaced << path + QLatin1Char('|') + id + QLatin1Char('|') + type;
    }
    // The id becomes part of the entry itself, unlike the replaced plug-ins, whose details go into
    // a list of their own.
    void pluginNotDelivered(const QString& id) override { calls << QStringLiteral("pluginNotDelivered ") + id; }
};

QVariantMap appInfo(const QString& version)
{
    return { { QStringLiteral("AppVersion"), version },
        { QStringLiteral("AppInfoDescriptionKey"), QStringLiteral("Faster downloads.") } };
}

// Holds neither a digest nor a size. setList adds the digest of the archive the site has at that
// moment; without a size the updater has no total to measure progress against.
QVariantMap pluginEntry(const QString& name, const QString& version, const QString& type)
{
    return { { QStringLiteral("PluginName"), name }, { QStringLiteral("Version"), version },
        { QStringLiteral("Type"), type } };
}

const QString kClipwellId = QStringLiteral("org.quorvel.clipwell");
const QString kSupportId = QStringLiteral("org.quorvel.support");
const QString kVomaroId = QStringLiteral("org.quorvel.vomaro");

// The top folder is the plug-in's name with its type as ending, the path the updater later reports
// for it.
QByteArray clipwellZip()
{
    return UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/Contents/Linux/libClipwell.so"), "ELF", 0100755 },
        { QStringLiteral("Clipwell.plugin/Contents/Resources/Info.plist"), "<plist/>" } });
}

// A plug-in of type folder unpacks to its bare name, so the archive is Support.zip and the result
// is Support.
QByteArray supportZip()
{
    return UpdateSite::makeZip({ { QStringLiteral("Support/Info.plist"), "<plist/>" } });
}

// Gives a test its own server, folders, manager and configuration. The updater is left to the
// test, since several tests first change the settings it is built from.
class UpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mSimulator.start());
        mSite.install(mSimulator);
        mConfiguration.resourcesDir = mDir.filePath(QStringLiteral("resources"));
        ASSERT_TRUE(QDir().mkpath(mConfiguration.resourcesDir));
        ASSERT_EQ(writeSoftwareUpdateSettings(mConfiguration.resourcesDir, mSimulator), QString());
        // Clipwell is installed at 1.0 and Vomaro at 2.0. Support is missing here on purpose, so
        // that it counts as a new plug-in whatever its version.
        ASSERT_EQ(PropertyList::writeFile(mConfiguration.resourcesDir + QStringLiteral("/PluginVersions.plist"),
                      QVariantMap { { kClipwellId, QStringLiteral("1.0") }, { kVomaroId, QStringLiteral("2.0") } }),
            QString());
        mConfiguration.bundleName = QStringLiteral("Quorvel");
        mConfiguration.bundleVersion = QStringLiteral("2.0");
        mConfiguration.publicKey = mSite.publicKey();
        mConfiguration.stagingRoot = mDir.filePath(QStringLiteral("cache/Updates"));
        // Both limits are 64 * 1024 = 65536 bytes, far above the ordinary test data. The Oversized
        // cases below are built to exceed them.
        mConfiguration.maximumListSize = qint64(64) * 1024;
        mConfiguration.maximumArchiveSize = qint64(64) * 1024;
        mManager.pool = makeUpdateTestPool();
        // Served from the start, so that a list set afterwards finds the archives whose digests it
        // needs.
        mSite.addArchive(QStringLiteral("Clipwell.plugin.zip"), clipwellZip());
        mSite.addArchive(QStringLiteral("Support.zip"), supportZip());
    }

    // The fixture gives up its updater before the pool is shut down; a test's own pointer is
    // already gone, because its body has returned.
    void TearDown() override
    {
        mUpdater.reset();
        mManager.pool->shutdown();
    }

    // Compared with the installed versions, Clipwell (1.1 over 1.0) and Support (not installed)
    // are due, while Vomaro (2.0) and the program (2.0) are level.
    void setPluginList()
    {
        mSite.setList({ { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0")) },
            { kClipwellId, pluginEntry(QStringLiteral("Clipwell"), QStringLiteral("1.1"), QStringLiteral("plugin")) },
            { kSupportId, pluginEntry(QStringLiteral("Support"), QStringLiteral("1"), QStringLiteral("folder")) },
            { kVomaroId, pluginEntry(QStringLiteral("Vomaro"), QStringLiteral("2.0"), QStringLiteral("plugin")) } });
    }

    // The fixture keeps a share of the updater, so it outlives a statement such as
    // makeUpdater()->handleUpdates() and can finish its work in the background.
    std::shared_ptr<QVPluginUpdater> makeUpdater()
    {
        mUpdater = std::make_shared<QVPluginUpdater>(&mManager, mConfiguration);
        return mUpdater;
    }

    bool waitForCalls(int count)
    {
        // Returns as soon as the count is reached. The tests then compare the whole list, which
        // also catches further calls that have come in by then.
        return waitUntil([&] { return mManager.calls.size() >= count; });
    }

    // Run folders left in the staging root.
    QStringList runFolders() const
    {
        // Includes hidden names, so a leftover folder beginning with a dot is noticed too. A
        // staging root that does not exist also gives an empty list, which the tests count as
        // cleaned up.
        return QDir(mConfiguration.stagingRoot).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // Declared first and therefore destroyed last, after the members that work with files inside
    // it.
    QTemporaryDir mDir;
    qvsim::SiteSimulator mSimulator;
    UpdateSite mSite;
    QVUpdateConfiguration mConfiguration;
    // Must be declared before mUpdater, which gets a plain pointer to it.
    FakeManager mManager;
    std::shared_ptr<QVPluginUpdater> mUpdater;
};

} // namespace

TEST_F(UpdateRun, NewerApplicationIsOfferedThenDownloadedVerifiedAndUnpacked)
{
    mSite.addAppArchive(QStringLiteral("Quorvel.zip"),
        UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/bin/quorvel"), "ELF", 0100755 } }));
    // The last argument ties the program's entry to its archive. 2.0.1 is newer than the installed
    // 2.0 by its third part alone.
    mSite.setList(
        { { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0.1")) },
            { kSupportId, pluginEntry(QStringLiteral("Support"), QStringLiteral("1"), QStringLiteral("folder")) } },
        QStringLiteral("Quorvel.zip"));
    QObject context;
    QVariantMap offered;
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVAppUpdateAvailableNotification"), {}, [&](const QVNotification& n) { offered = n.userInfo; },
        &context);

    auto updater = makeUpdater();
    updater->handleUpdates();
    // The offer of a new program arrives as a notification and not through the manager, so waiting
    // for calls would not see it.
    ASSERT_TRUE(waitUntil([&] { return !offered.isEmpty(); }));
    EXPECT_EQ(offered.value(QStringLiteral("AppInfoDescriptionKey")).toString(), QStringLiteral("Faster downloads."));
    // Support is due as well, yet it must not be offered while the question about the program is
    // open.
    EXPECT_TRUE(mManager.calls.isEmpty()) << "the plug-ins wait for the user's answer";

    updater->downloadNewApp();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(mManager.calls, QStringList { QStringLiteral("newUpdatesDownloadedAtPath") });
    // The reported path leaves out .app, so the unpacked program is found at this path plus
    // ".app/bin/quorvel".
    EXPECT_EQ(mManager.appPath, updater->stagingFolder() + QStringLiteral("/Quorvel"));
    const QFileInfo program(mManager.appPath + QStringLiteral(".app/bin/quorvel"));
    EXPECT_TRUE(program.isFile());
    // The mode 0100755 stored in the zip entry has to survive unpacking, or the program could not
    // be started.
    EXPECT_TRUE(program.permissions() & QFileDevice::ExeOwner);
    // The archive is deleted from the staging folder once its content has been unpacked.
    EXPECT_FALSE(QFileInfo::exists(updater->stagingFolder() + QStringLiteral("/Quorvel.zip")));
}

TEST_F(UpdateRun, DecliningTheApplicationOffersThePlugins)
{
    setPluginList();
    // This list takes the place of the one just set, so Support is the single plug-in left to
    // offer.
    mSite.setList({ { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.1")) },
        { kSupportId, pluginEntry(QStringLiteral("Support"), QStringLiteral("1"), QStringLiteral("folder")) } });
    QObject context;
    bool offered = false;
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("QVAppUpdateAvailableNotification"), {}, [&](const QVNotification&) { offered = true; },
        &context);
    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitUntil([&] { return offered; }));
    // Declining continues the same run with the plug-ins from the list already fetched; the test
    // does not call handleUpdates again.
    updater->newAppDownloadCancelled();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(mManager.calls, QStringList { QStringLiteral("newPluginsAvailable") });
    EXPECT_EQ(mManager.offeredPlugins, QStringList { kSupportId });
}

TEST_F(UpdateRun, NewerAndNewPluginsAreOfferedThenDownloadedVerifiedAndUnpacked)
{
    setPluginList();
    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(mManager.calls, QStringList { QStringLiteral("newPluginsAvailable") });
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(mManager.offeredPlugins, (QStringList { kClipwellId, kSupportId })); // Vomaro is up to date

    updater->downloadNewPlugins(mManager.offeredPlugins);
    // No "UpdateSize" in the list: nothing to measure the bytes against.
    EXPECT_EQ(updater->totalDownloadSize(), 0.0);
    // With a total of 0, a plain division of the bytes received by it could give 0/0, which is not
    // a number.
    EXPECT_FALSE(std::isnan(updater->progress()));
    // One call for the offer and one for each of the two plug-ins.
    ASSERT_TRUE(waitForCalls(3));
    const QString staging = updater->stagingFolder();
    // The downloads may finish in either order, so the entries are sorted before the comparison.
    mManager.replaced.sort();
    EXPECT_EQ(mManager.replaced,
        (QStringList { staging + QStringLiteral("/Clipwell.plugin|") + kClipwellId + QStringLiteral("|plugin"),
            staging + QStringLiteral("/Support|") + kSupportId + QStringLiteral("|folder") }));
    EXPECT_TRUE(QFileInfo(staging + QStringLiteral("/Clipwell.plugin/Contents/Linux/libClipwell.so")).isFile());
    EXPECT_TRUE(QFileInfo(staging + QStringLiteral("/Support/Info.plist")).isFile());
    EXPECT_FALSE(QFileInfo::exists(staging + QStringLiteral("/Clipwell.plugin.zip")));
    // A second request would mean that the archive had been fetched twice.
    EXPECT_EQ(mSimulator.requestsFor(QStringLiteral("/updates/plugins/Clipwell.plugin.zip")).size(), 1);
}

TEST_F(UpdateRun, NothingNewerEndsTheRunAndRearmsTheTimer)
{
    // Equal versions are not newer: 2.0 against 2.0 for both the program and Vomaro leaves nothing
    // to offer.
    mSite.setList({ { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0")) },
        { kVomaroId, pluginEntry(QStringLiteral("Vomaro"), QStringLiteral("2.0"), QStringLiteral("plugin")) } });
    makeUpdater()->handleUpdates();
    ASSERT_TRUE(waitForCalls(2));
    // The order counts: the result is told first, then the timer is started for the next check.
    EXPECT_EQ(
        mManager.calls, (QStringList { QStringLiteral("noUpdatesAvailable"), QStringLiteral("startTheUpdateTimer") }));
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(UpdateRun, AMissingListMeansNoUpdates)
{
    makeUpdater()->handleUpdates(); // the server has no list at all: 404
    // A list that is not there ends like a list without news, with the same two calls, and not as
    // a failed connection.
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(
        mManager.calls, (QStringList { QStringLiteral("noUpdatesAvailable"), QStringLiteral("startTheUpdateTimer") }));
    EXPECT_TRUE(runFolders().isEmpty());
}

TEST_F(UpdateRun, AListAddressThatIsNotHttpsIsAFailedConnection)
{
    // Overwrites the settings that SetUp wrote, before the updater is made.
    ASSERT_EQ(PropertyList::writeFile(mConfiguration.resourcesDir + QStringLiteral("/SoftwareUpdate.plist"),
                  QVariantMap { { QStringLiteral("UpdateURL"), QStringLiteral("http://updates.example/list") } }),
        QString());
    makeUpdater()->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(mManager.calls, QStringList { QStringLiteral("connectiontoTheSiteFailed") });
    // The address is turned down because of its scheme; the server must not have seen a request.
    EXPECT_EQ(mSimulator.requestCount(), 0);
    EXPECT_TRUE(runFolders().isEmpty());
}

// ---- bad lists

constexpr const char* kUnverified = "updateRejected UnverifiedList";
// Support is the PluginName from the list, not the id, because a rejection is reported with the
// name.
constexpr const char* kDamaged = "updateRejected DamagedArchive Support";
constexpr const char* kUnpackable = "updateRejected UnpackableArchive Support";
// Also expected for downloads beyond the size limit, which are treated as failed transfers and not
// as rejected content.
constexpr const char* kConnection = "connectiontoTheSiteFailed";

// The ways in which a list can be wrong. Apart from Oversized, they lead to a list that fails its
// signature check.
enum class ListFault { Unsigned, MisSigned, Tampered, OtherKey, Truncated, Oversized, HtmlPage };

struct BadList {
    const char* name;
    ListFault fault;
    const char* told; // what the manager hears
};

// Combines the fixture with the table, so a row gets a fresh server, manager and folders from
// SetUp.
class UpdateRunBadList : public UpdateRun, public ::testing::WithParamInterface<BadList> { };

TEST_P(UpdateRunBadList, IsRefusedAndTheStagingFolderIsRemoved)
{
    setPluginList();
    const QString listPath = QString::fromLatin1(UpdateSite::kListPath);
    // Written out by hand because the cases change and sign exact bytes. It offers Support in
    // version 9 with the digest of the real archive, so without the fault the plug-in would be
    // offered, and the fault is what stops the run.
    const QByteArray plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>" + kSupportId.toUtf8()
        + "</key><dict><key>PluginName</key><string>Support</string><key>Version</key><string>9</string>"
          "<key>Type</key><string>folder</string><key>SHA256</key><string>"
        + UpdateSite::sha256Hex(supportZip()).toLatin1() + "</string></dict></dict></plist>";
    switch (GetParam().fault) {
    case ListFault::Unsigned:
        mSite.setListBytes(plist, QByteArray());
        break;
    case ListFault::MisSigned:
        // A well-formed signature by the right key, but over different bytes.
        mSite.setListBytes(plist, mSite.sign("another list"));
        break;
    // The signature belongs to the list before the change from 9 to 99, so a single added
    // character must be enough to have it refused.
    case ListFault::Tampered: {
        QByteArray changed = plist;
        changed.replace("<string>9</string>", "<string>99</string>");
        mSite.setListBytes(changed, mSite.sign(plist));
        break;
    }
    case ListFault::OtherKey:
        mSite.setListBytes(plist, mSite.sign(plist));
        // The signature itself is good, but the program now carries another key of the same 32
        // bytes.
        mConfiguration.publicKey = QByteArray(32, 'k');
        break;
    // Signature and list fit together, but the body stops after 40 bytes. What did arrive no
    // longer matches, so this counts as unverified and not as a lost connection.
    case ListFault::Truncated:
        mSite.setListBytes(plist, mSite.sign(plist));
        mSimulator.setFault(listPath, qvsim::Fault::shortBodyAfter(40));
        break;
    case ListFault::Oversized: {
        // The replacement applies to both <dict> tags in the list, which adds 2 * 65536 = 131072
        // bytes of padding to a limit of 65536. The enlarged list is signed as a whole, so its
        // size is the only fault.
        const QByteArray big = QByteArray(plist).replace(
            "<dict>", "<dict><key>pad</key><string>" + QByteArray(mConfiguration.maximumListSize, 'p') + "</string>");
        mSite.setListBytes(big, mSite.sign(big));
        break;
    }
    // The server answers the list's path with a web page, so the valid signature is checked
    // against the wrong content.
    case ListFault::HtmlPage:
        mSite.setListBytes(plist, mSite.sign(plist));
        mSimulator.setFault(listPath, qvsim::Fault::htmlPage());
        break;
    }
    makeUpdater()->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    // A list that arrived but cannot be trusted is no failed connection: the network worked.
    EXPECT_EQ(mManager.calls, QStringList { QString::fromLatin1(GetParam().told) });
    // A refused list must leave no run folder behind.
    EXPECT_TRUE(runFolders().isEmpty());
    // Nothing named by the list may be fetched before the list has been verified.
    EXPECT_TRUE(mSimulator.requestsFor(QStringLiteral("/updates/plugins/Support.zip")).isEmpty());
}

// Oversized is the one row told as a failed connection, because the download ends at the limit.
// The function at the end turns a row's name into the test's name, so the names must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Table, UpdateRunBadList,
    ::testing::Values(BadList { "Unsigned", ListFault::Unsigned, kUnverified },
        BadList { "MisSigned", ListFault::MisSigned, kUnverified },
        BadList { "Tampered", ListFault::Tampered, kUnverified },
        BadList { "OtherKey", ListFault::OtherKey, kUnverified },
        BadList { "Truncated", ListFault::Truncated, kUnverified },
        BadList { "Oversized", ListFault::Oversized, kConnection },
        BadList { "HtmlPageAsList", ListFault::HtmlPage, kUnverified }),
    [](const ::testing::TestParamInfo<BadList>& row) { return std::string(row.param.name); });

// ---- bad archives

enum class ArchiveFault { Tampered, Truncated, Oversized, ZipSlip, LinkOutside, HtmlPage };

// Here told is compared with the last call, since the list is good and the offer comes before the
// failure.
struct BadArchive {
    const char* name;
    ArchiveFault fault;
    const char* told; // what the manager hears last
};

class UpdateRunBadArchive : public UpdateRun, public ::testing::WithParamInterface<BadArchive> { };

// Lets a good list lead to a bad archive, so the failure falls in the download or the unpacking
// and not in the check.
TEST_P(UpdateRunBadArchive, EndsTheRunInstallsNothingAndRemovesTheStagingFolder)
{
    const QString archivePath = QStringLiteral("/updates/plugins/Support.zip");
    QByteArray served = supportZip();
    switch (GetParam().fault) {
    case ArchiveFault::Tampered:
        break; // replaced after the list took the digest
    case ArchiveFault::Truncated:
        // The digest is taken from the complete archive, so the 30 bytes that arrive cannot match
        // it.
        mSimulator.setFault(archivePath, qvsim::Fault::shortBodyAfter(30));
        break;
    case ArchiveFault::Oversized:
        // The content is 100 * 1024 = 102400 bytes, over the limit of 65536.
        served = UpdateSite::makeZip({ { QStringLiteral("Support/big"), QByteArray(qsizetype(100) * 1024, 'b') } });
        break;
    case ArchiveFault::ZipSlip:
        // Counted from a run folder below cache/Updates, the three steps up lead from Support to
        // the run folder, to Updates and to cache, so the file would land at cache/evil. That is
        // one of the two places looked at below.
        served = UpdateSite::makeZip({ { QStringLiteral("Support/../../../evil"), "x" } });
        break;
    case ArchiveFault::LinkOutside:
        // The mode 0120777 marks a symbolic link, and the entry's content is its target. It points
        // three levels up from Support, outside the run folder.
        served = UpdateSite::makeZip({ { QStringLiteral("Support/l"), "../../..", 0120777 } });
        break;
    case ArchiveFault::HtmlPage:
        mSimulator.setFault(archivePath, qvsim::Fault::htmlPage());
        break;
    }
    // Added before setList, so the digest in the list fits what is served. ZipSlip and LinkOutside
    // thus pass the digest check and are stopped at unpacking.
    mSite.addArchive(QStringLiteral("Support.zip"), served);
    mSite.setList({ { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0")) },
        { kSupportId, pluginEntry(QStringLiteral("Support"), QStringLiteral("1"), QStringLiteral("folder")) } });
    // Exchanged after setList, so the list still holds the digest of the earlier archive.
    if (GetParam().fault == ArchiveFault::Tampered)
        mSite.addArchive(QStringLiteral("Support.zip"),
            UpdateSite::makeZip({ { QStringLiteral("Support/Info.plist"), "<plist>changed</plist>" } }));

    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    // Asserted because the download below uses the ids from this offer.
    ASSERT_EQ(mManager.calls, QStringList { QStringLiteral("newPluginsAvailable") });
    updater->downloadNewPlugins(mManager.offeredPlugins);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(mManager.calls.last(), QString::fromLatin1(GetParam().told));
    // No plug-in may be handed over for installation from a failed run.
    EXPECT_TRUE(mManager.replaced.isEmpty());
    EXPECT_TRUE(runFolders().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(mDir.filePath(QStringLiteral("evil"))));
    EXPECT_FALSE(QFileInfo::exists(mDir.filePath(QStringLiteral("cache/evil"))));
}

// Wrong bytes count as damaged, bytes that match the digest but cannot be unpacked as unpackable,
// and an archive over the limit as a failed connection.
INSTANTIATE_TEST_SUITE_P(Table, UpdateRunBadArchive,
    ::testing::Values(BadArchive { "Tampered", ArchiveFault::Tampered, kDamaged },
        BadArchive { "Truncated", ArchiveFault::Truncated, kDamaged },
        BadArchive { "Oversized", ArchiveFault::Oversized, kConnection },
        BadArchive { "ZipSlip", ArchiveFault::ZipSlip, kUnpackable },
        BadArchive { "LinkOutside", ArchiveFault::LinkOutside, kUnpackable },
        BadArchive { "HtmlPageAsArchive", ArchiveFault::HtmlPage, kDamaged }),
    [](const ::testing::TestParamInfo<BadArchive>& row) { return std::string(row.param.name); });

TEST_F(UpdateRun, AnInterruptedDownloadLeavesNothingAndTheNextRunStartsCleanAndSucceeds)
{
    setPluginList();
    // Not lifted before the second run, which still has to succeed: the test relies on the fault
    // being used up by one request.
    mSimulator.setFault(QStringLiteral("/updates/plugins/Clipwell.plugin.zip"), qvsim::Fault::shortBodyAfter(50));
    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    updater->downloadNewPlugins(mManager.offeredPlugins);
    // Looks for the entry itself and not for a number of calls, because Support may be handed over
    // before Clipwell fails.
    ASSERT_TRUE(
        waitUntil([&] { return mManager.calls.contains(QStringLiteral("updateRejected DamagedArchive Clipwell")); }));
    // Support may or may not have arrived before the failure, so 0 and 1 are both right; Clipwell
    // must not be among them.
    EXPECT_LT(mManager.replaced.size(), 2);
    EXPECT_TRUE(runFolders().isEmpty());

    // The manager keeps the updater after a failed run and starts the next run with it.
    mManager.calls.clear();
    // Emptied so that the counts below belong to the second run alone.
    mManager.replaced.clear();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    ASSERT_EQ(mManager.calls, QStringList { QStringLiteral("newPluginsAvailable") });
    updater->downloadNewPlugins(mManager.offeredPlugins);
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(mManager.replaced.size(), 2);
    // The failed run's folder is gone, while the successful run's folder stays, since the reported
    // plug-in paths lie inside it.
    EXPECT_EQ(runFolders().size(), 1);
    EXPECT_TRUE(QFileInfo(updater->stagingFolder() + QStringLiteral("/Clipwell.plugin/Contents/Linux/libClipwell.so"))
                    .isFile());
}

TEST_F(UpdateRun, CancellingDuringADownloadRemovesTheStagingFolderAndTellsNothing)
{
    setPluginList();
    // The server takes the request but does not finish the answer, which keeps the download open
    // until it is cancelled.
    mSimulator.setFault(QStringLiteral("/updates/plugins/Clipwell.plugin.zip"), qvsim::Fault::hang());
    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    updater->downloadNewPlugins({ kClipwellId });
    // Waits until the request has reached the server, so that the cancel falls into a running
    // download and not before it.
    ASSERT_TRUE(waitUntil(
        [&] { return !mSimulator.requestsFor(QStringLiteral("/updates/plugins/Clipwell.plugin.zip")).isEmpty(); }));
    updater->cancelUpdate();
    // Checked without waiting: the folder must be gone when cancelUpdate returns.
    EXPECT_TRUE(runFolders().isEmpty());
    // A cancelled run reports itself as complete, so a progress display does not stay short of the
    // end.
    EXPECT_EQ(updater->progress(), 1.0);
    EXPECT_EQ(mManager.calls, QStringList { QStringLiteral("newPluginsAvailable") });
}

TEST_F(UpdateRun, AMissingPluginArchiveIsSkippedAndTheOthersArrive)
{
    // The archive is looked up by PluginName, so "Missing" leads to a file the server does not
    // have even though the id is that of Support. Its digest is given by hand for the same reason.
    mSite.setList({ { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0")) },
        { kClipwellId,
            QVariantMap { { QStringLiteral("PluginName"), QStringLiteral("Clipwell") },
                { QStringLiteral("Version"), QStringLiteral("1.1") },
                { QStringLiteral("Type"), QStringLiteral("plugin") }, { QStringLiteral("UpdateSize"), 0.5 } } },
        { kSupportId,
            QVariantMap { { QStringLiteral("PluginName"), QStringLiteral("Missing") },
                { QStringLiteral("Version"), QStringLiteral("1") },
                { QStringLiteral("Type"), QStringLiteral("folder") },
                { QStringLiteral("SHA256"), UpdateSite::sha256Hex("none") },
                { QStringLiteral("UpdateSize"), 0.25 } } } });
    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    updater->downloadNewPlugins(mManager.offeredPlugins);
    // 0.5 + 0.25 = 0.75, read while both downloads still count in the total.
    EXPECT_DOUBLE_EQ(updater->totalDownloadSize(), 0.75);
    // Both downloads are over once neither counts in the total any more.
    ASSERT_TRUE(waitUntil([&] { return updater->totalDownloadSize() == 0.0; }));
    // The manager hears of the missing one too, so that the run ends with the last plug-in (in either order).
    QStringList calls = mManager.calls;
    // The offer stays first; the two results may come in either order and are sorted, which puts
    // pluginNotDelivered before replacePluginAtPathWithIdType.
    std::sort(calls.begin() + 1, calls.end());
    EXPECT_EQ(calls,
        (QStringList { QStringLiteral("newPluginsAvailable"), QStringLiteral("pluginNotDelivered ") + kSupportId,
            QStringLiteral("replacePluginAtPathWithIdType") }));
}

// ---- a list published with scripts/sign-update.sh

namespace {

// A file that cannot be opened gives a null array, so missing output of the script shows up later
// as a list that is not accepted.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An incomplete write counts as a failure too, so a shortened archive is not signed by mistake.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the publishing script; its standard output, or a null array when it failed.
QByteArray signUpdate(const QStringList& arguments)
{
    QProcess script;
    // The source folder is a macro joined to the literal when compiling. The script is passed to
    // bash, so it needs no execute permission of its own.
    script.start(QStringLiteral("bash"),
        QStringList { QStringLiteral(QUORVEL_SOURCE_DIR "/scripts/sign-update.sh") } + arguments);
    if (!script.waitForFinished(60000) || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
        // Records the failure without leaving the function, which a fatal assertion could not do
        // here because a value is returned. The null array then lets the caller stop.
        ADD_FAILURE() << "sign-update.sh " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << script.readAllStandardError().toStdString();
        return {};
    }
    return script.readAllStandardOutput();
}

// One published list: which of the two keys signs it and what the updater must then tell the
// manager.
struct Publication {
    const char* name;
    bool signedWithTheProgramsKey; // else with another key the maker also holds
    QStringList told; // what the manager hears after the check
};

class UpdateRunPublished : public UpdateRun, public ::testing::WithParamInterface<Publication> { };

} // namespace

// Takes the whole way from publishing to installing: the script makes the keys, signs the list and
// fills an output folder, and the updater then checks what is served from it.
TEST_P(UpdateRunPublished, TheProgramsOwnCheckTakesOnlyAListSignedWithItsKey)
{
    const QString work = mDir.filePath(QStringLiteral("publish"));
    ASSERT_TRUE(QDir().mkpath(work));
    const QString key = work + QStringLiteral("/maker.pem");
    const QString otherKey = work + QStringLiteral("/other.pem");
    // The public key as the script prints it is what the program carries.
    const QByteArray printed = signUpdate({ QStringLiteral("new-key"), key }).trimmed();
    mConfiguration.publicKey = QByteArray::fromBase64(printed);
    // If the script fails, the decoded key is empty and the run stops here. The printed text is
    // added to help tell a wrong format from no output.
    ASSERT_EQ(mConfiguration.publicKey.size(), 32) << printed.toStdString();
    ASSERT_FALSE(signUpdate({ QStringLiteral("new-key"), otherKey }).isNull());

    // The list as a maker writes it: no digests.
    const QString list = work + QStringLiteral("/list.plist");
    ASSERT_EQ(PropertyList::writeFile(list,
                  QVariantMap { { QStringLiteral("AppInfoKey"), appInfo(QStringLiteral("2.0")) },
                      { kClipwellId,
                          pluginEntry(QStringLiteral("Clipwell"), QStringLiteral("1.1"), QStringLiteral("plugin")) } }),
        QString());
    const QString archive = work + QStringLiteral("/Clipwell.plugin.zip");
    ASSERT_TRUE(writeBytes(archive, clipwellZip()));
    const QString out = work + QStringLiteral("/server");
    // The arguments are the key, the list, the output folder and the archive. The configuration
    // carries the first key's public half in both rows, so the choice made here decides whether
    // the signature fits.
    ASSERT_FALSE(
        signUpdate({ QStringLiteral("sign"), GetParam().signedWithTheProgramsKey ? key : otherKey, list, out, archive })
            .isNull());

    // Served as published: the list, its signature and the archive from the output folder.
    mSite.setListBytes(fileBytes(out + QStringLiteral("/PluginUpdate.plist")),
        fileBytes(out + QStringLiteral("/PluginUpdate.plist.sig")));
    // Taken from the output folder and not from the archive written above, so that the test covers
    // what the script publishes.
    mSite.addArchive(
        QStringLiteral("Clipwell.plugin.zip"), fileBytes(out + QStringLiteral("/plugins/Clipwell.plugin.zip")));

    auto updater = makeUpdater();
    updater->handleUpdates();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(mManager.calls, GetParam().told);
    // With the other key the run ends at the list, so there is no offer to go on with; the run
    // folder must be gone.
    if (!GetParam().signedWithTheProgramsKey) {
        EXPECT_TRUE(runFolders().isEmpty());
        return;
    }
    EXPECT_EQ(mManager.offeredPlugins, QStringList { kClipwellId });
    // The digest the script wrote is the one the download is checked against.
    updater->downloadNewPlugins(mManager.offeredPlugins);
    // The offer and the handover. The second comes only if the downloaded archive matches the
    // digest in the published list.
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(mManager.calls.at(1), QStringLiteral("replacePluginAtPathWithIdType"));
    EXPECT_TRUE(QFileInfo(updater->stagingFolder() + QStringLiteral("/Clipwell.plugin/Contents/Linux/libClipwell.so"))
                    .isFile());
}

// A list signed with another valid key is told in the same words as an unsigned or altered one.
INSTANTIATE_TEST_SUITE_P(Table, UpdateRunPublished,
    ::testing::Values(Publication { "SignedWithTheProgramsKey", true, { QStringLiteral("newPluginsAvailable") } },
        Publication { "SignedWithAnotherKey", false, { QString::fromLatin1(kUnverified) } }),
    [](const ::testing::TestParamInfo<Publication>& row) { return std::string(row.param.name); });
