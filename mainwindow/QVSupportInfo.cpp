#include "mainwindow/QVSupportInfo.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

namespace QVSupportInfo {

namespace {

// The first line of a /proc file that starts with the field name, without the name.
QString procField(const QString& path, const QString& field)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(field)) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            return colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

} // namespace

QString text(const QString& appVersion, const QByteArray& pluginVersions, const QString& report)
{
    const QString filtered = removeLinesContaining(
        report, { QStringLiteral("Serial Number"), QStringLiteral("Computer Name"), QStringLiteral("User Name") });
    const QString body = filtered.trimmed().isEmpty() ? QStringLiteral("Not Available") : filtered;
    return QStringLiteral("QVL Build Number = %1\n").arg(appVersion) + QString::fromUtf8(pluginVersions) + body;
}

QByteArray pluginVersionText(const QVariantMap& versions)
{
    QString lines;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        lines += QStringLiteral("\"%1\" = \"%2\";\n").arg(it.key(), it.value().toString());
    lines.replace(QLatin1Char('"'), QLatin1Char(' '));
    lines.remove(QLatin1Char(';'));
    return lines.toUtf8();
}

QByteArray getPluginVersion()
{
    const QString path = AppPaths::resourcesDir() + QStringLiteral("/PluginVersions.plist");
    if (!QFile::exists(path))
        return {};
    const PropertyList::ReadResult result = PropertyList::readFile(path);
    if (!result.ok())
        return {};
    return pluginVersionText(result.value.toMap());
}

QString removeLinesContaining(const QString& text, const QStringList& words)
{
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        bool drop = false;
        for (const QString& word : words)
            drop = drop || line.contains(word);
        if (!drop)
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n'));
}

QString systemReport()
{
    QStringList lines;
    lines << QStringLiteral("Software:") << QStringLiteral("    System Version: %1").arg(QSysInfo::prettyProductName())
          << QStringLiteral("    Kernel Version: %1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion())
          << QStringLiteral("Hardware:")
          << QStringLiteral("    Architecture: %1").arg(QSysInfo::currentCpuArchitecture());
    const QString cpu = procField(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    if (!cpu.isEmpty())
        lines << QStringLiteral("    Processor Name: %1").arg(cpu);
    lines << QStringLiteral("    Number Of Processors: %1").arg(QThread::idealThreadCount());
    const QString memory = procField(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    if (!memory.isEmpty())
        lines << QStringLiteral("    Memory: %1").arg(memory);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString collect()
{
    return text(QStringLiteral(QUORVEL_VERSION), getPluginVersion(), systemReport());
}

} // namespace QVSupportInfo
