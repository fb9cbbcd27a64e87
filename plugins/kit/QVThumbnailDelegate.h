#pragma once

#include "plugins/kit/QVDownloadDelegate.h"

// Serves a thumbnail fetch (request type 4): downloads "MediaUrlKey" into the user's private temporary folder,
// reads the image, deletes the file and hands the QImage to the responder. A file that holds no readable image is
// reported as "Download File Not Found", never as an empty image.
class QVThumbnailDelegate : public QVDownloadDelegate {
public:
    void downloadDidFinishAtPath(const QString& path) override;

    // Thumbnails are small; anything larger than this is refused.
    static constexpr qint64 kMaximumThumbnailSize = qint64(32) * 1024 * 1024;

protected:
    int getRequestType() const override;
    void getDownloadLocation(QString& location) const override;
    qint64 maximumContentLength() const override;
};
