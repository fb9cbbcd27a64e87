#pragma once

#include <memory>

class QVMediaItem;

// What the item views ask of the membership rules about downloads, through the handler the program installs
// (QVItemHandlerInterface::itemHandler()); without one (view tests) nothing is counted and nothing is unfinished.
// Main thread.
namespace QVItemHandlerCalls {

// A download the user started counts at once in every parent collection of the item.
void incrementInitialDownloadingCountofAllTheParentAggregatesOfItem(const std::shared_ptr<QVMediaItem>& item);
// Whether downloads are unfinished: the downloading collection is shown in the source list.
bool hasIncompleteDownloads();

} // namespace QVItemHandlerCalls
