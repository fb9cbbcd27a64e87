#include "collections/CollectionTestKit.h"

#include "core/QVAggregate.h"
#include "core/QVItemHandler.h"
#include "core/QVMediaItem.h"

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace qvtest;

// Site collections add items on worker threads while the views read, sort and edit on the main thread. Every
// operation runs here against every other; the run must stay clean under ThreadSanitizer and leave the map and
// the order naming the same items.
TEST(AggregateStressTest, ConcurrentAddRemoveReadAndSortKeepTheCollectionWhole)
{
    ScopedRegistry registry;
    const auto aggregate = registry->make(QStringLiteral("Search1"), QVAggregate::kSiteSearchAggregate);
    const std::shared_ptr<QVItemHandler> handler = registry->itemHandler();

    constexpr int kWriters = 3;
    constexpr int kReaders = 3;
    constexpr int kItemsPerWriter = 150;
    constexpr int kRounds = 4;

    // Made up front so that the workers only share them.
    std::vector<std::vector<QVMediaItemPtr>> items(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kItemsPerWriter; ++i) {
            const QVMediaItemPtr item = makeItem(QStringLiteral("w%1-%2").arg(w).arg(i));
            item->setItemRank(w * kItemsPerWriter + i + 1);
            item->setRating(i % 7);
            items[w].push_back(item);
        }
    }

    std::atomic<bool> writing { true };
    std::atomic<int> brokenReads { 0 };
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&, w] {
            const QString key = aggregate->aggregateKey();
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < kItemsPerWriter; ++i) {
                    const QVMediaItemPtr& item = items[w][static_cast<size_t>(i)];
                    if (i % 3 == 0)
                        aggregate->insertObjectAtIndex(item, i);
                    else
                        aggregate->setItemList({ item });
                    aggregate->setAttributeForObjectAtIndexForKey(round, i, kItemTransition);
                }
                for (int i = 0; i < kItemsPerWriter; i += 2)
                    aggregate->removeItemForKey(items[w][static_cast<size_t>(i)]->itemID());
                aggregate->removeObjectAtIndex(round);
                aggregate->addAggregateAttributeForKey(round, QStringLiteral("round%1").arg(w));
                aggregate->incrementUnviewedItemsCount();
                aggregate->decrementUnviewedItemsCount();
            }
        });
    }
    for (int r = 0; r < kReaders; ++r) {
        threads.emplace_back([&, r] {
            int spins = 0;
            while (writing.load() || spins < 50) {
                ++spins;
                const QList<QVMediaItemPtr> ordered = aggregate->items();
                for (const QVMediaItemPtr& item : ordered) {
                    if (!item)
                        ++brokenReads; // an identifier in the order without its item
                }
                const QHash<QString, QVMediaItemPtr> map = aggregate->itemList();
                const int count = aggregate->count();
                if (const QVMediaItemPtr item = aggregate->objectAtIndex(count / 2)) {
                    aggregate->indexOfObject(item);
                    aggregate->indexOfObjectIdenticalTo(item);
                    aggregate->containsObject(item);
                    handler->itemExistsForKeyItemType(item->itemID(), r);
                }
                aggregate->keysAtIndexes({ 0, 1, count - 1 });
                aggregate->objectsAtIndexes({ 0, count / 3 });
                aggregate->indexesOfKeys(aggregate->keyArray().mid(0, 5));
                aggregate->attributesForKey(kItemTransition);
                aggregate->attributeForObjectAtIndexForKey(0, kItemTransition);
                aggregate->aggregateAttributes();
                aggregate->allValues();
                aggregate->aggregateDetailsOfAggregate();
            }
        });
    }

    // The main thread sorts and cancels as the views do.
    for (int i = 0; i < 30; ++i) {
        aggregate->sortForTheParameterInOrder(QStringLiteral("Rank"), i % 2 == 0);
        aggregate->sortForTheParameterInOrderStartIndexEndIndex(QStringLiteral("Rating"), true, 5, 60);
        aggregate->cancelDownloadItemsWithIndexes(QList<int> { 0, 1, 2 });
    }
    for (int w = 0; w < kWriters; ++w)
        threads[static_cast<size_t>(w)].join();
    writing.store(false);
    for (size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(brokenReads.load(), 0);
    const QStringList order = aggregate->keyArray();
    const QHash<QString, QVMediaItemPtr> map = aggregate->itemList();
    const QSet<QString> orderSet(order.cbegin(), order.cend());
    EXPECT_EQ(orderSet.size(), order.size()) << "an identifier is held twice";
    EXPECT_EQ(orderSet, QSet<QString>(map.keyBegin(), map.keyEnd()));
    EXPECT_EQ(aggregate->count(), order.size());
    EXPECT_EQ(aggregate->unviewedItemsCount(), 0);
    // Every writer removed half of its items in the last round and one position per round was removed.
    EXPECT_LE(aggregate->count(), kWriters * kItemsPerWriter / 2);
    EXPECT_GE(aggregate->count(), kWriters * kItemsPerWriter / 2 - kWriters * kRounds);

    // A final sort over the quiet collection is complete and ordered.
    aggregate->sortForTheParameterInOrder(QStringLiteral("Rank"), true);
    const QList<QVMediaItemPtr> sorted = aggregate->items();
    for (qsizetype i = 1; i < sorted.size(); ++i)
        EXPECT_LT(sorted.at(i - 1)->itemRank(), sorted.at(i)->itemRank());
}
