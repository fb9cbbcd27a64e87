#include "tools/sitesim/SimSettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace qvsim::settingsfile {

QString pathForHome(const QString& home)
{
    return QDir::cleanPath(QDir(home).absolutePath() + QStringLiteral("/.config/Quorvel/Quorvel.conf"));
}

QString write(const QString& path, const QStringList& settings)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("cannot make the folder %1").arg(folder);
    // The program reads its settings through QSettings in INI format; a plain text value is stored as is.
    QSettings file(path, QSettings::IniFormat);
    for (const QString& line : settings) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return QStringLiteral("not a setting: \"%1\"").arg(line);
        file.setValue(line.left(equals), line.mid(equals + 1));
    }
    file.sync();
    if (file.status() != QSettings::NoError)
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}

} // namespace qvsim::settingsfile
