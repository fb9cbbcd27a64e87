#pragma once

#include <QDateTime>

namespace DateFormatter {

// Makes a date parsed from a feed carry no display format of its own. A QDateTime has none, so this only keeps
// the date as it is; the feed parsers call it where a date is stored.
void modifyCalndarDate(QDateTime& date);

} // namespace DateFormatter
