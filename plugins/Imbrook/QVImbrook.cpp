#include "plugins/Imbrook/QVImbrook.h"

#include "core/QVPluginContract.h"
#include "plugins/Imbrook/QVImbrookDelegate.h"
#include "plugins/Imbrook/QVImbrookQuery.h"
#include "plugins/Imbrook/QVImbrookSmartDelegate.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVPluginResources.h"
#include "plugins/kit/QVThumbnailDelegate.h"

// The plug-in loader's factory (generated for Q_PLUGIN_METADATA): it makes the principal object once and
// answers that object at every later call.
extern "C" QObject* qt_plugin_instance();

namespace {

const QString kBundleName = QStringLiteral("Imbrook.plugin");
const QString kSiteInfoFile = QStringLiteral("Imbrook.plist");
const QString kMediaKeysFile = QStringLiteral("ImbrookMediaKeys.plist");
const QString kServers = QStringLiteral("Servers");
const QString kFeedBase = QStringLiteral("FeedBase");

const QString kListUrlCategory = QStringLiteral("recent");
const QString kListImageArg = QStringLiteral("images");
const QString kListUrlFeed = QStringLiteral("feed.rss");

// Where the bundle's code lies, for finding its Resources folder.
void codeMarker() { }

} // namespace

const QString QVImbrook::kServerDefaultsKey = QStringLiteral("ImbrookServer");

QVImbrook::QVImbrook()
    : mResourcesDir(QVPluginResources::resourcesDir(reinterpret_cast<const void*>(&codeMarker), kBundleName))
{
}

QVImbrook::~QVImbrook() = default;

QVImbrook* QVImbrook::sharedInstance()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    return qobject_cast<QVImbrook*>(qt_plugin_instance());
}

QString QVImbrook::resourcePath(const QString& fileName) const
{
    return mResourcesDir + QLatin1Char('/') + fileName;
}

QVariantMap QVImbrook::getSiteInformation()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mSiteInfo)
        mSiteInfo = QVPluginResources::readDictionary(resourcePath(kSiteInfoFile));
    if (!mSiteInfo)
        return {};
    QVariantMap info = *mSiteInfo;
    info.remove(kServers); // ours, not part of the site's description
    return info;
}

QVariantMap QVImbrook::parsingTags()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mXMLTags)
        mXMLTags = QVPluginResources::readDictionary(resourcePath(kMediaKeysFile));
    return mXMLTags ? *mXMLTags : QVariantMap();
}

std::shared_ptr<QVPluginDelegate> QVImbrook::getDelegateForRequest(int requestType)
{
    switch (requestType) {
    case QVContract::kRequestSiteListing:
        return std::make_shared<QVImbrookDelegate>(this);
    case QVContract::kRequestSearch:
    case QVContract::kRequestSmartFolderQuery:
        return std::make_shared<QVImbrookSmartDelegate>(this);
    case QVContract::kRequestDownload:
        return std::make_shared<QVDownloadDelegate>();
    case QVContract::kRequestThumbnail:
        return std::make_shared<QVThumbnailDelegate>();
    default:
        return nullptr;
    }
}

QString QVImbrook::feedServer()
{
    QString fallback;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mSiteInfo)
            mSiteInfo = QVPluginResources::readDictionary(resourcePath(kSiteInfoFile));
        if (mSiteInfo)
            fallback = mSiteInfo->value(kServers).toMap().value(kFeedBase).toString();
    }
    return QVPluginResources::serverSetting(kServerDefaultsKey, fallback);
}

QString QVImbrook::imagesAddress(const QString& text)
{
    // The text stands as one path segment; one that cannot stand safely gives no address at all.
    const QString segment = QVImbrookQuery::pathSegmentForText(text);
    if (segment.isEmpty())
        return {};
    return QStringLiteral("%1/%2/%3/%4").arg(feedServer(), kListImageArg, segment, kListUrlFeed);
}

void QVImbrook::getSiteListURLStringTotalItems(QString& output, int totalItems)
{
    Q_UNUSED(totalItems);
    output = QStringLiteral("%1/%2/%3/%4").arg(feedServer(), kListUrlCategory, kListImageArg, kListUrlFeed);
}

void QVImbrook::getSearchListURLStringSearchStringTotalItems(
    QString& output, const QString& searchString, int totalItems)
{
    Q_UNUSED(totalItems);
    output = imagesAddress(searchString);
}

void QVImbrook::getSmartListURLStringFilterRulesTotalItems(
    QString& output, const QVariantMap& filterRules, int totalItems)
{
    Q_UNUSED(totalItems);
    output = imagesAddress(QVImbrookQuery::ruleTextForFilterRules(filterRules));
}
