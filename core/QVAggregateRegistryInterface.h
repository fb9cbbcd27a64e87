#pragma once

#include <QList>
#include <QString>

#include <memory>

class QVAggregate;
class QVItemHandler;
class QVMediaItem;

// What collections and the membership rules ask of the collection registry: collections by key, the helpers
// that are built on the list of collections, the downloading collection's creation, the unsaved-change counter
// and the site names. The registry implements it; tests put a small registry of their own in its place.
// Calls come on the main thread, except aggregateForKey() and aggregateList(), which site collections also use
// from worker threads.
class QVAggregateRegistryInterface {
public:
    virtual ~QVAggregateRegistryInterface() = default;

    // Registration of a collection that finished its initialisation, and the answer to its requester.
    virtual void controllerDidReceiveAggregate(const std::shared_ptr<QVAggregate>& aggregate) = 0;
    // The registered collection with this key; nullptr when none is.
    virtual std::shared_ptr<QVAggregate> aggregateForKey(const QString& key) const = 0;
    // Every registered collection (a snapshot).
    virtual QList<std::shared_ptr<QVAggregate>> aggregateList() const = 0;
    // The membership rules; nullptr while there are none.
    virtual std::shared_ptr<QVItemHandler> itemHandler() const = 0;
    // Asks for the downloading collection holding these items; its requester is the item handler, which hears
    // of the new collection through aggregateDidCreate().
    virtual void createDownloadingAggregateWithItem(const QList<std::shared_ptr<QVMediaItem>>& items) = 0;
    // One more change that the next autosave writes.
    virtual void incrementAutoSaveCount() = 0;
    // A change that must not wait for the changes to settle (a finished download): saved at once. Any thread.
    virtual void saveSoon() { }
    // The display name of a loaded site; empty when the site is not loaded.
    virtual QString siteTitleOfSiteWithKey(const QString& siteKey) const = 0;
    // The version of the user data file being read; empty when it carries none.
    virtual QString versionOfXMLFileUsedForReading() const = 0;

    // The first burn collection (type 7), or nullptr. By default looked up in aggregateList().
    virtual std::shared_ptr<QVAggregate> burnAggregate() const;
    // True when a parent collection of the item is a slideshow (type 3). By default looked up by the item's
    // parent keys.
    virtual bool isSlideShowOneOfTheParentAggregatesForItem(const std::shared_ptr<QVMediaItem>& item) const;

    // The program's registry; nullptr until one is set, and then collections reach nothing. Safe on any thread.
    static std::shared_ptr<QVAggregateRegistryInterface> aggregateRegistry();
    static void setAggregateRegistry(std::shared_ptr<QVAggregateRegistryInterface> registry);
};
