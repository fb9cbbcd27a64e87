#pragma once

#include <QImage>
#include <QString>

// Makes photo thumbnails from image files. One shared object for the whole program.
// Uses QImage only, so it may run on any thread.
class QVThumbnailCreator {
public:
    static constexpr int kPhotoThumbnailSize = 300; // photos are asked for at most this many pixels a side

    static QVThumbnailCreator* thumbnailCreator();

    // The file's first image with its longer side at most maxSize pixels (0: no limit), keeping the aspect
    // ratio and standing upright as the file's orientation tag says; a null image when the file cannot be read as
    // an image. JPEG files are scaled while they are decoded, so large photos never decode at full size.
    QImage NSImageForFileMaxSize(const QString& path, int maxSize) const;

    // A downloaded photo's thumbnail: NSImageForFileMaxSize with kPhotoThumbnailSize, or the "thumbnail not
    // available" image when the file is missing or not a readable image.
    QImage thumbnailForPhotoFile(const QString& path) const;

    QVThumbnailCreator(const QVThumbnailCreator&) = delete;
    QVThumbnailCreator& operator=(const QVThumbnailCreator&) = delete;

private:
    QVThumbnailCreator() = default;
};
