#include "core/QVRegistryLookupInterface.h"

#include <mutex>

namespace {
std::mutex gLock; // guards gRegistry
std::shared_ptr<QVRegistryLookupInterface> gRegistry;
} // namespace

std::shared_ptr<QVRegistryLookupInterface> QVRegistryLookupInterface::registry()
{
    std::lock_guard lock(gLock);
    return gRegistry;
}

void QVRegistryLookupInterface::setRegistry(std::shared_ptr<QVRegistryLookupInterface> registry)
{
    std::lock_guard lock(gLock);
    gRegistry = std::move(registry);
}
