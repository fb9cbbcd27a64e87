#include "core/QVMediaItem.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVConversion.h"
#include "core/QVDynamicItemLookupInterface.h"
#include "core/QVElementValues.h"
#include "core/QVImageStore.h"
#include "core/QVItemHandlerInterface.h"
#include "core/QVPluginManager.h"
#include "core/QVPreviewURLReceiver.h"
#include "core/QVRegistryLookupInterface.h"
#include "core/QVRequestRouter.h"
#include "core/QVSaveDataConversion.h"
#include "core/QVThumbnailCreator.h"
#include "core/QVThumbnailImageReceiver.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoThumbanilCreator.h"
#include "core/QVXmlWriter.h"
#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/Teardown.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace {
Q_LOGGING_CATEGORY(lcItem, "quorvel.item")

const QString kDownloadLocationPref = QStringLiteral("DownloadLocation");

// The keys of a list of parents, the list left empty, under the lock that guards it.
QStringList takeAll(std::mutex& lock, QStringList& keys)
{
    std::lock_guard guard(lock);
    return std::exchange(keys, {});
}
const QString kHighQualityPref = QStringLiteral("DownladHighQualityVideo");
const QString kKeepOriginalsPref = QStringLiteral("KeepOriginalVideos");
const QString kDownloadsFolderKey = QStringLiteral("Downloads_Folder");

std::atomic<std::uint64_t> gTitleForDisplayRenames { 0 };

constexpr int kFavouritesType = 9;
constexpr int kSmartFolderType = 2;
// Room left in a 255-byte name for the extension and the digits that make it unique.
constexpr int kMaxTitleBytes = 200;

// The engine's hooks a test may set. Never freed, so an item ending during static teardown still finds them.
struct EngineHooks {
    std::mutex lock; // guards the two below
    std::shared_ptr<QVRequestRouter> router;
    QVMediaItem::ConversionQueue conversionQueue;
};

EngineHooks& engineHooks()
{
    static auto* const hooks = new EngineHooks();
    return *hooks;
}

bool isActive(int state)
{
    return state == QVMediaItem::kDownloading || state == QVMediaItem::kDownloadPaused;
}

// The count of state changes of all items. The count and an item's stamp change together under the lock, so
// that whoever reads the count also sees the stamps up to it: a change whose stamp is not yet visible to a look
// has a number above the count that look read, and the next look finds it.
std::mutex gStateChangeLock;
std::uint64_t gStateChanges = 0; // guarded by gStateChangeLock

// The files downloads of this run have put in place whose items have not taken them yet: a download ends on a
// worker and its item takes the file on the main thread, and meanwhile no other download may take the file as a
// leftover of its own (two items of one name would share one file).
class JustDownloaded {
public:
    void add(const QString& path)
    {
        std::lock_guard lock(mLock);
        mPaths.insert(path);
    }
    void remove(const QString& path)
    {
        std::lock_guard lock(mLock);
        mPaths.remove(path);
    }
    bool contains(const QString& path) const
    {
        std::lock_guard lock(mLock);
        return mPaths.contains(path);
    }

private:
    mutable std::mutex mLock;
    QSet<QString> mPaths; // absolute paths
};

JustDownloaded& justDownloaded()
{
    static auto* const files = new JustDownloaded();
    return *files;
}

// lstat-like: a dangling symbolic link counts as taken.
bool pathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Makes the folder one level deep when it is not one already.
bool ensureFolder(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    if (pathTaken(path))
        return false;
    return QDir().mkdir(path);
}

QString downloadLocation()
{
    const QString location = UserDefaults::standardUserDefaults().stringValue(kDownloadLocationPref);
    return location.isEmpty() ? AppPaths::userDataDir() : location;
}

// Drops "/" and "." (the item's file names never carry them) and the characters no file name should hold (controls,
// and the bidirectional formatting characters that can show "gpj.exe" as "exe.jpg"), and cuts the result to a
// length every file system takes.
QString cleanNamePart(const QString& text)
{
    QString clean;
    clean.reserve(text.size());
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u == '/' || u == '.' || u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const int width = pair ? 4 : (u < 0x80 ? 1 : (u < 0x800 ? 2 : 3));
        if (bytes + width > kMaxTitleBytes)
            break;
        bytes += width;
        clean.append(text.at(i));
        if (pair)
            clean.append(text.at(++i));
        else if (text.at(i).isSurrogate())
            clean.chop(1); // a lone surrogate cannot be written as UTF-8
    }
    return clean;
}

} // namespace

// The responder of one request of the item: forwards every callback to the item with the request's job, so
// the item can drop callbacks of a request it let go of. Holds the item weakly: the item holds its requests, and
// a request its dictionary and so this responder, so a strong pointer here would keep every item that ever made
// a request alive for good. A callback that comes after the item is gone is dropped.
//
// Nothing of this object is touched once the item's call has returned: the item may have died in it, and
// cancelled the request whose delegate holds the last pointer to this responder.
class QVMediaItem::RequestResponder final : public QVDelegate, public QVConversionDelegate {
public:
    RequestResponder(std::weak_ptr<QVMediaItem> item, int requestType, std::uint64_t job)
        : mItem(std::move(item))
        , mType(requestType)
        , mJob(job)
    {
    }

    void didStartForRequest(int requestType) override
    {
        if (requestType != mType || mType != QVContract::kRequestDownload)
            return;
        if (const auto item = mItem.lock())
            item->downloadDidStart(mJob);
    }
    void didEndWithDataPendingDataRequest(const QVariant& data, int, int requestType) override
    {
        if (requestType != mType)
            return;
        const std::uint64_t job = mJob;
        const auto item = mItem.lock();
        if (!item)
            return;
        switch (mType) {
        case QVContract::kRequestDownload:
            item->downloadDidEnd(job, data.toString());
            break;
        case QVContract::kRequestThumbnail:
            item->thumbnailDidArrive(job, data.value<QImage>());
            break;
        case QVContract::kRequestPreviewLink:
            item->previewDidArrive(job, data.toString());
            break;
        default:
            break;
        }
    }
    void didErrorOccuredRequest(const QVError& error, int requestType) override
    {
        if (requestType != mType)
            return;
        const std::uint64_t job = mJob;
        const auto item = mItem.lock();
        if (!item)
            return;
        switch (mType) {
        case QVContract::kRequestDownload:
            item->downloadDidFail(job, error);
            break;
        case QVContract::kRequestThumbnail:
            item->thumbnailDidFail(job, error);
            break;
        case QVContract::kRequestPreviewLink:
            item->previewDidFail(job);
            break;
        default:
            break;
        }
    }
    void setPendingMetaDataType(const QVariant& metaData, int kind) override
    {
        if (const auto item = mItem.lock())
            item->setPendingMetaDataType(metaData, kind);
    }
    void didConversionEndAtPath(const QString& path) override
    {
        if (const auto item = mItem.lock())
            item->conversionDidEnd(mJob, path);
    }
    void didConversionErrorOccured(const QVError&) override
    {
        if (const auto item = mItem.lock())
            item->conversionDidFail(mJob);
    }

private:
    const std::weak_ptr<QVMediaItem> mItem;
    const int mType;
    const std::uint64_t mJob;
};

QVMediaItem::QVMediaItem() = default;

QVMediaItem::~QVMediaItem()
{
    // Requests still under way would work for nobody (their responders hold the item weakly, so their answers
    // are dropped): stop them. No pointer to the item exists any more, so no lock is needed.
    for (const QVRequestPtr& request :
        { mItemDownloadRequest, mConversionRequest, mThumbnailDownloadRequest, mPreviewURLRequest })
        if (request)
            request->cancelRequest();
    // The cache keeps no image of an item that is gone.
    const QString id = mItemID;
    if (!id.isEmpty())
        thumbnailsManager()->deleteThumbnailImageForItemWithKey(id);
}

void QVMediaItem::setTitleForDisplay(const QString& v)
{
    std::lock_guard lock(mFieldLock);
    if (!mTitleForDisplay.isEmpty() && mTitleForDisplay != v)
        gTitleForDisplayRenames.fetch_add(1, std::memory_order_relaxed);
    mTitleForDisplay = v;
}

std::uint64_t QVMediaItem::titleForDisplayRenames()
{
    return gTitleForDisplayRenames.load(std::memory_order_relaxed);
}

// ---- engine ----

std::shared_ptr<QVRequestRouter> QVMediaItem::requestRouter()
{
    {
        EngineHooks& hooks = engineHooks();
        std::lock_guard lock(hooks.lock);
        if (hooks.router)
            return hooks.router;
    }
    // The manager lives until the process ends; the pointer owns nothing.
    return std::shared_ptr<QVRequestRouter>(&QVPluginManager::sharedPluginManager(), [](QVRequestRouter*) {});
}

void QVMediaItem::setRequestRouter(std::shared_ptr<QVRequestRouter> router)
{
    EngineHooks& hooks = engineHooks();
    std::lock_guard lock(hooks.lock);
    hooks.router = std::move(router);
}

bool QVMediaItem::addConversionRequest(const QVRequestPtr& request)
{
    ConversionQueue queue;
    {
        EngineHooks& hooks = engineHooks();
        std::lock_guard lock(hooks.lock);
        queue = hooks.conversionQueue;
    }
    return queue ? queue(request) : QVConversion::conversionController().addConversionRequestToThreadPool(request);
}

void QVMediaItem::setConversionQueue(ConversionQueue queue)
{
    EngineHooks& hooks = engineHooks();
    std::lock_guard lock(hooks.lock);
    hooks.conversionQueue = std::move(queue);
}

std::shared_ptr<QVThumbnailsManager> QVMediaItem::thumbnailsManager()
{
    if (const auto registry = QVRegistryLookupInterface::registry())
        if (auto cache = registry->thumbnailsManager())
            return cache;
    // Never freed: an item ending during static teardown may still ask for it.
    static const auto* const ownCache
        = new std::shared_ptr<QVThumbnailsManager>(std::make_shared<QVThumbnailsManager>());
    return *ownCache;
}

QImage QVMediaItem::photoPlaceholderImage()
{
    static const QImage image = QVImageStore::imageStore().imageNamed(QStringLiteral("photo"));
    return image;
}

QImage QVMediaItem::moviePlaceholderImage()
{
    static const QImage image = QVImageStore::imageStore().imageNamed(QStringLiteral("movie"));
    return image;
}

QImage QVMediaItem::mp3Image()
{
    static const QImage image = QVImageStore::imageStore().imageNamed(QStringLiteral("mp3.tif"));
    return image;
}

bool QVMediaItem::isSameImage(const QImage& a, const QImage& b)
{
    return !a.isNull() && !b.isNull() && a.cacheKey() == b.cacheKey();
}

// ---- thumbnail arrivals ----

namespace {

// Thumbnails that arrived and whose views have not heard yet. One main-thread call tells the views of every
// arrival queued before it runs, so a worker that completes many fetches in a row wakes the main thread once
// instead of once per fetch. The views hear in the order of arrival.
struct ThumbnailArrivals {
    std::mutex lock; // guards the two below
    std::vector<std::pair<std::shared_ptr<QVMediaItem>, std::weak_ptr<QVThumbnailImageReceiver>>> pending;
    bool scheduled = false;
};

ThumbnailArrivals& thumbnailArrivals()
{
    static ThumbnailArrivals* const arrivals = new ThumbnailArrivals(); // used until the process ends
    return *arrivals;
}

void tellViewsOfThumbnails()
{
    ThumbnailArrivals& arrivals = thumbnailArrivals();
    std::vector<std::pair<std::shared_ptr<QVMediaItem>, std::weak_ptr<QVThumbnailImageReceiver>>> batch;
    {
        std::lock_guard lock(arrivals.lock);
        batch.swap(arrivals.pending);
        arrivals.scheduled = false;
    }
    for (const auto& [item, view] : batch)
        if (const auto receiver = view.lock())
            receiver->didReceiveThumbnailImageForItem(item);
}

} // namespace

void QVMediaItem::tellViewOfThumbnail(
    const std::shared_ptr<QVMediaItem>& item, const std::weak_ptr<QVThumbnailImageReceiver>& view)
{
    if (!QCoreApplication::instance())
        return; // no main thread to tell it on (MainThread::post would drop it too)
    ThumbnailArrivals& arrivals = thumbnailArrivals();
    {
        std::lock_guard lock(arrivals.lock);
        arrivals.pending.emplace_back(item, view);
        if (arrivals.scheduled)
            return; // the call already on its way tells this view too
        arrivals.scheduled = true;
    }
    MainThread::post(tellViewsOfThumbnails);
}

// ---- metadata from a site ----

namespace {

// The fields a site's item dictionary fills, by the dictionary's key.
enum class SiteField {
    Author,
    Description,
    Comment,
    Category,
    Size,
    Rating,
    DateAdded,
    PluginData,
    Dimension,
    Format,
    Title,
    DownloadUrl,
    PreviewUrl,
    ThumbnailUrl,
    Id,
    License,
};

struct SiteKey {
    QString key;
    SiteField field;
};

// The keys in the order a QVariantMap keeps them, so one walk over both finds every field.
const std::vector<SiteKey>& siteKeys()
{
    static const std::vector<SiteKey> keys = [] {
        namespace C = QVContract;
        std::vector<SiteKey> list { { C::kMediaAuthor, SiteField::Author },
            { C::kMediaDescription, SiteField::Description }, { C::kMediaComment, SiteField::Comment },
            { C::kMediaCategory, SiteField::Category }, { C::kMediaFileSize, SiteField::Size },
            { C::kMediaRating, SiteField::Rating }, { C::kMediaDateAdded, SiteField::DateAdded },
            { C::kPluginData, SiteField::PluginData }, { C::kMediaDimension, SiteField::Dimension },
            { C::kMediaFormat, SiteField::Format }, { C::kMediaTitle, SiteField::Title },
            { C::kMediaDownloadUrl, SiteField::DownloadUrl }, { C::kMediaPreviewUrl, SiteField::PreviewUrl },
            { C::kMediaThumbnailUrl, SiteField::ThumbnailUrl }, { C::kMediaId, SiteField::Id },
            { C::kMediaLicense, SiteField::License } };
        std::sort(list.begin(), list.end(), [](const SiteKey& a, const SiteKey& b) { return a.key < b.key; });
        return list;
    }();
    return keys;
}

// A dictionary's text as the item keeps it: a share of the string it holds, without a conversion's look-up.
QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(value.constData());
    return value.toString();
}

// Equality of two keys, without the ordering QString's own comparison works out: mostly their lengths differ.
bool isSameKey(QStringView known, QStringView key)
{
    return known.size() == key.size() && (known.data() == key.data() || known == key);
}

} // namespace

void QVMediaItem::setFieldsFromSiteInfo(
    const QVariantMap& info, int type, const QString& parentKey, const QString& site)
{
    setFieldsFromSiteInfo(info, type, QStringList { parentKey }, site);
}

void QVMediaItem::setFieldsFromSiteInfo(
    const QVariantMap& info, int type, const QStringList& parents, const QString& site)
{
    const std::vector<SiteKey>& keys = siteKeys();
    std::lock_guard lock(mFieldLock);
    // A new item's fields are empty already: only a text that is not is let go of.
    for (QString* text : { &mAuthor, &mDescription, &mComment, &mCategory, &mSize, &mDimension, &mFormat, &mTitle,
             &mTitleForDisplay, &mDownloadURL, &mPreviewURL, &mThumbnailURL, &mItemID, &mLicenseInfo })
        text->clear();
    mRating = 0.0;
    mDateAdded = QDateTime();
    mDownloadInfo = QVariant();
    auto known = keys.begin();
    for (auto it = info.constBegin(); it != info.constEnd() && known != keys.end(); ++it) {
        // Both are in key order: a key not found from here on is none of ours. Equality mostly ends at the
        // lengths, where an ordering would compare characters.
        const QString& key = it.key();
        const auto found
            = std::find_if(known, keys.end(), [&key](const SiteKey& entry) { return isSameKey(entry.key, key); });
        if (found == keys.end())
            continue;
        known = found;
        const QVariant& value = it.value();
        switch (known->field) {
        case SiteField::Author:
            mAuthor = textOf(value);
            break;
        case SiteField::Description:
            mDescription = textOf(value);
            break;
        case SiteField::Comment:
            mComment = textOf(value);
            break;
        case SiteField::Category:
            mCategory = textOf(value);
            break;
        case SiteField::Size:
            mSize = textOf(value);
            break;
        case SiteField::Rating:
            mRating = static_cast<double>(TextValue::intValue(value));
            break;
        case SiteField::DateAdded:
            mDateAdded = value.toDateTime();
            break;
        case SiteField::PluginData:
            mDownloadInfo = value;
            break;
        case SiteField::Dimension:
            mDimension = textOf(value);
            break;
        case SiteField::Format:
            mFormat = textOf(value);
            break;
        case SiteField::Title:
            mTitle = textOf(value);
            mTitleForDisplay = mTitle;
            break;
        case SiteField::DownloadUrl:
            mDownloadURL = textOf(value);
            break;
        case SiteField::PreviewUrl:
            mPreviewURL = textOf(value);
            break;
        case SiteField::ThumbnailUrl:
            mThumbnailURL = textOf(value);
            break;
        case SiteField::Id:
            mItemID = textOf(value);
            break;
        case SiteField::License:
            mLicenseInfo = textOf(value);
            break;
        }
        ++known;
    }
    mParentAggregates = parents;
    mSiteKey = site;
    mMediaType.store(type);
    storeState(kNotDownloaded);
}

// ---- parents ----

void QVMediaItem::setParentAggregates(const QStringList& keys)
{
    QStringList unique;
    for (const QString& key : keys)
        if (!unique.contains(key))
            unique.append(key);
    std::lock_guard lock(mFieldLock);
    mParentAggregates = unique;
}

void QVMediaItem::addParentAggregateWithKey(const QString& key)
{
    std::lock_guard lock(mFieldLock);
    if (!mParentAggregates.contains(key))
        mParentAggregates.append(key);
}

void QVMediaItem::removeParentAggregateWithKey(const QString& key)
{
    std::lock_guard lock(mFieldLock);
    mParentAggregates.removeAll(key);
}

bool QVMediaItem::hasParentAggregateWithKey(const QString& key) const
{
    std::lock_guard lock(mFieldLock);
    return mParentAggregates.contains(key);
}

QString QVMediaItem::favouriteAggregateKey() const
{
    const auto registry = QVRegistryLookupInterface::registry();
    if (!registry)
        return {};
    for (const QString& key : parentAggregates())
        if (registry->aggregateTypeForKey(key) == kFavouritesType)
            return key;
    return {};
}

QStringList QVMediaItem::smartAggregateKeys() const
{
    const auto registry = QVRegistryLookupInterface::registry();
    if (!registry)
        return {};
    QStringList keys;
    for (const QString& key : parentAggregates())
        if (registry->aggregateTypeForKey(key) == kSmartFolderType)
            keys.append(key);
    return keys;
}

QStringList QVMediaItem::claimDownloadingCount()
{
    std::lock_guard lock(mFieldLock);
    if (state() != kDownloading)
        return {};
    QStringList claimed;
    for (const QString& key : std::as_const(mParentAggregates)) {
        if (key == QVDynamicItemLookupInterface::kErrorHandlingMarker || mCountedParents.contains(key))
            continue;
        claimed.append(key);
    }
    mCountedParents += claimed;
    return claimed;
}

QStringList QVMediaItem::releaseDownloadingCount()
{
    return takeAll(mFieldLock, mCountedParents);
}

void QVMediaItem::noteRequestedCount(const QStringList& keys)
{
    std::lock_guard lock(mFieldLock);
    mRequestedParents += keys;
}

QStringList QVMediaItem::releaseRequestedCount()
{
    return takeAll(mFieldLock, mRequestedParents);
}

// ---- download ----

QString QVMediaItem::fileNameForTitle(const QString& title, const QString& itemID)
{
    QString name = cleanNamePart(title);
    if (name.trimmed().isEmpty())
        name = cleanNamePart(itemID);
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Untitled");
    return name;
}

int QVMediaItem::removeLeftoverPartialDownloads()
{
    const QString root = downloadLocation() + QLatin1Char('/') + Localization::string(kDownloadsFolderKey);
    // "." + name + infix + six letters or digits, as the plug-ins' downloads name them.
    static const QRegularExpression partialName(QStringLiteral("^\\..+")
        + QRegularExpression::escape(QVContract::kPartialDownloadInfix) + QStringLiteral("[A-Za-z0-9]{6}$"));
    int removed = 0;
    for (const QString& kind : { QStringLiteral("Photos"), QStringLiteral("Videos") }) {
        const QFileInfoList entries = QDir(root + QLatin1Char('/') + kind)
                                          .entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
        for (const QFileInfo& entry : entries) {
            if (!partialName.match(entry.fileName()).hasMatch() || entry.isSymLink() || !entry.isFile()
                || entry.ownerId() != ::getuid())
                continue;
            if (QFile::remove(entry.absoluteFilePath()))
                ++removed;
        }
    }
    return removed;
}

bool QVMediaItem::isFileUnknownToLibrary(const QString& path, const QVMediaItem* self)
{
    const std::shared_ptr<QVAggregateRegistryInterface> registry = QVAggregateRegistryInterface::aggregateRegistry();
    if (!registry)
        return false;
    const QString wanted = QFileInfo(path).absoluteFilePath();
    if (justDownloaded().contains(wanted))
        return false;
    const QList<std::shared_ptr<QVAggregate>> aggregates = registry->aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        const QList<QVMediaItemPtr> items = aggregate->items();
        for (const QVMediaItemPtr& item : items) {
            if (!item || item.get() == self)
                continue;
            const QString known = item->filePath();
            if (!known.isEmpty() && (known == path || QFileInfo(known).absoluteFilePath() == wanted))
                return false;
        }
    }
    return true;
}

QString QVMediaItem::downloadFolder() const
{
    return downloadLocation() + QLatin1Char('/') + Localization::string(kDownloadsFolderKey) + QLatin1Char('/')
        + (isPhoto() ? QStringLiteral("Photos") : QStringLiteral("Videos"));
}

QString QVMediaItem::downloadDestination() const
{
    const QString folder = downloadFolder();
    if (!ensureFolder(QFileInfo(folder).path()) || !ensureFolder(folder))
        return {};
    return folder + QLatin1Char('/') + fileNameForTitle(title(), itemID());
}

std::uint64_t QVMediaItem::currentDownloadJob() const
{
    std::lock_guard lock(mDownloadLock);
    return mDownloadJob;
}

bool QVMediaItem::isCurrentJob(std::uint64_t job) const
{
    std::lock_guard lock(mDownloadLock);
    return job == mDownloadJob && isActive(state());
}

void QVMediaItem::download()
{
    startDownload(false, 0);
}

void QVMediaItem::startDownload(bool retry, std::uint64_t retryJob)
{
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(QVContract::kRequestDownload);
    const std::optional<std::uint64_t> job = claimDownloadJob(retry, retryJob, request);
    if (!job)
        return;

    const QString destination = downloadDestination();
    if (destination.isEmpty()) {
        qCWarning(lcItem).noquote() << "cannot make the download folders below" << downloadLocation();
        failDownloadLater(*job, DownloadFailure::NotSaved);
        return;
    }
    mDownloadType.store(kFileTransfer);
    mProgressOfDownload.store(0.0);
    request->setRequestInfo(downloadRequestInfo(*job, destination));
    queueDownloadRequest(request, *job);
}

std::optional<std::uint64_t> QVMediaItem::claimDownloadJob(
    bool retry, std::uint64_t retryJob, const QVRequestPtr& request)
{
    std::unique_lock lock(mDownloadLock);
    const int current = state();
    std::uint64_t job = 0;
    if (retry) {
        // A retry belongs to a job still downloading with nothing under way; a cancel or pause since the
        // failure ends it here.
        if (retryJob != mDownloadJob || current != kDownloading || mItemDownloadRequest || mConversionPending)
            return std::nullopt;
        job = mDownloadJob;
    } else {
        if (current == kDownloadPaused) {
            lock.unlock();
            const std::shared_ptr<QVMediaItem> self = shared_from_this();
            if (MainThread::isMainThread())
                resumeDownload();
            else
                MainThread::post([self] { self->resumeDownload(); });
            return std::nullopt;
        }
        if (current != kNotDownloaded)
            return std::nullopt; // already downloading, converting or downloaded
        job = ++mDownloadJob;
        mDownloadCountOfReq.store(0);
    }
    storeState(kDownloading);
    mItemDownloadRequest = request;
    return job;
}

QVRequestInfoPtr QVMediaItem::downloadRequestInfo(std::uint64_t job, const QString& destination)
{
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kSiteId, siteKey());
    info->setValue(QVContract::kMediaId, itemID());
    info->setResponder(std::make_shared<RequestResponder>(shared_from_this(), QVContract::kRequestDownload, job));
    info->setValue(QVContract::kMediaTitle, title());
    if (const QVariant pluginData = downloadURLInfo(); pluginData.isValid() && !pluginData.isNull())
        info->setValue(QVContract::kPluginData, pluginData);
    info->setValue(QVContract::kHQVideo, UserDefaults::standardUserDefaults().integerValue(kHighQualityPref));
    if (const QString preview = previewURL(); !preview.isEmpty())
        info->setValue(QVContract::kMediaPreviewUrl, preview);
    info->setValue(QVContract::kDownloadLocationKey, destination);
    // A whole file a crash left unknown at the destination is this download, not a reason for a second copy.
    const std::weak_ptr<QVMediaItem> weak = weak_from_this();
    info->setValue(
        QVContract::kAdoptableFileCheckKey, QVariant::fromValue(QVAdoptableFileCheck([weak](const QString& path) {
            const std::shared_ptr<QVMediaItem> self = weak.lock();
            return self && isFileUnknownToLibrary(path, self.get());
        })));
    if (const QString address = downloadURL(); !address.isEmpty())
        info->setValue(QVContract::kMediaUrlKey, address);
    return info;
}

void QVMediaItem::queueDownloadRequest(const QVRequestPtr& request, std::uint64_t job)
{
    const std::shared_ptr<QVRequestRouter> router = requestRouter();
    if (!router) {
        failDownloadLater(job, DownloadFailure::Other);
        return;
    }
    router->processRequest(request);
    if (!router->addRequestToPool(request)) {
        failDownloadLater(job, DownloadFailure::Other);
        return;
    }
    // Cancelled while it was being queued: the cancel found it unbound, so stop it now.
    bool stale = false;
    {
        std::lock_guard lock(mDownloadLock);
        stale = mItemDownloadRequest != request;
    }
    if (stale && !isCurrentJob(job))
        request->cancelRequest();
}

void QVMediaItem::failDownloadLater(std::uint64_t job, DownloadFailure failure)
{
    const std::shared_ptr<QVMediaItem> self = shared_from_this();
    MainThread::post([self, job, failure] { self->endDownloadAsFailed(job, failure); });
}

void QVMediaItem::pauseDownload()
{
    QVRequestPtr request;
    {
        std::lock_guard lock(mDownloadLock);
        // Only a transfer pauses: a conversion under way runs to its end.
        if (state() != kDownloading || !mItemDownloadRequest)
            return;
        storeState(kDownloadPaused);
        request = mItemDownloadRequest;
    }
    request->pauseRequest();
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->downloadOfTheItemIsPaused(shared_from_this());
}

void QVMediaItem::resumeDownload()
{
    QVRequestPtr request;
    {
        std::lock_guard lock(mDownloadLock);
        if (state() != kDownloadPaused)
            return;
        request = mItemDownloadRequest;
        // A paused item with nothing under way (loaded from the saved data) starts again.
        storeState(request ? kDownloading : kNotDownloaded);
    }
    if (!request) {
        download();
        return;
    }
    request->resumeRequest();
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->downloadOfTheItemIsResumed(shared_from_this());
}

void QVMediaItem::cancelDownload()
{
    QVRequestPtr request;
    QVRequestPtr conversion; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mDownloadLock);
        if (!isActive(state()))
            return;
        request = std::move(mItemDownloadRequest);
        // A conversion under way runs on; its result belongs to an ended job and is dropped.
        conversion = std::move(mConversionRequest);
        mConversionPending = false;
        ++mDownloadJob;
        storeState(kNotDownloaded);
    }
    conversion.reset();
    if (request)
        request->cancelRequest();
    mProgressOfDownload.store(0.0);
    mDownloadType.store(kNoTransfer);
    mDownloadCountOfReq.store(0);
    didErrorOccureForURLDownload(false);
    mediaItemDownloadOrConversionTerminated();
}

double QVMediaItem::progressOfTheDownload()
{
    QVRequestPtr request;
    {
        std::lock_guard lock(mDownloadLock);
        request = mItemDownloadRequest;
    }
    if (request)
        mProgressOfDownload.store(request->progressOfTheRequest());
    return std::min(mProgressOfDownload.load(), double(kProgressCap));
}

std::uint64_t QVMediaItem::stateChangeCount()
{
    std::lock_guard lock(gStateChangeLock);
    return gStateChanges;
}

void QVMediaItem::stampStateChange()
{
    std::lock_guard lock(gStateChangeLock);
    mStateStamp.store(++gStateChanges);
}

bool QVMediaItem::markAsViewed()
{
    return changeViewedState(kDownloaded, kViewed, &QVItemHandlerInterface::downloadedItemIsViewed);
}

bool QVMediaItem::markAsUnviewed()
{
    return changeViewedState(kViewed, kDownloaded, &QVItemHandlerInterface::itemIsMarkedAsUnviewed);
}

bool QVMediaItem::changeViewedState(int from, int to, ViewedChange tell)
{
    if (!mItemState.compare_exchange_strong(from, to))
        return false;
    stampStateChange();
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        ((*handler).*tell)(shared_from_this());
    return true;
}

void QVMediaItem::downloadDidStart(std::uint64_t job)
{
    if (!isCurrentJob(job))
        return;
    const std::shared_ptr<QVMediaItem> self = shared_from_this();
    MainThread::post([self, job] { self->addToDefaults(job); });
}

void QVMediaItem::addToDefaults(std::uint64_t job)
{
    if (!isCurrentJob(job))
        return;
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->addItemToDownloading(shared_from_this());
    const QString favourites = favouriteAggregateKey();
    if (!favourites.isEmpty())
        if (const auto registry = QVRegistryLookupInterface::registry())
            registry->setStateOfAggregateWithKey(favourites);
}

void QVMediaItem::downloadDidEnd(std::uint64_t job, const QString& path)
{
    if (!isCurrentJob(job))
        return;
    const std::shared_ptr<QVMediaItem> self = shared_from_this();
    const QString held = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    if (!held.isEmpty())
        justDownloaded().add(held);
    MainThread::post([self, job, path, held] {
        self->mediaItemDownloadIsCompleted(job, path);
        if (!held.isEmpty())
            justDownloaded().remove(held); // the item has it now (or it is nobody's)
    });
}

void QVMediaItem::mediaItemDownloadIsCompleted(std::uint64_t job, const QString& path)
{
    if (path.isEmpty()) {
        endDownloadAsFailed(job, DownloadFailure::Other);
        return;
    }
    // Never downloaded at a path where nothing is (its folder went away meanwhile).
    if (!QFileInfo(path).isFile()) {
        qCWarning(lcItem).noquote() << "the download of" << itemID() << "ended, but no file is at" << path;
        endDownloadAsFailed(job, DownloadFailure::NotSaved);
        return;
    }
    const bool photo = isPhoto();
    QVRequestPtr conversion;
    QVRequestPtr finished; // let go of after the lock: its delegate's teardown is plug-in code
    {
        std::lock_guard lock(mDownloadLock);
        if (job != mDownloadJob || !isActive(state()) || mConversionPending || !mItemDownloadRequest)
            return;
        finished = std::move(mItemDownloadRequest);
        if (photo) {
            ++mDownloadJob;
            storeState(kDownloaded);
        } else {
            // The state stays 1 (a late pause is over: the file is here) until the conversion ends.
            storeState(kDownloading);
            mConversionPending = true;
            conversion = std::make_shared<QVRequest>();
            mConversionRequest = conversion;
        }
    }
    finished.reset();
    setFilePath(path);
    mDownloadCountOfReq.store(0);
    mDownloadType.store(kNoTransfer);

    if (photo) {
        mProgressOfDownload.store(1.0);
        setDateDownloaded(QDateTime::currentDateTime());
        createThumbnail();
        if (const auto handler = QVItemHandlerInterface::itemHandler())
            handler->itemDidFinishDownload(shared_from_this());
        parentsBookkeeping();
        return;
    }

    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kMediaSourcePath, path);
    info->setValue(QVContract::kMediaDestPath, path);
    info->setValue(QVContract::kMediaQuality, 0);
    info->setConversionDelegate(
        std::make_shared<RequestResponder>(weak_from_this(), QVContract::kRequestConversion, job));
    conversion->setRequestInfo(info);
    if (!addConversionRequest(conversion))
        conversionDidFail(job); // no conversion will report: end it here (a second report is dropped)
}

void QVMediaItem::downloadDidFail(std::uint64_t job, const QVError& error)
{
    QVRequestPtr failed; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mDownloadLock);
        if (job != mDownloadJob || !isActive(state()) || mConversionPending)
            return;
        failed = std::move(mItemDownloadRequest);
    }
    failed.reset();
    mProgressOfDownload.store(0.0);
    if (error.hasDescription(QVContract::kErrorTimedOut)) {
        if (mDownloadCountOfReq.fetch_add(1) + 1 <= kMaxTimeoutRetries) {
            startDownload(true, job);
            return;
        }
        mDownloadCountOfReq.store(0);
        failDownloadLater(job, DownloadFailure::Other);
        return;
    }
    if (error.hasDescription(QVContract::kErrorCannotWriteFile)
        || error.hasDescription(QVContract::kErrorCannotOpenFile))
        failDownloadLater(job, DownloadFailure::NotSaved);
    else if (error.hasDescription(QVContract::kErrorURLNotFound))
        failDownloadLater(job, DownloadFailure::NoAddress);
    else
        failDownloadLater(job, DownloadFailure::Other);
}

void QVMediaItem::endDownloadAsFailed(std::uint64_t job, DownloadFailure failure)
{
    QVRequestPtr download; // both let go of after the lock, as every request is
    QVRequestPtr conversion;
    {
        std::lock_guard lock(mDownloadLock);
        if (job != mDownloadJob || !isActive(state()))
            return;
        download = std::move(mItemDownloadRequest);
        conversion = std::move(mConversionRequest);
        mConversionPending = false;
        ++mDownloadJob;
        storeState(kNotDownloaded);
    }
    download.reset();
    conversion.reset();
    mProgressOfDownload.store(0.0);
    mDownloadType.store(kNoTransfer);
    if (failure == DownloadFailure::NotSaved)
        errorInDownload();
    // A looked-up link tells of its own failure, and a smart folder's run names the items it could not
    // download; any other item would end with nothing said, as if the command had been lost.
    const bool toldElsewhere = hasParentAggregateWithKey(QVDynamicItemLookupInterface::kErrorHandlingMarker)
        || !smartAggregateKeys().isEmpty();
    didErrorOccureForURLDownload(true);
    mediaItemDownloadOrConversionTerminated();
    if (failure == DownloadFailure::NoAddress && !toldElsewhere)
        NotificationCenter::defaultCenter().post(
            kQVItemCannotBeDownloadedNotification, {}, { { kDownloadFailedTitleKey, titleForDisplay() } });
}

void QVMediaItem::mediaItemDownloadOrConversionTerminated()
{
    storeState(kNotDownloaded);
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->removeItemFromDefaults(shared_from_this());
    parentsBookkeeping();
}

void QVMediaItem::errorInDownload()
{
    if (const auto registry = QVRegistryLookupInterface::registry())
        registry->incrementItemDownloadErrorCount();
    NotificationCenter::defaultCenter().post(
        kQVItemDownloadCouldNotBeSavedNotification, {}, { { kDownloadFailedFolderKey, downloadFolder() } });
}

void QVMediaItem::parentsBookkeeping()
{
    const auto registry = QVRegistryLookupInterface::registry();
    if (!registry)
        return;
    const QString favourites = favouriteAggregateKey();
    // Two smart folders may have found the same item; each run waits for it.
    for (const QString& smart : smartAggregateKeys())
        registry->decrementTotalItemCountOfAggregateWithKey(smart);
    if (!favourites.isEmpty())
        registry->setStateOfAggregateWithKey(favourites);
}

void QVMediaItem::didErrorOccureForURLDownload(bool failed)
{
    if (!hasParentAggregateWithKey(QVDynamicItemLookupInterface::kErrorHandlingMarker))
        return;
    removeParentAggregateWithKey(QVDynamicItemLookupInterface::kErrorHandlingMarker);
    const auto lookup = QVDynamicItemLookupInterface::lookup();
    if (!lookup)
        return;
    if (failed)
        lookup->errorOccuredInDynamicItem(shared_from_this());
    lookup->setDisplayItem(true);
}

void QVMediaItem::conversionDidEnd(std::uint64_t job, const QString& path)
{
    // File moves and the state change happen on the main thread, in order with the user's cancel.
    const std::shared_ptr<QVMediaItem> self = shared_from_this();
    MainThread::post([self, job, path] {
        QVRequestPtr finished; // let go of after the lock, as every request is
        {
            std::lock_guard lock(self->mDownloadLock);
            if (job != self->mDownloadJob || !self->mConversionPending || self->state() != kDownloading)
                return; // a cancelled download stays cancelled
            self->mConversionPending = false;
            finished = std::move(self->mConversionRequest);
        }
        finished.reset();
        const QString source = self->filePath();
        const QString result = path.isEmpty() ? source : path;
        const QString extension = QFileInfo(source).suffix();
        // The encoder made a new file: its source is an original (FLV, or a file without extension).
        const bool replaced = QFileInfo(result).absoluteFilePath() != QFileInfo(source).absoluteFilePath();
        if (replaced && (extension == QLatin1String("flv") || extension.isEmpty())) {
            if (UserDefaults::standardUserDefaults().integerValue(kKeepOriginalsPref) != 0)
                keepOriginalVideos(source);
            else
                QFile::remove(source);
        }
        self->mProgressOfDownload.store(1.0);
        self->setFilePath(result);
        {
            std::lock_guard lock(self->mDownloadLock);
            ++self->mDownloadJob;
            self->storeState(kDownloaded);
        }
        self->conversionCompleted();
    });
}

void QVMediaItem::conversionCompleted()
{
    setDateDownloaded(QDateTime::currentDateTime());
    cancelThumbnailDownload();
    mFetchingThumbnail.store(false);
    // The listing keeps the picture it showed: the site's thumbnail stands for the file's (making one from the
    // video runs the decoder, far too slow here), so the cell never turns to the placeholder.
    const std::shared_ptr<QVThumbnailsManager> cache = thumbnailsManager();
    const QImage shown = cache->thumbnailImageForItemWithKey(itemID(), false);
    if (isActualThumbnailImage() && !shown.isNull() && !isSameImage(shown, moviePlaceholderImage())
        && cache->thumbnailImageForItemWithKey(itemID(), true).isNull())
        cache->setDownloadedThumbnailImageForItemWithKey(shown, itemID());
    didErrorOccureForURLDownload(false);
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->itemDidFinishDownload(shared_from_this());
    parentsBookkeeping();
}

void QVMediaItem::conversionDidFail(std::uint64_t job)
{
    const std::shared_ptr<QVMediaItem> self = shared_from_this();
    MainThread::post([self, job] { self->errorInConversion(job); });
}

void QVMediaItem::errorInConversion(std::uint64_t job)
{
    QVRequestPtr failed; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mDownloadLock);
        if (job != mDownloadJob || !mConversionPending || state() != kDownloading)
            return;
        mConversionPending = false;
        failed = std::move(mConversionRequest);
        ++mDownloadJob;
        storeState(kNotDownloaded);
    }
    failed.reset();
    const QString source = filePath();
    if (UserDefaults::standardUserDefaults().integerValue(kKeepOriginalsPref) != 0
        && QFileInfo(source).suffix() == QLatin1String("flv"))
        keepOriginalVideos(source);
    else if (!source.isEmpty())
        QFile::remove(source);
    mProgressOfDownload.store(0.0);
    didErrorOccureForURLDownload(true);
    if (const auto handler = QVItemHandlerInterface::itemHandler())
        handler->removeItemFromDefaults(shared_from_this());
    // A failed download counts as done for a smart folder's run; a failed conversion is a failed download.
    parentsBookkeeping();
}

QString QVMediaItem::keepOriginalVideos(const QString& path)
{
    const QFileInfo source(path);
    if (!source.isFile())
        return {};
    const QString folder = source.absolutePath() + QLatin1Char('/') + kOriginalVideosFolder;
    if (!ensureFolder(folder))
        return {};
    const QString base = source.completeBaseName();
    const QString extension = source.suffix();
    QString target = folder + QLatin1Char('/') + source.fileName();
    for (int n = 1; pathTaken(target); ++n)
        target = folder + QLatin1Char('/') + base + QString::number(n)
            + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension);
    if (!QFile::rename(path, target)) {
        qCWarning(lcItem).noquote() << "cannot move" << path << "to" << target;
        return {};
    }
    return target;
}

// ---- thumbnails and preview ----

QImage QVMediaItem::thumbnailImage() const
{
    return thumbnailsManager()->thumbnailImageForItemWithKey(
        itemID(), QVThumbnailsManager::isDownloadedForCache(state(), filePath()));
}

QImage QVMediaItem::getThumbnailImageForDelegate(const std::shared_ptr<QVThumbnailImageReceiver>& view)
{
    return getThumbnailImageForDelegateAndCreateIfNotExists(view, true);
}

QImage QVMediaItem::getThumbnailImageForDelegateAndCreateIfNotExists(
    const std::shared_ptr<QVThumbnailImageReceiver>& view, bool create)
{
    const std::shared_ptr<QVThumbnailsManager> cache = thumbnailsManager();
    QImage image = thumbnailImage();
    if (!create || mCreatingThumbnail.load()) {
        if (!image.isNull())
            return image;
        return isPhoto() ? photoPlaceholderImage() : moviePlaceholderImage();
    }

    const int current = state();
    const bool downloaded = isDownloadedState(current);
    const QString path = filePath();
    const bool notAvailable = downloaded
        ? (path.isEmpty() || !QFileInfo(path).isFile())
        : ((current == kNotDownloaded || current == kDownloading) && thumbnailURL().isEmpty());

    if (notAvailable) {
        cache->setDummyThumbnailImageForItemWithKey(QVThumbnailsManager::notAvailableImage(), itemID());
    } else if (image.isNull() && !mFetchingThumbnail.load()) {
        if (downloaded) {
            const QString generated = generatedThumbnailPath();
            const QImage saved = QFileInfo(generated).isFile() ? QImage(generated) : QImage();
            if (!saved.isNull()) {
                cache->setDownloadedThumbnailImageForItemWithKey(saved, itemID());
                mThumbnailDeleted.store(false);
                mIsActualThumbnailImage.store(true);
            } else {
                createThumbnailForView(view);
            }
        } else {
            mThumbnailDeleted.store(false);
            setThumbnailDelegate(view);
            mFetchingThumbnail.store(true);
            mDownloadType.store(kThumbnailTransfer);
            // The placeholder goes in before the request is queued, so a fast answer is never overwritten by it.
            cache->setDummyThumbnailImageForItemWithKey(
                isPhoto() ? photoPlaceholderImage() : moviePlaceholderImage(), itemID());
            fetchThumbnail();
        }
    } else if (downloaded
        && (isSameImage(image, photoPlaceholderImage()) || isSameImage(image, moviePlaceholderImage()))) {
        mFetchingThumbnail.store(false);
        createThumbnailForView(view);
    }
    const QImage shown = thumbnailImage();
    return shown.isNull() && mCreatingThumbnail.load() ? moviePlaceholderImage() : shown;
}

void QVMediaItem::fetchThumbnail()
{
    const std::weak_ptr<QVMediaItem> self = weak_from_this();
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(QVContract::kRequestThumbnail);
    std::uint64_t job = 0;
    {
        std::lock_guard lock(mThumbnailDeletionRegion);
        job = ++mThumbnailJob;
        mThumbnailDownloadRequest = request;
    }
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kMediaUrlKey, thumbnailURL());
    info->setResponder(std::make_shared<RequestResponder>(self, QVContract::kRequestThumbnail, job));
    info->setValue(QVContract::kSiteId, siteKey());
    request->setRequestInfo(info);
    const std::shared_ptr<QVRequestRouter> router = requestRouter();
    if (router) {
        router->processRequest(request);
        if (router->addRequestToPool(request))
            return;
    }
    // Nothing will answer: let the next view's request try again.
    QVRequestPtr unanswered; // let go of after the lock, as every request is
    std::lock_guard lock(mThumbnailDeletionRegion);
    if (mThumbnailJob == job) {
        unanswered = std::move(mThumbnailDownloadRequest);
        mFetchingThumbnail.store(false);
    }
}

void QVMediaItem::createThumbnail()
{
    mFetchingThumbnail.store(false);
    mThumbnailDeleted.store(false);
    mIsActualThumbnailImage.store(true);
    const QString path = filePath();
    QImage image;
    if (!isPhoto()) {
        if (QFileInfo(path).suffix() == QLatin1String("mp3"))
            image = mp3Image();
        else
            image = mVideoThumbnailCreator.createThumbnailForGivenVideoIsRestricted(path, isRestricted());
    } else {
        image = QVThumbnailCreator::thumbnailCreator()->thumbnailForPhotoFile(path);
    }
    thumbnailsManager()->setDownloadedThumbnailImageForItemWithKey(image, itemID());
}

namespace {

// Frames are taken a few at a time, so that a screenful of new movies does not start a screenful of ffmpegs.
QThreadPool& thumbnailMakers()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance()); // waited for and ended with the application
        pool->setMaxThreadCount(2);
    }
    return *pool;
}

} // namespace

void QVMediaItem::createThumbnailForView(const std::shared_ptr<QVThumbnailImageReceiver>& view)
{
    const QString path = filePath();
    const QCoreApplication* application = QCoreApplication::instance();
    if (isPhoto() || QFileInfo(path).suffix() == QLatin1String("mp3") || !application
        || QThread::currentThread() != application->thread()) {
        createThumbnail();
        return;
    }
    if (mCreatingThumbnail.exchange(true))
        return;
    std::uint64_t job = 0;
    {
        std::lock_guard lock(mThumbnailDeletionRegion);
        job = ++mThumbnailJob;
    }
    mFetchingThumbnail.store(false);
    setThumbnailDelegate(view);
    const bool restricted = isRestricted();
    const std::weak_ptr<QVMediaItem> self = weak_from_this();
    thumbnailMakers().start([self, path, restricted, job] {
        const QImage image = QVVideoThumbanilCreator().createThumbnailForGivenVideoIsRestricted(path, restricted);
        const std::shared_ptr<QVMediaItem> item = self.lock();
        if (!item)
            return;
        bool stored = false;
        {
            std::lock_guard lock(item->mThumbnailDeletionRegion);
            // Deleted or asked again meanwhile: this frame is not the one wanted.
            if (job == item->mThumbnailJob && !image.isNull()) {
                item->thumbnailsManager()->setDownloadedThumbnailImageForItemWithKey(image, item->itemID());
                item->mThumbnailDeleted.store(false);
                item->mIsActualThumbnailImage.store(true);
                stored = true;
            }
            item->mCreatingThumbnail.store(false);
        }
        if (stored)
            tellViewOfThumbnail(item, item->get(item->mThumbnailDelegate));
    });
}

QString QVMediaItem::generatedThumbnailPath() const
{
    QString name = itemID();
    name.remove(QLatin1Char('/'));
    return downloadLocation() + QLatin1Char('/') + Localization::string(kDownloadsFolderKey)
        + QStringLiteral("/Thumbnails/") + (isPhoto() ? QStringLiteral("Photo") : QStringLiteral("Video"))
        + QLatin1Char('/') + name + QStringLiteral(".jpeg");
}

void QVMediaItem::deleteThumbnailImage()
{
    if (!parentAggregates().isEmpty())
        return;
    cancelThumbnailDownload();
    std::lock_guard lock(mThumbnailDeletionRegion);
    mFetchingThumbnail.store(false);
    mIsActualThumbnailImage.store(false);
    thumbnailsManager()->deleteThumbnailImageForItemWithKey(itemID());
    mThumbnailDeleted.store(true);
}

void QVMediaItem::cancelThumbnailDownload()
{
    QVRequestPtr request;
    {
        std::lock_guard lock(mThumbnailDeletionRegion);
        request = std::move(mThumbnailDownloadRequest);
        mThumbnailDownloadRequest.reset();
        ++mThumbnailJob;
    }
    if (request)
        request->cancelRequest();
}

void QVMediaItem::setThumbnailDelegate(const std::shared_ptr<QVThumbnailImageReceiver>& view)
{
    std::lock_guard lock(mFieldLock);
    mThumbnailDelegate = view;
}

void QVMediaItem::thumbnailDidArrive(std::uint64_t job, const QImage& image)
{
    bool stored = false;
    QVRequestPtr finished; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mThumbnailDeletionRegion);
        if (job != mThumbnailJob)
            return; // cancelled or deleted since
        finished = std::move(mThumbnailDownloadRequest);
        const QImage current = thumbnailImage();
        const bool placeholder = current.isNull() || isSameImage(current, photoPlaceholderImage())
            || isSameImage(current, moviePlaceholderImage());
        if (placeholder && !mThumbnailDeleted.load() && !image.isNull()) {
            thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(image, itemID());
            mFetchingThumbnail.store(false);
            mIsActualThumbnailImage.store(true);
            stored = true;
        }
        mThumbnailCountOfReq.store(0);
        mDownloadType.store(kNoTransfer);
    }
    if (stored)
        tellViewOfThumbnail(shared_from_this(), get(mThumbnailDelegate));
}

void QVMediaItem::thumbnailDidFail(std::uint64_t job, const QVError& error)
{
    QVRequestPtr failed; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mThumbnailDeletionRegion);
        if (job != mThumbnailJob)
            return;
        failed = std::move(mThumbnailDownloadRequest);
    }
    failed.reset();
    if (!error.hasDescription(QVContract::kErrorTimedOut))
        return; // the fetching mark stays: no new fetch until the thumbnail is deleted or made from the file
    if (mThumbnailCountOfReq.fetch_add(1) + 1 <= kMaxTimeoutRetries) {
        fetchThumbnail();
        return;
    }
    mFetchingThumbnail.store(false);
    mThumbnailCountOfReq.store(0);
}

QString QVMediaItem::getPreviewURLForDelegate(const std::shared_ptr<QVPreviewURLReceiver>& receiver)
{
    const std::weak_ptr<QVMediaItem> self = weak_from_this();
    auto request = std::make_shared<QVRequest>();
    request->setRequestType(QVContract::kRequestPreviewLink);
    std::uint64_t job = 0;
    {
        std::lock_guard lock(mFieldLock);
        mPreviewURLDelegate = receiver;
        if (!mPreviewURL.isEmpty())
            return mPreviewURL;
        if (mPreviewURLRequest)
            return {}; // already asked; the receiver hears the answer
        job = ++mPreviewJob;
        mPreviewURLRequest = request;
    }
    auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kMediaId, itemID());
    info->setValue(QVContract::kSiteId, siteKey());
    info->setResponder(std::make_shared<RequestResponder>(self, QVContract::kRequestPreviewLink, job));
    request->setRequestInfo(info);
    const std::shared_ptr<QVRequestRouter> router = requestRouter();
    if (router) {
        router->processRequest(request);
        if (router->addRequestToPool(request))
            return {};
    }
    previewDidFail(job);
    return {};
}

void QVMediaItem::previewDidArrive(std::uint64_t job, const QString& address)
{
    std::shared_ptr<QVPreviewURLReceiver> receiver;
    QVRequestPtr finished; // let go of after the lock, as every request is
    {
        std::lock_guard lock(mFieldLock);
        if (job != mPreviewJob)
            return;
        finished = std::move(mPreviewURLRequest);
        mPreviewURL = address;
        receiver = mPreviewURLDelegate.lock();
    }
    if (receiver && !address.isEmpty())
        MainThread::invokeAndWait([&receiver, &address] { receiver->didReceivePreviewURL(address); });
}

void QVMediaItem::previewDidFail(std::uint64_t job)
{
    QVRequestPtr failed; // let go of after the lock, as every request is
    std::lock_guard lock(mFieldLock);
    if (job == mPreviewJob)
        failed = std::move(mPreviewURLRequest);
}

// ---- QVDelegate and QVConversionDelegate called on the item itself: the current request of each kind ----

void QVMediaItem::didStartForRequest(int requestType)
{
    if (requestType == QVContract::kRequestDownload)
        downloadDidStart(currentDownloadJob());
}

void QVMediaItem::didEndWithDataPendingDataRequest(const QVariant& data, int, int requestType)
{
    switch (requestType) {
    case QVContract::kRequestDownload:
        downloadDidEnd(currentDownloadJob(), data.toString());
        break;
    case QVContract::kRequestThumbnail: {
        std::uint64_t job = 0;
        {
            std::lock_guard lock(mThumbnailDeletionRegion);
            job = mThumbnailJob;
        }
        thumbnailDidArrive(job, data.value<QImage>());
        break;
    }
    case QVContract::kRequestPreviewLink:
        previewDidArrive(get(mPreviewJob), data.toString());
        break;
    default:
        break;
    }
}

void QVMediaItem::didErrorOccuredRequest(const QVError& error, int requestType)
{
    switch (requestType) {
    case QVContract::kRequestDownload:
        downloadDidFail(currentDownloadJob(), error);
        break;
    case QVContract::kRequestThumbnail: {
        std::uint64_t job = 0;
        {
            std::lock_guard lock(mThumbnailDeletionRegion);
            job = mThumbnailJob;
        }
        thumbnailDidFail(job, error);
        break;
    }
    case QVContract::kRequestPreviewLink:
        previewDidFail(get(mPreviewJob));
        break;
    default:
        break;
    }
}

void QVMediaItem::setPendingMetaDataType(const QVariant& metaData, int kind)
{
    if (kind == QVContract::kMetaDataDownloadUrl)
        setDownloadURL(metaData.toString());
    else if (kind == QVContract::kMetaDataPreviewUrl)
        setPreviewURL(metaData.toString());
}

void QVMediaItem::didConversionEndAtPath(const QString& path)
{
    conversionDidEnd(currentDownloadJob(), path);
}

void QVMediaItem::didConversionErrorOccured(const QVError&)
{
    conversionDidFail(currentDownloadJob());
}

// ---- texts from a site ----

QString QVMediaItem::cappedText(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    qsizetype length = limit;
    if (length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}

void QVMediaItem::capSiteTexts()
{
    const auto cap = [](QString& text, qsizetype limit) {
        if (text.size() > limit)
            text = cappedText(text, limit);
    };
    std::lock_guard lock(mFieldLock);
    cap(mTitle, kMaxSiteTitleLength);
    cap(mTitleForDisplay, kMaxSiteTitleLength);
    cap(mDescription, kMaxSiteDescriptionLength);
    cap(mDownloadURL, kMaxSiteAddressLength);
    cap(mPreviewURL, kMaxSiteAddressLength);
    cap(mThumbnailURL, kMaxSiteAddressLength);
    cap(mItemID, kMaxSiteFieldLength);
    cap(mLicenseInfo, kMaxSiteFieldLength);
    cap(mAuthor, kMaxSiteFieldLength);
    cap(mComment, kMaxSiteFieldLength);
    cap(mCategory, kMaxSiteFieldLength);
    cap(mSize, kMaxSiteFieldLength);
    cap(mDimension, kMaxSiteFieldLength);
    cap(mFormat, kMaxSiteFieldLength);
}

// ---- saving ----

void QVMediaItem::serializeWithObject(QVSaveDataConversion& adapter)
{
    constexpr int type = QVMediaItemNodeType;
    adapter.createChildNodeForKey(QStringLiteral("MediaItem_Node"));
    adapter.writeStringToFile(title(), QStringLiteral("Media_Item_Title"), type);
    adapter.writeStringToFile(titleForDisplay(), QStringLiteral("Media_Item_Edited_Title"), type);
    adapter.writeStringToFile(itemID(), QStringLiteral("Media_Item_ID"), type);
    adapter.writeStringToFile(itemLicenseInfo(), QStringLiteral("LicenseInfo"), type);
    adapter.writeStringToFile(siteKey(), QStringLiteral("Media_Item_Site"), type);
    adapter.writeStringToFile(downloadURL(), QStringLiteral("Media_Item_DownloadURL"), type);
    adapter.writeStringToFile(previewURL(), QStringLiteral("Media_Item_PreviewURL"), type);
    adapter.writeStringToFile(thumbnailURL(), QStringLiteral("Media_Item_ThumbnailURL"), type);
    adapter.writeStringToFile(filePath(), QStringLiteral("Media_Item_File_Path"), type);
    adapter.writeIntToFile(itemType(), QStringLiteral("Media_Item_Type"), type);
    // A download under way is not under way at the next start.
    const int savedState = state() == kDownloading ? kNotDownloaded : state();
    adapter.writeIntToFile(savedState, QStringLiteral("Media_Item_State"), type);
    adapter.writeStringToFile(author(), QStringLiteral("Media_Item_Author"), type);
    adapter.writeStringToFile(description(), QStringLiteral("Media_Item_Description"), type);
    adapter.writeStringToFile(comment(), QStringLiteral("Media_Item_Comment"), type);
    adapter.writeStringToFile(category(), QStringLiteral("Media_Item_Category"), type);
    adapter.writeStringToFile(size(), QStringLiteral("Media_Item_Size"), type);
    adapter.writeFloatToFile(float(rating()), QStringLiteral("Media_Item_Rating"), type);
    adapter.writeStringToFile(dimension(), QStringLiteral("Media_Item_Dimension"), type);
    adapter.writeStringToFile(format(), QStringLiteral("Media_Item_Format"), type);
    adapter.writeDateToFile(dateAdded(), QStringLiteral("Media_Item_Date_Added"), type);
    adapter.writeDateToFile(dateDownloaded(), QStringLiteral("Media_Item_Download_Date"), type);
    const QStringList parents = parentAggregates();
    adapter.writeIntToFile(int(parents.size()), QStringLiteral("Media_Item_Parent_Aggregates_Count"), type);
    for (const QString& key : parents) {
        adapter.createChildNodeForKey(QStringLiteral("Media_Item_Parent_Aggregates"));
        adapter.writeStringToFile(key, QStringLiteral("Aggregate_ParentAggregate_Id"), type);
    }
    adapter.writeBoolToFile(isRestricted(), QStringLiteral("Media_Item_Is_Restricted"), type);
}

namespace {

// The item element's attributes, in the order items are saved.
enum ItemAttribute : std::size_t {
    kTitleAttribute,
    kEditedTitleAttribute,
    kIDAttribute,
    kLicenseAttribute,
    kSiteAttribute,
    kDownloadURLAttribute,
    kPreviewURLAttribute,
    kThumbnailURLAttribute,
    kFilePathAttribute,
    kTypeAttribute,
    kStateAttribute,
    kAuthorAttribute,
    kDescriptionAttribute,
    kCommentAttribute,
    kCategoryAttribute,
    kSizeAttribute,
    kRatingAttribute,
    kDimensionAttribute,
    kFormatAttribute,
    kDateAddedAttribute,
    kDownloadDateAttribute,
    kRestrictedAttribute,
};
constexpr QLatin1String kItemAttributeNames[] = {
    QLatin1String("Media_Item_Title"),
    QLatin1String("Media_Item_Edited_Title"),
    QLatin1String("Media_Item_ID"),
    QLatin1String("LicenseInfo"),
    QLatin1String("Media_Item_Site"),
    QLatin1String("Media_Item_DownloadURL"),
    QLatin1String("Media_Item_PreviewURL"),
    QLatin1String("Media_Item_ThumbnailURL"),
    QLatin1String("Media_Item_File_Path"),
    QLatin1String("Media_Item_Type"),
    QLatin1String("Media_Item_State"),
    QLatin1String("Media_Item_Author"),
    QLatin1String("Media_Item_Description"),
    QLatin1String("Media_Item_Comment"),
    QLatin1String("Media_Item_Category"),
    QLatin1String("Media_Item_Size"),
    QLatin1String("Media_Item_Rating"),
    QLatin1String("Media_Item_Dimension"),
    QLatin1String("Media_Item_Format"),
    QLatin1String("Media_Item_Date_Added"),
    QLatin1String("Media_Item_Download_Date"),
    QLatin1String("Media_Item_Is_Restricted"),
};
static_assert(std::size(kItemAttributeNames) == kRestrictedAttribute + 1);

} // namespace

void QVMediaItem::deserializeWithObject(QVSaveDataConversion& adapter)
{
    // Every attribute in one pass over the element, then kept under one lock: a large library loads one item
    // after another. Repeating values (licence, site, author, category, dimension, format) share one string.
    const QVElementValues values(adapter, kItemAttributeNames);
    QString title = values.string(kTitleAttribute);
    QString titleForDisplay = values.string(kEditedTitleAttribute);
    QString itemID = values.string(kIDAttribute);
    QString licenseInfo = values.sharedString(kLicenseAttribute);
    QString siteKey = values.sharedString(kSiteAttribute);
    QString downloadURL = values.string(kDownloadURLAttribute);
    QString previewURL = values.string(kPreviewURLAttribute);
    QString thumbnailURL = values.string(kThumbnailURLAttribute);
    QString filePath = values.string(kFilePathAttribute);
    const int itemType = values.intValue(kTypeAttribute);
    const int loadedState = values.intValue(kStateAttribute);
    QString author = values.sharedString(kAuthorAttribute);
    QString description = values.string(kDescriptionAttribute);
    QString comment = values.string(kCommentAttribute);
    QString category = values.sharedString(kCategoryAttribute);
    QString size = values.string(kSizeAttribute);
    const float rating = values.floatValue(kRatingAttribute);
    QString dimension = values.sharedString(kDimensionAttribute);
    QString format = values.sharedString(kFormatAttribute);
    QVItemDate dateAdded = values.itemDate(kDateAddedAttribute);
    QVItemDate dateDownloaded = values.itemDate(kDownloadDateAttribute);
    const bool restricted = values.boolValue(kRestrictedAttribute);
    {
        std::lock_guard lock(mFieldLock);
        mTitle = std::move(title);
        mTitleForDisplay = std::move(titleForDisplay);
        mItemID = std::move(itemID);
        mLicenseInfo = std::move(licenseInfo);
        mSiteKey = std::move(siteKey);
        mDownloadURL = std::move(downloadURL);
        mPreviewURL = std::move(previewURL);
        mThumbnailURL = std::move(thumbnailURL);
        mFilePath = std::move(filePath);
        mAuthor = std::move(author);
        mDescription = std::move(description);
        mComment = std::move(comment);
        mCategory = std::move(category);
        mSize = std::move(size);
        mRating = rating;
        mDimension = std::move(dimension);
        mFormat = std::move(format);
        mDateAdded = std::move(dateAdded);
        mDateDownloaded = std::move(dateDownloaded);
    }
    setItemType(itemType);
    // Nothing downloads at load time: an item saved as downloading (or with a state we do not know) is not
    // downloaded, so it can never wait in state 1 for a request that does not exist.
    setState(loadedState >= kNotDownloaded && loadedState <= kViewed && loadedState != kDownloading ? loadedState
                                                                                                    : kNotDownloaded);
    setIsRestricted(restricted);
    // The parents are the element's own parent children, whatever count the file gives: a wrong count must neither
    // take the next item's elements nor make work out of nothing. The cursor ends on the item's element again.
    const XmlNode element = adapter.currentNode();
    for (XmlNode child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (!child.hasName(QLatin1StringView("Media_Item_Parent_Aggregates")))
            continue;
        adapter.setCurrentNode(child);
        const QString key = adapter.getSharedStringValueForKey(QStringLiteral("Aggregate_ParentAggregate_Id"));
        if (!key.isEmpty())
            addParentAggregateWithKey(key);
    }
    adapter.setCurrentNode(element);
}

QVariantMap QVMediaItem::encodeWithCoder() const
{
    return QVariantMap {
        { QStringLiteral("mediaPath"), filePath() },
        { QStringLiteral("Title"), title() },
        { QStringLiteral("SiteKey"), siteKey() },
        { QStringLiteral("ItemID"), itemID() },
        { QStringLiteral("LicenseInfo"), itemLicenseInfo() },
        { QStringLiteral("DownloadURL"), downloadURL() },
        { QStringLiteral("PreviewURL"), previewURL() },
        { QStringLiteral("ThumbnailURL"), thumbnailURL() },
    };
}

void QVMediaItem::initWithCoder(const QVariantMap& coder)
{
    setFilePath(coder.value(QStringLiteral("mediaPath")).toString());
    setTitle(coder.value(QStringLiteral("Title")).toString());
    setSiteKey(coder.value(QStringLiteral("SiteKey")).toString());
    setItemID(coder.value(QStringLiteral("ItemID")).toString());
    setItemLicenseInfo(coder.value(QStringLiteral("LicenseInfo")).toString());
    setDownloadURL(coder.value(QStringLiteral("DownloadURL")).toString());
    setPreviewURL(coder.value(QStringLiteral("PreviewURL")).toString());
    setThumbnailURL(coder.value(QStringLiteral("ThumbnailURL")).toString());
    // "mediaImage" would go to setThumbnailImage, which keeps nothing.
}
