/*
 * Turns attribute texts gathered by the constructor into typed values. The adapter fills one slot
 * per name, and each read then branches on that slot's kind: absent gives the type's empty value,
 * whole is parsed in place, split goes back to the adapter by name. Numbers and dates try a strict
 * parser on the raw bytes first and fall back to the adapter's general conversion for any form it
 * declines, so the fast path must agree with the general one.
 */
#include "core/QVElementValues.h"

#include "core/QVItemDate.h"
#include "core/QVSaveDataConversion.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace {

using Text = QVXmlReader::AttributeText;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The integer of a text that is only an optional sign and digits, saturated as the general reading saturates;
// nothing for any other text (spaces, a fraction, trailing letters), which the general reading takes.
std::optional<long long> plainInteger(QByteArrayView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Catches an empty text as well as a lone sign.
    if (i == text.size())
        return std::nullopt;
    constexpr long long kMax = std::numeric_limits<long long>::max();
    constexpr long long kMin = std::numeric_limits<long long>::min();
    long long result = 0;
    bool saturated = false;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i]))
            return std::nullopt;
        const int digit = text[i] - '0';
        // Digits after saturation are still scanned, because a later letter or dot must still hand
        // the text to the general reading.
        if (saturated)
            continue;
        // Negative values are built downwards, since the minimum has no positive counterpart. The
        // test runs before multiplying, so nothing overflows: at -922337203685477580 a next digit
        // 8 gives exactly the minimum, while 9 saturates.
        if (negative) {
            if (result < (kMin + digit) / 10) {
                result = kMin;
                saturated = true;
            } else {
                result = result * 10 - digit;
            }
        } else if (result > (kMax - digit) / 10) {
            result = kMax;
            saturated = true;
        } else {
            result = result * 10 + digit;
        }
    }
    return result;
}

// A text of the form "-12.5" (optional minus, digits, optional fraction) read as the general reading reads it;
// nothing for any other form.
std::optional<float> plainDecimal(QByteArrayView text)
{
    qsizetype i = text.startsWith('-') ? 1 : 0;
    const qsizetype integerStart = i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    // Needs a digit before the dot, so ".5" and "+5" are declined here, as is "5." further down.
    if (i == integerStart)
        return std::nullopt;
    if (i < text.size()) {
        if (text[i] != '.')
            return std::nullopt;
        const qsizetype fractionStart = ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == fractionStart || i != text.size())
            return std::nullopt;
    }
    float value = 0.0f;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // A value outside float's range also ends here and is left to the general reading.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Names past kMaxNames are cut off, and reads must use an index below the number kept. Only a view
// of the names is held, so the caller's array must outlive this object.
QVElementValues::QVElementValues(QVSaveDataConversion& adapter, std::span<const QLatin1String> names)
    : mAdapter(adapter)
    , mNames(names.first(std::min(names.size(), kMaxNames)))
{
    mAdapter.getAttributeTexts(mNames, mTexts);
}

QString QVElementValues::name(std::size_t index) const
{
    return QString(mNames[index]);
}

QString QVElementValues::string(std::size_t index) const
{
    const Text& text = mTexts[index];
    switch (text.kind) {
    case Text::Absent:
        return QString();
    case Text::Whole:
        // An empty value gives a null string, just as an absent attribute does.
        return text.utf8.isEmpty() ? QString() : QString::fromUtf8(text.utf8);
    case Text::Split:
        break;
    }
    return mAdapter.getStringValueForKey(name(index));
}

QString QVElementValues::sharedString(std::size_t index) const
{
    const Text& text = mTexts[index];
    switch (text.kind) {
    case Text::Absent:
        return QString();
    case Text::Whole:
        return mAdapter.getSharedStringValueForText(text.utf8);
    case Text::Split:
        break;
    }
    return mAdapter.getSharedStringValueForKey(name(index));
}

int QVElementValues::intValue(std::size_t index) const
{
    const Text& text = mTexts[index];
    if (text.kind == Text::Absent)
        return 0;
    if (text.kind == Text::Whole) {
        // The long long is clamped, not cut: "3000000000" gives 2147483647. "12.5" is no plain
        // integer and takes the general path below.
        if (const std::optional<long long> value = plainInteger(text.utf8))
            return int(std::clamp<long long>(*value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    return QVSaveDataConversion::intFromString(string(index));
}

float QVElementValues::floatValue(std::size_t index) const
{
    const Text& text = mTexts[index];
    if (text.kind == Text::Absent)
        return 0.0f;
    if (text.kind == Text::Whole) {
        if (const std::optional<float> value = plainDecimal(text.utf8))
            return *value;
    }
    return QVSaveDataConversion::floatFromString(string(index));
}

// Clamping matters here: 4294967296 becomes 2147483647 and stays true, where a bare narrowing
// would give 0.
bool QVElementValues::boolValue(std::size_t index) const
{
    // Non-zero is true, and the int reading is zero exactly when the text's integer is.
    return intValue(index) != 0;
}

QVItemDate QVElementValues::itemDate(std::size_t index) const
{
    const Text& text = mTexts[index];
    if (text.kind == Text::Absent)
        return QVItemDate();
    if (text.kind == Text::Whole) {
        if (const std::optional<QVItemDate> date = QVItemDate::fromSavedText(text.utf8))
            return *date;
    }
    return QVSaveDataConversion::dateFromString(string(index));
}
