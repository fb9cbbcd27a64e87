// quorvel-sitesim: the loopback site simulator as a program, for the demo and for trying things by hand.
// Prints its base address, then serves until it is killed.

#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/AllSites.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quorvel-sitesim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Loopback web server standing in for the media sites."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port on 127.0.0.1 (0 or none: a free one)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption fixturesOption(QStringLiteral("fixtures"),
        QStringLiteral("Folder served at \"/\" (default: the test fixtures)."), QStringLiteral("dir"),
        QStringLiteral(QUORVEL_SITESIM_FIXTURES));
    parser.addOption(portOption);
    parser.addOption(fixturesOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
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
    if (!simulator.listen(quint16(port))) {
        std::fprintf(stderr, "quorvel-sitesim: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    const QStringList settings = qvsim::installAllSites(simulator, fixtures + QStringLiteral("/media"));
    std::printf("%s\n", qPrintable(simulator.baseUrl()));
    // The settings that point the site plug-ins at this simulator.
    for (const QString& setting : settings)
        std::printf("%s\n", qPrintable(setting));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
