#pragma once

#include <QDateTime>

namespace DateFormatter {

// Clears the display format of a date parsed from a feed. A QDateTime carries no display format, so there is
// nothing to clear and the feed parsers store their dates as parsed, without calling this.
void modifyCalndarDate(QDateTime& date);

} // namespace DateFormatter
