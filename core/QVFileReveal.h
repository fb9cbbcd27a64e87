#pragma once

#include <QString>

struct QVSystemCalls;

// Shows a file in the desktop's file manager, selected: the file-manager service on the session bus, else the
// folder that holds it opened in whatever opens folders. Main thread.
namespace QVFileReveal {

// False when neither worked.
bool revealFile(const QString& path, const QVSystemCalls& calls);

} // namespace QVFileReveal
