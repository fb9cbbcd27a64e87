#include "core/QVDynamicItemLookupInterface.h"

#include <mutex>

namespace {
std::mutex gLock; // guards gLookup
std::shared_ptr<QVDynamicItemLookupInterface> gLookup;
} // namespace

std::shared_ptr<QVDynamicItemLookupInterface> QVDynamicItemLookupInterface::lookup()
{
    std::lock_guard lock(gLock);
    return gLookup;
}

void QVDynamicItemLookupInterface::setLookup(std::shared_ptr<QVDynamicItemLookupInterface> lookup)
{
    // The previous one is released after the lock: its destructor may well ask for the current one.
    auto previous = std::move(lookup);
    {
        std::lock_guard lock(gLock);
        std::swap(gLookup, previous);
    }
}
