// quorvel-sitesim: the loopback site simulator as a program, for the demo and for trying things by hand.
// Prints its base address and the settings that point the site plug-ins at it (and, when asked, writes them into
// the settings file of a given home), then serves until it is killed.

#include "tools/sitesim/SimIndexPage.h"
#include "tools/sitesim/SimSettingsFile.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// The installed program's fixtures: share/sitesim of the program folder, beside its bin/ (the build tree has the
// same shape).
// Where the simulator serves unless told otherwise: one port for every run, since the program knows items by their
// addresses, and a simulator on another port serves them as new ones.
constexpr quint16 kDefaultPort = 47365;

QString installedFixtures()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/sitesim"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-sitesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback web server standing in for the media sites."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0: a free one). Without it, %1, or a free one with a warning when that is "
                       "in use. The same port across restarts keeps written settings valid, and the program "
                       "recognises the items it downloaded, which it knows by their addresses.")
            .arg(kDefaultPort),
        QStringLiteral("port"));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"),
        QStringLiteral("Folder served at \"/\", with the media files in its media/ folder (default: "
                       "share/sitesim beside the program's bin folder)."),
        QStringLiteral("dir"), installedFixtures());
    const QCommandLineOption settingsOption(QStringLiteral("write-settings"),
        QStringLiteral("Also write the settings into the settings file of the program started with this home "
                       "folder (HOME/.config/Quorvel/Quorvel.conf), keeping its other settings."),
        QStringLiteral("home"));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.addOption(settingsOption);
    parser.process(app);

    const bool portGiven = parser.isSet(portOption);
    bool ok = true;
    const uint port = portGiven ? parser.value(portOption).toUInt(&ok) : kDefaultPort;
    if (!ok || port > 65535) {
        std::fprintf(stderr, "quorvel-sitesim: bad port \"%s\"\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    const QString fixtures = parser.value(fixturesOption);
    if (!QFileInfo(fixtures).isDir()) {
        std::fprintf(stderr, "quorvel-sitesim: no such folder \"%s\"\n", qPrintable(fixtures));
        return 2;
    }

    qvsim::SiteSimulator simulator;
    simulator.serveDirectory(QStringLiteral("/"), fixtures);
    bool listening = simulator.listen(quint16(port));
    if (!listening && !portGiven) {
        std::fprintf(stderr,
            "quorvel-sitesim: warning: port %u is in use; serving on a free port instead, so the program sees the "
            "items it downloaded before as new ones\n",
            port);
        listening = simulator.listen(0);
    }
    if (!listening) {
        std::fprintf(stderr, "quorvel-sitesim: cannot listen on 127.0.0.1:%u (in use?)\n", port);
        return 1;
    }
    const QStringList settings = qvsim::installAllSites(simulator, fixtures + QStringLiteral("/media"));
    const QByteArray index = qvsim::indexpage::html(simulator.baseUrl(), settings);
    simulator.addRoute(
        QStringLiteral("/"), [index](const qvsim::Request&) { return qvsim::Response::html(200, index); });

    std::printf("%s\n", qPrintable(simulator.baseUrl()));
    // The settings that point the site plug-ins at this simulator.
    for (const QString& setting : settings)
        std::printf("%s\n", qPrintable(setting));
    if (parser.isSet(settingsOption)) {
        const QString home = parser.value(settingsOption);
        const QString path = qvsim::settingsfile::pathForHome(home);
        const QString error = qvsim::settingsfile::write(path, settings);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "quorvel-sitesim: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("Settings written to %s\n", qPrintable(path));
        std::printf("Start the program with: HOME=%s XDG_CONFIG_HOME=%s/.config %s/quorvel\n",
            qPrintable(QDir(home).absolutePath()), qPrintable(QDir(home).absolutePath()),
            qPrintable(QCoreApplication::applicationDirPath()));
    }
    std::fflush(stdout);
    return QCoreApplication::exec();
}
