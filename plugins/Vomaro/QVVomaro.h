#pragma once

#include "core/contract/QVPluginInterface.h"
#include "plugins/kit/QVSiteResources.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The principal class of the Vomaro plug-in, a video site with a REST interface whose XML answers carry every
// item field in the attributes of one element per item. It describes the site, hands out a fresh delegate per
// request, builds the site's addresses (paged by offset) and gives the delegates the media-key list.
//
// One object per process: the plug-in loader makes it, and sharedInstance() answers that same object. It does no
// load-time work. The site's identifier ("SiteURL") is fixed. Settings:
//   web server     "Servers"/"WebBase" of Vomaro.plist, overridden by the user-defaults key "VomaroWebServer"
//   image server   "Servers"/"ImageBase", overridden by "VomaroImageServer"
//   developer key  "DeveloperId" of Vomaro.plist, overridden by the environment variable
//                  QUORVEL_VOMARO_DEVELOPER_ID. It is a credential: it is never logged, never stored in the
//                  user defaults, and left out of getSiteInformation (which the application keeps and shows).
//
// Threads: the constructor and getSiteInformation run on the loading (main) thread; the address builders,
// parsingTags and the server getters on pool workers. The resource lists are read under mResources' lock.
class QVVomaro : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    // Made by the plug-in loader only; everyone else uses sharedInstance().
    QVVomaro();
    ~QVVomaro() override;

    static QVVomaro* sharedInstance();

    // QVPluginInterface
    QVariantMap getSiteInformation() override;
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override;

    // The media-key list; empty while its file cannot be read (the next call tries again).
    QVariantMap parsingTags();

    // Addresses, each written into `output` (replacing what it held). The last argument is the 0-based offset
    // of the first item asked for.
    void getSiteListURLStringTotalItemsPageNumber(QString& output, int totalItems, int pageNumber);
    void getSearchListURLStringSearchStringTotalItemsPageNumber(
        QString& output, const QString& searchString, int totalItems, int pageNumber);
    // The query is the last title rule of "FILTERS" (empty without one); rating rules are applied on the items.
    void getSmartListURLStringFilterRulesTotalItemsPageNumber(
        QString& output, const QVariantMap& filterRules, int totalItems, int pageNumber);

    // The developer key the site requires in every request. Never log it.
    QString getDeveloperId();

    static const QString kWebServerDefaultsKey;
    static const QString kImageServerDefaultsKey;
    static const char kDeveloperIdEnvironment[];
    // The servers, "http://host[:port][/prefix]"; empty when neither setting is a valid address.
    QString webServer();
    QString imageServer();

private:
    QString addressBase(int totalItems, int offset);

    QVSiteResources mResources; // the resource lists "Vomaro.plist" and "VomaroMediaKeys.plist"
};
