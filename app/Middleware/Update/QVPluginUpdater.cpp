/*
 * Carries one update run from the signed list to unpacked copies in a private staging folder,
 * which the manager then installs. The list and its signature are fetched first and verified; the
 * versions in the list decide whether the program or plug-ins are offered, and each archive is
 * checked against the list's digest before it is unpacked. Transfers report on worker threads and
 * their results are posted to the main thread, where the run is decided; mLock guards the pending
 * addresses and helpers both sides use. handleUpdates must come first, since it sets up the pool,
 * the folder and the list that later calls rely on.
 */
#include "app/Middleware/Update/QVPluginUpdater.h"

#include "app/Middleware/Update/QVArchiveUnpacker.h"
#include "app/Middleware/Update/QVPluginDownloadHelper.h"
#include "app/Middleware/Update/QVPluginDownloader.h"
#include "app/Middleware/Update/QVPluginUpdateManagerInterface.h"
#include "app/Middleware/Update/QVUpdateAddress.h"
#include "app/Middleware/Update/QVUpdateSignature.h"
#include "app/Middleware/Update/QVUpdateStaging.h"
#include "core/QVRequest.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/VersionCompare.h"
#include "plugins/kit/QVDownloadHelperDelegate.h"
#include "plugins/kit/QVKitPaths.h"
#include "plugins/kit/QVKitTransport.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcUpdate, "quorvel.update")

constexpr int kRequestTypeDownload = 3;
// 1024 * 1024. Converts between the byte counts of transfers and the megabytes in which
// totalDownloadSize answers.
constexpr double kBytesPerMegabyte = 1048576.0;
// Bytes. Limits the signature twice: while it is transferred and again when it is read back from
// disk.
constexpr qint64 kMaximumSignatureSize = 4096;

// The helpers' delegate. It holds the run weakly, so a transfer never keeps a run alive that its manager let go.
class HelperRelay : public QVDownloadHelperDelegate {
public:
    // The list and its signature run side by side, so the kind decides which pair of updater
    // methods hears about the end of a transfer.
    enum class Kind { Download, Signature };
    HelperRelay(std::weak_ptr<QVPluginUpdater> updater, Kind kind)
        : mUpdater(std::move(updater))
        , mKind(kind)
    {
    }
    void didDownloadBegin() override
    {
        if (auto updater = mUpdater.lock())
            updater->didDownloadBegin();
    }
    void downloadDidFinishAtPath(const QString& path) override
    {
        if (auto updater = mUpdater.lock()) {
            if (mKind == Kind::Download)
                updater->downloadDidFinishAtPath(path);
            else
                updater->signatureDidFinishAtPath(path);
        }
    }
    void didDownloadErrorOccured(const QVError& error) override
    {
        if (auto updater = mUpdater.lock()) {
            if (mKind == Kind::Download)
                updater->didDownloadErrorOccured(error);
            else
                updater->signatureErrorOccured(error);
        }
    }

private:
    std::weak_ptr<QVPluginUpdater> mUpdater;
    Kind mKind;
};

// The request that runs the updater's own downloads, holding the run weakly for the same reason.
class UpdaterRequestBody : public QVRequestProtocol {
public:
    explicit UpdaterRequestBody(std::weak_ptr<QVPluginUpdater> updater)
        : mUpdater(std::move(updater))
    {
    }
    void executeRequest() override
    {
        if (auto updater = mUpdater.lock())
            updater->executeRequest();
    }
    void unexecuteRequest() override { }
    // Answers 1.0 once the run is gone, so a request left in the pool reads as complete instead of
    // stuck.
    double progressOfTheRequest() override
    {
        auto updater = mUpdater.lock();
        return updater ? updater->progressOfTheRequest() : 1.0;
    }

private:
    std::weak_ptr<QVPluginUpdater> mUpdater;
};

// Reads one byte past the limit to tell a full file from an oversized one: with a limit of 4096, a
// file of 4096 bytes passes and a larger one gives 4097 bytes and sets tooLarge. A file that
// cannot be opened gives empty data and leaves tooLarge untouched, so callers must initialise it.
QByteArray readAtMost(const QString& path, qint64 limit, bool* tooLarge)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.read(limit + 1);
    *tooLarge = data.size() > limit;
    return data;
}

// Recognised by the error's text, so whatever passes a transport error on must keep its
// description unchanged. The distinction matters: a missing file can mean "nothing on offer",
// while other errors fail the run.
bool isMissingFile(const QVError& error)
{
    return error.localizedDescription() == QVKitTransport::kErrorFileDoesntExist;
}

using Rejection = QVPluginUpdateManagerInterface::Rejection;

} // namespace

// The manager is kept as a plain pointer and used without a null check, so it must outlive the
// run. The updater itself must be owned by a shared_ptr, or weak_from_this is empty and every
// posted step is dropped.
QVPluginUpdater::QVPluginUpdater(QVPluginUpdateManagerInterface* manager, QVUpdateConfiguration configuration)
    : mManager(manager)
    , mConfiguration(std::move(configuration))
{
}

// The weak references have expired by now, so whatever the cancelled transfers still report goes
// nowhere. The staging folder is left on disk, because the manager may still need the copy
// unpacked there.
QVPluginUpdater::~QVPluginUpdater()
{
    stopDownloads();
}

// Queues a step for the main thread. The lock keeps the updater alive until the step returns,
// which matters because the manager may let go of it from inside a call the step makes.
template <typename F> void QVPluginUpdater::postToSelf(F&& step)
{
    std::weak_ptr<QVPluginUpdater> weakSelf = weak_from_this();
    MainThread::post([weakSelf, step = std::forward<F>(step)]() {
        if (auto self = weakSelf.lock())
            step(*self);
    });
}

// ---- a run

void QVPluginUpdater::handleUpdates()
{
    // Transfers are stopped before the folder they write into is removed, and everything learned
    // from an earlier run is cleared before new downloads are queued.
    stopDownloads();
    removeStagingFolder();
    mNewPluginList.clear();
    mSitePluginInfoDictonary.clear();
    mListOutcome.reset();
    mSignatureOutcome.reset();
    mDownloadInProgress = false;
    createUpdateThreadPool();
    mCurrentDownloadType = kDownloadList;
    mStagingFolder = QVUpdateStaging::makeRunFolder(mConfiguration.stagingRoot);
    if (mStagingFolder.isEmpty()) {
        postFailure(QStringLiteral("no private folder for update downloads in %1").arg(mConfiguration.stagingRoot));
        return;
    }
    initiateTheDownloadOfPlistFileFromSite();
}

void QVPluginUpdater::initiateTheDownloadOfPlistFileFromSite()
{
    const QVariantMap settings = mConfiguration.softwareUpdateSettings();
    // Kept for later: updateNewVersionListForPluginWithName builds the plug-in archive addresses
    // from it.
    mPluginUpdatePlistURL = settings.value(QVUpdateKeys::kPluginUpdateURL).toString();
    const QString address = settings.value(QVUpdateKeys::kUpdateURL).toString();
    if (!QVUpdateAddress::isAllowed(address)) {
        postFailure(QStringLiteral("the update list address \"%1\" is not https").arg(address));
        return;
    }
    const QString destination = mStagingFolder + QLatin1Char('/') + QVUpdateKeys::kPluginUpdatePlist;
    QFile::remove(destination);
    // The signature is expected beside the list, at the same address plus the suffix. Passing a
    // signature address is also what makes executeRequest apply the list's size limit.
    queueDownload(address, destination, address + QVUpdateKeys::kSignatureSuffix);
}

// Called when the offered program is wanted. The archive's name comes from the local
// configuration; from the list only the version and the digest are used.
void QVPluginUpdater::downloadNewApp()
{
    mCurrentDownloadType = kDownloadApp;
    const QString fileName = mConfiguration.bundleName + QStringLiteral(".zip");
    const QString base = mConfiguration.softwareUpdateSettings().value(QVUpdateKeys::kAppUpdateURL).toString();
    const QString address = QVUpdateAddress::percentEscaped(QVUpdateAddress::join(base, fileName));
    // An empty staging folder means that the run has already ended or was cancelled; it is refused
    // in the same way as an unsafe name or address.
    if (mStagingFolder.isEmpty() || !QVUpdateAddress::isSafeName(mConfiguration.bundleName)
        || !QVUpdateAddress::isAllowed(address)) {
        postFailure(QStringLiteral("the application archive address \"%1\" is not https").arg(address));
        return;
    }
    const QString destination = mStagingFolder + QLatin1Char('/') + fileName;
    QFile::remove(destination);
    // No signature is fetched here: the archive is checked against the digest in the list, which
    // has itself been verified.
    queueDownload(address, destination, QString());
}

void QVPluginUpdater::newAppDownloadCancelled()
{
    // Queued: the manager hears the answer after its own call has returned.
    postToSelf([](QVPluginUpdater& self) { self.offerPluginsOrEndRun(); });
}

void QVPluginUpdater::createUpdateThreadPool()
{
    mThreadPool = mManager->getDownloadPool();
}

// Wraps one download in a request for the pool. A missing pool and a pool that refuses the request
// both end the run, through a posted failure.
void QVPluginUpdater::createRequestObjectAndAddToThreadPoolWithDelegate(
    const std::shared_ptr<QVRequestProtocol>& delegate)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(kRequestTypeDownload);
    request->setRunner(delegate);
    if (!mThreadPool || !mThreadPool->addRequestToPool(request))
        postFailure(QStringLiteral("the download pool does not take update downloads"));
}

// There is a single pending slot, so a second call before the worker has picked up the first
// replaces it. Clearing mExecuted makes the progress read 0.0 until then.
void QVPluginUpdater::queueDownload(const QString& address, const QString& destination, const QString& signatureAddress)
{
    {
        std::lock_guard<std::mutex> guard(mLock);
        mPendingAddress = address;
        mPendingDestination = destination;
        mPendingSignatureAddress = signatureAddress;
        mExecuted = false;
    }
    createRequestObjectAndAddToThreadPoolWithDelegate(std::make_shared<UpdaterRequestBody>(weak_from_this()));
}

// ---- the request body (worker thread)

void QVPluginUpdater::executeRequest()
{
    // Taking the addresses out empties the slot. If stopDownloads cleared it before the worker got
    // here, both addresses are empty, no helper is made and the request does nothing.
    QString address;
    QString destination;
    QString signatureAddress;
    {
        std::lock_guard<std::mutex> guard(mLock);
        address = std::exchange(mPendingAddress, QString());
        destination = mPendingDestination;
        signatureAddress = std::exchange(mPendingSignatureAddress, QString());
    }
    std::shared_ptr<QVPluginDownloadHelper> helper;
    std::shared_ptr<QVPluginDownloadHelper> signatureHelper;
    if (!address.isEmpty()) {
        helper = std::make_shared<QVPluginDownloadHelper>();
        // Only the list comes with a signature address, so an empty one means the program's
        // archive and its larger allowance.
        helper->setMaximumContentLength(
            signatureAddress.isEmpty() ? mConfiguration.maximumArchiveSize : mConfiguration.maximumListSize);
    }
    if (!signatureAddress.isEmpty()) {
        signatureHelper = std::make_shared<QVPluginDownloadHelper>();
        signatureHelper->setMaximumContentLength(kMaximumSignatureSize);
    }
    {
        // The helpers are published before they start, so that stopDownloads can find them and the
        // progress can be read from the first byte on.
        std::lock_guard<std::mutex> guard(mLock);
        mDownloadHelper = helper;
        mSignatureHelper = signatureHelper;
        mExecuted = true;
    }
    const std::weak_ptr<QVPluginUpdater> weakSelf = weak_from_this();
    if (helper)
        helper->downloadURLDestinationDelegate(
            address, destination, std::make_shared<HelperRelay>(weakSelf, HelperRelay::Kind::Download));
    if (signatureHelper)
        signatureHelper->downloadURLDestinationDelegate(signatureAddress, destination + QVUpdateKeys::kSignatureSuffix,
            std::make_shared<HelperRelay>(weakSelf, HelperRelay::Kind::Signature));
}

void QVPluginUpdater::unexecuteRequest() { }

// 0.0 until the worker picks the request up, then the main helper's own figure. When the list has
// arrived but its signature has not, it answers 0.0 rather than 1.0, so the request does not read
// as complete while a transfer is outstanding.
double QVPluginUpdater::progressOfTheRequest()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mExecuted)
        return 0.0;
    if (mDownloadHelper)
        return mDownloadHelper->progressOfTheRequest();
    return mSignatureHelper ? 0.0 : 1.0;
}

// ---- download callbacks (worker thread), handed to the main thread

void QVPluginUpdater::didDownloadBegin()
{
    mDownloadInProgress = true;
}

// The callbacks only post and must not take mLock: a helper calls them with its own lock held,
// while progressOfTheRequest asks the helper with mLock held, so locking here could make the two
// threads wait for each other.
void QVPluginUpdater::downloadDidFinishAtPath(const QString& path)
{
    postToSelf([path](QVPluginUpdater& self) { self.downloadCompletedAtPath(path); });
}

void QVPluginUpdater::didDownloadErrorOccured(const QVError& error)
{
    postToSelf([error](QVPluginUpdater& self) { self.downloadErrorOnMainThread(error); });
}

void QVPluginUpdater::signatureDidFinishAtPath(const QString& path)
{
    postToSelf([path](QVPluginUpdater& self) {
        // A result that arrives after the run has been stopped or has moved on to another stage is
        // dropped.
        if (self.mCurrentDownloadType != kDownloadList)
            return;
        self.mSignatureOutcome = Outcome { path, std::nullopt };
        {
            // The guard has its own scope because listOutcomeArrived can end the run, and
            // stopDownloads then takes mLock again; a std::mutex must not be locked twice by one
            // thread.
            std::lock_guard<std::mutex> guard(self.mLock);
            self.mSignatureHelper.reset();
        }
        self.listOutcomeArrived();
    });
}

// A failed signature is recorded as an outcome like a successful one, since listOutcomeArrived
// waits for both transfers to end and judges them together.
void QVPluginUpdater::signatureErrorOccured(const QVError& error)
{
    postToSelf([error](QVPluginUpdater& self) {
        if (self.mCurrentDownloadType != kDownloadList)
            return;
        self.mSignatureOutcome = Outcome { QString(), error };
        {
            std::lock_guard<std::mutex> guard(self.mLock);
            self.mSignatureHelper.reset();
        }
        self.listOutcomeArrived();
    });
}

void QVPluginUpdater::downloadCompletedForPluginWithIdAtPath(const QString& pluginId, const QString& path)
{
    postToSelf([pluginId, path](QVPluginUpdater& self) {
        // An entry in mPluginDownloaders marks a download as still wanted; stopDownloads empties
        // the map, so results posted before it find nothing here.
        const auto downloader = self.mPluginDownloaders.value(pluginId);
        if (!downloader)
            return;
        const QVariantMap entry = self.mSitePluginInfoDictonary.value(pluginId).toMap();
        self.pluginDownloadCompleted(QVariantMap {
            { QVUpdateKeys::kPluginIdKey, pluginId },
            { QVUpdateKeys::kNewPluginPathKey, path },
            { QVUpdateKeys::kType, entry.value(QVUpdateKeys::kType) },
        });
    });
}

void QVPluginUpdater::pluginDownloadFailedWithIdError(const QString& pluginId, const QVError& error)
{
    postToSelf([pluginId, error](QVPluginUpdater& self) { self.pluginDownloadFailedOnMainThread(pluginId, error); });
}

// ---- outcomes (main thread)

void QVPluginUpdater::downloadErrorOnMainThread(const QVError& error)
{
    // A failed list is only recorded, because its meaning is settled together with the signature's
    // outcome. Errors that arrive in the plug-in stage or after the end of the run are ignored.
    const int type = mCurrentDownloadType;
    if (type == kDownloadList) {
        takeHelper();
        mListOutcome = Outcome { QString(), error };
        listOutcomeArrived();
        return;
    }
    if (type != kDownloadApp)
        return;
    takeHelper();
    if (isMissingFile(error))
        return; // a missing archive is not offered after all
    failRun(QStringLiteral("the application archive: %1").arg(error.localizedDescription()));
}

// Called once for each of the two outcomes; the first call finds the other one empty and returns.
// The list's error is judged before the signature's.
void QVPluginUpdater::listOutcomeArrived()
{
    // Both downloads must have ended: a missing list means no updates whatever became of its signature.
    if (!mListOutcome || !mSignatureOutcome)
        return;
    // Taking both outcomes out leaves the members empty, so the same pair cannot be judged twice.
    const Outcome list = *std::exchange(mListOutcome, std::nullopt);
    const Outcome signature = *std::exchange(mSignatureOutcome, std::nullopt);
    if (list.error) {
        if (isMissingFile(*list.error))
            endRunWithoutUpdates();
        else
            failRun(QStringLiteral("the update list: %1").arg(list.error->localizedDescription()));
        return;
    }
    if (signature.error) {
        const QString reason
            = QStringLiteral("the update list's signature: %1").arg(signature.error->localizedDescription());
        // A list the server offers without its signature cannot be trusted; any other error is the transfer's.
        if (isMissingFile(*signature.error))
            rejectRun(Rejection::UnverifiedList, QString(), reason);
        else
            failRun(reason);
        return;
    }
    readDataFromPlistAtPath(list.path);
}

void QVPluginUpdater::downloadCompletedAtPath(const QString& path)
{
    const int type = mCurrentDownloadType;
    if (type == kDownloadList) {
        takeHelper();
        mListOutcome = Outcome { path, std::nullopt };
        listOutcomeArrived();
        return;
    }
    if (type != kDownloadApp)
        return;
    // The digest comes from the list kept by readDataFromPlistAtPath, which stores it only after
    // its signature has been verified.
    const QString digest
        = mSitePluginInfoDictonary.value(QVUpdateKeys::kAppInfoKey).toMap().value(QVUpdateKeys::kAppSHA256).toString();
    // Checked before unpacking, so the unpacker never opens an archive that differs from the one
    // the list describes.
    if (!QVUpdateSignature::fileMatchesDigest(path, digest)) {
        rejectRun(Rejection::DamagedArchive, mConfiguration.bundleName,
            QStringLiteral("the application archive does not match the update list's digest"));
        return;
    }
    if (unArchieveFileAtPathToPath(path, mStagingFolder, mConfiguration.bundleName + QStringLiteral(".app")) != 0) {
        rejectRun(Rejection::UnpackableArchive, mConfiguration.bundleName,
            QStringLiteral("the application archive does not unpack"));
        return;
    }
    if (!mConfiguration.keepApplicationArchive)
        QFile::remove(path);
    takeHelper();
    // The path goes out without its ending: with the folder /s and the bundle name App, the copy
    // is /s/App.app and the manager gets /s/App.
    mManager->newUpdatesDownloadedAtPath(mStagingFolder + QLatin1Char('/') + mConfiguration.bundleName);
}

void QVPluginUpdater::readDataFromPlistAtPath(const QString& path)
{
    if (!QFileInfo::exists(path))
        return;
    bool listTooLarge = false;
    bool signatureTooLarge = false;
    // The sizes are limited again here, independently of the limits set on the transfers, so an
    // oversized file is not loaded whole.
    const QByteArray list = readAtMost(path, mConfiguration.maximumListSize, &listTooLarge);
    const QByteArray signature
        = readAtMost(path + QVUpdateKeys::kSignatureSuffix, kMaximumSignatureSize, &signatureTooLarge);
    // The very bytes that were verified are the ones read: the file is not opened again.
    if (listTooLarge || signatureTooLarge || !QVUpdateSignature::verify(list, signature, mConfiguration.publicKey)) {
        rejectRun(Rejection::UnverifiedList, QString(),
            QStringLiteral("the update list is not signed with the application's key"));
        return;
    }
    const PropertyList::ReadResult read = PropertyList::readData(list);
    if (!read.ok() || read.value.typeId() != QMetaType::QVariantMap) {
        rejectRun(
            Rejection::UnverifiedList, QString(), QStringLiteral("the update list is unreadable: %1").arg(read.error));
        return;
    }
    mSitePluginInfoDictonary = read.value.toMap();
    const QVariantMap appInfo = mSitePluginInfoDictonary.value(QVUpdateKeys::kAppInfoKey).toMap();
    const QString offered = appInfo.value(QVUpdateKeys::kAppVersion).toString();
    // Only a strictly newer version is offered: with 2.0 installed, 2.1 is announced and 2.0 is
    // not. An empty version means that the list offers no program. After the announcement the run
    // pauses until downloadNewApp or newAppDownloadCancelled is called.
    if (!offered.isEmpty() && VersionCompare::compare(offered, mConfiguration.bundleVersion) > 0) {
        // The plug-ins wait for the user's answer.
        NotificationCenter::defaultCenter().post(
            QVUpdateKeys::kAppUpdateAvailableNotification, QVariant::fromValue(this), appInfo);
        return;
    }
    offerPluginsOrEndRun();
}

void QVPluginUpdater::offerPluginsOrEndRun()
{
    if (checkIfPluginsRequireUpdate())
        mManager->newPluginsAvailable(mNewPluginList.keys());
    else
        endRunWithoutUpdates();
}

// Clearing the type first makes late transfer results fall through the stage checks.
void QVPluginUpdater::endRunWithoutUpdates()
{
    mCurrentDownloadType = kDownloadNothing;
    removeStagingFolder();
    mManager->noUpdatesAvailable();
    // The manager may already have let this updater go in the call above; the reference held by
    // postToSelf keeps the object valid for this line.
    mManager->startTheUpdateTimer();
}

// Rebuilds the offer from scratch. The list's keys are plug-in ids apart from the program's own
// entry. A plug-in that is not installed is offered whatever its version; an installed one only
// when the listed version is higher, such as 1.3 over 1.2.
bool QVPluginUpdater::checkIfPluginsRequireUpdate()
{
    mNewPluginList.clear();
    const QVariantMap installed = mConfiguration.installedPluginVersions();
    for (auto it = mSitePluginInfoDictonary.cbegin(); it != mSitePluginInfoDictonary.cend(); ++it) {
        if (it.key() == QVUpdateKeys::kAppInfoKey)
            continue;
        // A value that is not a map becomes an empty one, which the digest check below then skips.
        const QVariantMap entry = it.value().toMap();
        const QString name = entry.value(QVUpdateKeys::kPluginName).toString();
        const QString type = entry.value(QVUpdateKeys::kType).toString();
        const QString version = entry.value(QVUpdateKeys::kVersion).toString();
        // Names become file names and addresses; an entry that cannot be checked is never taken.
        if (!QVUpdateAddress::isSafeName(name)
            || (type != QVUpdateKeys::kTypePlugin && type != QVUpdateKeys::kTypeFolder)
            || entry.value(QVUpdateKeys::kSHA256).toString().isEmpty()) {
            qCWarning(lcUpdate) << "update list entry" << it.key() << "is malformed; skipped";
            continue;
        }
        if (!installed.contains(it.key()) || VersionCompare::compare(version, installed.value(it.key()).toString()) > 0)
            updateNewVersionListForPluginWithName(it.key(), name);
    }
    return !mNewPluginList.isEmpty();
}

// The type picks the archive's name: Foo of the plug-in type is fetched as Foo.plugin.zip, of the
// folder type as Foo.zip.
void QVPluginUpdater::updateNewVersionListForPluginWithName(const QString& pluginId, const QString& pluginName)
{
    const QString type = mSitePluginInfoDictonary.value(pluginId).toMap().value(QVUpdateKeys::kType).toString();
    const QString suffix = type == QVUpdateKeys::kTypePlugin ? QStringLiteral(".plugin.zip") : QStringLiteral(".zip");
    mNewPluginList.insert(pluginId, QVUpdateAddress::join(mPluginUpdatePlistURL, pluginName + suffix));
}

// ---- plug-in archives

void QVPluginUpdater::downloadNewPlugins(const QStringList& pluginIds)
{
    for (const QString& pluginId : pluginIds)
        downloadPluginWithId(pluginId);
}

void QVPluginUpdater::downloadPluginWithId(const QString& pluginId)
{
    // An id that is not part of the current offer has no address and is passed over silently, as
    // is any id once the staging folder is gone.
    const QString address = mNewPluginList.value(pluginId);
    if (address.isEmpty() || mStagingFolder.isEmpty())
        return;
    mCurrentDownloadType = kDownloadPlugins;
    // One address that is not allowed fails the whole run, not just this plug-in.
    if (!QVUpdateAddress::isAllowed(address)) {
        postFailure(QStringLiteral("the plug-in archive address \"%1\" is not https").arg(address));
        return;
    }
    QVariantMap info { { QVUpdateKeys::kPluginIdKey, pluginId }, { QVUpdateKeys::kPluginDownloadURLKey, address } };
    const QVariantMap entry = mSitePluginInfoDictonary.value(pluginId).toMap();
    // The size is optional in the list; it is passed on only when present, for the progress
    // display.
    if (entry.contains(QVUpdateKeys::kUpdateSize))
        info.insert(QVUpdateKeys::kUpdateSize, entry.value(QVUpdateKeys::kUpdateSize));
    auto downloader = std::make_shared<QVPluginDownloader>();
    downloader->setRequiredInformation(info);
    downloader->setUpdater(weak_from_this());
    downloader->setDestinationFolder(mStagingFolder);
    downloader->setMaximumArchiveSize(mConfiguration.maximumArchiveSize);
    QFile::remove(mStagingFolder + QLatin1Char('/') + QVKitPaths::safeFileName(QVKitPaths::urlFileName(address)));
    // The map holds one downloader per id, so an earlier one is cancelled before it is replaced
    // and can no longer be reached.
    if (auto previous = mPluginDownloaders.value(pluginId))
        previous->cancelPluginUpdate();
    // Entered before the request is queued: the worker may start at once, and a result whose id is
    // not in the map is discarded.
    mPluginDownloaders.insert(pluginId, downloader);
    createRequestObjectAndAddToThreadPoolWithDelegate(downloader);
}

void QVPluginUpdater::pluginDownloadCompleted(const QVariantMap& completion)
{
    const QString pluginId = completion.value(QVUpdateKeys::kPluginIdKey).toString();
    const QString path = completion.value(QVUpdateKeys::kNewPluginPathKey).toString();
    const QString type = completion.value(QVUpdateKeys::kType).toString();
    if (!mPluginDownloaders.contains(pluginId))
        return; // cancelled, or the run failed meanwhile
    const QVariantMap entry = mSitePluginInfoDictonary.value(pluginId).toMap();
    const QString name = entry.value(QVUpdateKeys::kPluginName).toString();
    // A damaged archive rejects the whole run, which also cancels the other plug-ins still
    // downloading.
    if (!QVUpdateSignature::fileMatchesDigest(path, entry.value(QVUpdateKeys::kSHA256).toString())) {
        rejectRun(Rejection::DamagedArchive, name,
            QStringLiteral("the archive of %1 does not match the update list's digest").arg(pluginId));
        return;
    }
    // The one entry the archive must contain: Foo.plugin for the plug-in type, plain Foo for the
    // folder type.
    const QString unpacked = type == QVUpdateKeys::kTypePlugin ? name + QStringLiteral(".plugin") : name;
    if (unArchieveFileAtPathToPath(path, mStagingFolder, unpacked) != 0) {
        rejectRun(
            Rejection::UnpackableArchive, name, QStringLiteral("the archive of %1 does not unpack").arg(pluginId));
        return;
    }
    QFile::remove(path);
    // Removed before the manager is told, so that a cancel or a new run started from that call
    // does not meet a finished downloader.
    mPluginDownloaders.remove(pluginId);
    mManager->replacePluginAtPathWithIdType(mStagingFolder + QLatin1Char('/') + unpacked, pluginId, type);
}

void QVPluginUpdater::pluginDownloadFailedOnMainThread(const QString& pluginId, const QVError& error)
{
    if (!mPluginDownloaders.contains(pluginId))
        return;
    mPluginDownloaders.remove(pluginId);
    if (isMissingFile(error)) {
        // Not offered after all; the run goes on with the plug-ins that do arrive, and ends with the last.
        mManager->pluginNotDelivered(pluginId);
        return;
    }
    failRun(QStringLiteral("the archive of %1: %2").arg(pluginId, error.localizedDescription()));
}

int QVPluginUpdater::unArchieveFileAtPathToPath(
    const QString& archive, const QString& folder, const QString& expectedName)
{
    QVArchiveUnpacker unpacker(mConfiguration.maximumUnpackedSize);
    const int status = unpacker.unpack(archive, folder, expectedName);
    if (status != QVArchiveUnpacker::kUnpacked)
        qCWarning(lcUpdate) << "refused update archive" << archive << ":" << unpacker.errorString();
    // Both callers compare this with 0, so they rely on kUnpacked being 0.
    return status;
}

// ---- ending and cancelling

void QVPluginUpdater::failRun(const QString& reason)
{
    // Cleans up before telling the manager, which is promised that the downloads are stopped and
    // the folder is gone, and which may let the updater go during the call.
    endFailedRun(reason);
    mManager->connectiontoTheSiteFailed();
}

// The name in what is passed to the manager, while reason only goes to the log.
void QVPluginUpdater::rejectRun(Rejection why, const QString& what, const QString& reason)
{
    endFailedRun(reason);
    mManager->updateRejected(why, what);
}

void QVPluginUpdater::endFailedRun(const QString& reason)
{
    qCWarning(lcUpdate).noquote() << "update run failed:" << reason;
    stopDownloads();
    mCurrentDownloadType = kDownloadNothing;
    removeStagingFolder();
}

// For failures noticed while the manager's own call is still running, as in handleUpdates or
// downloadNewPlugins. Steps that were already posted call failRun directly.
void QVPluginUpdater::postFailure(const QString& reason)
{
    postToSelf([reason](QVPluginUpdater& self) { self.failRun(reason); });
}

// Cleans up like a failed run but does not call the manager back.
void QVPluginUpdater::cancelUpdate()
{
    stopDownloads();
    mCurrentDownloadType = kDownloadNothing;
    removeStagingFolder();
}

void QVPluginUpdater::stopDownloads()
{
    // The helpers are moved out under the lock and cancelled after it is released.
    std::shared_ptr<QVPluginDownloadHelper> helper;
    std::shared_ptr<QVPluginDownloadHelper> signatureHelper;
    {
        std::lock_guard<std::mutex> guard(mLock);
        helper = std::exchange(mDownloadHelper, nullptr);
        signatureHelper = std::exchange(mSignatureHelper, nullptr);
        // A request still waiting in the pool then finds no address and does nothing; with
        // mExecuted set, its progress reads 1.0.
        mPendingAddress.clear();
        mPendingSignatureAddress.clear();
        mExecuted = true;
    }
    // Outside the lock: a helper tells its delegate with its own lock held.
    if (helper)
        helper->cancelDownloading();
    if (signatureHelper)
        signatureHelper->cancelDownloading();
    for (const auto& downloader : std::as_const(mPluginDownloaders))
        downloader->cancelPluginUpdate();
    mPluginDownloaders.clear();
    // An outcome left over from a stopped run would otherwise be paired with the next run's list
    // or signature.
    mListOutcome.reset();
    mSignatureOutcome.reset();
}

std::shared_ptr<QVPluginDownloadHelper> QVPluginUpdater::takeHelper()
{
    std::lock_guard<std::mutex> guard(mLock);
    return std::exchange(mDownloadHelper, nullptr);
}

// Emptying the member along with the folder makes downloadNewApp and downloadPluginWithId refuse
// to start until the next run has made a new one.
void QVPluginUpdater::removeStagingFolder()
{
    QVUpdateStaging::removeRunFolder(std::exchange(mStagingFolder, QString()));
}

// ---- progress display

double QVPluginUpdater::progress() const
{
    if (mCurrentDownloadType == kDownloadPlugins && !mPluginDownloaders.isEmpty()) {
        // The plug-in total is in megabytes and the received count in bytes: a total of 2 becomes
        // 2097152, so 1048576 received bytes give 0.5. An archive that is finished leaves the map
        // and drops out of both sums.
        const double total = totalDownloadSize() * kBytesPerMegabyte;
        if (total <= 0)
            return 0.0; // no sizes in the list: nothing to measure against
        double received = 0;
        for (const auto& downloader : mPluginDownloaders)
            received += downloader->receivedContentLength();
        // Clamped because the total may be smaller than what actually arrives.
        return std::clamp(received / total, 0.0, 1.0);
    }
    std::lock_guard<std::mutex> guard(mLock);
    return mDownloadHelper ? mDownloadHelper->progressOfTheRequest() : 1.0;
}

double QVPluginUpdater::totalDownloadSize() const
{
    // The program's size comes from its running transfer. A negative length counts as 0, and so
    // does a transfer that is not running.
    if (mCurrentDownloadType == kDownloadApp) {
        std::lock_guard<std::mutex> guard(mLock);
        return mDownloadHelper ? std::max(0.0, mDownloadHelper->totalContentLength()) / kBytesPerMegabyte : 0.0;
    }
    double total = 0;
    for (const auto& downloader : mPluginDownloaders)
        total += downloader->totalContentLength();
    return total;
}
