/*
 * Turns a numeric collection type into a new collection object and hands out generated keys. A
 * type is resolved in three steps: the factory's own maker, then the process-wide maker, then a
 * built-in class. createAggregateOfType joins both halves: it settles the key in the caller's map,
 * makes the object and initialises it from that same map. Separate mutexes guard the two maker
 * tables and the key-in-use test, and none is held while a maker or that test runs.
 */
#include "core/QVAggregateFactory.h"

#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVSmartAggregate.h"
#include "platform/TextValue.h"

#include <algorithm>

namespace {

const QString kKeyPrefix = QStringLiteral("Aggregate");

std::mutex gDefaultMakersLock; // guards gDefaultMakers
// One slot for each type from 0 to 10, hence the + 1. An index must pass isKnownType first; an
// empty slot leads to the built-in class.
std::array<QVAggregateFactory::Maker, QVAggregateFactory::kMaxAggregateType + 1> gDefaultMakers;

bool isKnownType(int type)
{
    return type >= 0 && type <= QVAggregateFactory::kMaxAggregateType;
}

std::shared_ptr<QVAggregate> builtInAggregateOfType(int type)
{
    switch (type) {
    case QVAggregate::kSiteListingAggregate:
    case QVAggregate::kSiteSearchAggregate:
        return std::make_shared<QVCustomAggregate>();
    case QVAggregate::kSmartAggregate:
        return std::make_shared<QVSmartAggregate>();
    case QVAggregate::kSlideShowAggregate:
        return std::make_shared<QVSlideShowAggregate>();
    case QVAggregate::kFavoriteAggregate:
        return std::make_shared<QVFavoriteAggregate>();
    default:
        return std::make_shared<QVAggregate>();
    }
}

} // namespace

void QVAggregateFactory::registerDefaultMakerForType(int type, Maker maker)
{
    if (!isKnownType(type))
        return;
    std::lock_guard lock(gDefaultMakersLock);
    gDefaultMakers[static_cast<std::size_t>(type)] = std::move(maker);
}

void QVAggregateFactory::setMakerForType(int type, Maker maker)
{
    if (!isKnownType(type))
        return;
    std::lock_guard lock(mMakersLock);
    mMakers[static_cast<std::size_t>(type)] = std::move(maker);
}

std::shared_ptr<QVAggregate> QVAggregateFactory::newAggregateOfType(int type) const
{
    if (!isKnownType(type))
        return nullptr;
    const auto index = static_cast<std::size_t>(type);
    Maker maker;
    {
        std::lock_guard lock(mMakersLock);
        // Copied rather than referenced, so that a setter replacing the slot meanwhile cannot
        // destroy the function about to be called.
        maker = mMakers[index];
    }
    if (!maker) {
        std::lock_guard lock(gDefaultMakersLock);
        maker = gDefaultMakers[index];
    }
    // The maker runs outside the locks: a collection's constructor may well ask for a factory itself.
    return maker ? maker() : builtInAggregateOfType(type);
}

std::shared_ptr<QVAggregate> QVAggregateFactory::createAggregateOfType(QVariantMap& info)
{
    if (!info.contains(kAggrKey))
        info.insert(kAggrKey, generateAggregateKey());
    // Kept as long long until the range check is done: cut to 32 bits first, 4294967299 would pass
    // for type 3. A key inserted above stays in the caller's map even when the type is refused.
    const long long type = TextValue::intValue(info.value(kAggrType));
    if (type < 0 || type > kMaxAggregateType)
        return nullptr;
    std::shared_ptr<QVAggregate> aggregate = newAggregateOfType(static_cast<int>(type));
    if (aggregate)
        aggregate->initWithInfo(info);
    return aggregate;
}

QString QVAggregateFactory::generateAggregateKey()
{
    std::function<bool(const QString&)> inUse;
    {
        std::lock_guard lock(mKeyInUseLock);
        inUse = mKeyInUse;
    }
    // Bounded: once every number has been tried, the last one is answered as it is.
    QString key;
    for (int attempt = 0; attempt <= kMaxKeyNumber; ++attempt) {
        int current = mAggregateKeyCount.load();
        int next;
        // A failed exchange reloads current, so next is worked out again and two threads cannot
        // both take the same step of the counter. From 17 the next number is 18; from
        // kMaxKeyNumber or a negative count it is 1.
        do {
            next = current >= 0 && current < kMaxKeyNumber ? current + 1 : 1;
        } while (!mAggregateKeyCount.compare_exchange_weak(current, next));
        key = kKeyPrefix + QString::number(next);
        if (!inUse || !inUse(key))
            break;
    }
    return key;
}

void QVAggregateFactory::setKeyInUse(std::function<bool(const QString&)> inUse)
{
    std::lock_guard lock(mKeyInUseLock);
    mKeyInUse = std::move(inUse);
}

int QVAggregateFactory::keyNumberOf(const QString& key)
{
    if (!key.startsWith(kKeyPrefix))
        return 0;
    const QStringView digits = QStringView(key).mid(kKeyPrefix.size());
    // Ten digits are enough for kMaxKeyNumber and cannot overflow a long long. Checking for plain
    // digits refuses signs and spaces, so "Aggregate+5" gives 0, while "Aggregate0017" gives 17.
    if (digits.isEmpty() || digits.size() > 10
        || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return 0;
    const long long number = digits.toLongLong();
    return number > 0 && number <= kMaxKeyNumber ? int(number) : 0;
}
