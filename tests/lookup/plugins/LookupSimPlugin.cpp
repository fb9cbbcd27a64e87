// A site plug-in for the single-video lookup's tests: it serves the single-video request (type 6) with a
// delegate that answers from the identifier alone, and downloads with the plug-in kit's delegate, so a looked-up
// video is fetched from the loopback site simulator exactly as a real site's would be.
//
// Identifiers: "missing" fails with "No Results Found", "empty" answers an empty list; any other identifier X
// answers one video titled X whose file is <QUORVEL_LOOKUP_SIM_URL>/media/X.mp4.

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginInterface.h"
#include "plugins/kit/QVDownloadDelegate.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace {

class SingleVideoDelegate : public QVPluginDelegate {
public:
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override
    {
        std::lock_guard lock(mLock);
        mInfo = requestInfo;
    }
    void pauseRequest() override { }
    void resumeRequest() override { }
    void cancelRequest() override
    {
        mCancelled.store(true);
        mProgress.store(1.0);
    }
    void unexecuteRequest() override { mProgress.store(1.0); }
    double progressOfTheRequest() override { return mProgress.load(); }

    void executeRequest() override
    {
        QVRequestInfoPtr info;
        {
            std::lock_guard lock(mLock);
            info = mInfo;
        }
        const std::shared_ptr<QVDelegate> responder = info ? info->responder() : nullptr;
        if (!responder || mCancelled.load()) {
            mProgress.store(1.0);
            return;
        }
        const QString id = info->value(QVContract::kMediaId).toString();
        if (info->value(QVContract::kResultCountKey).toInt() != 1)
            responder->didErrorOccuredRequest(
                QVError::pluginError(QVContract::kErrorResultCount), QVContract::kRequestSingleVideo);
        else if (id.isEmpty() || id == QStringLiteral("missing"))
            responder->didErrorOccuredRequest(
                QVError::pluginError(QVContract::kErrorNoResultsFound), QVContract::kRequestSingleVideo);
        else if (id == QStringLiteral("empty"))
            responder->didEndWithDataPendingDataRequest(QVariantList {}, 0, QVContract::kRequestSingleVideo);
        else
            responder->didEndWithDataPendingDataRequest(
                QVariantList { videoFor(id) }, 0, QVContract::kRequestSingleVideo);
        mProgress.store(1.0);
    }

private:
    static QVariantMap videoFor(const QString& id)
    {
        const QString base = qEnvironmentVariable("QUORVEL_LOOKUP_SIM_URL");
        return QVariantMap {
            { QVContract::kMediaId, id },
            { QVContract::kMediaTitle, id },
            { QVContract::kMediaType, 1 }, // the lookup makes a video whatever the site says
            { QVContract::kMediaPlaytime, QStringLiteral("00:00:02") },
            { QVContract::kMediaAuthor, QStringLiteral("sim author") },
            { QVContract::kMediaRating, QStringLiteral("4.5") },
            { QVContract::kMediaDownloadUrl, base + QStringLiteral("/media/") + id + QStringLiteral(".mp4") },
            { QVContract::kMediaPreviewUrl, base + QStringLiteral("/watch/") + id },
        };
    }

    std::mutex mLock; // guards mInfo
    QVRequestInfoPtr mInfo;
    std::atomic<double> mProgress { 0.0 };
    std::atomic<bool> mCancelled { false };
};

} // namespace

class LookupSimPlugin : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    QVariantMap getSiteInformation() override
    {
        const QVariantMap capability {
            { QVContract::kSiteURL, QStringLiteral("lookupsim.test") },
            { QVContract::kSiteName, QStringLiteral("Lookup Sim") },
            { QVContract::kSiteType, int(QVContract::kVideoSite) },
        };
        return QVariantMap { { QVContract::kSiteCapability, capability } };
    }

    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override
    {
        if (requestType == QVContract::kRequestSingleVideo)
            return std::make_shared<SingleVideoDelegate>();
        if (requestType == QVContract::kRequestDownload)
            return std::make_shared<QVDownloadDelegate>();
        return nullptr;
    }
};

#include "LookupSimPlugin.moc"
