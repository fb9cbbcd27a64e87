#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QVAggregate;
class QVSortDescriptor;

// The order of channel mode's channels: "All Videos", "All Photos", the user collections of mixed media, of
// videos and of photos, then the video and the photo smart folders, each group by name in natural order.
namespace QVChannelOrder {

// The natural order of names (QVNaturalCompare), the one the source list and titles use: "Trip 9" before
// "Trip 10", without regard to case or locale.
bool sortAggName(const QVSortDescriptor& first, const QVSortDescriptor& second);
// The channel keys of these collections (other types and the other default libraries are left out).
QStringList sortAggregateList(const QList<std::shared_ptr<QVAggregate>>& aggregates);
// The registry's collections that can be channels, in channel order; empty without a registry.
QStringList channelKeysOfRegistry();

} // namespace QVChannelOrder
