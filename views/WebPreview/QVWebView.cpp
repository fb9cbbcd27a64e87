#include "views/WebPreview/QVWebView.h"

bool QVWebView::isLoadableURL(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}
