#include "core/QVAggregateFactory.h"

#include "core/QVAggregate.h"
#include "core/QVCustomAggregate.h"
#include "core/QVFavoriteAggregate.h"
#include "core/QVSlideShowAggregate.h"
#include "core/QVSmartAggregate.h"
#include "platform/TextValue.h"

namespace {

std::mutex gDefaultMakersLock; // guards gDefaultMakers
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
    return QStringLiteral("Aggregate") + QString::number(++mAggregateKeyCount);
}
