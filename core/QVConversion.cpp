/*
 * Feeds conversion requests to a thread pool that is made on first need. Each accepted request
 * gets a proxy as its runner and is then queued on the pool. Idle work and shutdown copy the pool
 * pointer under mPoolLock and call the pool after releasing it, so a long wait there does not hold
 * up other users of the lock.
 */
#include "core/QVConversion.h"

#include "core/QVConversionProxy.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "core/contract/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "platform/PropertyList.h"
#include "platform/Teardown.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcConversionPool, "quorvel.conversion")

const QString kPreemptKey = QStringLiteral("PRE_EMPT_REQ");
} // namespace

QVConversion& QVConversion::conversionController()
{
    // Never destroyed (no static destructor may meet a running thread); its worker ends in the program's
    // teardown, before the application object goes.
    static QVConversion* const controller = [] {
        auto* made = new QVConversion();
        Teardown::add([made] { made->shutdown(); });
        return made;
    }();
    return *controller;
}

QVConversion::~QVConversion()
{
    shutdown();
}

QVConfigStrategy QVConversion::conversionStrategy()
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/Application Support/") + kStrategyName;
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    if (!result.ok())
        qCWarning(lcConversionPool).noquote() << "cannot read the conversion pool strategy:" << result.error;
    // A value that is no dictionary becomes an empty map; the strategy is then built from the
    // forced pre-emption entry and the constructor's other arguments.
    QVariantMap values = result.value.toMap();
    if (values.value(kPreemptKey).toBool())
        qCWarning(lcConversionPool) << "the conversion pool strategy allows pre-emption; conversions are never"
                                    << "pre-empted";
    // insert replaces an existing entry, so a true read from the resource never reaches the
    // strategy.
    values.insert(kPreemptKey, false);
    return QVConfigStrategy(values, kWorkers, kStrategyName);
}

std::shared_ptr<QVThreadPool> QVConversion::conversionThreadPool()
{
    // Held across the creation as well, so two first callers cannot each build a pool.
    std::lock_guard guard(mPoolLock);
    if (!mConversionThreadPool) {
        mConversionThreadPool = std::make_shared<QVThreadPool>(conversionStrategy());
        mConversionThreadPool->createThreads(kWorkers);
    }
    return mConversionThreadPool;
}

bool QVConversion::hasConversionThreadPool() const
{
    std::lock_guard guard(mPoolLock);
    return mConversionThreadPool != nullptr;
}

bool QVConversion::addConversionRequestToThreadPool(const QVRequestPtr& request)
{
    if (!request || !request->requestInfo()) {
        qCWarning(lcConversionPool) << "a conversion needs a request with its request info";
        return false;
    }
    if (request->isQueued()) {
        // Its current runner may be running: never swap it underneath.
        qCWarning(lcConversionPool) << "the conversion request is already queued";
        return false;
    }
    auto proxy = std::make_shared<QVConversionProxy>();
    proxy->setRequestInfo(request->requestInfo());
    // Runner and type are set before queueing, because a worker may pick the request up at once.
    request->setRunner(proxy);
    request->setRequestType(QVContract::kRequestConversion);
    if (conversionThreadPool()->addRequestToPool(request))
        return true;
    // Only a request that is still not queued is reported as failed here; status 1 makes the proxy
    // inform its delegate.
    if (!request->isQueued()) {
        qCWarning(lcConversionPool) << "the conversion pool takes no more requests";
        proxy->informConversionCompletionWithStatus(1);
    }
    return false;
}

void QVConversion::onIdleEvent()
{
    std::shared_ptr<QVThreadPool> pool;
    {
        std::lock_guard guard(mPoolLock);
        pool = mConversionThreadPool;
    }
    if (pool)
        pool->onIdleTasks();
}

void QVConversion::shutdown()
{
    std::shared_ptr<QVThreadPool> pool;
    {
        std::lock_guard guard(mPoolLock);
        // The member keeps pointing to the pool after shutdown, so a later request meets the same
        // ended pool instead of starting a new one.
        pool = mConversionThreadPool;
    }
    if (pool)
        pool->shutdown();
}
