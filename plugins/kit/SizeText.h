#pragma once

#include <QString>

// Sizes as the feed sites' item dictionaries give them.
namespace SizeText {

// A byte count as megabytes with one decimal, the megabytes worked out in single precision: exactly what
// QString::asprintf("%.1f") writes ("1.5", "0.3" for a quarter, "-0.0", "inf").
QString megabytes(double bytes);
// The same text, as a share of `last` when it reads the same (a page's sizes often round to the same tenth).
QString megabytes(double bytes, const QString& last);

} // namespace SizeText
