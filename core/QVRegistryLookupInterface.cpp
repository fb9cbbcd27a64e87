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
    // The previous one is released after the lock: its destructor may well ask for the current one.
    auto previous = std::move(registry);
    {
        std::lock_guard lock(gLock);
        std::swap(gRegistry, previous);
    }
}
