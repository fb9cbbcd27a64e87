/*
 * Covers how notifications reach observers: filtered by name and object, called in the order they
 * were added, on the posting thread unless main is asked for. An observer lives until its token is
 * removed or its context object is destroyed, and both may happen while a post is under way. Most
 * tests use a center of their own; the last one uses the shared center and must take its observer
 * out again.
 */
#include "platform/NotificationCenter.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

namespace {
const QString kName = QStringLiteral("SomethingHappened");
const QString kOther = QStringLiteral("SomethingElse");
} // namespace

TEST(NotificationCenter, DeliversByNameAndObjectInOrderOfAdding)
{
    NotificationCenter center;
    QStringList calls;
    // An empty object filter accepts whatever object is posted, and an empty name, as in the last
    // observer added here, accepts every name.
    center.addObserver(kName, {}, [&](const QVNotification& n) {
        calls << QStringLiteral("any:") + n.object.toString() + QLatin1Char(':')
                + n.userInfo.value(QStringLiteral("k")).toString();
    });
    center.addObserver(
        kName, QVariant(7), [&](const QVNotification& n) { calls << QStringLiteral("seven:") + n.object.toString(); });
    center.addObserver(kOther, {}, [&](const QVNotification&) { calls << QStringLiteral("other"); });
    center.addObserver(QString(), {}, [&](const QVNotification& n) { calls << QStringLiteral("all:") + n.name; });

    // The first post passes the filters of three observers and gives any:7:v, seven:7 and
    // all:SomethingHappened, in the order they were added. The post with object x skips the
    // observer that asked for 7.
    center.post(kName, 7, { { QStringLiteral("k"), QStringLiteral("v") } });
    center.post(kName, QStringLiteral("x"));
    center.post(kName, 7LL); // a number of another integer type still matches
    center.post(kOther);
    const QStringList expected { QStringLiteral("any:7:v"), QStringLiteral("seven:7"),
        QStringLiteral("all:SomethingHappened"), QStringLiteral("any:x:"), QStringLiteral("all:SomethingHappened"),
        QStringLiteral("any:7:"), QStringLiteral("seven:7"), QStringLiteral("all:SomethingHappened"),
        QStringLiteral("other"), QStringLiteral("all:SomethingElse") };
    EXPECT_EQ(calls, expected);
}

TEST(NotificationCenter, RemovalDuringAPostStopsLaterCalls)
{
    NotificationCenter center;
    int firstCalls = 0;
    int secondCalls = 0;
    int addedCalls = 0;
    // Declared ahead of the first observer because its callback captures the token by reference;
    // the real value is filled in when the second observer is added.
    NotificationCenter::Token second = 0;
    center.addObserver(kName, {}, [&](const QVNotification&) {
        ++firstCalls;
        center.removeObserver(second); // removes the next observer before it is reached
        // An observer added inside a callback is not called by the post in progress.
        center.addObserver(kName, {}, [&](const QVNotification&) { ++addedCalls; });
    });
    second = center.addObserver(kName, {}, [&](const QVNotification&) { ++secondCalls; });
    // The first callback runs, removes the second observer and adds a new one that stays silent
    // until the next post.
    center.post(kName);
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    EXPECT_EQ(addedCalls, 0);
    center.post(kName);
    // The second post calls the observer added during the first one. The first callback adds yet
    // another during this post, and that one is not called, so the count is 1 and not 2.
    EXPECT_EQ(addedCalls, 1);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndPostFromItsCallback)
{
    NotificationCenter center;
    int calls = 0;
    int nested = 0;
    NotificationCenter::Token self = 0;
    self = center.addObserver(kName, {}, [&](const QVNotification&) {
        ++calls;
        center.removeObserver(self);
        // The callback still uses its captured references after removing itself, so the center
        // must keep the callable alive until the call returns.
        center.post(kOther);
    });
    center.addObserver(kOther, {}, [&](const QVNotification&) { ++nested; });
    center.post(kName);
    center.post(kName);
    // The first post runs the callback once and, through it, the nested post. The second finds no
    // observer for this name, so both counts stay at 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(nested, 1);
}

TEST(NotificationCenter, ObserverGoesWithItsContext)
{
    NotificationCenter center;
    auto captured = std::make_shared<int>(0);
    // Watches the shared integer without owning it, so its expiry shows when the callback's copy
    // was destroyed.
    std::weak_ptr<int> watch = captured;
    int calls = 0;
    auto* context = new QObject;
    center.addObserver(
        kName, {}, [&calls, captured](const QVNotification&) { ++calls; }, context);
    // Drops the test's own reference; from here the copy captured by the observer is the one
    // keeping the integer alive.
    captured.reset();
    center.post(kName);
    EXPECT_EQ(calls, 1);
    delete context;
    EXPECT_TRUE(watch.expired()) << "the callback's captures are released with the context";
    center.post(kName);
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ContextDestroyedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    auto* context = new QObject;
    int contextCalls = 0;
    // The first observer destroys the context of the second while the post is between the two.
    // Post only once in this test, as a second run of this callback would delete the same pointer
    // again.
    center.addObserver(kName, {}, [&](const QVNotification&) { delete context; });
    center.addObserver(
        kName, {}, [&](const QVNotification&) { ++contextCalls; }, context);
    center.post(kName);
    EXPECT_EQ(contextCalls, 0);
}

TEST(NotificationCenter, PostsFromManyThreadsWhileObserversChange)
{
    NotificationCenter center;
    // Atomic because the callback runs on whichever thread posts, so four threads may increment it
    // at once.
    std::atomic<int> calls { 0 };
    center.addObserver(kName, {}, [&](const QVNotification&) { ++calls; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&center] {
            for (int i = 0; i < 500; ++i) {
                // Each thread adds and removes its own observer around every post, so the list
                // changes while other threads are walking it.
                const auto token = center.addObserver(kName, {}, [](const QVNotification&) {});
                center.post(kName);
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The permanent observer must see every post: 4 threads times 500 posts is 2000, with none
    // lost or doubled.
    EXPECT_EQ(calls.load(), 2000);
}

TEST(NotificationCenter, PostOnMainThreadFromAWorkerArrivesOnMain)
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    QThread* seenOn = nullptr;
    QVariantMap seenInfo;
    const auto token = center.addObserver(kName, {}, [&](const QVNotification& n) {
        seenOn = QThread::currentThread();
        seenInfo = n.userInfo;
    });
    std::thread worker([&center] { center.postOnMainThread(kName, true, { { QStringLiteral("n"), 3 } }); });
    worker.join();
    // A plain pointer is enough here: the worker has been joined, and the callback runs on main.
    EXPECT_EQ(seenOn, nullptr) << "queued, not delivered on the worker";
    ASSERT_TRUE(qvtest::waitUntil([&] { return seenOn != nullptr; }));
    EXPECT_EQ(seenOn, QThread::currentThread());
    EXPECT_EQ(seenInfo.value(QStringLiteral("n")), QVariant(3));
    // The shared center outlives this test and the callback refers to local variables, so it must
    // not stay registered.
    center.removeObserver(token);
}
