/*
 * Checks the shared list of QVTSMutableArray, first step by step on one thread and then with two
 * producers, a consumer and a reader at once. Entries are shared pointers, so an index past the
 * end or an empty list can answer with null. The threaded test cannot know the order of the
 * entries, so it checks only that none is lost or counted twice.
 */
#include "core/ThreadPool/QVTSMutableArray.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
using Array = QVTSMutableArray<int>;
std::shared_ptr<int> v(int i)
{
    return std::make_shared<int>(i);
}

// Reads the numbers behind the pointers, so that lists can be compared by value.
std::vector<int> values(const Array& a)
{
    std::vector<int> out;
    for (const auto& e : a.objectEnumerator())
        out.push_back(*e);
    return out;
}
} // namespace

TEST(TSMutableArray, BasicOperations)
{
    Array a;
    a.insertObjectAtIndex(v(1), 0); // insert at 0 into an empty list gives a list of one
    EXPECT_EQ(values(a), std::vector<int>({ 1 }));

    auto twice = v(7);
    a.addObject(twice);
    a.addObject(v(2));
    a.addObject(twice);
    a.insertObjectAtIndex(v(0), 0);
    EXPECT_EQ(values(a), std::vector<int>({ 0, 1, 7, 2, 7 }));

    a.removeObject(twice); // every entry of the object goes
    EXPECT_EQ(values(a), std::vector<int>({ 0, 1, 2 }));

    a.addObject(v(3));
    // Both indexes refer to the list before the call: 0 and 2 of {0, 1, 2, 3} leave {1, 3}.
    // Removing them one after the other would leave {1, 2}.
    a.removeObjectsAtIndexes({ 0, 2 });
    EXPECT_EQ(values(a), std::vector<int>({ 1, 3 }));
    a.removeObjectAtIndex(5); // out of range: nothing
    a.removeObjectAtIndex(0);
    EXPECT_EQ(values(a), std::vector<int>({ 3 }));
    EXPECT_EQ(a.objectAtIndex(1), nullptr);
    EXPECT_EQ(*a.takeFirstObject(), 3);
    EXPECT_EQ(a.takeFirstObject(), nullptr);
    a.addObject(v(4));
    a.removeAllObjects();
    EXPECT_EQ(a.count(), 0u);
}

TEST(TSMutableArray, ConcurrentAddRemoveAndReadStayConsistent)
{
    Array a;
    constexpr int kPerThread = 2000;
    std::atomic<bool> stop { false };
    std::atomic<long> taken { 0 };
    std::thread reader([&] {
        // The list may shrink between count() and objectAtIndex(), so the index can be past the
        // end by then. That has to give null and not a bad read.
        while (!stop) {
            for (const auto& e : a.objectEnumerator())
                ASSERT_GE(*e, 0);
            (void)a.objectAtIndex(a.count() / 2);
        }
    });
    std::thread producer1([&] {
        for (int i = 0; i < kPerThread; ++i)
            a.addObject(v(i));
    });
    std::thread producer2([&] {
        for (int i = 0; i < kPerThread; ++i)
            a.insertObjectAtIndex(v(i), 0);
    });
    std::thread consumer([&] {
        // An attempt on an empty list gives null and is not counted, so taken may end below 2000.
        for (int i = 0; i < kPerThread; ++i)
            if (a.takeFirstObject())
                ++taken;
    });
    producer1.join();
    producer2.join();
    consumer.join();
    // Set only after the writers are done, so the reader runs alongside them to the end.
    stop = true;
    reader.join();
    // Of 4000 added entries, each was either taken or is still there: with 1900 taken, 2100 must
    // be left.
    EXPECT_EQ(static_cast<long>(a.count()) + taken, 2L * kPerThread);
}
