#include "export/QVExportTarget.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Linux allows 255 bytes for a name; keep room for a counter, an extension and the temporary name's parts.
constexpr qsizetype kMaximumNameBytes = 180;

// The chosen name without its extension; a name that is all extension (".clip") stays whole.
QString withoutExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

} // namespace

QVExportTarget& QVExportTarget::shared()
{
    static QVExportTarget target;
    return target;
}

QString QVExportTarget::safeFileName(const QString& name)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe.append(c == QLatin1Char('/') || c.category() == QChar::Other_Control ? QLatin1Char('-') : c);
    safe = safe.trimmed();
    while (safe.toUtf8().size() > kMaximumNameBytes || (!safe.isEmpty() && safe.back().isHighSurrogate()))
        safe.chop(1);
    safe = safe.trimmed();
    const bool dotsOnly = !safe.isEmpty() && safe.count(QLatin1Char('.')) == safe.size();
    return safe.isEmpty() || dotsOnly ? QStringLiteral("Untitled") : safe;
}

QString QVExportTarget::defaultName(const QString& sourcePath)
{
    return safeFileName(withoutExtension(QFileInfo(sourcePath).fileName()));
}

QString QVExportTarget::targetPath(const QString& chosenPath, const QString& extension)
{
    // The name is everything after the last "/" as typed, so that "..", say, is a name and never a folder.
    const qsizetype slash = chosenPath.lastIndexOf(QLatin1Char('/'));
    const QString typedFolder
        = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : chosenPath.left(slash));
    const QString folder = QDir::cleanPath(QFileInfo(typedFolder).absoluteFilePath());
    const QString stem = withoutExtension(safeFileName(chosenPath.mid(slash + 1)));
    QString candidate = QDir(folder).filePath(stem + extension);
    while (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink()) {
        candidate = QDir(folder).filePath(stem + QString::number(mCounter) + extension);
        ++mCounter;
    }
    return candidate;
}
