/*
 * Reads image files into thumbnails on request and keeps none, so asking twice reads the file
 * twice.
 */
#include "core/QVThumbnailCreator.h"

#include "core/QVSharedHelpers.h"
#include "core/QVThumbnailsManager.h"

QVThumbnailCreator* QVThumbnailCreator::thumbnailCreator()
{
    static QVThumbnailCreator creator; // made on first use; C++ makes this thread-safe
    return &creator;
}

QImage QVThumbnailCreator::NSImageForFileMaxSize(const QString& path, int maxSize) const
{
    if (path.isEmpty())
        return {};
    // An invalid QSize stands for no limit: 300 gives a 300 by 300 box, 0 or less the full size.
    return readUprightImage(path, maxSize > 0 ? QSize(maxSize, maxSize) : QSize());
}

QImage QVThumbnailCreator::thumbnailForPhotoFile(const QString& path) const
{
    const QImage image = NSImageForFileMaxSize(path, kPhotoThumbnailSize);
    return image.isNull() ? QVThumbnailsManager::notAvailableImage() : image;
}
