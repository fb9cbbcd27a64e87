/*
 * Settles where a download is stored, with flv as the extension.
 */
#include "plugins/Vomaro/QVVomaroDownloadDelegate.h"

void QVVomaroDownloadDelegate::getDownloadLocation(QString& location) const
{
    location = downloadLocationWithExtension(QStringLiteral("flv"));
}
