#pragma once

#include "core/QVRequestRouter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QObject;
class QVPluginInterface;
class QVThreadPool;

// Loads the site plug-ins, keeps one principal object per site, binds every request to a fresh delegate of its
// site's plug-in and routes it to the data, download or thumbnail pool, which it owns.
//
// Threads: sharedPluginManager, the constructor and getSiteList run on the main thread at start;
// processRequest and addRequestToPool on the builder's thread (main or a worker); onIdleEvent on the main
// thread. The plug-in table is filled by getSiteList and only read afterwards.
class QVPluginManager : public QVRequestRouter {
public:
    // The program's one manager, made on first use, with the application's own plug-ins folder. It lives until
    // the process ends; its pools run until the program's teardown (platform/Teardown.h), which comes once the
    // event loop has ended and before the application object goes: a worker must not start a request on a dying
    // application.
    static QVPluginManager& sharedPluginManager();

    // A manager of its own (tests): plug-ins from pluginsDir, and the three pools started from their strategy
    // files. Destroying it shuts its pools down.
    explicit QVPluginManager(const QString& pluginsDir);
    QVPluginManager(); // the application's own plug-ins folder
    ~QVPluginManager() override;
    QVPluginManager(const QVPluginManager&) = delete;
    QVPluginManager& operator=(const QVPluginManager&) = delete;

    // Loads the plug-ins and answers site identifier -> site information, whose "SiteCapability" carries
    // "SiteId" (= "SiteURL"). Entries of the plug-ins folder are taken in name order; a later bundle serving
    // the same site replaces an earlier one. A copy an update kept aside (X.old.plugin) is never loaded.
    QVariantMap getSiteList();
    // The principal object serving the site; nullptr when no loaded plug-in does.
    QVPluginInterface* pluginForSite(const QString& siteId) const;
    QStringList siteIds() const;

    void processRequest(const QVRequestPtr& request) override;
    bool addRequestToPool(const QVRequestPtr& request) override;

    // The type asked of a plug-in: 1, 2, 3, 4, 6 and 7 as they are, every other type as 0.
    static int getMappedRequestToPlugin(int requestType);

    const std::shared_ptr<QVThreadPool>& getDownloadPool() const { return mDownloadRequestThreadPool; }
    const std::shared_ptr<QVThreadPool>& getDataPool() const { return mDataRequestThreadPool; }
    const std::shared_ptr<QVThreadPool>& getThumbnailPool() const { return mThumbnailRequestThreadPool; }
    // The pool a request of this type runs on; nullptr for conversions and unknown types.
    std::shared_ptr<QVThreadPool> poolForRequestType(int requestType) const;

    // Rebalances the data, download and thumbnail pools (idle timer, main thread).
    void onIdleEvent();

    // Ends every pool's workers and waits for them; queued requests are let go.
    void shutdown();

    const QString& pluginsDir() const { return mPluginsDir; }

private:
    struct LoadedPlugin {
        QObject* root = nullptr; // the loader's instance; never unloaded
        QVPluginInterface* principal = nullptr;
    };

    static bool isWorldWritable(const QString& path);
    static QString libraryOfBundle(const QString& bundlePath);

    const QString mPluginsDir;
    mutable std::mutex mPluginsLock; // guards mPlugins
    QHash<QString, LoadedPlugin> mPlugins; // site identifier -> plug-in
    std::shared_ptr<QVThreadPool> mDataRequestThreadPool;
    std::shared_ptr<QVThreadPool> mDownloadRequestThreadPool;
    std::shared_ptr<QVThreadPool> mThumbnailRequestThreadPool;
};
