#pragma once

#include <QStandardPaths>
#include <QString>

// Where the program's parts and the user's files live. Program paths are found from the executable's own
// location, never from the working directory. The program lives in a folder of its own, <prefix>/lib/quorvel/
// (the same below the build tree): bin/, lib/, plugins/ and share/, and the marker file that says the folder is
// the program's. <prefix>/bin/quorvel is a link into it; the executable's folder is found through the link.
namespace AppPaths {

// The marker file in the program folder: an update replaces only a folder that carries it.
inline constexpr char kProgramFolderMarker[] = "QuorvelProgramFolder";
// The marker file in the resources folder of an installation a package manager owns: never replaced by an update.
inline constexpr char kPackageManagedMarker[] = "PackageManaged";

QString binDir(); // folder of the running executable (links resolved)
// The program folder: binDir()/.. for the program and its helpers. A test program or benchmark in bin/ of the
// build tree finds the build tree's program folder, lib/quorvel/ beside its bin/.
QString programDir();
QString programDirOf(const QString& binFolder); // the same rule for an executable in binFolder
QString pluginsDir(); // <program folder>/plugins
QString resourcesDir(); // <program folder>/share ("QUORVEL_RESOURCES_DIR" overrides, for tools)

// The per-user private temporary folder: $XDG_RUNTIME_DIR when it is set, owned by the user and not open
// to others; else <system temp>/quorvel-<uid>, created 0700 and refused when someone else owns it.
// Empty when no safe folder can be had.
QString privateTempDir();

// The check privateTempDir makes of an existing folder: a real folder (not a symbolic link) owned by
// ownerUid with no access at all for group or others.
bool isPrivateDirectory(const QString& path, unsigned int ownerUid);

// "Quorvel User Data" below the user's documents folder; created when missing. Empty when it cannot be made.
QString userDataDir();

// The user's own folder of that kind (music, movies, pictures) when it exists, else the home folder: where a file
// panel opens, never the folder the program happened to be started from.
QString userFolder(QStandardPaths::StandardLocation kind);

} // namespace AppPaths
