#include "core/QVThumbnailsManager.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcThumbs, "quorvel.thumbnails")

// A light frame with a dark cross, the size of a video thumbnail; drawn pixel by pixel so it needs no
// painter, fonts or GUI application.
QImage drawnNotAvailable()
{
    constexpr int w = 172;
    constexpr int h = 134;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(qRgb(224, 224, 224));
    const QRgb ink = qRgb(128, 128, 128);
    for (int x = 0; x < w; ++x) {
        image.setPixel(x, 0, ink);
        image.setPixel(x, h - 1, ink);
    }
    for (int y = 0; y < h; ++y) {
        image.setPixel(0, y, ink);
        image.setPixel(w - 1, y, ink);
    }
    for (int x = 0; x < w; ++x) {
        const int y = x * (h - 1) / (w - 1);
        for (int t = -1; t <= 1; ++t) {
            if (y + t >= 0 && y + t < h) {
                image.setPixel(x, y + t, ink);
                image.setPixel(x, h - 1 - (y + t), ink);
            }
        }
    }
    return image;
}

} // namespace

bool QVThumbnailsManager::isDownloadedForCache(int itemState, const QString& filePath)
{
    return (itemState == 3 || itemState == 4) && !filePath.isEmpty() && QFileInfo::exists(filePath);
}

void QVThumbnailsManager::setDownloadedThumbnailImageForItemWithKey(const QImage& image, const QString& key)
{
    if (image.isNull())
        return;
    {
        std::lock_guard guard(mThumbnailDictionaryCR);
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
    setNotDownloadedThumbnailImageForItemWithKey(placeholder, key);
}

QImage QVThumbnailsManager::thumbnailImageForItemWithKey(const QString& key, bool downloaded)
{
    if (downloaded) {
        std::lock_guard guard(mThumbnailDictionaryCR);
        // Reordering only far down the list keeps lookups cheap while the user scrolls among recent items.
        const qsizetype index = mKeysArray.indexOf(key);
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
    static const QImage image = [] {
        const QString path = AppPaths::resourcesDir() + QStringLiteral("/NotAvailable.png");
        QImageReader reader(path);
        QImage loaded = reader.read();
        if (loaded.isNull()) {
            qCWarning(lcThumbs).noquote()
                << "cannot read" << path << "(" << reader.errorString() << "); drawing the not-available image";
            return drawnNotAvailable();
        }
        return loaded;
    }();
    return image;
}
