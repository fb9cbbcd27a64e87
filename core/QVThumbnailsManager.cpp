/*
 * Keeps thumbnails in two tables and picks between them by whether the item counts as downloaded.
 * Storing a downloaded image also drops the key's entry on the other side, and deleting clears
 * both. The two locks are taken one after the other, so another thread may briefly see a key on
 * both sides during a store, or on one side during a delete.
 */
#include "core/QVThumbnailsManager.h"

#include "core/QVImageStore.h"

#include <QFileInfo>

bool QVThumbnailsManager::isDownloadedForCache(int itemState, const QString& filePath)
{
    return (itemState == 3 || itemState == 4) && !filePath.isEmpty() && QFileInfo::exists(filePath);
}

void QVThumbnailsManager::setDownloadedThumbnailImageForItemWithKey(const QImage& image, const QString& key)
{
    // A null image changes nothing: whatever is stored under the key on either side stays.
    if (image.isNull())
        return;
    {
        std::lock_guard guard(mThumbnailDictionaryCR);
        // The eviction comes first: should the key stored now be the one evicted, its new image
        // still goes in afterwards.
        if (mKeysArray.size() > kMaxKeys) {
            // The identifier's image goes with its oldest entry, even when a newer entry of it is still
            // listed; the item then makes its thumbnail again on its next request.
            mDownloadedImagesDictionary.remove(mKeysArray.last());
            mKeysArray.removeLast();
        }
        mKeysArray.prepend(key);
        mDownloadedImagesDictionary.insert(key, image);
    }
    std::lock_guard guard(mThumbnailNotDownloadedCR);
    mNotDownloadedImagesDictionary.remove(key);
}

void QVThumbnailsManager::setNotDownloadedThumbnailImageForItemWithKey(const QImage& image, const QString& key)
{
    if (image.isNull())
        return;
    std::lock_guard guard(mThumbnailNotDownloadedCR);
    mNotDownloadedImagesDictionary.insert(key, image);
}

void QVThumbnailsManager::setDummyThumbnailImageForItemWithKey(const QImage& placeholder, const QString& key)
{
    // Placeholders share the table of fetched thumbnails, so the later of the two replaces the
    // earlier.
    setNotDownloadedThumbnailImageForItemWithKey(placeholder, key);
}

QImage QVThumbnailsManager::thumbnailImageForItemWithKey(const QString& key, bool downloaded)
{
    if (downloaded) {
        std::lock_guard guard(mThumbnailDictionaryCR);
        // Reordering only far down the list keeps lookups cheap while the user scrolls among recent items.
        const qsizetype index = mKeysArray.indexOf(key);
        // With 250 as the limit, index 250 stays put and 251 moves; an unlisted key gives -1 and
        // moves nothing.
        if (index > kMoveToFrontAfter)
            mKeysArray.move(index, 0);
        return mDownloadedImagesDictionary.value(key);
    }
    std::lock_guard guard(mThumbnailNotDownloadedCR);
    return mNotDownloadedImagesDictionary.value(key);
}

void QVThumbnailsManager::deleteThumbnailImageForItemWithKey(const QString& key)
{
    {
        std::lock_guard guard(mThumbnailDictionaryCR);
        mDownloadedImagesDictionary.remove(key);
        // Every entry of the key goes; one left behind would, on reaching the end, evict an image
        // stored later under the same key.
        mKeysArray.removeAll(key);
    }
    std::lock_guard guard(mThumbnailNotDownloadedCR);
    mNotDownloadedImagesDictionary.remove(key);
}

QStringList QVThumbnailsManager::keysArray() const
{
    std::lock_guard guard(mThumbnailDictionaryCR);
    return mKeysArray;
}

int QVThumbnailsManager::downloadedImageCount() const
{
    std::lock_guard guard(mThumbnailDictionaryCR);
    return static_cast<int>(mDownloadedImagesDictionary.size());
}

int QVThumbnailsManager::notDownloadedImageCount() const
{
    std::lock_guard guard(mThumbnailNotDownloadedCR);
    return static_cast<int>(mNotDownloadedImagesDictionary.size());
}

QHash<QString, QImage> QVThumbnailsManager::downloadedImages() const
{
    std::lock_guard guard(mThumbnailDictionaryCR);
    return mDownloadedImagesDictionary;
}

QImage QVThumbnailsManager::notAvailableImage()
{
    static const QImage image = QVImageStore::imageStore().imageNamed(QStringLiteral("NotAvailable.tiff"));
    return image;
}
