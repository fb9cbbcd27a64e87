/*
 * Reads numbers leniently from text and variants, and writes doubles as text. Text is read from
 * the front: spaces, a sign, then as much as forms a number; the rest is ignored, and no digits at
 * all gives 0. The variant overload of intValue sorts its input with numberKind and hands strings
 * and byte arrays to the text overload. Integers out of range stop at the nearest limit instead of
 * wrapping.
 */
#include "TextValue.h"

#include <QByteArray>
#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace TextValue {

namespace {

// ASCII digits only. QChar::isDigit also accepts other scripts' digits, for which subtracting '0'
// or narrowing to char would give wrong values.
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipSpace(const QString& text, qsizetype i)
{
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return i;
}

// Casting a double outside the range of long long is undefined behaviour, so NaN and both ends are
// dealt with before the cast.
long long saturatedFromDouble(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<long long>::max();
    // Strictly less, because -2^63 itself is a valid long long and may go through the cast.
    if (value < -kLimit)
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(value); // truncates toward zero
}

} // namespace

// " -12abc" gives -12, "1 000" gives 1, and "- 5" gives 0 because no space is skipped after the
// sign.
long long intValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Accumulate toward the sign so that the most negative value is reachable without overflow.
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long result = 0;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        const int digit = text.at(i).unicode() - u'0';
        if (negative) {
            // Tested before multiplying, as signed overflow is undefined. With result at
            // -922337203685477580, a digit 8 passes and gives exactly the minimum; a digit 9 makes
            // the bound -922337203685477579, so the minimum is returned at once.
            if (result < (kMin + digit) / 10)
                return kMin;
            result = result * 10 - digit;
        } else {
            if (result > (kMax - digit) / 10)
                return kMax;
            result = result * 10 + digit;
        }
    }
    return result;
}

// Tries a quick path for whole numbers first, then copies the numeric part into plain ASCII for
// std::from_chars, which ignores the locale.
double doubleValue(const QString& text)
{
    qsizetype i = skipSpace(text, 0);
    // Whole numbers (sizes, counts) are the common case: up to 15 digits are exact in a double, so they are read
    // here without the text copy the general reading makes.
    {
        qsizetype j = i;
        const bool negative = j < text.size() && text.at(j) == QLatin1Char('-');
        if (j < text.size() && (negative || text.at(j) == QLatin1Char('+')))
            ++j;
        const qsizetype firstDigit = j;
        long long whole = 0;
        for (; j < text.size() && j - firstDigit < 15 && isDigit(text.at(j)); ++j)
            whole = whole * 10 + (text.at(j).unicode() - u'0');
        // The quick result stands only if the number really ends here. "12 MB" does and gives 12;
        // "12.5", "12e3" and a sixteenth digit go on to the general reading.
        const bool ends = j == text.size()
            || (!isDigit(text.at(j)) && text.at(j) != QLatin1Char('.') && text.at(j) != QLatin1Char('e')
                && text.at(j) != QLatin1Char('E'));
        // Negated after the conversion, so "-0" keeps its sign as -0.0, which a negated integer
        // zero would lose.
        if (j > firstDigit && ends)
            return negative ? -double(whole) : double(whole);
    }
    QByteArray number;
    number.reserve(text.size() - i + 1); // the digits, the sign and the point are at most what is left
    // A plus is skipped but not copied, since from_chars rejects a leading one.
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        if (text.at(i) == QLatin1Char('-'))
            number.append('-');
        ++i;
    }
    bool anyDigit = false;
    for (; i < text.size() && isDigit(text.at(i)); ++i) {
        number.append(char(text.at(i).unicode()));
        anyDigit = true;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        number.append('.');
        for (++i; i < text.size() && isDigit(text.at(i)); ++i) {
            number.append(char(text.at(i).unicode()));
            anyDigit = true;
        }
    }
    // Digits on either side of the point are enough: "5." and ".5" are numbers, "." and "-" are 0.
    if (!anyDigit)
        return 0.0;
    // An exponent counts only when digits follow it ("2e" is 2, "2e3" is 2000).
    if (i < text.size() && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-'))) {
            exponent.append(char(text.at(j).unicode()));
            ++j;
        }
        const qsizetype firstDigit = j;
        for (; j < text.size() && isDigit(text.at(j)); ++j)
            exponent.append(char(text.at(j).unicode()));
        if (j > firstDigit)
            number.append(exponent);
    }
    double value = 0.0;
    const char* begin = number.constData();
    const char* end = begin + number.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    Q_UNUSED(ptr);
    // from_chars leaves value untouched here and does not say which end was passed, so the text
    // has to tell.
    if (ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small gives zero, keeping the sign, as strtod does.
        const bool negative = number.startsWith('-');
        const qsizetype ePos = number.indexOf('e');
        bool tiny = false;
        if (ePos >= 0) {
            // An exponent's sign decides: "1e-400" becomes 0 and "1e400" infinity.
            tiny = number.size() > ePos + 1 && number.at(ePos + 1) == '-';
        } else {
            const qsizetype dot = number.indexOf('.');
            const QByteArray whole = number.left(dot < 0 ? number.size() : dot);
            // Without an exponent, a nonzero digit before the point means too large; only zeros
            // there, as in "0.000…1", means too small.
            tiny = !std::any_of(whole.cbegin(), whole.cend(), [](char c) { return c >= '1' && c <= '9'; });
        }
        if (tiny)
            return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (ec != std::errc())
        return 0.0;
    return value;
}

// Goes by the stored type, not by whether the value could be converted: a bool or the string "5"
// is NotANumber.
NumberKind numberKind(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return NumberKind::Signed;
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return NumberKind::Unsigned;
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberKind::Real;
    default:
        return NumberKind::NotANumber;
    }
}

long long intValue(const QVariant& value)
{
    switch (numberKind(value)) {
    case NumberKind::Signed:
        return value.toLongLong();
    case NumberKind::Unsigned: {
        const qulonglong v = value.toULongLong();
        // Unsigned values above the signed maximum would turn negative in the cast, so they stop
        // at the maximum.
        return v > qulonglong(std::numeric_limits<long long>::max()) ? std::numeric_limits<long long>::max()
                                                                     : static_cast<long long>(v);
    }
    case NumberKind::Real:
        return saturatedFromDouble(value.toDouble());
    case NumberKind::NotANumber:
        break;
    }
    // What numberKind turned away but still has an integer reading; other types, an invalid
    // variant among them, give 0.
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::QString:
        return intValue(value.toString());
    case QMetaType::QByteArray:
        return intValue(QString::fromUtf8(value.toByteArray()));
    default:
        return 0;
    }
}

// 0.1 comes out as "0.1", without the trailing digits a fixed 17-digit precision would show.
QString formatDouble(double value)
{
    // QString::number never follows the user's locale; the shortest form reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace TextValue
