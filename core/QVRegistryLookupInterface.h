#pragma once

#include <QString>

#include <memory>

class QVThumbnailsManager;

// What a media item asks of the collection registry: the type of a parent collection by its key, the
// bookkeeping of smart-folder and favourites parents when a download ends, the download-error counter and the
// thumbnail cache. Every call comes on the main thread, except thumbnailsManager() (any thread).
class QVRegistryLookupInterface {
public:
    virtual ~QVRegistryLookupInterface() = default;

    // The type (0-10) of the registered collection with this key; -1 when none is registered.
    virtual int aggregateTypeForKey(const QString& key) const = 0;
    // A smart folder's download run counts one more item as done.
    virtual void decrementTotalItemCountOfAggregateWithKey(const QString& key) = 0;
    // The favourites folder recomputes its state from its items.
    virtual void setStateOfAggregateWithKey(const QString& key) = 0;
    // A download failed with a write or open error.
    virtual void incrementItemDownloadErrorCount() = 0;
    // The application's thumbnail cache; nullptr lets items use a cache of their own.
    virtual std::shared_ptr<QVThumbnailsManager> thumbnailsManager() const = 0;
    // The version of the user data file being read, or an empty text.
    virtual QString versionOfXMLFileUsedForReading() const = 0;

    // The program's registry; nullptr until one is set, and then items call nothing. Safe on any thread.
    static std::shared_ptr<QVRegistryLookupInterface> registry();
    static void setRegistry(std::shared_ptr<QVRegistryLookupInterface> registry);
};
