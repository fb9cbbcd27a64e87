#pragma once

#include <QDateTime>
#include <QStringView>
#include <QTimeZone>

namespace QVFeedDates {

// A feed date written "%a, %d %b %Y %H:%M:%S" ("Tue, 5 Feb 2008 10:20:30 +0000"): English day and month names
// in any case and in every locale, a day of one or two digits, runs of spaces where one is written. A zone that
// follows the time ("+0100", "-0500", "GMT", "UT", "UTC", "Z" and the North American abbreviations) is honoured;
// without one, or with text we do not know, the time is local. Anything after the zone is not read.
// Answers an invalid QDateTime when the text does not have that form or names no real date.
QDateTime parseRFC822Date(QStringView text);
// The same, a date with a zone turned into local time through localZone (QTimeZone::systemTimeZone() taken
// once for many dates: a conversion to local time looks for the system's zone file anew each time). The same
// local date, time and offset as above; an invalid zone converts as above.
QDateTime parseRFC822Date(QStringView text, const QTimeZone& localZone);

} // namespace QVFeedDates
