#pragma once

#include "core/contract/QVPluginInterface.h"
#include "plugins/Pictarn/QVPictarnAddresses.h"
#include "plugins/kit/QVSiteResources.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The principal class of the Pictarn plug-in, a photo site with an RSS feed of new photos and an open-search
// feed. Neither address carries a page: one fetch gives the whole feed (the delegates hand it out in slices).
// It describes the site, hands out a fresh delegate per request, builds the feed addresses, knows the address
// constants of the full-size photos and gives the delegates the media-key list.
//
// One object per process: the plug-in loader makes it, and sharedInstance() answers that same object. The
// site's identifier ("SiteURL") is fixed. Its servers are settings: the resource list's "Servers" dictionary,
// each entry overridden by a user-defaults key (tests, the demo):
//   "MainBase"      "PictarnMainServer"       main web server; the listing is MainBase + "/rss?type=newPhotos"
//   "CommunityBase" "PictarnCommunityServer"  the search is CommunityBase + "/scripts/openSearch.cgi?searchTerms="
//   "ImageMarker"   "PictarnImageMarker"      the image servers' domain and "/", as thumbnail addresses hold it
//   "FullPrefix"    "PictarnFullPrefix"       a full-size address up to the server token ("http://photos")
//   "FullSuffix"    "PictarnFullSuffix"       the rest of its host name and "/" (".pictarn.example/")
//
// Threads: getSiteInformation runs on the loading thread; everything else on pool workers. Both resource lists
// are read under mResources' lock.
class QVPictarn : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    // Made by the plug-in loader only; everyone else uses sharedInstance().
    QVPictarn();
    ~QVPictarn() override;

    static QVPictarn* sharedInstance();

    // QVPluginInterface
    QVariantMap getSiteInformation() override;
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override;

    // The media-key list; empty while its file cannot be read (the next call tries again).
    QVariantMap parsingTags();

    // Feed addresses, each written into `output` (replacing what it held).
    void getSiteListURLString(QString& output);
    void getSearchListURLStringSearchString(QString& output, const QString& searchString);
    // Only a title rule first in "FILTERS" gives an address; otherwise `output` is left as it was.
    void getSmartListURLStringFilterRules(QString& output, const QVariantMap& filterRules);

    // The address constants of the full-size photos; an empty marker (no full-size addresses) when the
    // settings do not make valid addresses.
    QVPictarnAddresses::FullSizeServer fullSizeServer();

    // `kListUrl` and `kSearchURL`; empty when their servers are not valid addresses.
    QString listUrl();
    QString searchUrl();

    static const QString kMainServerKey;
    static const QString kCommunityServerKey;
    static const QString kImageMarkerKey;
    static const QString kFullPrefixKey;
    static const QString kFullSuffixKey;

private:
    // The user-defaults value under `defaultsKey` when `valid` accepts it, else the "Servers" entry when it does.
    template <typename Valid> QString setting(const QString& defaultsKey, const QString& name, Valid valid);

    QVSiteResources mResources; // the resource lists "Pictarn.plist" and "PictarnMediaKeys.plist"
};
