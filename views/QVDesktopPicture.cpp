/*
 * Sets the desktop picture through the desktop's own tools. SetDesktopPicture checks the file,
 * picks the desktop from the given name and hands the absolute path to one helper: gsettings for
 * GNOME, a script sent over D-Bus for Plasma, xfconf-query for Xfce. The helpers reach the system
 * through the QVSystemCalls they are given and turn the outcome into a Result, where a default one
 * means success. Nothing is rolled back on a failure.
 */
#include "views/QVDesktopPicture.h"

#include "views/QVSystemCalls.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace QVDesktopPicture {

namespace {

const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.background");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");
const QString kXfceDefaultProperty = QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");

Result failure(int code, const QString& text)
{
    return { code, text };
}

Result toolMissing(const QString& tool)
{
    return failure(kToolFailed, QStringLiteral("%1 is not installed.").arg(tool));
}

Result setOnGnome(const QString& path, const QVSystemCalls& calls)
{
    const QString gsettings = calls.findProgram(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return toolMissing(QStringLiteral("gsettings"));
    // GNOME's key holds a file URL, not a path. Full encoding turns a space in the name into %20.
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    const QVExternalTool::RunResult light
        = calls.run(gsettings, { QStringLiteral("set"), kGnomeSchema, QStringLiteral("picture-uri"), uri });
    // This call alone decides the result; the outcome of the dark-style call below is ignored,
    // since a missing key there is no failure.
    if (!light.ok())
        return failure(kToolFailed, light.errorText);
    // The dark-style key exists from GNOME 42 on; older versions have only the one above.
    calls.run(gsettings, { QStringLiteral("set"), kGnomeSchema, QStringLiteral("picture-uri-dark"), uri });
    return {};
}

Result setOnKde(const QString& path, const QVSystemCalls& calls)
{
    const QString error = calls.callDBus(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
        { plasmaScript(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) });
    // callDBus answers with an error text, and an empty one means success.
    return error.isEmpty() ? Result() : failure(kToolFailed, error);
}

Result setOnXfce(const QString& path, const QVSystemCalls& calls)
{
    const QString xfconf = calls.findProgram(QStringLiteral("xfconf-query"));
    if (xfconf.isEmpty())
        return toolMissing(QStringLiteral("xfconf-query"));
    const QVExternalTool::RunResult listed
        = calls.run(xfconf, { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-l") });
    QStringList properties;
    // The listing gives one property per line, and those ending in "/last-image" hold a picture.
    // The listing's own outcome is not checked: without output the list stays empty and the
    // default property is tried, which then reports any failure.
    for (const QString& line : QString::fromUtf8(listed.standardOutput).split(QLatin1Char('\n'))) {
        if (line.trimmed().endsWith(QStringLiteral("/last-image")))
            properties.append(line.trimmed());
    }
    // Every monitor and workspace has its own picture; a desktop that never had one gets the first screen's.
    if (properties.isEmpty()) {
        // xfconf-query sets a property that does not exist yet only with -n, and -n needs the type
        // given by -t.
        const QVExternalTool::RunResult made = calls.run(xfconf,
            { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), kXfceDefaultProperty, QStringLiteral("-n"),
                QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), path });
        return made.ok() ? Result() : failure(kToolFailed, made.errorText);
    }
    // Stops at the first failure, so the properties set before it keep the new picture.
    for (const QString& property : std::as_const(properties)) {
        const QVExternalTool::RunResult set = calls.run(
            xfconf, { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), property, QStringLiteral("-s"), path });
        if (!set.ok())
            return failure(kToolFailed, set.errorText);
    }
    return {};
}

} // namespace

Desktop desktopFor(const QString& xdgCurrentDesktop)
{
    // The name can be a colon-separated list, and the first known entry wins: in "ubuntu:GNOME"
    // the first part matches nothing and the second gives Gnome. Case does not matter.
    for (const QString& name : xdgCurrentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString upper = name.trimmed().toUpper();
        if (upper == QStringLiteral("GNOME") || upper == QStringLiteral("UNITY"))
            return Desktop::Gnome;
        if (upper == QStringLiteral("KDE"))
            return Desktop::Kde;
        if (upper == QStringLiteral("XFCE"))
            return Desktop::Xfce;
    }
    return Desktop::Other;
}

QString plasmaScript(const QString& fileUrl)
{
    // A JSON string is a valid JavaScript string: quotes, backslashes and line ends in the name stay text.
    const QByteArray array = QJsonDocument(QJsonArray { fileUrl }).toJson(QJsonDocument::Compact);
    // QJsonDocument takes an array or an object but no bare string, so the URL is wrapped in an
    // array and the brackets are cut off again: ["a"] becomes "a", quotes included. This relies on
    // the compact form, which puts no line breaks or indentation inside the brackets.
    const QString quoted = QString::fromUtf8(array.mid(1, array.size() - 2));
    // The quotes around the URL come with the inserted text, so %1 stands bare. A single arg()
    // call does not look through what it inserts, so a %20 in the URL stays as it is.
    return QStringLiteral("var all = desktops();"
                          "for (var i = 0; i < all.length; i++) {"
                          " var d = all[i];"
                          " d.wallpaperPlugin = \"org.kde.image\";"
                          " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                          " d.writeConfig(\"Image\", %1);"
                          "}")
        .arg(quoted);
}

Result SetDesktopPicture(const QString& path, int, const QVSystemCalls& calls, const QString& xdgCurrentDesktop)
{
    // isFile() also turns away folders, so the helpers get only the path of an existing file.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return failure(kParameterError, QStringLiteral("The picture file is missing."));
    // The tools and the desktop run as other processes, where a relative path could resolve
    // against another folder.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    switch (desktopFor(xdgCurrentDesktop)) {
    case Desktop::Gnome:
        return setOnGnome(absolute, calls);
    case Desktop::Kde:
        return setOnKde(absolute, calls);
    case Desktop::Xfce:
        return setOnXfce(absolute, calls);
    case Desktop::Other:
        break;
    }
    const QString name = xdgCurrentDesktop.isEmpty() ? QStringLiteral("unknown") : xdgCurrentDesktop;
    return failure(kUnsupportedDesktop,
        QStringLiteral("Setting the desktop picture is not supported on this desktop (%1). Supported are GNOME, "
                       "KDE Plasma and Xfce.")
            .arg(name));
}

} // namespace QVDesktopPicture
