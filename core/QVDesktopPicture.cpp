/*
 * Sets the desktop background to a picture file by driving what each desktop offers: gsettings on
 * GNOME, a Plasma script over D-Bus on KDE, xfconf-query on Xfce. SetDesktopPicture checks the
 * file, picks the branch from the desktop's name and hands the outcome to the done callback. The
 * GNOME and Xfce branches chain their tool runs through callbacks, each starting the next, while
 * the KDE branch has its answer before it returns.
 */
#include "core/QVDesktopPicture.h"

#include "core/QVSystemCalls.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

namespace QVDesktopPicture {

namespace {

const QString kGnomeSchema = QStringLiteral("org.gnome.desktop.background");
const QString kXfceChannel = QStringLiteral("xfce4-desktop");
// Used only when the channel lists no picture property. It may not exist yet, so the run that sets
// it also passes -n and a type, which xfconf-query needs to create one.
const QString kXfceDefaultProperty = QStringLiteral("/backdrop/screen0/monitor0/workspace0/last-image");

Result failure(int code, const QString& text)
{
    return { code, text };
}

// Shares its code with a tool that ran and failed; only the text tells the two apart.
Result toolMissing(const QString& tool)
{
    return failure(kToolFailed, QStringLiteral("%1 is not installed.").arg(tool));
}

// Two runs in order: the light key decides the outcome, and the dark key's result is ignored, so a
// missing dark key still counts as success.
void setOnGnome(const QString& path, const QVSystemCalls& calls, const Done& done)
{
    const QString gsettings = calls.findProgram(QStringLiteral("gsettings"));
    if (gsettings.isEmpty()) {
        done(toolMissing(QStringLiteral("gsettings")));
        return;
    }
    const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    // Captures copies, the run function included, because `calls` is only a reference and the
    // callback may outlive this call.
    const QVSystemCalls::RunDone then
        = [run = calls.run, gsettings, uri, done](const QVExternalTool::RunResult& light) {
              if (!light.ok()) {
                  done(failure(kToolFailed, light.errorText));
                  return;
              }
              // The dark-style key exists from GNOME 42 on; older versions have only the one above.
              run(gsettings, { QStringLiteral("set"), kGnomeSchema, QStringLiteral("picture-uri-dark"), uri },
                  [done](const QVExternalTool::RunResult&) { done({}); });
          };
    calls.run(gsettings, { QStringLiteral("set"), kGnomeSchema, QStringLiteral("picture-uri"), uri }, then);
}

Result setOnKde(const QString& path, const QVSystemCalls& calls)
{
    const QString error = calls.callDBus(QStringLiteral("org.kde.plasmashell"), QStringLiteral("/PlasmaShell"),
        QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
        { plasmaScript(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)) });
    return error.isEmpty() ? Result() : failure(kToolFailed, error);
}

// Sets the picture on each of the properties in turn, from the first; the first failure ends it.
void setXfceProperties(const std::function<void(const QString&, const QStringList&, QVSystemCalls::RunDone)>& run,
    const QString& xfconf, const QString& path, const QStringList& properties, const Done& done)
{
    // An empty list ends the recursion as success. With three properties, a failure on the second
    // leaves the first changed and the third untouched.
    if (properties.isEmpty()) {
        done({});
        return;
    }
    run(xfconf,
        { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), properties.first(), QStringLiteral("-s"), path },
        [run, xfconf, path, rest = properties.mid(1), done](const QVExternalTool::RunResult& set) {
            if (!set.ok())
                done(failure(kToolFailed, set.errorText));
            else
                setXfceProperties(run, xfconf, path, rest, done);
        });
}

void setOnXfce(const QString& path, const QVSystemCalls& calls, const Done& done)
{
    const QString xfconf = calls.findProgram(QStringLiteral("xfconf-query"));
    if (xfconf.isEmpty()) {
        done(toolMissing(QStringLiteral("xfconf-query")));
        return;
    }
    calls.run(xfconf, { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-l") },
        [run = calls.run, xfconf, path, done](const QVExternalTool::RunResult& listed) {
            QStringList properties;
            // Keeps ".../workspace1/last-image" and drops ".../workspace1/image-style"; the empty
            // piece after the final line end fails the test too.
            for (const QString& line : QString::fromUtf8(listed.standardOutput).split(QLatin1Char('\n'))) {
                if (line.trimmed().endsWith(QStringLiteral("/last-image")))
                    properties.append(line.trimmed());
            }
            if (!properties.isEmpty()) {
                setXfceProperties(run, xfconf, path, properties, done);
                return;
            }
            // Every monitor and workspace has its own picture; a desktop that never had one gets the first
            // screen's.
            run(xfconf,
                { QStringLiteral("-c"), kXfceChannel, QStringLiteral("-p"), kXfceDefaultProperty, QStringLiteral("-n"),
                    QStringLiteral("-t"), QStringLiteral("string"), QStringLiteral("-s"), path },
                [done](const QVExternalTool::RunResult& made) {
                    done(made.ok() ? Result() : failure(kToolFailed, made.errorText));
                });
        });
}

} // namespace

// The first recognised name in the colon-separated list wins: "ubuntu:GNOME" skips "ubuntu" and
// gives Gnome. An empty text gives Other.
Desktop desktopFor(const QString& xdgCurrentDesktop)
{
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
    const QString quoted = QString::fromUtf8(array.mid(1, array.size() - 2));
    // The group must be selected before writeConfig, which writes into the current one. Keep to
    // one arg() call: a second would take a "%20" in the inserted URL for a place marker.
    return QStringLiteral("var all = desktops();"
                          "for (var i = 0; i < all.length; i++) {"
                          " var d = all[i];"
                          " d.wallpaperPlugin = \"org.kde.image\";"
                          " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
                          " d.writeConfig(\"Image\", %1);"
                          "}")
        .arg(quoted);
}

void SetDesktopPicture(
    const QString& path, int, const QVSystemCalls& calls, const QString& xdgCurrentDesktop, const Done& done)
{
    // isFile() also turns away directories.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        done(failure(kParameterError, QStringLiteral("The picture file is missing.")));
        return;
    }
    // The desktop's processes need not share this program's working directory, so a relative path
    // could miss the file there.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    switch (desktopFor(xdgCurrentDesktop)) {
    case Desktop::Gnome:
        setOnGnome(absolute, calls, done);
        return;
    case Desktop::Kde:
        done(setOnKde(absolute, calls));
        return;
    case Desktop::Xfce:
        setOnXfce(absolute, calls, done);
        return;
    case Desktop::Other:
        break;
    }
    const QString name = xdgCurrentDesktop.isEmpty() ? QStringLiteral("unknown") : xdgCurrentDesktop;
    done(failure(kUnsupportedDesktop,
        QStringLiteral("Setting the desktop picture is not supported on this desktop (%1). Supported are GNOME, "
                       "KDE Plasma and Xfce.")
            .arg(name)));
}

} // namespace QVDesktopPicture
