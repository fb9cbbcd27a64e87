#pragma once

// A D-Bus daemon of the test's own, for stand-ins of system services (the login manager). On the shared session
// bus of a test run, two test programs owning the same well-known name at once would take each other's signals;
// on a private bus nothing of another test can reach them.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace qvtest {

class PrivateBus {
public:
    PrivateBus()
    {
        mDaemon.setProgram(QStringLiteral("dbus-daemon"));
        mDaemon.setArguments({ QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
            QStringLiteral("--print-address=1") });
        mDaemon.start(QIODevice::ReadOnly);
        if (!mDaemon.waitForStarted(10000))
            return;
        // The daemon prints its address once it listens.
        while (!mDaemon.canReadLine() && mDaemon.waitForReadyRead(10000)) { }
        mAddress = QString::fromUtf8(mDaemon.readLine()).trimmed();
        static int counter = 0;
        mName = QStringLiteral("qvtest-private-bus-%1").arg(++counter);
    }

    ~PrivateBus()
    {
        for (const QString& name : std::as_const(mConnections))
            QDBusConnection::disconnectFromBus(name);
        mDaemon.kill();
        mDaemon.waitForFinished(5000);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isRunning() const { return !mAddress.isEmpty() && mDaemon.state() == QProcess::Running; }
    const QString& address() const { return mAddress; }

    // A new connection to the bus (each one its own unique name); closed when the bus goes.
    QDBusConnection connect()
    {
        const QString name = mName + QStringLiteral("-%1").arg(mConnections.size());
        mConnections.append(name);
        return QDBusConnection::connectToBus(mAddress, name);
    }

private:
    QProcess mDaemon;
    QString mAddress;
    QString mName;
    QStringList mConnections;
};

} // namespace qvtest
