// A site plug-in for the media item's tests: it serves downloads and thumbnails with the plug-in kit's delegates
// and nothing else, so an item's requests run exactly as a real site's would.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginInterface.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVThumbnailDelegate.h"

#include <QObject>
#include <QVariantMap>

class MediaItemSimPlugin : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    QVariantMap getSiteInformation() override
    {
        const QVariantMap capability {
            { QVContract::kSiteURL, QStringLiteral("itemsim.test") },
            { QVContract::kSiteName, QStringLiteral("Item Sim") },
            { QVContract::kSiteType, int(QVContract::kVideoSite) },
        };
        return QVariantMap { { QVContract::kSiteCapability, capability } };
    }

    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override
    {
        if (requestType == QVContract::kRequestDownload)
            return std::make_shared<QVDownloadDelegate>();
        if (requestType == QVContract::kRequestThumbnail)
            return std::make_shared<QVThumbnailDelegate>();
        return nullptr;
    }
};

#include "ItemSimPlugin.moc"
