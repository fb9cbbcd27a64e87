#include "core/QVItemHandlerInterface.h"

#include <mutex>

namespace {
std::mutex gLock; // guards gHandler
std::shared_ptr<QVItemHandlerInterface> gHandler;
} // namespace

std::shared_ptr<QVItemHandlerInterface> QVItemHandlerInterface::itemHandler()
{
    std::lock_guard lock(gLock);
    return gHandler;
}

void QVItemHandlerInterface::setItemHandler(std::shared_ptr<QVItemHandlerInterface> handler)
{
    // The previous one is released after the lock: its destructor may well ask for the current one.
    auto previous = std::move(handler);
    {
        std::lock_guard lock(gLock);
        std::swap(gHandler, previous);
    }
}
