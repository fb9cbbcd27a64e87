#include "core/QVPluginManager.h"

#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginInterface.h"
#include "platform/AppPaths.h"
#include "platform/Teardown.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPluginLoader>

namespace {
Q_LOGGING_CATEGORY(lcPlugins, "quorvel.plugins")

std::shared_ptr<QVThreadPool> makePool(const QString& strategyName, int workers)
{
    auto pool = std::make_shared<QVThreadPool>(QVConfigStrategy::fromResource(strategyName, workers));
    pool->createThreads(workers);
    return pool;
}

} // namespace

QVPluginManager& QVPluginManager::sharedPluginManager()
{
    // Never destroyed (a plug-in's code may still name it), but its pools end in the program's teardown: after
    // everything made later, such as the registry, and before the application object goes.
    static QVPluginManager* const manager = [] {
        auto* made = new QVPluginManager();
        Teardown::add([made] { made->shutdown(); });
        return made;
    }();
    return *manager;
}

QVPluginManager::QVPluginManager()
    : QVPluginManager(AppPaths::pluginsDir())
{
}

QVPluginManager::QVPluginManager(const QString& pluginsDir)
    : mPluginsDir(pluginsDir)
    , mDataRequestThreadPool(makePool(QStringLiteral("DataRequestConfigStrategy"), 2))
    , mDownloadRequestThreadPool(makePool(QStringLiteral("DownloadConfigStrategy"), 1))
    , mThumbnailRequestThreadPool(makePool(QStringLiteral("ThumbnailConfigStrategy"), 1))
{
}

QVPluginManager::~QVPluginManager()
{
    shutdown();
}

void QVPluginManager::shutdown()
{
    for (const std::shared_ptr<QVThreadPool>* pool :
        { &mDataRequestThreadPool, &mDownloadRequestThreadPool, &mThumbnailRequestThreadPool }) {
        if (*pool)
            (*pool)->shutdown();
    }
}

bool QVPluginManager::isWorldWritable(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & QFileDevice::WriteOther);
}

QString QVPluginManager::libraryOfBundle(const QString& bundlePath)
{
    // <Site>.plugin/Contents/Linux/lib<Site>.so; failing that, the first shared library there.
    const QDir linuxDir(bundlePath + QStringLiteral("/Contents/Linux"));
    const QString expected = QStringLiteral("lib%1.so").arg(QFileInfo(bundlePath).completeBaseName());
    if (QFileInfo(linuxDir.filePath(expected)).isFile())
        return linuxDir.filePath(expected);
    const QFileInfoList libraries
        = linuxDir.entryInfoList({ QStringLiteral("*.so") }, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    return libraries.isEmpty() ? QString() : libraries.first().absoluteFilePath();
}

QVariantMap QVPluginManager::getSiteList()
{
    QVariantMap result;
    QHash<QString, LoadedPlugin> plugins;

    const QDir dir(mPluginsDir);
    // Plug-in code runs unchecked inside the application: never load it from a folder anyone may write to.
    if (isWorldWritable(mPluginsDir)) {
        qCWarning(lcPlugins).noquote() << "plug-ins folder" << mPluginsDir
                                       << "is writable by anyone; no plug-in loaded";
    } else {
        // Name order, so "the later bundle serves the site" means the same on every file system.
        const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.suffix() != QLatin1String("plugin")) // exact and lower case
                continue;
            // X.old.plugin is the copy an update kept aside: never loaded beside the new X.plugin.
            if (entry.fileName().endsWith(QLatin1String(".old.plugin"))) {
                qCDebug(lcPlugins).noquote() << "skipping" << entry.fileName() << "(the copy an update kept aside)";
                continue;
            }
            const QString bundle = entry.absoluteFilePath();
            const QString library = libraryOfBundle(bundle);
            if (library.isEmpty())
                continue;
            if (isWorldWritable(bundle) || isWorldWritable(bundle + QStringLiteral("/Contents"))
                || isWorldWritable(QFileInfo(library).absolutePath()) || isWorldWritable(library)) {
                qCWarning(lcPlugins).noquote() << "plug-in" << bundle << "is writable by anyone; not loaded";
                continue;
            }

            QPluginLoader loader(library);
            // The metadata is read without running any of the library's code; a library that is no plug-in
            // of ours (no entry point, another interface) is skipped before it is loaded.
            if (loader.metaData().value(QStringLiteral("IID")).toString() != QLatin1String(QVPluginInterface_iid)) {
                qCDebug(lcPlugins).noquote() << "skipping" << bundle << "(no plug-in entry point)";
                continue;
            }
            // Delegates and their code must outlive every request: plug-ins are never unloaded.
            loader.setLoadHints(QLibrary::PreventUnloadHint);
            QObject* root = loader.instance();
            auto* principal = qobject_cast<QVPluginInterface*>(root);
            if (!principal) {
                qCDebug(lcPlugins).noquote() << "skipping" << bundle << ":" << loader.errorString();
                continue;
            }

            QVariantMap info = principal->getSiteInformation();
            QVariantMap capability = info.value(QVContract::kSiteCapability).toMap();
            const QString site = capability.value(QVContract::kSiteURL).toString();
            if (site.isEmpty()) {
                qCWarning(lcPlugins).noquote() << "plug-in" << bundle << "names no site; not used";
                continue;
            }
            capability.insert(QVContract::kSiteId, site);
            info.insert(QVContract::kSiteCapability, capability);
            result.insert(site, info);
            plugins.insert(site, LoadedPlugin { root, principal });
        }
    }

    std::lock_guard lock(mPluginsLock);
    mPlugins = std::move(plugins);
    return result;
}

QVPluginInterface* QVPluginManager::pluginForSite(const QString& siteId) const
{
    std::lock_guard lock(mPluginsLock);
    const auto it = mPlugins.constFind(siteId);
    return it == mPlugins.constEnd() ? nullptr : it->principal;
}

QStringList QVPluginManager::siteIds() const
{
    std::lock_guard lock(mPluginsLock);
    QStringList ids = mPlugins.keys();
    ids.sort();
    return ids;
}

int QVPluginManager::getMappedRequestToPlugin(int requestType)
{
    switch (requestType) {
    case QVContract::kRequestSearch:
    case QVContract::kRequestSmartFolderQuery:
    case QVContract::kRequestDownload:
    case QVContract::kRequestThumbnail:
    case QVContract::kRequestSingleVideo:
    case QVContract::kRequestPreviewLink:
        return requestType;
    default:
        return QVContract::kRequestSiteListing;
    }
}

std::shared_ptr<QVThreadPool> QVPluginManager::poolForRequestType(int requestType) const
{
    switch (requestType) {
    case QVContract::kRequestSiteListing:
    case QVContract::kRequestSearch:
    case QVContract::kRequestSmartFolderQuery:
    case QVContract::kRequestSingleVideo:
        return mDataRequestThreadPool;
    case QVContract::kRequestDownload:
    case QVContract::kRequestPreviewLink:
        return mDownloadRequestThreadPool;
    case QVContract::kRequestThumbnail:
        return mThumbnailRequestThreadPool;
    default:
        return nullptr; // conversions go through the conversion controller
    }
}

void QVPluginManager::processRequest(const QVRequestPtr& request)
{
    if (!request)
        return;
    // A request waiting in a queue keeps its delegate: a new one would run without ever being handed the
    // request's dictionary.
    if (request->isQueued()) {
        qCWarning(lcPlugins) << "request of type" << request->requestType() << "waits in a queue; not bound again";
        return;
    }
    const QVRequestInfoPtr& info = request->requestInfo();
    const QString site = info ? info->value(QVContract::kSiteId).toString() : QString();
    QVPluginInterface* principal = pluginForSite(site);
    if (!principal)
        return;
    // Plug-in code, under no lock of ours.
    request->setDelegate(principal->getDelegateForRequest(getMappedRequestToPlugin(request->requestType())));
}

bool QVPluginManager::addRequestToPool(const QVRequestPtr& request)
{
    if (!request)
        return false;
    // Handing a page-counting delegate its dictionary advances its page, so a request that already waits
    // is refused before that.
    if (request->isQueued()) {
        qCWarning(lcPlugins) << "request of type" << request->requestType() << "already waits in a queue";
        return false;
    }
    if (const auto delegate = request->pluginDelegate(); delegate && request->requestInfo())
        delegate->setRequestInfo(request->requestInfo());
    const std::shared_ptr<QVThreadPool> pool = poolForRequestType(request->requestType());
    return pool && pool->addRequestToPool(request);
}

void QVPluginManager::onIdleEvent()
{
    for (const std::shared_ptr<QVThreadPool>* pool :
        { &mDataRequestThreadPool, &mDownloadRequestThreadPool, &mThumbnailRequestThreadPool }) {
        if (*pool)
            (*pool)->onIdleTasks();
    }
}
