#pragma once

#include "core/contract/QVPluginInterface.h"
#include "plugins/kit/QVSiteResources.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The principal class of the Clipwell plug-in, a video site whose listings and searches are RSS feeds.
// It describes the site, hands out a fresh delegate per request, builds the site's feed addresses and gives the
// delegates the media-key list (the feed's element and attribute names by logical key).
//
// One object per process: the plug-in loader makes it, and sharedInstance() answers that same object. It lives
// until the process ends. The site's identifier ("SiteURL") is fixed; its web server is the "WebBase" of the
// resource list's "Servers", overridden by the user-defaults key "ClipwellServer" (tests, the demo).
//
// Threads: the constructor and getSiteInformation run on the loading (main) thread; the address builders and
// parsingTags on pool workers. Both resource lists are read under mResources' lock.
class QVClipwell : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    // Made by the plug-in loader only; everyone else uses sharedInstance().
    QVClipwell();
    ~QVClipwell() override;

    static QVClipwell* sharedInstance();

    // QVPluginInterface
    QVariantMap getSiteInformation() override;
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override;

    // The media-key list; empty while its file cannot be read (the next call tries again).
    QVariantMap parsingTags();

    // Feed addresses, each written into `output` (replacing what it held). Page numbers start at 1.
    void getSiteListURLStringTotalItemsPageNumber(QString& output, int totalItems, int pageNumber);
    void getSearchListURLStringSearchStringTotalItemsPageNumber(
        QString& output, const QString& searchString, int totalItems, int pageNumber);
    // Only a title rule first in "FILTERS" gives an address; otherwise `output` is left as it was.
    void getSmartListURLStringFilterRulesTotalItemsPageNumber(
        QString& output, const QVariantMap& filterRules, int totalItems, int pageNumber);

    // The user-defaults key that overrides the web server.
    static const QString kServerDefaultsKey;
    // The site's web server, "http://host[:port][/prefix]"; empty when neither setting is a valid address.
    QString webServer();

private:
    QString listingBase(int totalItems, int pageNumber);

    QVSiteResources mResources; // the resource lists "Clipwell.plist" and "ClipwellMediaKeys.plist"
};
