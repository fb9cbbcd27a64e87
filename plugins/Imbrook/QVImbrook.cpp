/*
 * Builds the site's feed addresses from a server and fixed path words, and leaves resource lists
 * and the choice of delegate to the shared kit. The listing address has a fixed path, while
 * searches and smart folders both go through imagesAddress, the latter after their rules are
 * reduced to one text. The server is asked for again at every address built.
 */
#include "plugins/Imbrook/QVImbrook.h"

#include "plugins/Imbrook/QVImbrookDelegate.h"
#include "plugins/Imbrook/QVImbrookQuery.h"
#include "plugins/Imbrook/QVImbrookSmartDelegate.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVSiteResources.h"

namespace {

const QString kBundleName = QStringLiteral("Imbrook.plugin");
const QString kSiteInfoFile = QStringLiteral("Imbrook.plist");
const QString kMediaKeysFile = QStringLiteral("ImbrookMediaKeys.plist");
const QString kFeedBase = QStringLiteral("FeedBase");

const QString kListUrlCategory = QStringLiteral("recent");
const QString kListImageArg = QStringLiteral("images");
const QString kListUrlFeed = QStringLiteral("feed.rss");

} // namespace

const QString QVImbrook::kServerDefaultsKey = QStringLiteral("ImbrookServer");

QVImbrook::QVImbrook()
    : mResources(kBundleName, kSiteInfoFile, kMediaKeysFile)
{
}

QVImbrook::~QVImbrook() = default;

QVImbrook* QVImbrook::sharedInstance()
{
    return sharedPrincipalInstance<QVImbrook>();
}

QVariantMap QVImbrook::getSiteInformation()
{
    return mResources.siteInformation();
}

QVariantMap QVImbrook::parsingTags()
{
    return mResources.parsingTags();
}

std::shared_ptr<QVPluginDelegate> QVImbrook::getDelegateForRequest(int requestType)
{
    // QVImbrookDelegate keeps this pointer without owning it, so the object has to outlive its
    // delegates.
    return siteDelegateForRequest<QVImbrookDelegate, QVImbrookSmartDelegate>(requestType, this);
}

QString QVImbrook::feedServer()
{
    return mResources.server(kServerDefaultsKey, kFeedBase);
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
    // Rules without a title rule give the text "recent" and so the path "images/recent/feed.rss",
    // which differs from the listing's "recent/images/feed.rss".
    output = imagesAddress(QVImbrookQuery::ruleTextForFilterRules(filterRules));
}
