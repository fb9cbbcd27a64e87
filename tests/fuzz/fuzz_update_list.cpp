// The update list and its signature, as an update run reads them from its download: a list that is not signed
// with the application's key is refused, whatever both hold; a signed one, whatever it holds, ends in an offer,
// in "no updates" or in a refusal, and never in a download.
//
// The first byte chooses: odd, the rest is a list signed with the run's key; even, the rest's first line is the
// signature and what follows the list.

#include "tests/fuzz/FuzzSupport.h"

#include "app/Middleware/Update/QVPluginUpdateManagerInterface.h"
#include "app/Middleware/Update/QVPluginUpdater.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/PropertyList.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QDir>

namespace {

class RecordingManager : public QVPluginUpdateManagerInterface {
public:
    QStringList calls;

    std::shared_ptr<QVThreadPool> getDownloadPool() override
    {
        calls << QStringLiteral("download");
        return nullptr;
    }
    void newUpdatesDownloadedAtPath(const QString&) override { calls << QStringLiteral("download"); }
    void newPluginsAvailable(const QStringList&) override { calls << QStringLiteral("offer"); }
    void noUpdatesAvailable() override { calls << QStringLiteral("none"); }
    void startTheUpdateTimer() override { calls << QStringLiteral("timer"); }
    void connectiontoTheSiteFailed() override { calls << QStringLiteral("failed"); }
    void updateRejected(Rejection why, const QString&) override
    {
        calls << (why == Rejection::UnverifiedList ? QStringLiteral("unverified") : QStringLiteral("rejected"));
    }
    void replacePluginAtPathWithIdType(const QString&, const QString&, const QString&) override
    {
        calls << QStringLiteral("download");
    }
    void pluginNotDelivered(const QString&) override { calls << QStringLiteral("download"); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    if (size == 0)
        return 0;
    static const qvsim::UpdateSite site; // only its key is used: nothing is served
    const bool signedList = (data[0] & 1u) != 0;
    const QByteArray rest = fuzz::bytesOf(data + 1, size - 1);
    QByteArray list = rest;
    QByteArray signature;
    if (signedList) {
        signature = site.sign(list);
    } else {
        const qsizetype newline = rest.indexOf('\n');
        signature = newline < 0 ? rest : rest.left(newline);
        list = newline < 0 ? QByteArray() : rest.mid(newline + 1);
    }

    const QString folder = fuzz::freshFolder();
    QVUpdateConfiguration configuration;
    configuration.resourcesDir = folder + QStringLiteral("/resources");
    QDir().mkpath(configuration.resourcesDir);
    fuzz::check(PropertyList::writeFile(configuration.resourcesDir + QStringLiteral("/PluginVersions.plist"),
                    QVariantMap { { QStringLiteral("org.quorvel.clipwell"), QStringLiteral("1.0") },
                        { QStringLiteral("org.quorvel.vomaro"), QStringLiteral("2.0") } })
                    .isEmpty(),
        "write the installed versions");
    configuration.bundleName = QStringLiteral("Quorvel");
    configuration.bundleVersion = QStringLiteral("2.0");
    configuration.publicKey = site.publicKey();
    configuration.stagingRoot = folder + QStringLiteral("/staging");
    configuration.maximumListSize = qint64(64) * 1024;

    const QString listPath = folder + QStringLiteral("/PluginUpdate.plist");
    fuzz::check(fuzz::writeFile(listPath, list), "write the list");
    fuzz::check(fuzz::writeFile(listPath + QVUpdateKeys::kSignatureSuffix, signature), "write the signature");

    RecordingManager manager;
    {
        const auto updater = std::make_shared<QVPluginUpdater>(&manager, configuration);
        updater->readDataFromPlistAtPath(listPath);
        (void)updater->siteInformationDictionary();
        (void)updater->progress();
        (void)updater->totalDownloadSize();
    }
    if (!signedList)
        fuzz::check(manager.calls.contains(QStringLiteral("unverified")), "an unsigned list was not refused");
    fuzz::check(!manager.calls.contains(QStringLiteral("download")), "reading the list started a download");
    QDir(folder).removeRecursively();
    return 0;
}
