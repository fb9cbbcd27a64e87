/*
 * Supplies what a request to this site needs before anything is fetched: the settings, the account
 * name, the feed addresses and the delegate that runs the request. Settings are looked up when an
 * address or account is built, with the user defaults placed before the resource list. A listing
 * first completes its user name here, then asks for the album list address and takes the shared
 * service. Smart folders go through the search builder, so both kinds of search fold and page
 * alike.
 */
#include "plugins/Albumora/QVAlbumora.h"

#include "platform/UserDefaults.h"
#include "plugins/Albumora/QVAlbumoraDelegate.h"
#include "plugins/Albumora/QVAlbumoraDownloadDelegate.h"
#include "plugins/Albumora/QVAlbumoraSmartDelegate.h"
#include "plugins/Albumora/client/AlbumoraQuery.h"
#include "plugins/kit/QVFilterRules.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVSiteResources.h"
#include "plugins/kit/StringComparison.h"

#include <QRegularExpression>

namespace {

const QString kBundleName = QStringLiteral("Albumora.plugin");
const QString kSiteInfoFile = QStringLiteral("Albumora.plist");
const QString kFeedBase = QStringLiteral("FeedBase");
const QString kMailDomain = QStringLiteral("MailDomain");

// Letters and digits at both ends, dots and hyphens only in between; one character is enough.
// "photos.example" passes, "photos.example/" and "-photos" do not.
bool isDomainName(const QString& text)
{
    static const QRegularExpression kDomain(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return kDomain.match(text).hasMatch();
}

} // namespace

const QString QVAlbumora::kServerDefaultsKey = QStringLiteral("AlbumoraServer");
const QString QVAlbumora::kMailDomainDefaultsKey = QStringLiteral("AlbumoraMailDomain");
const QString QVAlbumora::kUserAgent = QStringLiteral("AlbumoraPlugin");

QVAlbumora::QVAlbumora()
    : mResources(kBundleName, kSiteInfoFile)
{
    // Both settings are made before webService() can hand the service out, so no fetch starts
    // without them.
    mService.setUserAgent(kUserAgent);
    mService.setServiceShouldCacheDatedData(true);
}

QVAlbumora::~QVAlbumora() = default;

QVAlbumora* QVAlbumora::sharedInstance()
{
    return sharedPrincipalInstance<QVAlbumora>();
}

QVariantMap QVAlbumora::getSiteInformation()
{
    return mResources.siteInformation();
}

std::shared_ptr<QVPluginDelegate> QVAlbumora::getDelegateForRequest(int requestType)
{
    return siteDelegateForRequest<QVAlbumoraDelegate, QVAlbumoraSmartDelegate, QVAlbumoraDownloadDelegate>(
        requestType, this);
}

QString QVAlbumora::feedServer()
{
    return mResources.server(kServerDefaultsKey, kFeedBase);
}

QString QVAlbumora::mailDomain()
{
    // A setting that fails the test after trimming is dropped whole, not repaired, and the
    // resource list's entry must pass the same test.
    QString configured = UserDefaults::standardUserDefaults().stringValue(kMailDomainDefaultsKey).trimmed();
    if (isDomainName(configured))
        return configured;
    const QString fallback = mResources.serversEntry(kMailDomain).trimmed();
    return isDomainName(fallback) ? fallback : QString();
}

QString QVAlbumora::accountIdForUserName(const QString& userName)
{
    if (userName.isEmpty() || userName.contains(QLatin1Char('@')))
        return userName;
    return userName + QLatin1Char('@') + mailDomain();
}

void QVAlbumora::getSiteListURLStringUserName(QString& output, const QString& userName)
{
    output = albumora::Query::albumListFeedUrl(feedServer(), userName).toString(QUrl::FullyEncoded);
}

void QVAlbumora::getSearchListURLStringSearchStringTotalItemsPageOffset(
    QString& output, const QString& searchString, int totalItems, int pageOffset)
{
    QString folded;
    StringComparison::modifyForSearchCriteria(searchString, folded);
    output = albumora::Query::photoSearchFeedUrl(feedServer(), folded, totalItems, pageOffset)
                 .toString(QUrl::FullyEncoded);
}

void QVAlbumora::getSmartListURLStringFilterRulesTotalItemsPageOffset(
    QString& output, const QVariantMap& filterRules, int totalItems, int pageOffset)
{
    // No title means no write at all, so a caller that reuses a string must clear it first to tell
    // the two outcomes apart.
    const std::optional<QString> title = QVFilterRules::firstRuleTitleText(filterRules);
    if (title)
        getSearchListURLStringSearchStringTotalItemsPageOffset(output, *title, totalItems, pageOffset);
}
