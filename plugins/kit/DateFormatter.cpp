/*
 * Offers a date hook that leaves its argument as it was.
 */
#include "plugins/kit/DateFormatter.h"

namespace DateFormatter {

void modifyCalndarDate(QDateTime& date)
{
    Q_UNUSED(date);
}

} // namespace DateFormatter
