/*
 * Forwards download questions from the item views to the installed handler, looking it up afresh
 * on every call.
 */
#include "views/Commands/QVItemHandlerCalls.h"

#include "core/QVAggregate.h"
#include "core/QVItemHandler.h"

namespace {
std::shared_ptr<QVItemHandler> installedHandler()
{
    // The cast gives null both when no handler is installed and when it is of another type.
    return std::dynamic_pointer_cast<QVItemHandler>(QVItemHandlerInterface::itemHandler());
}
} // namespace

namespace QVItemHandlerCalls {

void incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const std::shared_ptr<QVMediaItem>& item)
{
    if (const auto handler = installedHandler(); handler && item)
        handler->incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(item);
}

bool hasIncompleteDownloads()
{
    const auto handler = installedHandler();
    // Both conditions must hold: the collection is shown and it exists.
    return handler && handler->isDownloadAggShown() && handler->getDownloadingAggregate() != nullptr;
}

} // namespace QVItemHandlerCalls
