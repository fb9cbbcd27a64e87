/*
 * Turns the path into an encoded file URI for the file manager's D-Bus call, and opens the
 * containing folder when that call returns an error.
 */
#include "core/QVFileReveal.h"

#include "core/QVSystemCalls.h"

#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace QVFileReveal {

bool revealFile(const QString& path, const QVSystemCalls& calls)
{
    const QFileInfo file(path);
    const QString uri = QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString error = calls.callDBus(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"), { QStringList { uri }, QString() });
    // An empty error text means the file manager took the request.
    if (error.isEmpty())
        return true;
    return calls.openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

} // namespace QVFileReveal
