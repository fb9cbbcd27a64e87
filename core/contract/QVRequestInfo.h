#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>

class QVDelegate;
class QVConversionDelegate;

// The request-info dictionary: one shared, mutable object per request. The builder and the delegate hold the
// same instance and see each other's writes (a delegate keeps its page counter in it between queueings), so it
// is always passed as QVRequestInfoPtr, never copied. Property-list values live in the map; the two objects
// ("Responder" and "ConversionDelegate") are typed fields. Never log its contents: it may carry a password.
class QVRequestInfo {
public:
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void removeValue(const QString& key);
    bool contains(const QString& key) const;
    QVariantMap values() const; // a copy of the property-list values

    std::shared_ptr<QVDelegate> responder() const;
    void setResponder(std::shared_ptr<QVDelegate> responder);

    std::shared_ptr<QVConversionDelegate> conversionDelegate() const;
    void setConversionDelegate(std::shared_ptr<QVConversionDelegate> delegate);

private:
    mutable std::mutex mLock; // guards everything below
    QVariantMap mValues;
    std::shared_ptr<QVDelegate> mResponder;
    std::shared_ptr<QVConversionDelegate> mConversionDelegate;
};

using QVRequestInfoPtr = std::shared_ptr<QVRequestInfo>;
