/*
 * Builds the flat list of keys that channel mode steps through. Keys are gathered from the
 * registry, resolved back to collections, and dealt by type and category into a front list and
 * five groups; each group is then sorted by name and appended in turn. Nothing is cached, so each
 * call reflects the registry at that moment.
 */
#include "playback/Channel/QVChannelOrder.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateController.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVNaturalCompare.h"
#include "core/QVSortDescriptor.h"
#include "platform/Localization.h"

#include <algorithm>

namespace QVChannelOrder {

bool sortAggName(const QVSortDescriptor& first, const QVSortDescriptor& second)
{
    // Strictly less than zero, so equal names compare false both ways, as the sort requires.
    return QVNaturalCompare::compare(first.getAggName(), second.getAggName()) < 0;
}

QStringList sortAggregateList(const QList<std::shared_ptr<QVAggregate>>& aggregates)
{
    // Default libraries are told apart by name alone, so one whose name matches neither of these
    // localized strings is left out.
    const QString allVideos = Localization::string(QStringLiteral("All_Videos"));
    const QString allPhotos = Localization::string(QStringLiteral("All_Photos"));
    QStringList front;
    // User collections: other category, video, photo; smart folders: video, photo.
    QList<QVSortDescriptor> groups[5];
    for (const std::shared_ptr<QVAggregate>& aggregate : aggregates) {
        if (!aggregate)
            continue;
        const QString name = aggregate->aggregateName();
        const QString key = aggregate->aggregateKey();
        const int category = aggregate->aggregateCategoryType();
        QVSortDescriptor pair;
        pair.setAggName(name);
        pair.setAggKey(key);
        switch (aggregate->aggregateType()) {
        case QVAggregate::kDefaultAggregate:
            if (name == allVideos)
                front.insert(0, key);
            else if (name == allPhotos) {
                // Either arrival order gives the same front. Videos first: the list has one key
                // and photos is appended. Photos first: videos later goes in at 0 and pushes
                // photos to 1.
                if (front.size() > 1)
                    front.insert(1, key);
                else
                    front.append(key);
            }
            break;
        case QVAggregate::kUserAggregate:
            if (category == QVAggregate::kVideoCategory)
                groups[1] << pair;
            else if (category == QVAggregate::kPhotoCategory)
                groups[2] << pair;
            else
                groups[0] << pair;
            break;
        // A smart folder of any other category joins no group, unlike a user collection, which
        // falls back to group 0.
        case QVAggregate::kSmartAggregate:
            if (category == QVAggregate::kVideoCategory)
                groups[3] << pair;
            else if (category == QVAggregate::kPhotoCategory)
                groups[4] << pair;
            break;
        default:
            break;
        }
    }
    QStringList keys = front;
    for (QList<QVSortDescriptor>& group : groups) {
        // Collections whose names compare equal keep the order in which they came in.
        std::stable_sort(group.begin(), group.end(), sortAggName);
        for (const QVSortDescriptor& pair : group)
            keys << pair.getAggKey();
    }
    return keys;
}

QStringList channelKeysOfRegistry()
{
    const auto registry = QVAggregateRegistryInterface::aggregateRegistry();
    if (!registry)
        return {};
    QStringList keys;
    if (const auto controller = std::dynamic_pointer_cast<QVAggregateController>(registry)) {
        controller->aggregateKeyListForChannelMode(keys);
    } else {
        for (const auto& aggregate : registry->aggregateList())
            keys << aggregate->aggregateKey();
    }
    QList<std::shared_ptr<QVAggregate>> aggregates;
    // A key that resolves to null costs nothing here, since sortAggregateList skips null entries.
    for (const QString& key : keys)
        aggregates << registry->aggregateForKey(key);
    return sortAggregateList(aggregates);
}

} // namespace QVChannelOrder
