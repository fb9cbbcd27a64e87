#include "core/QVThumbnailCreator.h"

#include "core/QVThumbnailsManager.h"

#include <QImageReader>

QVThumbnailCreator* QVThumbnailCreator::thumbnailCreator()
{
    static QVThumbnailCreator creator; // made on first use; C++ makes this thread-safe
    return &creator;
}

QImage QVThumbnailCreator::NSImageForFileMaxSize(const QString& path, int maxSize) const
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(false);
    if (!reader.canRead())
        return {};

    const QSize size = reader.size();
    const bool limit = maxSize > 0;
    if (limit && size.isValid() && (size.width() > maxSize || size.height() > maxSize)) {
        QSize scaled = size.scaled(maxSize, maxSize, Qt::KeepAspectRatio);
        scaled = scaled.expandedTo(QSize(1, 1));
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // A reader that cannot tell the size before decoding: scale afterwards.
    if (limit && (image.width() > maxSize || image.height() > maxSize))
        image = image.scaled(maxSize, maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage QVThumbnailCreator::thumbnailForPhotoFile(const QString& path) const
{
    const QImage image = NSImageForFileMaxSize(path, kPhotoThumbnailSize);
    return image.isNull() ? QVThumbnailsManager::notAvailableImage() : image;
}
