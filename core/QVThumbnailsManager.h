#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <mutex>

// The application's one thumbnail cache. Two sides, each under its own lock and never both at once:
// - downloaded items: images made from their files, bounded by a most-recently-used key list (a key is put in
//   front each time its image is stored, so it can be listed more than once; past kMaxKeys entries every store
//   evicts the last entry's image first, so the list settles at kMaxKeys + 1 entries);
// - items not downloaded: fetched site thumbnails and placeholders, one per live item (an item removes its
//   entry before it dies), so this side grows only with the items the collections hold.
// Images are QImage (implicitly shared, safe to hand between threads). Worker threads store fetched thumbnails;
// the main thread reads, stores images made from files and deletes.
class QVThumbnailsManager {
public:
    static constexpr int kMaxKeys = 500; // a store evicts while the list holds more than this
    static constexpr int kMoveToFrontAfter = 250; // a lookup moves an entry to the front only beyond this index

    QVThumbnailsManager() = default;
    QVThumbnailsManager(const QVThumbnailsManager&) = delete;
    QVThumbnailsManager& operator=(const QVThumbnailsManager&) = delete;

    // An item counts as downloaded for the cache when its state is 3 or 4 and its file exists.
    static bool isDownloadedForCache(int itemState, const QString& filePath);

    void setDownloadedThumbnailImageForItemWithKey(const QImage& image, const QString& key);
    void setNotDownloadedThumbnailImageForItemWithKey(const QImage& image, const QString& key);
    void setDummyThumbnailImageForItemWithKey(const QImage& placeholder, const QString& key);

    // The item's image, or a null image. Any item type with itemID(), state() and filePath() will do.
    template <class Item> QImage thumbnailImageForItem(const Item& item)
    {
        return thumbnailImageForItemWithKey(item.itemID(), isDownloadedForCache(item.state(), item.filePath()));
    }
    QImage thumbnailImageForItemWithKey(const QString& key, bool downloaded);

    void deleteThumbnailImageForItemWithKey(const QString& key);

    // Snapshots, for the thumbnail writer and for tests.
    QStringList keysArray() const;
    int downloadedImageCount() const;
    int notDownloadedImageCount() const;
    QHash<QString, QImage> downloadedImages() const;

    // The "thumbnail not available" image ("NotAvailable.tiff" of the image store). Made once, so it is
    // recognised by its cache key; safe on any thread.
    static QImage notAvailableImage();

private:
    mutable std::mutex mThumbnailDictionaryCR; // guards mKeysArray and mDownloadedImagesDictionary
    QStringList mKeysArray; // most recently stored first; may hold a key more than once
    QHash<QString, QImage> mDownloadedImagesDictionary;

    mutable std::mutex mThumbnailNotDownloadedCR; // guards mNotDownloadedImagesDictionary
    QHash<QString, QImage> mNotDownloadedImagesDictionary;
};
