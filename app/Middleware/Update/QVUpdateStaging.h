#pragma once

#include <QString>

// The private folders update downloads go to: a root of the user's own (0700, refused when it is a link or
// someone else's) and in it a fresh folder per run, so nothing another user or an earlier run left there is
// ever mistaken for a download.
namespace QVUpdateStaging {

// Makes a new, empty run folder inside `root` (made when missing). Empty when no safe folder can be had.
QString makeRunFolder(const QString& root);

// Removes a run folder and everything in it (links are removed, never followed).
void removeRunFolder(const QString& folder);

} // namespace QVUpdateStaging
