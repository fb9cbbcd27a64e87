#include "plugins/Vomaro/QVVomaroDownloadDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVKitPaths.h"

void QVVomaroDownloadDelegate::getDownloadLocation(QString& location) const
{
    const QVRequestInfoPtr info = requestInfo();
    location = info ? info->value(QVContract::kDownloadLocationKey).toString() : QString();
    // The last component is the item's title, a text of the site: make it one plain file name first.
    const qsizetype slash = location.lastIndexOf(QLatin1Char('/'));
    const QString name = QVKitPaths::safeFileName(location.mid(slash + 1));
    location = location.left(slash + 1) + name;
    QString base;
    QString extension;
    QVKitPaths::splitExtension(name, base, extension);
    if (extension.isEmpty())
        location += QStringLiteral(".flv");
}
