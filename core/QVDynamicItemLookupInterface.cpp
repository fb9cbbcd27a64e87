/*
 * Both functions go through the same lasting shared slot, so a lookup set by one is what the other
 * returns.
 */
#include "core/QVDynamicItemLookupInterface.h"

#include "platform/Teardown.h"

std::shared_ptr<QVDynamicItemLookupInterface> QVDynamicItemLookupInterface::lookup()
{
    return SharedSlot<QVDynamicItemLookupInterface>::lasting().get();
}

void QVDynamicItemLookupInterface::setLookup(std::shared_ptr<QVDynamicItemLookupInterface> lookup)
{
    SharedSlot<QVDynamicItemLookupInterface>::lasting().set(std::move(lookup));
}
