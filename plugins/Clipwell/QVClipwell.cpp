/*
 * Turns listing, search and smart-list requests into addresses of the site's RSS feeds. A delegate
 * made here keeps a pointer back to this object, asks it for the address of its current page, then
 * for the tag names it needs to read the answer. The three address builders share one base, and a
 * smart list is answered as a search. Server, site description and tags all come from the one
 * resource object, which is set up before the constructor body reads it.
 */
#include "plugins/Clipwell/QVClipwell.h"

#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "plugins/Clipwell/QVClipwellDelegate.h"
#include "plugins/Clipwell/QVClipwellLoadTasks.h"
#include "plugins/Clipwell/QVClipwellSmartDelegate.h"
#include "plugins/kit/QVFilterRules.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVSiteResources.h"

#include <QUrl>

namespace {

const QString kBundleName = QStringLiteral("Clipwell.plugin");
const QString kSiteInfoFile = QStringLiteral("Clipwell.plist");
const QString kMediaKeysFile = QStringLiteral("ClipwellMediaKeys.plist");
const QString kHelpPageFile = QStringLiteral("QVDVideos.html");
const QString kWebBase = QStringLiteral("WebBase");

} // namespace

const QString QVClipwell::kServerDefaultsKey = QStringLiteral("ClipwellServer");

QVClipwell::QVClipwell()
    : mResources(kBundleName, kSiteInfoFile, kMediaKeysFile)
{
    // The site-order entry the plug-in once wrote reached no reader (the registry reads the plug-in support
    // folder's list, keyed by site identifier), so it is not written.
    const QVariantMap capability = getSiteInformation().value(QVContract::kSiteCapability).toMap();
    // A missing capability entry gives an empty map and so empty strings here, and the preferences
    // are then left alone.
    const QString siteId = capability.value(QVContract::kSiteURL).toString();
    const QString siteName = capability.value(QVContract::kSiteName).toString();
    if (!siteId.isEmpty() && !siteName.isEmpty())
        QVClipwellLoadTasks::updateSiteNameInPreferences(siteId, siteName);
    QVClipwellLoadTasks::installHelpPage(mResources.resourcePath(kHelpPageFile),
        AppPaths::resourcesDir() + QStringLiteral("/Quorvel Help/") + kHelpPageFile);
}

QVClipwell::~QVClipwell() = default;

QVClipwell* QVClipwell::sharedInstance()
{
    return sharedPrincipalInstance<QVClipwell>();
}

QVariantMap QVClipwell::getSiteInformation()
{
    return mResources.siteInformation();
}

QVariantMap QVClipwell::parsingTags()
{
    return mResources.parsingTags();
}

std::shared_ptr<QVPluginDelegate> QVClipwell::getDelegateForRequest(int requestType)
{
    return siteDelegateForRequest<QVClipwellDelegate, QVClipwellSmartDelegate>(requestType, this);
}

QString QVClipwell::webServer()
{
    return mResources.server(kServerDefaultsKey, kWebBase);
}

// The part common to listings and searches, left open for more parameters: 20 items of page 2 end
// in "&pagelen=20&page=2", to which a listing adds only "&skin=rss".
QString QVClipwell::listingBase(int totalItems, int pageNumber)
{
    return webServer() + QStringLiteral("/posts/?file_type=mov,mpg,mp4,m4v,flv&show_nsfw=0&pagelen=")
        + QString::number(totalItems) + QStringLiteral("&page=") + QString::number(pageNumber);
}

void QVClipwell::getSiteListURLStringTotalItemsPageNumber(QString& output, int totalItems, int pageNumber)
{
    output = listingBase(totalItems, pageNumber) + QStringLiteral("&skin=rss");
}

void QVClipwell::getSearchListURLStringSearchStringTotalItemsPageNumber(
    QString& output, const QString& searchString, int totalItems, int pageNumber)
{
    // Only the search text goes through searchQueryValue, since a raw "&" or "#" in it would end
    // the value early, while the separators around it must stay as they are.
    output = listingBase(totalItems, pageNumber) + QStringLiteral("&search=")
        + QVKitTransport::searchQueryValue(searchString) + QStringLiteral("&skin=rss");
}

void QVClipwell::getSmartListURLStringFilterRulesTotalItemsPageNumber(
    QString& output, const QVariantMap& filterRules, int totalItems, int pageNumber)
{
    // A first rule with the title text "cats" gives the very address a search for "cats" would.
    // Without a title there is nothing to search for, so a caller that must notice this should
    // pass in an empty string.
    const std::optional<QString> title = QVFilterRules::firstRuleTitleText(filterRules);
    if (title)
        getSearchListURLStringSearchStringTotalItemsPageNumber(output, *title, totalItems, pageNumber);
}
