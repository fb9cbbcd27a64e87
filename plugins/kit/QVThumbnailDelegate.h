#pragma once

#include "plugins/kit/QVDownloadDelegate.h"

// Serves a thumbnail fetch (request type 4): downloads "MediaUrlKey" into memory, decodes the image and hands the
// QImage to the responder. A body that holds no readable image is reported as "Download File Not Found", never as
// an empty image.
class QVThumbnailDelegate : public QVDownloadDelegate {
public:
    void downloadDidFinishWithData(const QByteArray& data) override;

    // Thumbnails are small; anything larger than this is refused (it also bounds the memory a fetch takes).
    static constexpr qint64 kMaximumThumbnailSize = qint64(32) * 1024 * 1024;

protected:
    int getRequestType() const override;
    qint64 maximumContentLength() const override;
    bool keepsBodyInMemory() const override;
};
