#pragma once

#include <QString>
#include <QVariant>

// Numbers from texts as the data files and sites give them, independent of the locale.
namespace TextValue {

// The integer value of a text: leading white space, an optional sign, then the leading decimal digits
// ("4.5" -> 4, "12abc" -> 12, "abc" -> 0, "" -> 0). Saturates instead of overflowing.
long long intValue(const QString& text);

// The same rule for a floating-point number ("3.75x" -> 3.75, "abc" -> 0).
double doubleValue(const QString& text);

// intValue of any property-list value: numbers are truncated, booleans give 0/1, texts use intValue.
long long intValue(const QVariant& value);

// Which kind of number a value holds, whatever its exact Qt type (int, qlonglong, ushort, float...).
enum class NumberKind { NotANumber, Signed, Unsigned, Real };
NumberKind numberKind(const QVariant& value);

// Formats a number in the C locale.
QString formatDouble(double value);

} // namespace TextValue
