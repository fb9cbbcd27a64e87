#pragma once

#include <QString>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QVAggregate;

// Makes collections of the class that serves each collection type, and the keys of new collections
// ("Aggregate" and a counter that only grows; the counter is saved with the user's data).
//
// Each type's class comes from a maker, a function answering a new, empty collection (constructed only; neither
// initialised nor registered). Built in: QVSlideShowAggregate for slideshows (3), QVAggregate for every other
// type. The classes of site listings and searches (0, 1), smart folders (2) and the favourites folder (9) plug in
// through registerDefaultMakerForType() (for every factory of the process) or setMakerForType() (this factory).
// The loader of the user data file uses newAggregateOfType() with the same table.
//
// Threads: the makers' table is guarded by a lock; the counter is atomic.
class QVAggregateFactory {
public:
    static constexpr int kMaxAggregateType = 10;
    using Maker = std::function<std::shared_ptr<QVAggregate>()>;

    QVAggregateFactory() = default;
    QVAggregateFactory(const QVAggregateFactory&) = delete;
    QVAggregateFactory& operator=(const QVAggregateFactory&) = delete;

    // The process-wide maker of a type (0-10), used by every factory that has no maker of its own for it.
    // An empty maker goes back to the built-in class. Types out of range are ignored.
    static void registerDefaultMakerForType(int type, Maker maker);
    // This factory's own maker of a type; an empty maker goes back to the process-wide one.
    void setMakerForType(int type, Maker maker);

    // A new, empty collection of the type's class; nullptr for a type out of 0-10 or a maker that made none.
    // The collection's type is not set: initWithInfo or the loader sets it.
    std::shared_ptr<QVAggregate> newAggregateOfType(int type) const;

    // A new collection for the aggregate-request dictionary: when it has no "aggr_key", a generated key is written
    // into it first; then, for "aggr_type" 0-10, the type's class is made and initialised with the dictionary
    // (initWithInfo, which registers most types at once). nullptr for other types.
    std::shared_ptr<QVAggregate> createAggregateOfType(QVariantMap& info);

    // "Aggregate" followed by the counter after adding 1 to it: the first key of a fresh installation is
    // "Aggregate1".
    // Never a negative number and never a key that keyInUse names: past kMaxKeyNumber, or over a key in use,
    // the next free number is taken.
    QString generateAggregateKey();
    int aggregateKeyCount() const { return mAggregateKeyCount.load(); }
    void setAggregateKeyCount(int count) { mAggregateKeyCount.store(count); }
    // Tells generateAggregateKey which keys are taken (the registry's collections).
    void setKeyInUse(std::function<bool(const QString&)> inUse);

    // The largest key number handed out; far below the counter's range, so it can never overflow.
    static constexpr int kMaxKeyNumber = 1000000000;
    // The number of a generated key ("Aggregate17" gives 17); 0 for other keys and numbers out of range.
    static int keyNumberOf(const QString& key);

private:
    mutable std::mutex mMakersLock; // guards mMakers
    std::array<Maker, kMaxAggregateType + 1> mMakers;
    std::atomic<int> mAggregateKeyCount { 0 };
    mutable std::mutex mKeyInUseLock; // guards mKeyInUse
    std::function<bool(const QString&)> mKeyInUse;
};
