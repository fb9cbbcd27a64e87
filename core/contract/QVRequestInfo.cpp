/*
 * Keeps the request-info dictionary shared by a request's builder and its delegate, with one mutex
 * held for the length of each call. Getters return copies, so nothing handed out refers to guarded
 * memory. A sequence of calls is not atomic: another thread may change a key between contains and
 * value.
 */
#include "core/contract/QVRequestInfo.h"

#include "core/contract/QVConversionDelegate.h"
#include "core/contract/QVDelegate.h"

QVariant QVRequestInfo::value(const QString& key) const
{
    std::lock_guard lock(mLock);
    // An absent key gives an invalid QVariant, the same as a key stored with one; contains tells
    // the two apart.
    return mValues.value(key);
}

void QVRequestInfo::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard lock(mLock);
    mValues.insert(key, value);
}

void QVRequestInfo::removeValue(const QString& key)
{
    std::lock_guard lock(mLock);
    mValues.remove(key);
}

bool QVRequestInfo::contains(const QString& key) const
{
    std::lock_guard lock(mLock);
    return mValues.contains(key);
}

QVariantMap QVRequestInfo::values() const
{
    std::lock_guard lock(mLock);
    return mValues;
}

std::shared_ptr<QVDelegate> QVRequestInfo::responder() const
{
    std::lock_guard lock(mLock);
    return mResponder;
}

void QVRequestInfo::setResponder(std::shared_ptr<QVDelegate> responder)
{
    std::shared_ptr<QVDelegate> previous;
    {
        std::lock_guard lock(mLock);
        previous = std::exchange(mResponder, std::move(responder));
    }
    // previous is released here, outside the lock: its destructor may touch other objects.
}

std::shared_ptr<QVConversionDelegate> QVRequestInfo::conversionDelegate() const
{
    std::lock_guard lock(mLock);
    return mConversionDelegate;
}

void QVRequestInfo::setConversionDelegate(std::shared_ptr<QVConversionDelegate> delegate)
{
    // Declared outside the inner block so that the old delegate's last reference goes only after
    // the lock is released.
    std::shared_ptr<QVConversionDelegate> previous;
    {
        std::lock_guard lock(mLock);
        previous = std::exchange(mConversionDelegate, std::move(delegate));
    }
}
