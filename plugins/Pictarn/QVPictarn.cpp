/*
 * Builds the feed addresses from configurable servers and checks the constants from which
 * full-size photo addresses are made. Each address starts from a setting that is looked up at the
 * time of the call, so nothing is cached here. A setting that fails its check becomes an empty
 * string, and the address builders pass that emptiness on instead of returning half an address.
 * The smart-folder builder reduces its rules to a title text and then goes through the search
 * builder.
 */
#include "plugins/Pictarn/QVPictarn.h"

#include "platform/UserDefaults.h"
#include "plugins/Pictarn/QVPictarnDelegate.h"
#include "plugins/Pictarn/QVPictarnSmartDelegate.h"
#include "plugins/kit/QVFilterRules.h"
#include "plugins/kit/QVKitTransport.h"
#include "plugins/kit/QVSiteDelegates.h"
#include "plugins/kit/QVSiteResources.h"

#include <QUrl>

namespace {

const QString kBundleName = QStringLiteral("Pictarn.plugin");
const QString kSiteInfoFile = QStringLiteral("Pictarn.plist");
const QString kMediaKeysFile = QStringLiteral("PictarnMediaKeys.plist");

const QString kListPath = QStringLiteral("/rss?type=newPhotos");
// Ends in the open parameter, so the encoded search text is appended directly.
const QString kSearchPath = QStringLiteral("/scripts/openSearch.cgi?searchTerms=");

// Text that goes into an address: not empty, no white space, no control character.
bool isAddressText(const QString& text)
{
    if (text.isEmpty())
        return false;
    // One bad character rejects the whole text; nothing is trimmed, so a trailing line break in a
    // setting makes it unusable.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Together they make http(s) addresses with a host, whatever token and path go between and after them.
bool isFullSizeServer(const QVPictarnAddresses::FullSizeServer& server)
{
    if (!isAddressText(server.thumbnailMarker) || !isAddressText(server.prefix) || !isAddressText(server.part))
        return false;
    // The sample puts 40 where the server token goes and adds a typical photo path, because the
    // prefix and the part are only fragments and cannot be parsed as addresses alone. Strict mode
    // reports malformed text instead of repairing it. The user-info test matters because an "@" in
    // the fragments would turn the text before it into a user name and move the host.
    const QUrl sample(
        server.prefix + QStringLiteral("40") + server.part + QStringLiteral("1/2/3_ph.jpg"), QUrl::StrictMode);
    return sample.isValid() && !sample.host().isEmpty() && sample.userInfo().isEmpty()
        && (sample.scheme() == QLatin1String("http") || sample.scheme() == QLatin1String("https"));
}

} // namespace

const QString QVPictarn::kMainServerKey = QStringLiteral("PictarnMainServer");
const QString QVPictarn::kCommunityServerKey = QStringLiteral("PictarnCommunityServer");
const QString QVPictarn::kImageMarkerKey = QStringLiteral("PictarnImageMarker");
const QString QVPictarn::kFullPrefixKey = QStringLiteral("PictarnFullPrefix");
const QString QVPictarn::kFullSuffixKey = QStringLiteral("PictarnFullSuffix");

QVPictarn::QVPictarn()
    : mResources(kBundleName, kSiteInfoFile, kMediaKeysFile)
{
}

QVPictarn::~QVPictarn() = default;

QVPictarn* QVPictarn::sharedInstance()
{
    return sharedPrincipalInstance<QVPictarn>();
}

QVariantMap QVPictarn::getSiteInformation()
{
    return mResources.siteInformation();
}

QVariantMap QVPictarn::parsingTags()
{
    return mResources.parsingTags();
}

std::shared_ptr<QVPluginDelegate> QVPictarn::getDelegateForRequest(int requestType)
{
    return siteDelegateForRequest<QVPictarnDelegate, QVPictarnSmartDelegate>(requestType, this);
}

template <typename Valid> QString QVPictarn::setting(const QString& defaultsKey, const QString& name, Valid valid)
{
    QString configured = UserDefaults::standardUserDefaults().stringValue(defaultsKey);
    // An unset key and a rejected value take the same way to the resource list, and the fallback
    // has to pass the same test.
    if (valid(configured))
        return configured;
    const QString fallback = mResources.serversEntry(name);
    return valid(fallback) ? fallback : QString();
}

QString QVPictarn::listUrl()
{
    const QString main = mResources.server(kMainServerKey, QStringLiteral("MainBase"));
    // Without this test an empty server would give a bare path, which callers could not tell from
    // a real address by checking for emptiness.
    return main.isEmpty() ? QString() : main + kListPath;
}

QString QVPictarn::searchUrl()
{
    const QString community = mResources.server(kCommunityServerKey, QStringLiteral("CommunityBase"));
    return community.isEmpty() ? QString() : community + kSearchPath;
}

QVPictarnAddresses::FullSizeServer QVPictarn::fullSizeServer()
{
    QVPictarnAddresses::FullSizeServer server;
    // Each constant falls back on its own, so the three can come from different sources; only the
    // combination is tested for scheme and host. An overriding prefix with the scheme ftp passes
    // isAddressText, then fails the combined test, and the result is three empty strings, not the
    // listed prefix.
    server.thumbnailMarker = setting(kImageMarkerKey, QStringLiteral("ImageMarker"), isAddressText);
    server.prefix = setting(kFullPrefixKey, QStringLiteral("FullPrefix"), isAddressText);
    server.part = setting(kFullSuffixKey, QStringLiteral("FullSuffix"), isAddressText);
    // Photos are fetched from wherever these addresses point: better none than one of an unforeseen kind.
    if (!isFullSizeServer(server))
        return {};
    return server;
}

void QVPictarn::getSiteListURLString(QString& output)
{
    output = listUrl();
}

void QVPictarn::getSearchListURLStringSearchString(QString& output, const QString& searchString)
{
    const QString base = searchUrl();
    output = base.isEmpty() ? QString() : base + QVKitTransport::searchQueryValue(searchString);
}

void QVPictarn::getSmartListURLStringFilterRules(QString& output, const QVariantMap& filterRules)
{
    const std::optional<QString> title = QVFilterRules::firstRuleTitleText(filterRules);
    // The caller has to pass an empty string if it wants to recognise a folder without a usable
    // title rule.
    if (title)
        getSearchListURLStringSearchString(output, *title);
}
