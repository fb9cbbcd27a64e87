#pragma once

#include <QStringView>

// The order of titles people expect in a list: letters without regard to case, runs of digits by their value
// ("Clip 2" before "Clip 10", "07" equal to "7"). It reads no locale, so the order is the same on every machine.
// Texts that differ only in case or in leading zeros compare equal, which keeps a stable sort's order for them.
// Safe on any thread.
namespace QVNaturalCompare {

// Below 0, 0 or above 0 as a sorts before, with or after b.
int compare(QStringView a, QStringView b);

} // namespace QVNaturalCompare
