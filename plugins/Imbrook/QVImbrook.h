#pragma once

#include "core/contract/QVPluginInterface.h"
#include "plugins/kit/QVSiteResources.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The principal class of the Imbrook plug-in, a photo site whose listings and searches are RSS feeds. A feed
// address carries no page and no count: one fetch gives the whole feed (the delegates hand it out in slices).
// It describes the site, hands out a fresh delegate per request, builds the feed addresses and gives the
// delegates the media-key list (the feed's element and attribute names by logical key).
//
// One object per process: the plug-in loader makes it, and sharedInstance() answers that same object. The
// site's identifier ("SiteURL") is fixed; its feed server is the "FeedBase" of the resource list's "Servers",
// overridden by the user-defaults key "ImbrookServer" (tests, the demo).
//
// Threads: getSiteInformation runs on the loading thread; the address builders and parsingTags on pool workers.
// Both resource lists are read under mResources' lock.
class QVImbrook : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    // Made by the plug-in loader only; everyone else uses sharedInstance().
    QVImbrook();
    ~QVImbrook() override;

    static QVImbrook* sharedInstance();

    // QVPluginInterface
    QVariantMap getSiteInformation() override;
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override;

    // The media-key list; empty while its file cannot be read (the next call tries again).
    QVariantMap parsingTags();

    // Feed addresses, each written into `output` (replacing what it held). The items per page play no part.
    // A search or rule text that makes no usable path segment (empty, only dots) gives an empty address.
    void getSiteListURLStringTotalItems(QString& output, int totalItems);
    void getSearchListURLStringSearchStringTotalItems(QString& output, const QString& searchString, int totalItems);
    void getSmartListURLStringFilterRulesTotalItems(QString& output, const QVariantMap& filterRules, int totalItems);

    // The user-defaults key that overrides the feed server.
    static const QString kServerDefaultsKey;
    // The feed server (`kListUrl`), "http://host[:port][/prefix]"; empty when no setting is a valid address.
    QString feedServer();

private:
    QString imagesAddress(const QString& text);

    QVSiteResources mResources; // the resource lists "Imbrook.plist" and "ImbrookMediaKeys.plist"
};
