#include "app/Middleware/Update/QVPluginDownloadHelper.h"

void QVPluginDownloadHelper::downloadDidFinish()
{
    // The file was written under a temporary name; it takes its own name only now that it is whole.
    if (!moveIntoPlace())
        return;
    const std::shared_ptr<QVDownloadHelperDelegate> d = delegate();
    const QString path = destinationPath();
    markFinished();
    if (d)
        d->downloadDidFinishAtPath(path);
    stopDownloading();
    dropDelegate();
}
