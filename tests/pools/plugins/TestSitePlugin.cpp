// A tiny site plug-in for the plug-in manager's tests. Built several times with a different site and tag.
// Its delegates answer at once with {"Plugin": tag, "Page": page} and advance "PageNumberKey" each time they
// are handed the dictionary, as a page-counting listing delegate does.

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "core/contract/QVPluginInterface.h"

#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <mutex>

namespace {

class TestSiteDelegate final : public QVPluginDelegate {
public:
    explicit TestSiteDelegate(int type)
        : mType(type)
    {
    }

    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override
    {
        requestInfo->setValue(QVContract::kPageNumberKey, requestInfo->value(QVContract::kPageNumberKey).toInt() + 1);
        std::lock_guard lock(mLock);
        mInfo = requestInfo;
    }
    void pauseRequest() override { }
    void resumeRequest() override { }
    void cancelRequest() override { mProgress.store(1.0); }

    void executeRequest() override
    {
        QVRequestInfoPtr info;
        {
            std::lock_guard lock(mLock);
            info = mInfo;
        }
        mProgress.store(0.0);
        if (info) {
            if (const std::shared_ptr<QVDelegate> responder = info->responder()) {
                const QVariantMap answer {
                    { QStringLiteral("Plugin"), QStringLiteral(POOLS_TEST_PLUGIN_TAG) },
                    { QStringLiteral("Page"), info->value(QVContract::kPageNumberKey) },
                };
                responder->didEndWithDataPendingDataRequest(answer, 0, mType);
            }
        }
        mProgress.store(1.0);
    }
    void unexecuteRequest() override { mProgress.store(1.0); }
    double progressOfTheRequest() override { return mProgress.load(); }

private:
    const int mType;
    std::atomic<double> mProgress { 0.0 };
    std::mutex mLock;
    QVRequestInfoPtr mInfo;
};

} // namespace

class PoolsTestSitePlugin : public QObject, public QVPluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QVPluginInterface_iid)
    Q_INTERFACES(QVPluginInterface)

public:
    QVariantMap getSiteInformation() override
    {
        const QVariantMap capability {
            { QVContract::kSiteURL, QStringLiteral(POOLS_TEST_SITE_URL) },
            { QVContract::kSiteName, QStringLiteral(POOLS_TEST_PLUGIN_TAG) },
            { QVContract::kSiteType, int(QVContract::kVideoSite) },
        };
        return QVariantMap {
            { QVContract::kSiteCapability, capability },
            { QVContract::kSearchCapability, QVariantMap { { QVContract::kTitleFilter, true } } },
        };
    }

    // Listing, search, smart folder, download and thumbnail; nothing for a single video or a preview link.
    std::shared_ptr<QVPluginDelegate> getDelegateForRequest(int requestType) override
    {
        if (requestType < QVContract::kRequestSiteListing || requestType > QVContract::kRequestThumbnail)
            return nullptr;
        return std::make_shared<TestSiteDelegate>(requestType);
    }
};

#include "TestSitePlugin.moc"
