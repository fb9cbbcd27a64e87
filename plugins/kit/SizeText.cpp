#include "plugins/kit/SizeText.h"

#include <cmath>

namespace SizeText {

QString megabytes(double bytes)
{
    const float value = float(bytes) / 1048576.0f;
    // A float has 24 bits of precision, so ten times it is exact in a double: rounding that to the nearest
    // integer, halves away from zero, is QString::asprintf's rounding of the exact value to one decimal.
    const double tenths = double(value) * 10.0;
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 1e15)
        return QString::asprintf("%.1f", double(value));
    auto magnitude = static_cast<unsigned long long>(std::fabs(std::round(tenths)));
    // Written from the end: the tenth, the point, the whole megabytes, the sign.
    char text[24];
    char* start = text + sizeof text;
    *--start = char('0' + magnitude % 10);
    *--start = '.';
    magnitude /= 10;
    do {
        *--start = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (std::signbit(value))
        *--start = '-';
    return QString::fromLatin1(start, text + sizeof text - start);
}

} // namespace SizeText
