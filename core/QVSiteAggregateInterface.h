#pragma once

#include <QString>
#include <QVariantMap>

// What the registry asks of a collection whose items come from a site request: site listings and searches, and
// the smart folders built on them. Such a collection derives from QVAggregate and from this interface; the
// registry finds it with dynamic_cast, so a plain QVAggregate of the same type simply has none of this.
class QVSiteAggregateInterface {
public:
    virtual ~QVSiteAggregateInterface() = default;

    // A batch of results arrived since the last request was queued.
    virtual bool isItemsObtained() const = 0;
    // Builds and queues the collection's data request from an aggregate-request dictionary.
    virtual void getMediaListFromInfo(const QVariantMap& info) = 0;
    // Clears the page flags and cancels the data request under way.
    virtual void cancelDataRequest() = 0;
    // The site account; empty when the collection has none.
    virtual QString userName() const = 0;
    virtual QString userPassword() const = 0;
    // The user saved this site search (it is then kept in the user data file).
    virtual bool isSearchAggregateSaved() const = 0;
    // Drops the password kept in the keychain under the collection's key (the collection is being deleted).
    virtual void removePasswordFromKeychain() = 0;

protected:
    QVSiteAggregateInterface() = default;
    QVSiteAggregateInterface(const QVSiteAggregateInterface&) = default;
    QVSiteAggregateInterface& operator=(const QVSiteAggregateInterface&) = default;
};
