#pragma once

#include <QDBusConnection>
#include <QString>
#include <QVariantMap>

// The desktop's launcher entry for the installed program: docks and task managers show the progress and the
// count it announces on the session bus ("com.canonical.Unity.LauncherEntry" "Update"), matched to the
// installed desktop entry by its id. Main thread.
class QVLauncherEntry {
public:
    // One name for the program on the desktop: the installed entry's file name without ".desktop", the
    // application id of its windows (a Wayland shell finds the entry by it) and the launcher entry's address.
    static inline const QString kDesktopEntryId = QStringLiteral("org.quorvel.Quorvel");
    static inline const QString kInterface = QStringLiteral("com.canonical.Unity.LauncherEntry");
    static inline const QString kUpdate = QStringLiteral("Update");
    static inline const QString kPath = QStringLiteral("/org/quorvel/Quorvel/LauncherEntry");
    static inline const QString kApplicationUri = QStringLiteral("application://%1.desktop").arg(kDesktopEntryId);

    struct State {
        double progress = 0; // 0..1
        bool progressVisible = false;
        qint64 count = 0;
        bool countVisible = false;
        bool operator==(const State&) const = default;
    };

    explicit QVLauncherEntry(const QDBusConnection& bus)
        : mBus(bus)
    {
    }

    static QVariantMap properties(const State& state);
    // Announces state; the same state twice in a row is announced once.
    bool update(const State& state);

private:
    QDBusConnection mBus;
    State mLast;
    bool mAnnounced = false;
};
