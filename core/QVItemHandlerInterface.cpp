/*
 * Keeps the program's one item handler in a lasting shared slot, which the getter reads and the
 * setter replaces.
 */
#include "core/QVItemHandlerInterface.h"

#include "platform/Teardown.h"

std::shared_ptr<QVItemHandlerInterface> QVItemHandlerInterface::itemHandler()
{
    return SharedSlot<QVItemHandlerInterface>::lasting().get();
}

void QVItemHandlerInterface::setItemHandler(std::shared_ptr<QVItemHandlerInterface> handler)
{
    SharedSlot<QVItemHandlerInterface>::lasting().set(std::move(handler));
}
