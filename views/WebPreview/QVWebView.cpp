#include "views/WebPreview/QVWebView.h"

#include "views/QVWebAddress.h"

bool QVWebView::isLoadableURL(const QUrl& url)
{
    return QVWebAddress::isWebPage(url);
}
