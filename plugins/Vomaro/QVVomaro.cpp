#include "plugins/Vomaro/QVVomaro.h"

#include "core/QVPluginContract.h"
#include "plugins/Vomaro/QVVomaroDelegate.h"
#include "plugins/Vomaro/QVVomaroDownloadDelegate.h"
#include "plugins/Vomaro/QVVomaroRules.h"
#include "plugins/Vomaro/QVVomaroSmartDelegate.h"
#include "plugins/kit/QVPluginResources.h"
#include "plugins/kit/QVThumbnailDelegate.h"
#include "plugins/kit/StringComparison.h"

#include <QUrl>

// The plug-in loader's factory (generated for Q_PLUGIN_METADATA): it makes the principal object once and
// answers that object at every later call.
extern "C" QObject* qt_plugin_instance();

namespace {

const QString kBundleName = QStringLiteral("Vomaro.plugin");
const QString kSiteInfoFile = QStringLiteral("Vomaro.plist");
const QString kMediaKeysFile = QStringLiteral("VomaroMediaKeys.plist");
const QString kServers = QStringLiteral("Servers");
const QString kWebBase = QStringLiteral("WebBase");
const QString kImageBase = QStringLiteral("ImageBase");
const QString kDeveloperId = QStringLiteral("DeveloperId");

// Where the bundle's code lies, for finding its Resources folder.
void codeMarker() { }

} // namespace

const QString QVVomaro::kWebServerDefaultsKey = QStringLiteral("VomaroWebServer");
const QString QVVomaro::kImageServerDefaultsKey = QStringLiteral("VomaroImageServer");
const char QVVomaro::kDeveloperIdEnvironment[] = "QUORVEL_VOMARO_DEVELOPER_ID";

QVVomaro::QVVomaro()
    : mResourcesDir(QVPluginResources::resourcesDir(reinterpret_cast<const void*>(&codeMarker), kBundleName))
{
}

QVVomaro::~QVVomaro() = default;

QVVomaro* QVVomaro::sharedInstance()
{
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    return qobject_cast<QVVomaro*>(qt_plugin_instance());
}

QString QVVomaro::resourcePath(const QString& fileName) const
{
    return mResourcesDir + QLatin1Char('/') + fileName;
}

std::optional<QVariantMap> QVVomaro::siteInfoLocked()
{
    if (!mSiteInfo)
        mSiteInfo = QVPluginResources::readDictionary(resourcePath(kSiteInfoFile));
    return mSiteInfo;
}

QVariantMap QVVomaro::getSiteInformation()
{
    std::lock_guard<std::mutex> guard(mLock);
    const std::optional<QVariantMap> info = siteInfoLocked();
    if (!info)
        return {};
    QVariantMap described = *info;
    // Ours, not part of the site's description; and the application keeps and shows what it gets here, where a
    // credential has no place.
    described.remove(kServers);
    described.remove(kDeveloperId);
    return described;
}

QVariantMap QVVomaro::parsingTags()
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mXMLTags)
        mXMLTags = QVPluginResources::readDictionary(resourcePath(kMediaKeysFile));
    return mXMLTags ? *mXMLTags : QVariantMap();
}

std::shared_ptr<QVPluginDelegate> QVVomaro::getDelegateForRequest(int requestType)
{
    switch (requestType) {
    case QVContract::kRequestSiteListing:
        return std::make_shared<QVVomaroDelegate>(this);
    case QVContract::kRequestSearch:
    case QVContract::kRequestSmartFolderQuery:
        return std::make_shared<QVVomaroSmartDelegate>(this);
    case QVContract::kRequestDownload:
        return std::make_shared<QVVomaroDownloadDelegate>();
    case QVContract::kRequestThumbnail:
        return std::make_shared<QVThumbnailDelegate>();
    default:
        return nullptr;
    }
}

QString QVVomaro::getDeveloperId()
{
    // The environment wins, so that a deployment can use its own key without editing the bundle.
    const QString overridden = qEnvironmentVariable(kDeveloperIdEnvironment);
    if (!overridden.isEmpty())
        return overridden;
    std::lock_guard<std::mutex> guard(mLock);
    const std::optional<QVariantMap> info = siteInfoLocked();
    return info ? info->value(kDeveloperId).toString() : QString();
}

QString QVVomaro::serverFallback(const QString& key)
{
    std::lock_guard<std::mutex> guard(mLock);
    const std::optional<QVariantMap> info = siteInfoLocked();
    return info ? info->value(kServers).toMap().value(key).toString() : QString();
}

QString QVVomaro::webServer()
{
    return QVPluginResources::serverSetting(kWebServerDefaultsKey, serverFallback(kWebBase));
}

QString QVVomaro::imageServer()
{
    return QVPluginResources::serverSetting(kImageServerDefaultsKey, serverFallback(kImageBase));
}

QString QVVomaro::addressBase(int totalItems, int offset)
{
    // The key is a value like any other: whatever it holds, it stays one query value.
    return webServer() + QStringLiteral("/rest/v2/execute.xml?method=vomaro.search.search&apiKey=")
        + QString::fromLatin1(QUrl::toPercentEncoding(getDeveloperId()))
        + QStringLiteral("&type=video&contentSource=Vomaro&maxResults=") + QString::number(totalItems)
        + QStringLiteral("&offset=") + QString::number(offset);
}

QString QVVomaro::searchQueryValue(const QString& searchString)
{
    QString folded;
    StringComparison::modifyForSearchCriteria(searchString, folded);
    // The user's text must not change the request: "#" would cut the query, "&" and "=" add parameters, "%" make
    // escapes. Everything but unreserved characters and the "+" of the fold is escaped as UTF-8.
    return QString::fromLatin1(QUrl::toPercentEncoding(folded, QByteArrayLiteral("+")));
}

void QVVomaro::getSiteListURLStringTotalItemsPageNumber(QString& output, int totalItems, int pageNumber)
{
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&range=week&sort=most+popular");
}

void QVVomaro::getSearchListURLStringSearchStringTotalItemsPageNumber(
    QString& output, const QString& searchString, int totalItems, int pageNumber)
{
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&query=") + searchQueryValue(searchString);
}

void QVVomaro::getSmartListURLStringFilterRulesTotalItemsPageNumber(
    QString& output, const QVariantMap& filterRules, int totalItems, int pageNumber)
{
    const QString text = QVVomaroRules::lastTitleRuleText(filterRules);
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&query=")
        + (text.isEmpty() ? QString() : searchQueryValue(text));
}
