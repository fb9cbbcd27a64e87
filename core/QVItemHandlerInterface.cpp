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
    std::lock_guard lock(gLock);
    gHandler = std::move(handler);
}
