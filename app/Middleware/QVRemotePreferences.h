#pragma once

#include <QString>

class RemoteListener;

// Where the remote is heard from. The media keys of the window system always; besides them, an evdev input
// device named in the preferences (for example the infrared receiver under /dev/input/by-id/) and lircd's
// socket, each only when its preference names one.
namespace QVRemotePreferences {

inline const QString kRemoteEvdevDevice = QStringLiteral("RemoteEvdevDevice");
inline const QString kRemoteLircSocket = QStringLiteral("RemoteLircSocket");

// A listener for every source the preferences name, as one.
RemoteListener* makeListener();

} // namespace QVRemotePreferences
