#include "app/Middleware/Update/QVPluginDownloadHelper.h"

void QVPluginDownloadHelper::downloadDidFinish()
{
    const std::shared_ptr<QVDownloadHelperDelegate> d = delegate();
    const QString path = destinationPath();
    markFinished();
    if (d)
        d->downloadDidFinishAtPath(path);
    stopDownloading();
    dropDelegate();
}
