// QVScheduleDaemon: keeps the scheduled downloads while the application is closed and starts the application
// when one falls due. No window; everything runs on the main event loop.

#include "core/QVScheduleDaemonProtocol.h"
#include "daemon/QVSDController.h"
#include "daemon/QVScheduleFile.h"
#include "platform/AppPaths.h"
#include "platform/Teardown.h"
#include "platform/TerminationSignal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>

#include <csignal>
#include <cstdio>

namespace {

// Reads a time option, giving the fallback when it is not set, is not a whole number, is negative
// or exceeds 24 hours (86400000 ms). "5000" gives five seconds and "0" is accepted, while "5s" and
// "90000000" both give the fallback. A rejected value is not reported.
std::chrono::milliseconds milliseconds(
    const QCommandLineParser& parser, const QCommandLineOption& option, std::chrono::milliseconds fallback)
{
    if (!parser.isSet(option))
        return fallback;
    bool ok = false;
    const qint64 value = parser.value(option).toLongLong(&ok);
    return ok && value >= 0 && value <= 24LL * 3600 * 1000 ? std::chrono::milliseconds(value) : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) makes writing the schedule file fail with EFBIG rather than end the daemon.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // The shared objects end before the application object, last made first, on every way out of main.
    const Teardown::AtExit sharedObjectsEnd;
    QCoreApplication::setApplicationName(QStringLiteral("QVScheduleDaemon"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Keeps Quorvel's scheduled downloads while it is closed."));
    parser.addHelpOption();
    const QCommandLineOption appOption(QStringLiteral("app"),
        QStringLiteral("The program to start (default: quorvel beside the daemon; "
                       "QUORVEL_SCHEDULE_APP overrides)."),
        QStringLiteral("path"));
    const QCommandLineOption watchOption(QStringLiteral("watch"),
        QStringLiteral("The installation folder to watch (default: the program folder "
                       "above the daemon's folder)."),
        QStringLiteral("path"));
    const QCommandLineOption busOption(
        QStringLiteral("bus-name"), QStringLiteral("The bus name to serve under."), QStringLiteral("name"));
    const QCommandLineOption aliveFirstOption(QStringLiteral("alive-first-ms"),
        QStringLiteral("First check that the application runs."), QStringLiteral("ms"));
    const QCommandLineOption aliveIntervalOption(QStringLiteral("alive-interval-ms"),
        QStringLiteral("Later checks that the application runs."), QStringLiteral("ms"));
    const QCommandLineOption relaunchOption(QStringLiteral("relaunch-delay-ms"),
        QStringLiteral("Pause before starting the application again."), QStringLiteral("ms"));
    const QCommandLineOption graceOption(QStringLiteral("launch-grace-ms"),
        QStringLiteral("How long a started application has to connect."), QStringLiteral("ms"));
    parser.addOptions(
        { appOption, watchOption, busOption, aliveFirstOption, aliveIntervalOption, relaunchOption, graceOption });
    // Ends the process by itself for --help or an unknown option, before the bus or the schedule
    // file is touched.
    parser.process(app);

    QVSDController::Settings settings;
    // The option comes first, then the environment variable, then the program beside the daemon.
    // Emptiness decides, not whether the option was set, so an empty --app also moves on to the
    // next source.
    settings.appPath = parser.value(appOption);
    if (settings.appPath.isEmpty())
        settings.appPath = qEnvironmentVariable("QUORVEL_SCHEDULE_APP");
    if (settings.appPath.isEmpty())
        settings.appPath = AppPaths::binDir() + QStringLiteral("/quorvel");
    // Here being set decides, so an empty --watch is kept as given. The default is worked out on
    // the text alone: with the daemon in /opt/quorvel/bin, "/opt/quorvel/bin/.." becomes
    // /opt/quorvel.
    settings.watchPath = parser.isSet(watchOption) ? parser.value(watchOption)
                                                   : QDir::cleanPath(AppPaths::binDir() + QStringLiteral("/.."));
    // May be empty when there is no user-data folder; the daemon then still runs, holding the
    // schedule in memory only.
    settings.scheduleFilePath = QVScheduleFile::defaultPath();
    settings.markerFolder = AppPaths::privateTempDir();
    // The fallback is the value already in the settings, so the default times are kept in one
    // place, the Settings struct.
    settings.aliveFirst = milliseconds(parser, aliveFirstOption, settings.aliveFirst);
    settings.aliveInterval = milliseconds(parser, aliveIntervalOption, settings.aliveInterval);
    settings.relaunchDelay = milliseconds(parser, relaunchOption, settings.relaunchDelay);
    settings.launchGrace = milliseconds(parser, graceOption, settings.launchGrace);
    const QString busName = parser.isSet(busOption) ? parser.value(busOption) : QVScheduleDaemonProtocol::busName();

    // Made after the application object and the teardown guard, and so destroyed before both.
    QVSDController controller(settings);
    // Comes before anything reads the schedule file: a second daemon fails to get the name and
    // ends here with 1, having neither read nor written the file the first one is using.
    if (!controller.vendObject(QDBusConnection::sessionBus(), busName))
        return 1;
    // Queued because quit() does nothing while no event loop runs. A request made during the start
    // below waits in the queue and takes effect once exec() begins.
    QObject::connect(&controller, &QVSDController::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    // SIGTERM (logout, the session ending), SIGINT and SIGHUP end the daemon through the normal quit path, which
    // writes the schedule file.
    const TerminationSignal quitSignals;
    QObject::connect(&quitSignals, &TerminationSignal::received, &app, &QCoreApplication::quit);
    // Loads the schedule before the event loop starts to deliver calls from the bus, so the first
    // caller is given the stored entries and not an empty list.
    controller.applicationDidFinishLaunching();

    const int result = app.exec();
    // Requests from the controller and termination signals both end exec(), so this one call saves
    // the schedule for either, while the controller and the application object still exist.
    controller.applicationShouldTerminate();
    return result;
}
