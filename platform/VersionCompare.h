#pragma once

#include <QStringView>

// Ordering of version strings as people write them ("3.0", "3.0.1", "10.2", "0.1.38 (Beta)").
namespace VersionCompare {

// Negative, zero or positive as a is older than, the same as or newer than b.
// Runs of digits compare by their value ("10" after "9", "007" equal to "7"); everything else compares
// character by character. When one string is a prefix of the other, the longer one is newer, except that
// trailing zero components change nothing ("3.0" equals "3.0.0" and "3", but "3.0" is older than "3.0.1"
// and older than "3.0 (Beta)").
int compare(QStringView a, QStringView b);

} // namespace VersionCompare
