// quorvel: the program a person starts. Decides how it was launched, makes the application object and the
// application controller, and runs the start-up from the event loop.

#include "app/Middleware/QVAppController.h"
#include "app/Middleware/QVLaunchMode.h"
#include "app/Middleware/QVLauncherEntry.h"
#include "app/QVAppIcon.h"
#include "app/QVMessageBoxPresenter.h"
#include "app/QVScriptedAlertPresenter.h"
#include "app/QVSoundEffectPlayer.h"
#include "platform/AlertPresenter.h"
#include "platform/AppPaths.h"
#include "platform/LargeHeapPages.h"
#include "platform/SoundPlayer.h"
#include "platform/Teardown.h"
#include "platform/UserDefaults.h"
#include "views/WebPreview/QVPreviewHandlr.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Settings for this run only, "Key=Value" a line (or separated by ";"), from QUORVEL_SETTINGS: how the demo
// aims the site plug-ins at the site simulator without touching the person's saved settings.
QVariantMap volatileSettings()
{
    QVariantMap values;
    QString text = qEnvironmentVariable("QUORVEL_SETTINGS");
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

// "--version" and "--help" answer without a display or a session (scripts and the package check ask them);
// true when one was asked and answered.
bool answeredInformationRequest(int argc, char** argv)
{
    if (argc != 2)
        return false;
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("Quorvel %s\n", QUORVEL_VERSION);
        return true;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::printf("Usage: quorvel [--hidden]\n"
                    "Finds, downloads and organises videos and photos from media sites.\n"
                    "  --hidden   start without a window, with a tray icon (scheduled downloads)\n"
                    "  --version  print the version and exit\n"
                    "  --help     print this help and exit\n"
                    "See quorvel(1).\n");
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (answeredInformationRequest(argc, argv))
        return 0;
    // A file-size limit (ulimit -f) makes a write fail with EFBIG, told as any failed write, rather than end the
    // program in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    // Before anything starts: this may start the program again, as the same process, with a heap that reads a
    // large library faster.
    LargeHeapPages::startAgainWithThemIfUseful(argv);

    // The marker is looked for before anything else starts, as the daemon left it.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QVLaunchMode launchMode = QVLaunch::decideLaunchMode(AppPaths::privateTempDir(), arguments);

    QApplication app(argc, argv);
    // The shared objects (registry, request pools, conversion worker) end on every way out of main, last made
    // first, before the application object goes: a worker still taking a request would otherwise make network
    // and file objects on an application that is going away, and a destructor run by static teardown could meet
    // a singleton already gone.
    const Teardown::AtExit sharedObjectsEnd;
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QApplication::setDesktopFileName(QVLauncherEntry::kDesktopEntryId);
    QApplication::setWindowIcon(QVAppIcon::icon());

    if (qEnvironmentVariableIsSet(QVScriptedAlertPresenter::kEnvironment))
        AlertPresenter::setShared(std::make_shared<QVScriptedAlertPresenter>(
            QVScriptedAlertPresenter::answersFromText(qEnvironmentVariable(QVScriptedAlertPresenter::kEnvironment))));
    else
        AlertPresenter::setShared(std::make_shared<QVMessageBoxPresenter>());
    SoundPlayer::setShared(std::make_shared<QVSoundEffectPlayer>());
    UserDefaults::standardUserDefaults().setVolatileValues(volatileSettings());

    int status = 0;
    {
        QVAppController controller(launchMode);
        controller.setPreviewer(&QVPreviewHandlr::showForItem);
        switch (controller.init()) {
        case QVAppController::Start::Exit:
            return 0;
        case QVAppController::Start::ExitAfterAlert:
            break;
        case QVAppController::Start::Run:
            QTimer::singleShot(0, &controller, &QVAppController::applicationDidFinishLaunching);
            break;
        }
        status = QApplication::exec();
    }
    // Alerts and sounds hold Qt objects: they go before the application object.
    AlertPresenter::setShared(nullptr);
    SoundPlayer::setShared(nullptr);
    return status;
}
