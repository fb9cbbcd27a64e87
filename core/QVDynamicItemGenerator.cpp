#include "core/QVDynamicItemGenerator.h"

#include "core/QVErrorPanelPresenter.h"
#include "core/QVMediaItem.h"
#include "core/QVRequestRouter.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVRequestInfo.h"
#include "platform/Localization.h"
#include "platform/MainThread.h"
#include "platform/Teardown.h"
#include "platform/TextValue.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QVariantList>

#include <mutex>

namespace {

const QString kInvalidPreviewURLKey = QStringLiteral("Invalid_Preview_URL");
const QString kDownloadPreviewURLErrorKey = QStringLiteral("Download_Preview_URL_Error");

QString siteIdFromPreferences()
{
    const QString site = UserDefaults::standardUserDefaults().stringValue(QVDynamicItemGenerator::kSiteIdPreference);
    return site.isEmpty() ? QVDynamicItemGenerator::kDefaultSiteId : site;
}

// The first item dictionary of an answer; empty when the answer holds none.
QVariantMap firstItemOf(const QVariant& data)
{
    if (data.typeId() != QMetaType::QVariantList)
        return {};
    const QVariantList list = data.toList();
    if (list.isEmpty() || list.first().typeId() != QMetaType::QVariantMap)
        return {};
    return list.first().toMap();
}

} // namespace

// The "Responder" of one lookup: answers reach the generator tagged with their lookup, so a late answer of an
// earlier lookup is told apart from the current one.
class QVDynamicItemGenerator::LookupResponder : public QVDelegate {
public:
    LookupResponder(std::weak_ptr<QVDynamicItemGenerator> generator, std::uint64_t lookup)
        : mGenerator(std::move(generator))
        , mLookup(lookup)
    {
    }
    void didStartForRequest(int) override { }
    void didEndWithDataPendingDataRequest(const QVariant& data, int, int requestType) override
    {
        if (const auto generator = mGenerator.lock())
            generator->lookupDidEnd(mLookup, data, requestType);
    }
    void didErrorOccuredRequest(const QVError&, int) override
    {
        if (const auto generator = mGenerator.lock())
            generator->lookupDidFail(mLookup);
    }
    void setPendingMetaDataType(const QVariant&, int) override { }

private:
    const std::weak_ptr<QVDynamicItemGenerator> mGenerator;
    const std::uint64_t mLookup;
};

std::shared_ptr<QVDynamicItemGenerator> QVDynamicItemGenerator::sharedInstance()
{
    // The holder is never freed: the lookup ends in the program's teardown (platform/Teardown.h), where a
    // lookup still waiting is cancelled while the request engine still runs.
    static auto* const shared = new SharedSlot<QVDynamicItemGenerator>();
    static std::once_flag made;
    std::call_once(made, [] {
        auto generator = std::make_shared<QVDynamicItemGenerator>();
        QVDynamicItemLookupInterface::setLookup(generator);
        shared->set(std::move(generator));
        Teardown::add([] {
            if (const std::shared_ptr<QVDynamicItemLookupInterface> lookup = QVDynamicItemLookupInterface::lookup();
                lookup && lookup == shared->get())
                QVDynamicItemLookupInterface::setLookup(nullptr);
            shared->set(nullptr);
        });
    });
    return shared->get();
}

QVDynamicItemGenerator::QVDynamicItemGenerator(const QString& siteId)
    : mSiteId(siteId.isEmpty() ? siteIdFromPreferences() : siteId)
    , mRequest(std::make_shared<QVRequest>())
{
}

QVDynamicItemGenerator::~QVDynamicItemGenerator()
{
    // A lookup still waiting for its answer would work for nobody (its responder holds this lookup weakly).
    if (mRequest && !mAnswered)
        mRequest->cancelRequest();
}

void QVDynamicItemGenerator::downloadPreviewURL(const QString& previewURL, const QString& videoID)
{
    const auto info = std::make_shared<QVRequestInfo>();
    info->setValue(QVContract::kSiteId, mSiteId);
    info->setValue(QVContract::kMediaId, videoID);
    info->setValue(QVContract::kResultCountKey, 1);

    QVRequestPtr request;
    QVRequestPtr superseded;
    std::shared_ptr<QVRequestRouter> router;
    std::uint64_t lookup = 0;
    {
        std::lock_guard lock(mLock);
        mUserPreviewURL = previewURL;
        // The one request is reused, unless the previous lookup still waits with it: that one is cancelled
        // and the new lookup gets a request of its own, or it would be refused as already queued.
        if (mRequest->isQueued()) {
            superseded = mRequest;
            mRequest = std::make_shared<QVRequest>();
        }
        request = mRequest;
        lookup = ++mLookup;
        mAnswered = false;
        info->setResponder(std::make_shared<LookupResponder>(weak_from_this(), lookup));
        router = mRouter ? mRouter : QVMediaItem::requestRouter();
    }
    if (superseded)
        superseded->cancelRequest();

    request->setRequestType(QVContract::kRequestSingleVideo);
    request->setRequestInfo(info);
    // A binding left from the previous lookup must not run again when no plug-in serves the site now.
    request->setDelegate(nullptr);
    if (router)
        router->processRequest(request);
    // Without a plug-in serving the site the request would never be answered, and the menu entry would stay
    // disabled for good: that is a failed lookup.
    if (!router || !request->delegate() || !router->addRequestToPool(request)) {
        if (takeAnswer(lookup))
            showLookupErrorLater();
    }
}

void QVDynamicItemGenerator::didEndWithDataPendingDataRequest(const QVariant& data, int, int requestType)
{
    lookupDidEnd(currentLookup(), data, requestType);
}

void QVDynamicItemGenerator::didErrorOccuredRequest(const QVError&, int)
{
    lookupDidFail(currentLookup());
}

std::uint64_t QVDynamicItemGenerator::currentLookup() const
{
    std::lock_guard lock(mLock);
    return mLookup;
}

bool QVDynamicItemGenerator::takeAnswer(std::uint64_t lookup)
{
    std::lock_guard lock(mLock);
    if (lookup != mLookup || mAnswered)
        return false;
    mAnswered = true;
    return true;
}

void QVDynamicItemGenerator::lookupDidEnd(std::uint64_t lookup, const QVariant& data, int requestType)
{
    if (!takeAnswer(lookup))
        return;
    QVariantMap info = firstItemOf(data);
    const QString itemID = info.value(QVContract::kMediaId).toString();
    // An answer without a video (an empty list, no identifier) is a link that names none: shown as a failed
    // lookup, so the menu entry comes back.
    if (itemID.isEmpty()) {
        showLookupErrorLater();
        return;
    }

    ItemFinder finder;
    {
        std::lock_guard lock(mLock);
        finder = mItemFinder;
    }
    std::shared_ptr<QVMediaItem> item
        = finder ? finder(itemID, int(TextValue::intValue(info.value(QVContract::kMediaType)))) : nullptr;
    info.insert(QVContract::kMediaType, int(QVMediaItem::kVideoItem));
    info.insert(kRequestTypeKey, requestType);

    if (item) {
        const int state = item->state();
        if (state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed) {
            // Nothing will be downloaded, so no download's end would ever enable the menu entry again.
            {
                std::lock_guard lock(mLock);
                mItem = item;
            }
            const std::weak_ptr<QVDynamicItemGenerator> self = weak_from_this();
            MainThread::post([self] {
                if (const auto generator = self.lock())
                    generator->setDisplayItem(true);
            });
            return;
        }
        item->addParentAggregateWithKey(kErrorHandlingMarker);
    } else {
        item = createItemFromInfo(info);
    }
    {
        std::lock_guard lock(mLock);
        mItem = item;
    }
    if (item->state() == QVMediaItem::kNotDownloaded)
        item->download();
}

void QVDynamicItemGenerator::lookupDidFail(std::uint64_t lookup)
{
    if (takeAnswer(lookup))
        showLookupErrorLater();
}

void QVDynamicItemGenerator::showLookupErrorLater()
{
    const std::weak_ptr<QVDynamicItemGenerator> self = weak_from_this();
    MainThread::post([self] {
        if (const auto generator = self.lock())
            generator->showLookupError();
    });
}

void QVDynamicItemGenerator::showLookupError()
{
    const QString format = Localization::string(kInvalidPreviewURLKey);
    // One argument only, so a "%1" inside the pasted link is not filled in turn.
    displayErrorWindow(format.contains(QStringLiteral("%1")) ? format.arg(userPreviewURL()) : format);
}

void QVDynamicItemGenerator::errorOccuredInDynamicItem(const std::shared_ptr<QVMediaItem>&)
{
    displayErrorWindow(Localization::string(kDownloadPreviewURLErrorKey) + QStringLiteral(" : ") + userPreviewURL());
}

void QVDynamicItemGenerator::displayErrorWindow(const QString& text)
{
    std::shared_ptr<QVErrorPanelPresenter> presenter;
    {
        std::lock_guard lock(mLock);
        presenter = mPresenter;
        mLastErrorText = text;
        mUserPreviewURL.clear();
    }
    if (presenter)
        presenter->showErrorText(text);
    setDisplayItem(true);
}

void QVDynamicItemGenerator::orderOutErrorWindow()
{
    std::shared_ptr<QVErrorPanelPresenter> presenter;
    {
        std::lock_guard lock(mLock);
        presenter = mPresenter;
    }
    if (presenter && presenter->isErrorPanelShown())
        presenter->hideErrorPanel();
}

QString QVDynamicItemGenerator::lastErrorText() const
{
    std::lock_guard lock(mLock);
    return mLastErrorText;
}

std::shared_ptr<QVVideoItem> QVDynamicItemGenerator::createItemFromInfo(const QVariantMap& info) const
{
    using namespace QVContract;
    auto item = std::make_shared<QVVideoItem>();
    item->setPlayTime(info.value(kMediaPlaytime).toString());
    item->setAuthor(info.value(kMediaAuthor).toString());
    item->setDescription(info.value(kMediaDescription).toString());
    item->setComment(info.value(kMediaComment).toString());
    item->setCategory(info.value(kMediaCategory).toString());
    item->setSize(info.value(kMediaFileSize).toString());
    item->setRating(double(TextValue::intValue(info.value(kMediaRating))));
    item->setDateAdded(info.value(kMediaDateAdded).toDateTime());
    if (const QVariant pluginData = info.value(kPluginData); pluginData.isValid())
        item->setDownloadURLInfo(pluginData);
    item->setDimension(info.value(kMediaDimension).toString());
    item->setFormat(info.value(kMediaFormat).toString());
    item->setItemType(int(TextValue::intValue(info.value(kMediaType))));
    const QString title = info.value(kMediaTitle).toString();
    item->setTitle(title);
    item->setTitleForDisplay(title);
    item->setDownloadURL(info.value(kMediaDownloadUrl).toString());
    item->setPreviewURL(info.value(kMediaPreviewUrl).toString());
    item->setThumbnailURL(info.value(kMediaThumbnailUrl).toString());
    item->setItemID(info.value(kMediaId).toString());
    item->setItemLicenseInfo(info.value(kMediaLicense).toString());
    item->setState(QVMediaItem::kNotDownloaded);
    item->setParentAggregates({ kErrorHandlingMarker });
    item->setSiteKey(mSiteId);
    item->capSiteTexts();
    return item;
}

void QVDynamicItemGenerator::itemRemovedFromParent()
{
    std::lock_guard lock(mLock);
    mItem.reset();
}

std::shared_ptr<QVMediaItem> QVDynamicItemGenerator::currentItem() const
{
    std::lock_guard lock(mLock);
    return mItem;
}

QString QVDynamicItemGenerator::userPreviewURL() const
{
    std::lock_guard lock(mLock);
    return mUserPreviewURL;
}

void QVDynamicItemGenerator::setErrorPresenter(std::shared_ptr<QVErrorPanelPresenter> presenter)
{
    std::lock_guard lock(mLock);
    mPresenter = std::move(presenter);
}

void QVDynamicItemGenerator::setItemFinder(ItemFinder finder)
{
    std::lock_guard lock(mLock);
    mItemFinder = std::move(finder);
}

void QVDynamicItemGenerator::setRequestRouter(std::shared_ptr<QVRequestRouter> router)
{
    std::lock_guard lock(mLock);
    mRouter = std::move(router);
}
