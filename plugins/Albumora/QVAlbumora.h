#pragma once

#include "core/contract/QVPluginInterface.h"
#include "plugins/Albumora/client/AlbumoraService.h"
#include "plugins/kit/QVSiteResources.h"

#include <QObject>
#include <QString>
#include <QVariantMap>

// The principal class of the Albumora plug-in, a photo-album site: the listing shows one account's photos album
// by album, the search and smart folders search the site's public photos. Feeds are fetched and read through the
// site's client library (albumora::), whose one service object the plug-in keeps for the life of the process.
//
// One object per process: the plug-in loader makes it, and sharedInstance() answers that same object. The site's
// identifier ("SiteURL") is fixed; its feed server is the "FeedBase" of the resource list's "Servers", overridden
// by the user-defaults key "AlbumoraServer", and the mail domain that completes a bare user name is "MailDomain",
// overridden by "AlbumoraMailDomain" (tests, the demo).
//
// Threads: the constructor and getSiteInformation run on the loading (main) thread; the address builders and the
// service on pool workers. The resource list is read under mResources' lock; the service is thread-safe.
class QVAlbumora : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    // Made by the plug-in loader only; everyone else uses sharedInstance().
    QVAlbumora();
    ~QVAlbumora() override;

    static QVAlbumora* sharedInstance();

    // QVPluginInterface
    QVariantMap getSiteInformation() override;
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override;

    // Feed addresses, each written into `output` (replacing what it held), complete and encoded. An address that
    // cannot be made (no server, an empty user name) leaves `output` empty.
    void getSiteListURLStringUserName(QString& output, const QString& userName);
    // The search text is folded ("+" between words) before it goes into the address; the start index is 1-based.
    void getSearchListURLStringSearchStringTotalItemsPageOffset(
        QString& output, const QString& searchString, int totalItems, int pageOffset);
    // Only a title rule first in "FILTERS" gives an address; otherwise `output` is left as it was.
    void getSmartListURLStringFilterRulesTotalItemsPageOffset(
        QString& output, const QVariantMap& filterRules, int totalItems, int pageOffset);

    // The one service object: user agent "AlbumoraPlugin", caching of dated answers on.
    albumora::Service& webService() { return mService; }

    // The account a user name stands for: a name without "@" gets "@" and the mail domain appended.
    QString accountIdForUserName(const QString& userName);

    static const QString kServerDefaultsKey;
    static const QString kMailDomainDefaultsKey;
    static const QString kUserAgent;
    // The feed server, "scheme://host[:port][/prefix]"; empty when neither setting is a valid address.
    QString feedServer();
    // The mail domain; the resource list's when the setting is not a plain domain name.
    QString mailDomain();

private:
    QVSiteResources mResources; // the resource list "Albumora.plist"
    albumora::Service mService; // thread-safe
};
