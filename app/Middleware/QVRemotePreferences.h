#pragma once

#include <QDBusConnection>
#include <QString>

class RemoteListener;

// Where the remote is heard from. The media keys of the window system and the desktop's media controls on the
// session bus (MPRIS) always; besides them, an evdev input device named in the preferences (for example the
// infrared receiver under /dev/input/by-id/) and lircd's socket, each only when its preference names one.
namespace QVRemotePreferences {

inline const QString kRemoteEvdevDevice = QStringLiteral("RemoteEvdevDevice");
inline const QString kRemoteLircSocket = QStringLiteral("RemoteLircSocket");

// A listener for every source the preferences name, as one; the desktop's media controls reach it on `bus`.
RemoteListener* makeListener(const QDBusConnection& bus = QDBusConnection::sessionBus());

} // namespace QVRemotePreferences
