// A stand-in for the application that the schedule daemon starts in tests. It appends one JSON line per event
// to the file named by QUORVEL_FAKE_APP_LOG: its start (arguments, whether the launch marker was there), and
// the list it took from the daemon. QUORVEL_FAKE_APP_MODE says what it does after starting:
//   record            nothing more (the application started but never connected)
//   connect           take the list from the daemon, then stay running (until killed, or after a minute)
//   connect-and-exit  take the list, then vanish without handing it back (a crash)

#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

void record(const QJsonObject& event)
{
    QFile log(qEnvironmentVariable("QUORVEL_FAKE_APP_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    log.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString mode = qEnvironmentVariable("QUORVEL_FAKE_APP_MODE", QStringLiteral("record"));
    const QString marker = AppPaths::privateTempDir() + QLatin1Char('/') + QVScheduleDaemonProtocol::kMarkerFileName;
    const qint64 pid = QCoreApplication::applicationPid();

    QJsonObject start;
    start[QStringLiteral("event")] = QStringLiteral("start");
    start[QStringLiteral("pid")] = pid;
    start[QStringLiteral("args")] = QJsonArray::fromStringList(app.arguments().mid(1));
    start[QStringLiteral("marker")] = QFileInfo::exists(marker);
    record(start);
    if (mode == QLatin1String("record"))
        return 0;

    QVScheduleDaemonProtocol::registerTypes();
    QDBusMessage call
        = QDBusMessage::createMethodCall(QVScheduleDaemonProtocol::busName(), QVScheduleDaemonProtocol::kObjectPath,
            QVScheduleDaemonProtocol::kInterfaceName, QVScheduleDaemonProtocol::kGetScheduleDownloadArray);
    const QDBusReply<QVScheduleDaemonProtocol::WireList> reply = QDBusConnection::sessionBus().call(call);
    QJsonObject got;
    got[QStringLiteral("event")] = QStringLiteral("got");
    got[QStringLiteral("pid")] = pid;
    got[QStringLiteral("ok")] = reply.isValid();
    QJsonArray keys;
    for (const auto& entry : reply.value())
        keys.append(entry.key);
    got[QStringLiteral("keys")] = keys;
    record(got);
    if (mode != QLatin1String("connect"))
        return 0;
    QTimer::singleShot(std::chrono::minutes(1), &app, &QCoreApplication::quit);
    return app.exec();
}
