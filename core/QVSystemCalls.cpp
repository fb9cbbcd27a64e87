/*
 * Fills a set of callbacks with real desktop work and hands it out by value; the callbacks share
 * no state. Finding a program and calling the bus give their answer on return, while running a
 * program returns without waiting and reports later through its callback. The bus call can thus
 * keep its caller for about five seconds when no reply comes.
 */
#include "core/QVSystemCalls.h"

#include "platform/BusCall.h"
#include "platform/DesktopServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStandardPaths>

namespace {

constexpr int kDesktopToolTimeoutMs = 10000;
constexpr int kDBusTimeoutMs = 5000;

} // namespace

QVSystemCalls QVSystemCalls::system()
{
    QVSystemCalls calls;
    calls.findProgram = [](const QString& name) {
        // Never through $PATH: only the system's own program folders.
        return QStandardPaths::findExecutable(
            name, { QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/local/bin") });
    };
    calls.run = [](const QString& program, const QStringList& arguments, RunDone done) {
        // The application owns the run: it ends with the program or, at the latest, with the application.
        auto* job = new QVExternalTool::Job(QCoreApplication::instance());
        // Connected before start(), so an end reported from within start() itself is still heard.
        QObject::connect(job, &QVExternalTool::Job::finished, job,
            [job, done = std::move(done)](const QVExternalTool::RunResult& result) {
                // Deferred, because the job is still sending this signal; it stays alive while
                // done runs.
                job->deleteLater();
                if (done)
                    done(result);
            });
        QVExternalTool::Options options;
        options.timeoutMs = kDesktopToolTimeoutMs;
        options.stopGraceMs = 0; // a settings tool has nothing to finish
        job->start(program, arguments, options);
    };
    calls.callDBus = [](const QString& service, const QString& path, const QString& interface, const QString& method,
                         const QVariantList& arguments) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Text returned here means failure, so a missing bus is told apart from the empty text of
        // success.
        if (!bus.isConnected())
            return QStringLiteral("no session bus");
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
        call.setArguments(arguments);
        const QDBusMessage reply = BusCall::waitForReply(bus, call, kDBusTimeoutMs);
        return reply.type() == QDBusMessage::ErrorMessage ? reply.errorMessage() : QString();
    };
    calls.openUrl = [](const QUrl& address) { return DesktopServices::openUrl(address); };
    return calls;
}
