#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <chrono>

// One running copy per user session: the first copy holds the bus name kBusName and answers Reopen; a later
// launch of the same installation asks it to come forward and ends, a launch of another installation is told
// that a copy already runs. Main thread only.
class QVSingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quorvel.Quorvel")

public:
    inline static const QString kBusName = QStringLiteral("org.quorvel.Quorvel");
    inline static const QString kObjectPath = QStringLiteral("/org/quorvel/Quorvel");
    inline static const QString kInterface = QStringLiteral("org.quorvel.Quorvel");

    enum class Claim {
        Claimed, // this is the running copy (also when there is no session bus to ask)
        Reopened, // the running copy of this installation came forward
        Refused, // another copy runs and did not come forward
    };

    // installPath: the folder of this installation (the copy that runs compares it with its own).
    QVSingleInstance(const QDBusConnection& bus, QString installPath, QObject* parent = nullptr);

    // grace: how long to keep trying for the name before asking the running copy to come forward. A copy
    // started again after an update gives the ending copy this long to let go of it.
    Claim claim(std::chrono::milliseconds grace = std::chrono::milliseconds(0));

public Q_SLOTS:
    // Called over the bus by a later launch: true, and reopenRequested() soon after, when it is this
    // installation.
    Q_SCRIPTABLE bool Reopen(const QString& installPath);
    // The same with the launcher's activation token of the later launch ("XDG_ACTIVATION_TOKEN", or
    // "DESKTOP_STARTUP_ID" on X11), without which a compositor need not let the window come forward.
    Q_SCRIPTABLE bool ReopenWithActivationToken(const QString& installPath, const QString& activationToken);

    // The token a launch handed over, from the environment it was started with.
    static QString activationTokenOfThisLaunch();

Q_SIGNALS:
    // activationToken: empty when the launch had none (or the running copy is of a version that takes none).
    void reopenRequested(const QString& activationToken);

private:
    QDBusConnection mBus;
    const QString mInstallPath;
};
