#include "core/QVAggregateRegistryInterface.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

#include <mutex>

namespace {
std::mutex gLock; // guards gRegistry
std::shared_ptr<QVAggregateRegistryInterface> gRegistry;
} // namespace

std::shared_ptr<QVAggregate> QVAggregateRegistryInterface::burnAggregate() const
{
    const QList<std::shared_ptr<QVAggregate>> aggregates = aggregateList();
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        if (aggregate && aggregate->aggregateType() == QVAggregate::kBurnAggregate)
            return aggregate;
    }
    return nullptr;
}

bool QVAggregateRegistryInterface::isSlideShowOneOfTheParentAggregatesForItem(
    const std::shared_ptr<QVMediaItem>& item) const
{
    if (!item)
        return false;
    const QStringList parents = item->parentAggregates();
    for (const QString& key : parents) {
        const std::shared_ptr<QVAggregate> parent = aggregateForKey(key);
        if (parent && parent->aggregateType() == QVAggregate::kSlideShowAggregate)
            return true;
    }
    return false;
}

std::shared_ptr<QVAggregateRegistryInterface> QVAggregateRegistryInterface::aggregateRegistry()
{
    std::lock_guard lock(gLock);
    return gRegistry;
}

void QVAggregateRegistryInterface::setAggregateRegistry(std::shared_ptr<QVAggregateRegistryInterface> registry)
{
    // The previous one is released after the lock: its destructor may well ask for the current one.
    auto previous = std::move(registry);
    {
        std::lock_guard lock(gLock);
        std::swap(gRegistry, previous);
    }
}
