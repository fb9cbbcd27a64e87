#include "plugins/kit/SizeText.h"

#include <cmath>

namespace SizeText {

namespace {

// The text of megabytes() written at the end of `text`, or an empty view when asprintf must write it.
QLatin1StringView writeMegabytes(double bytes, char (&text)[24])
{
    const float value = float(bytes) / 1048576.0f;
    // A float has 24 bits of precision, so ten times it is exact in a double: rounding that to the nearest
    // integer, halves away from zero, is QString::asprintf's rounding of the exact value to one decimal.
    const double tenths = double(value) * 10.0;
    if (!std::isfinite(tenths) || std::fabs(tenths) >= 1e15)
        return {};
    auto magnitude = static_cast<unsigned long long>(std::fabs(std::round(tenths)));
    // Written from the end: the tenth, the point, the whole megabytes, the sign.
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
    return QLatin1StringView(start, text + sizeof text - start);
}

QString printed(double bytes)
{
    return QString::asprintf("%.1f", double(float(bytes) / 1048576.0f));
}

} // namespace

QString megabytes(double bytes)
{
    char text[24];
    const QLatin1StringView written = writeMegabytes(bytes, text);
    return written.isEmpty() ? printed(bytes) : QString(written);
}

QString megabytes(double bytes, const QString& last)
{
    char text[24];
    const QLatin1StringView written = writeMegabytes(bytes, text);
    if (written.isEmpty())
        return printed(bytes);
    return last == written ? last : QString(written);
}

} // namespace SizeText
