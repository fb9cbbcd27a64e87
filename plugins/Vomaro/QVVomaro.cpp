/*
 * Builds the site's three request addresses and looks up the settings they need. The listing, the
 * search and the smart folder share one front part from addressBase and differ only in the
 * parameters added after it. The web server and the developer key are looked up again for each
 * address, so no copy of either is held in a member of this class.
 */
#include "plugins/Vomaro/QVVomaro.h"

#include "plugins/Vomaro/QVVomaroDelegate.h"
#include "plugins/Vomaro/QVVomaroDownloadDelegate.h"
#include "plugins/Vomaro/QVVomaroRules.h"
#include "plugins/Vomaro/QVVomaroSmartDelegate.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVSiteResources.h"

#include <QUrl>

namespace {

const QString kBundleName = QStringLiteral("Vomaro.plugin");
const QString kSiteInfoFile = QStringLiteral("Vomaro.plist");
const QString kMediaKeysFile = QStringLiteral("VomaroMediaKeys.plist");
const QString kWebBase = QStringLiteral("WebBase");
const QString kImageBase = QStringLiteral("ImageBase");
// Names the entry in two places: getDeveloperId reads it and getSiteInformation leaves it out.
// Both have to use the same name, or the key would reach the application.
const QString kDeveloperId = QStringLiteral("DeveloperId");

} // namespace

const QString QVVomaro::kWebServerDefaultsKey = QStringLiteral("VomaroWebServer");
const QString QVVomaro::kImageServerDefaultsKey = QStringLiteral("VomaroImageServer");
const char QVVomaro::kDeveloperIdEnvironment[] = "QUORVEL_VOMARO_DEVELOPER_ID";

QVVomaro::QVVomaro()
    : mResources(kBundleName, kSiteInfoFile, kMediaKeysFile)
{
}

QVVomaro::~QVVomaro() = default;

QVVomaro* QVVomaro::sharedInstance()
{
    return sharedPrincipalInstance<QVVomaro>();
}

QVariantMap QVVomaro::getSiteInformation()
{
    // The application keeps and shows what it gets here, where a credential has no place.
    return mResources.siteInformation({ kDeveloperId });
}

QVariantMap QVVomaro::parsingTags()
{
    return mResources.parsingTags();
}

std::shared_ptr<QVPluginDelegate> QVVomaro::getDelegateForRequest(int requestType)
{
    return siteDelegateForRequest<QVVomaroDelegate, QVVomaroSmartDelegate, QVVomaroDownloadDelegate>(requestType, this);
}

QString QVVomaro::getDeveloperId()
{
    // The environment wins, so that a deployment can use its own key without editing the bundle.
    QString overridden = qEnvironmentVariable(kDeveloperIdEnvironment);
    // An unset variable and one set to nothing both read as empty, so either falls back to the
    // bundle's entry.
    if (!overridden.isEmpty())
        return overridden;
    return mResources.siteInfoValue(kDeveloperId).toString();
}

QString QVVomaro::webServer()
{
    return mResources.server(kWebServerDefaultsKey, kWebBase);
}

QString QVVomaro::imageServer()
{
    return mResources.server(kImageServerDefaultsKey, kImageBase);
}

// The result ends with the offset, so callers append further parameters starting with "&". Twenty
// items from offset 40 give "maxResults=20&offset=40". Percent-encoding turns a key such as "a&b"
// into "a%26b", which cannot open another parameter.
QString QVVomaro::addressBase(int totalItems, int offset)
{
    // The key is a value like any other: whatever it holds, it stays one query value.
    return webServer() + QStringLiteral("/rest/v2/execute.xml?method=vomaro.search.search&apiKey=")
        + QString::fromLatin1(QUrl::toPercentEncoding(getDeveloperId()))
        + QStringLiteral("&type=video&contentSource=Vomaro&maxResults=") + QString::number(totalItems)
        + QStringLiteral("&offset=") + QString::number(offset);
}

void QVVomaro::getSiteListURLStringTotalItemsPageNumber(QString& output, int totalItems, int pageNumber)
{
    // pageNumber goes in unchanged as the item offset, so the third page of twenty items is asked
    // for with 40, not with 2.
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&range=week&sort=most+popular");
}

void QVVomaro::getSearchListURLStringSearchStringTotalItemsPageNumber(
    QString& output, const QString& searchString, int totalItems, int pageNumber)
{
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&query=")
        + QVKitTransport::searchQueryValue(searchString);
}

void QVVomaro::getSmartListURLStringFilterRulesTotalItemsPageNumber(
    QString& output, const QVariantMap& filterRules, int totalItems, int pageNumber)
{
    // Rules that are not title rules leave no trace in the address. Without a title text the query
    // parameter is still sent, with no value, so the address keeps the same form and the output is
    // replaced in either case.
    const QString text = QVVomaroRules::lastTitleRuleText(filterRules);
    output = addressBase(totalItems, pageNumber) + QStringLiteral("&query=")
        + (text.isEmpty() ? QString() : QVKitTransport::searchQueryValue(text));
}
