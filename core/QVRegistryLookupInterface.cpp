/*
 * Keeps the program's one registry in a lasting shared slot, which setRegistry replaces and
 * registry reads as a shared pointer.
 */
#include "core/QVRegistryLookupInterface.h"

#include "platform/Teardown.h"

std::shared_ptr<QVRegistryLookupInterface> QVRegistryLookupInterface::registry()
{
    return SharedSlot<QVRegistryLookupInterface>::lasting().get();
}

void QVRegistryLookupInterface::setRegistry(std::shared_ptr<QVRegistryLookupInterface> registry)
{
    SharedSlot<QVRegistryLookupInterface>::lasting().set(std::move(registry));
}
