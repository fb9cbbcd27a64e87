/*
 * Builds a plain-text support report from Qt's system information and the kernel's text files.
 * collect() joins three parts: the build number, the plug-in versions from a property list, and
 * systemReport(), which appends the disc drive and disk sections to its own lines. text() then
 * filters that report line by line before joining it to the rest. The small readers answer a file
 * they can't open with an empty string, and their callers leave the line out or print a fallback.
 * No state is kept between calls.
 */
#include "mainwindow/QVSupportInfo.h"

#include "platform/AppPaths.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QLocale>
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
    // Files in /proc give their size as 0, so the text is read to its end in one go. "MemTotal:
    // 16384 kB" gives "16384 kB". "model name" can come once for each processor, and the first one
    // answers.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.startsWith(field)) {
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            return colon < 0 ? QString() : line.mid(colon + 1).trimmed();
        }
    }
    return {};
}

// A one-line attribute file of a block device's folder, trimmed; empty when missing.
QString attribute(const QString& device, const QString& name)
{
    QFile file(device + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Sysfs values end in a newline, which has to go before callers compare with "1" or parse a
    // number. At most 256 bytes are read.
    return QString::fromUtf8(file.read(256)).trimmed();
}

bool isDiscDrive(const QString& name)
{
    return name.startsWith(QLatin1String("sr"));
}

// Devices of the kernel's own making, which are no disks of the machine.
bool isVirtual(const QString& name)
{
    // Matched as prefixes, so "loop0" and "dm-1" are left out while "sda" and "nvme0n1" stay.
    for (const char* prefix : { "loop", "ram", "zram", "dm-", "md", "nbd", "fd" }) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QStringList blockDevices(const QString& sysBlock)
{
    // Sorted by name, so that the sections keep a steady order. A missing folder gives an empty
    // list, and the reports then print their "No ... found" line.
    return QDir(sysBlock).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

// "Model: ...", "Vendor: ...", "Revision: ..." lines of a device, those it has.
void addDeviceLines(QStringList& lines, const QString& device)
{
    const struct {
        const char* label;
        const char* file;
    } fields[] = { { "Vendor", "device/vendor" }, { "Model", "device/model" }, { "Revision", "device/rev" } };
    for (const auto& field : fields) {
        const QString value = attribute(device, QString::fromLatin1(field.file));
        if (!value.isEmpty())
            lines << QStringLiteral("        %1: %2").arg(QString::fromLatin1(field.label), value);
    }
}

QString sizeText(const QString& device)
{
    // "size" counts 512-byte sectors whatever the device's own sector size.
    bool ok = false;
    // Empty or non-numeric text leaves ok false, and disksReport() then drops the Capacity line.
    const qint64 sectors = attribute(device, QStringLiteral("size")).toLongLong(&ok);
    if (!ok)
        return {};
    // The C locale keeps the text the same in every user language. SI units step by 1000:
    // 1000215216 sectors * 512 = 512110190592 bytes, shown as "512.1 GB".
    return QLocale::c().formattedDataSize(sectors * 512, 1, QLocale::DataSizeSIFormat);
}

} // namespace

QString text(const QString& appVersion, const QByteArray& pluginVersions, const QString& report)
{
    // Only the report goes through the filter; the version and the plug-in text are joined
    // unchanged.
    const QString filtered = removeLinesContaining(
        report, { QStringLiteral("Serial Number"), QStringLiteral("Computer Name"), QStringLiteral("User Name") });
    // A report of nothing but white space counts as empty too.
    const QString body = filtered.trimmed().isEmpty() ? QStringLiteral("Not Available") : filtered;
    return QStringLiteral("QVL Build Number = %1\n").arg(appVersion) + QString::fromUtf8(pluginVersions) + body;
}

QByteArray pluginVersionText(const QVariantMap& versions)
{
    QString lines;
    for (auto it = versions.cbegin(); it != versions.cend(); ++it)
        lines += QStringLiteral("\"%1\" = \"%2\";\n").arg(it.key(), it.value().toString());
    // The line "a.b" = "1.2"; ends up as a.b  =  1.2 with a space where each quote stood. Quotes
    // and semicolons inside an identifier or a version are changed as well.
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
    // A property list whose root is no dictionary becomes an empty map here, and so an empty text.
    return pluginVersionText(result.value.toMap());
}

QString removeLinesContaining(const QString& text, const QStringList& words)
{
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        bool drop = false;
        // The match is case-sensitive and finds the word anywhere in the line. An empty word would
        // match, and so drop, every line.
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
    // Some processor architectures have no "model name" field; the line is then left out.
    const QString cpu = procField(QStringLiteral("/proc/cpuinfo"), QStringLiteral("model name"));
    if (!cpu.isEmpty())
        lines << QStringLiteral("    Processor Name: %1").arg(cpu);
    lines << QStringLiteral("    Number Of Processors: %1").arg(QThread::idealThreadCount());
    const QString memory = procField(QStringLiteral("/proc/meminfo"), QStringLiteral("MemTotal"));
    if (!memory.isEmpty())
        lines << QStringLiteral("    Memory: %1").arg(memory);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + discBurningReport() + disksReport();
}

QString discBurningReport(const QString& sysBlock)
{
    QStringList lines { QStringLiteral("Disc Burning:") };
    for (const QString& name : blockDevices(sysBlock)) {
        if (!isDiscDrive(name))
            continue;
        const QString device = sysBlock + QLatin1Char('/') + name;
        lines << QStringLiteral("    /dev/%1:").arg(name);
        addDeviceLines(lines, device);
        // A missing attribute compares unequal to "1" and so reads as "No".
        lines << QStringLiteral("        Removable: %1")
                     .arg(attribute(device, QStringLiteral("removable")) == QLatin1String("1") ? QStringLiteral("Yes")
                                                                                               : QStringLiteral("No"));
    }
    // Only the heading is there, so no device passed the test above.
    if (lines.size() == 1)
        lines << QStringLiteral("    No disc drive found");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString disksReport(const QString& sysBlock)
{
    QStringList lines { QStringLiteral("Disks:") };
    for (const QString& name : blockDevices(sysBlock)) {
        if (isDiscDrive(name) || isVirtual(name))
            continue;
        const QString device = sysBlock + QLatin1Char('/') + name;
        lines << QStringLiteral("    /dev/%1:").arg(name);
        addDeviceLines(lines, device);
        if (const QString size = sizeText(device); !size.isEmpty())
            lines << QStringLiteral("        Capacity: %1").arg(size);
        // Unlike the removable flag, a missing value here prints no line, because neither kind
        // could be told from it.
        const QString rotational = attribute(device, QStringLiteral("queue/rotational"));
        if (!rotational.isEmpty())
            lines << QStringLiteral("        Medium Type: %1")
                         .arg(rotational == QLatin1String("1") ? QStringLiteral("Rotational")
                                                               : QStringLiteral("Solid State"));
        if (attribute(device, QStringLiteral("removable")) == QLatin1String("1"))
            lines << QStringLiteral("        Removable: Yes");
    }
    if (lines.size() == 1)
        lines << QStringLiteral("    No disk found");
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString collect()
{
    // QStringLiteral needs the version macro to expand to a string literal at compile time.
    return text(QStringLiteral(QUORVEL_VERSION), getPluginVersion(), systemReport());
}

} // namespace QVSupportInfo
