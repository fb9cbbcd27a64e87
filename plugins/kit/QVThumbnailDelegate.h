#pragma once

#include "plugins/kit/QVDownloadDelegate.h"

// Serves a thumbnail fetch (request type 4): downloads "MediaUrlKey" into memory, decodes the image and hands the
// QImage to the responder. A body that holds no readable image is reported as "Download File Not Found", never as
// an empty image.
class QVThumbnailDelegate : public QVDownloadDelegate {
public:
    // Thumbnails are small: the kind's limit bounds the memory a fetch takes.
    QVThumbnailDelegate();
    void downloadDidFinishWithData(const QByteArray& data) override;

protected:
    int getRequestType() const override;
    bool keepsBodyInMemory() const override;
};
