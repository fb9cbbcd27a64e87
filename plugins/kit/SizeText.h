#pragma once

#include <QString>

// Sizes as the feed sites' item dictionaries give them.
namespace SizeText {

// A byte count as megabytes with one decimal, the megabytes worked out in single precision: exactly what
// QString::asprintf("%.1f") writes ("1.5", "0.3" for a quarter, "-0.0", "inf").
QString megabytes(double bytes);

} // namespace SizeText
