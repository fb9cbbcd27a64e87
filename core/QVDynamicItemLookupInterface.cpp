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
    std::lock_guard lock(gLock);
    gLookup = std::move(lookup);
}
