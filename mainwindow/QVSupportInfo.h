#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The support information the user pastes into a message to us: the program's build number, the plug-ins'
// versions and a short report of the system. The report is made in memory and leaves out, by construction,
// anything that names the machine or the person (host and user names, serial numbers, network addresses).
namespace QVSupportInfo {

// "QVL Build Number = <version>\n", the plug-in versions, then the report ("Not Available" when it is empty).
QString text(const QString& appVersion, const QByteArray& pluginVersions, const QString& report);

// The plug-in version list (identifier -> version) as lines `identifier = version`: the strings-file form with
// its quotes turned into spaces and its semicolons dropped. Empty for an empty list.
QByteArray pluginVersionText(const QVariantMap& versions);
// The same from "PluginVersions.plist" in the resources; empty when the file is missing or unreadable.
QByteArray getPluginVersion();

// Every line that contains one of the words removed.
QString removeLinesContaining(const QString& text, const QStringList& words);

// The system, kernel, processor and memory, from the running system; then the disc drives and the disks.
QString systemReport();

// The disc drives ("Disc Burning:") and the other disks ("Disks:") as the kernel lists its block devices in
// sysBlock (the sysfs folder "/sys/block"): name, maker, model, firmware, size and kind. Serial numbers and other
// identifiers of the machine are never read.
QString discBurningReport(const QString& sysBlock = QStringLiteral("/sys/block"));
QString disksReport(const QString& sysBlock = QStringLiteral("/sys/block"));

// The whole text for this program on this machine.
QString collect();

} // namespace QVSupportInfo
