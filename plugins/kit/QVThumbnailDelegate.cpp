#include "plugins/kit/QVThumbnailDelegate.h"

#include "core/QVPluginContract.h"
#include "platform/AppPaths.h"
#include "plugins/kit/QVKitPaths.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

void QVThumbnailDelegate::downloadDidFinishAtPath(const QString& path)
{
    QImage image;
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    QFile::remove(path);
    if (image.isNull())
        reportError(QVError::pluginError(QVContract::kErrorDownloadFileNotFound));
    else
        reportEnd(QVariant::fromValue(image));
}

int QVThumbnailDelegate::getRequestType() const
{
    return QVContract::kRequestThumbnail;
}

void QVThumbnailDelegate::getDownloadLocation(QString& location) const
{
    location.clear();
    const QString url = getDownloadURL();
    if (url.isEmpty())
        return;
    // The private folder keeps others from planting files or links under the names we are about to use; the
    // downloader makes the name unique within it.
    const QString folder = AppPaths::privateTempDir();
    if (folder.isEmpty())
        return;   // the download then fails with "Cannot open file"
    location = folder + QLatin1Char('/')
               + QVKitPaths::safeFileName(QVKitPaths::urlFileName(url), 0, QStringLiteral("thumbnail"));
}

qint64 QVThumbnailDelegate::maximumContentLength() const
{
    return kMaximumThumbnailSize;
}
