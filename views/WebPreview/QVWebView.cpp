/*
 * Gives the preview's load checks one shared rule, delegated to QVWebAddress.
 */
#include "views/WebPreview/QVWebView.h"

#include "views/WebPreview/QVWebAddress.h"

bool QVWebView::isLoadableURL(const QUrl& url)
{
    return QVWebAddress::isWebPage(url);
}
