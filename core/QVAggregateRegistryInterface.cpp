/*
 * Answers two questions about collections by searching what the registry's own virtual lookups
 * return, so an implementation only has to supply those. It also keeps the program-wide registry
 * in a shared slot, read and replaced through the two static functions.
 */
#include "core/QVAggregateRegistryInterface.h"

#include "platform/Teardown.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"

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
        // A parent key may name no registered collection; the null answer is skipped and the
        // search goes on with the next key.
        const std::shared_ptr<QVAggregate> parent = aggregateForKey(key);
        if (parent && parent->aggregateType() == QVAggregate::kSlideShowAggregate)
            return true;
    }
    return false;
}

std::shared_ptr<QVAggregateRegistryInterface> QVAggregateRegistryInterface::aggregateRegistry()
{
    return SharedSlot<QVAggregateRegistryInterface>::lasting().get();
}

void QVAggregateRegistryInterface::setAggregateRegistry(std::shared_ptr<QVAggregateRegistryInterface> registry)
{
    SharedSlot<QVAggregateRegistryInterface>::lasting().set(std::move(registry));
}
