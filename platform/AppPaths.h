#pragma once

#include <QString>

// Where the program's parts and the user's files live. Program paths are found from the executable's own
// location (bin/ beside lib/quorvel/plugins/ and share/quorvel/), never from the working directory.
namespace AppPaths {

QString binDir(); // folder of the running executable
QString pluginsDir(); // <prefix>/lib/quorvel/plugins
QString resourcesDir(); // <prefix>/share/quorvel ("QUORVEL_RESOURCES_DIR" overrides, for tools)

// The per-user private temporary folder: $XDG_RUNTIME_DIR when it is set, owned by the user and not open
// to others; else <system temp>/quorvel-<uid>, created 0700 and refused when someone else owns it.
// Empty when no safe folder can be had.
QString privateTempDir();

// The check privateTempDir makes of an existing folder: a real folder (not a symbolic link) owned by
// ownerUid with no access at all for group or others.
bool isPrivateDirectory(const QString& path, unsigned int ownerUid);

// "Quorvel User Data" below the user's documents folder; created when missing. Empty when it cannot be made.
QString userDataDir();

} // namespace AppPaths
