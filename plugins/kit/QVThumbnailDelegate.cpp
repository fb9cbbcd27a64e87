/*
 * Turns the bytes of a finished download into a QImage and reports either that image or an error,
 * one of the two for each body.
 */
#include "plugins/kit/QVThumbnailDelegate.h"

#include "core/contract/QVPluginContract.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

QVThumbnailDelegate::QVThumbnailDelegate()
{
    // siteDelegateForRequest sets a kind only on downloaders, so this class has to choose its own.
    setDownloadKind(QVKitTransport::DownloadKind::Thumbnail);
}

void QVThumbnailDelegate::downloadDidFinishWithData(const QByteArray& data)
{
    QImage image;
    {
        // A reader rather than QImage::fromData: it applies the photo's orientation tag, as a file read would.
        QBuffer buffer;
        // The data must be set before the buffer is opened; QBuffer ignores setData while open.
        buffer.setData(data);
        if (buffer.open(QIODevice::ReadOnly)) {
            QImageReader reader(&buffer);
            reader.setAutoTransform(true);
            image = reader.read();
        }
    }
    // Empty, damaged and unsupported data all leave the image null.
    if (image.isNull())
        reportError(QVError::pluginError(QVContract::kErrorDownloadFileNotFound));
    else
        reportEnd(QVariant::fromValue(image));
}

int QVThumbnailDelegate::getRequestType() const
{
    return QVContract::kRequestThumbnail;
}

bool QVThumbnailDelegate::keepsBodyInMemory() const
{
    return true;
}
