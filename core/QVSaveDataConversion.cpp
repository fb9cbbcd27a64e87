/*
 * Turns typed values into attribute text and back, and passes that text to the XML writer or
 * reader it holds. A typed write formats its value and goes through writeStringToFile; a typed
 * read fetches the attribute's text and parses it with the matching static function. Writer and
 * reader exist only between their initialize and terminate calls; outside that span writes do
 * nothing, and reads by key give null, zero, false or an invalid date.
 */
#include "core/QVSaveDataConversion.h"

#include "platform/TextValue.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const QString& rootElementName()
{
    static const QString name = QStringLiteral("Quorvel");
    return name;
}

// Accepts ASCII digits only: QChar::isDigit also takes digits of other scripts, which the
// subtraction in readNumber would turn into wrong values.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Reads between minDigits and maxDigits decimal digits at i.
bool readNumber(QStringView text, qsizetype& i, int minDigits, int maxDigits, int& out)
{
    int value = 0;
    int count = 0;
    // The digit limit also bounds the value: callers ask for at most 9 digits, and 999999999 still
    // fits an int.
    while (i < text.size() && count < maxDigits && isDigit(text[i])) {
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
        ++count;
    }
    // Set even on failure, with i left past the digits read; dateFromString gives up at the first
    // false, so it uses neither.
    out = value;
    return count >= minDigits;
}

// Advances i only on a match, so a caller can try another character at the same place, as the
// offset sign does.
bool readChar(QStringView text, qsizetype& i, char16_t c)
{
    if (i < text.size() && text[i] == c) {
        ++i;
        return true;
    }
    return false;
}

} // namespace

QVSaveDataConversion::QVSaveDataConversion() = default;
QVSaveDataConversion::~QVSaveDataConversion() = default;

// ---- value forms ----

QString QVSaveDataConversion::stringFromInt(int value)
{
    return QString::number(value);
}

QString QVSaveDataConversion::stringFromFloat(float value)
{
    // Formatting the float itself (not a widened double) keeps 0.1 as "0.1"; fixed notation keeps the text
    // plain decimal, and the shortest form that reads back as the same float is chosen.
    char buffer[64];
    // The buffer suffices for fixed notation: the largest float has 39 digits before the point,
    // and the tiniest ones need about 50 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString QVSaveDataConversion::stringFromBool(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString QVSaveDataConversion::stringFromDate(const QDateTime& value)
{
    if (!value.isValid())
        return QString();
    // The text carries whole minutes of offset; a date in a zone with an odd historical offset is written
    // in UTC instead, so that it still reads back as the same second.
    QDateTime when = value;
    // An offset of 1172 seconds leaves 32 over, so that date is written with +0000; 19800 seconds
    // divides evenly and stays +0530.
    if (value.offsetFromUtc() % 60 != 0)
        when = value.toUTC();
    const int offset = when.offsetFromUtc();
    const QDate date = when.date();
    const QTime time = when.time();
    const int year = date.year();
    // The sign is written separately, and the digit writer handles no negative numbers: -12600
    // seconds gives 210 minutes here and "-0330" in the text.
    const int offsetMinutes = std::abs(offset) / 60;
    // Formatted by hand: this runs for every date of every saved item.
    char text[40];
    // Even a signed ten-digit year makes only 32 characters, so p stays inside the buffer.
    char* p = text;
    // Collects digits last to first, pads with zeros up to width, then copies them in reading
    // order: 5 with width 2 gives "05". The do-while yields one digit even for 0, so midnight's
    // hour is "00". A number longer than width is written whole.
    auto digits = [&p](int number, int width) {
        char reversed[12];
        int count = 0;
        do {
            reversed[count++] = char('0' + number % 10);
            number /= 10;
        } while (number > 0);
        for (int i = count; i < width; ++i)
            *p++ = '0';
        while (count > 0)
            *p++ = reversed[--count];
    };
    if (year < 0)
        *p++ = '-';
    digits(std::abs(year), 4);
    *p++ = '-';
    digits(date.month(), 2);
    *p++ = '-';
    digits(date.day(), 2);
    *p++ = ' ';
    digits(time.hour(), 2);
    *p++ = ':';
    digits(time.minute(), 2);
    *p++ = ':';
    digits(time.second(), 2);
    *p++ = ' ';
    *p++ = offset < 0 ? '-' : '+';
    digits(offsetMinutes / 60, 2);
    digits(offsetMinutes % 60, 2);
    // The length is passed because the buffer has no terminating zero.
    return QString::fromLatin1(text, p - text);
}

int QVSaveDataConversion::intFromString(const QString& text)
{
    const long long value = TextValue::intValue(text);
    // Values outside the int range are pinned to its nearer end: 3000000000 becomes 2147483647,
    // where a plain cast would give -1294967296.
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

float QVSaveDataConversion::floatFromString(const QString& text)
{
    qsizetype start = 0;
    // std::from_chars skips no white space, so it is stepped over first.
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    // Parsing as a float directly (not through a double) reads every written value back exactly.
    const QByteArray bytes = QStringView(text).mid(start).toUtf8();
    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // std::from_chars takes no plus sign either. Once it is dropped, a following minus must be
    // refused, or "+-5" would read as -5.
    if (begin < end && *begin == '+') {
        ++begin;
        if (begin < end && *begin == '-')
            return 0.0f;
    }
    float value = 0.0f;
    // Parsing stops at the first character that cannot continue the number, so "2.5abc" gives 2.5;
    // the general format also takes exponents such as "1e3".
    const auto result = std::from_chars(begin, end, value, std::chars_format::general);
    if (result.ec == std::errc())
        return value;
    // This one code covers both too large and too small, and value is left untouched, so the text
    // has to be read again to tell them apart.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity and too small zero, as the double reading decides.
        const double wide = TextValue::doubleValue(text);
        // 1e39 fits a double but exceeds the float maximum of about 3.4e38, so it becomes infinity
        // with its sign kept. The test comes before the cast because converting a double beyond
        // the float range is undefined; 1e-50 passes on and becomes 0.
        if (std::isinf(wide) || std::fabs(wide) > double(std::numeric_limits<float>::max()))
            return std::copysign(std::numeric_limits<float>::infinity(), float(std::signbit(wide) ? -1 : 1));
        return static_cast<float>(wide);
    }
    return 0.0f;
}

bool QVSaveDataConversion::boolFromString(const QString& text)
{
    return TextValue::intValue(text) != 0;
}

// Reads one fixed layout from left to right, with i as the cursor the helpers share. The first
// piece that does not fit ends the reading with an invalid date.
QDateTime QVSaveDataConversion::dateFromString(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QStringView t(trimmed);
    qsizetype i = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    const bool negativeYear = readChar(t, i, u'-');
    // The year takes four to nine digits and the other fields exactly two, so a month written as
    // "5" is refused.
    if (!readNumber(t, i, 4, 9, year) || !readChar(t, i, u'-') || !readNumber(t, i, 2, 2, month)
        || !readChar(t, i, u'-') || !readNumber(t, i, 2, 2, day) || !readChar(t, i, u' ')
        || !readNumber(t, i, 2, 2, hour) || !readChar(t, i, u':') || !readNumber(t, i, 2, 2, minute)
        || !readChar(t, i, u':') || !readNumber(t, i, 2, 2, second) || !readChar(t, i, u' '))
        return QDateTime();
    int offsetSign = 0;
    if (readChar(t, i, u'+'))
        offsetSign = 1;
    else if (readChar(t, i, u'-'))
        offsetSign = -1;
    // A zero sign means neither plus nor minus was found. Requiring i to be at the end refuses
    // trailing text, so "+05301" fails.
    if (offsetSign == 0 || !readNumber(t, i, 2, 2, offsetHours) || !readNumber(t, i, 2, 2, offsetMinutes)
        || i != t.size() || offsetHours > 23 || offsetMinutes > 59)
        return QDateTime();
    // Up to here the fields are only known to be digits; QDate and QTime refuse impossible ones
    // such as 30 February or 24:00:00.
    const QDate date(negativeYear ? -year : year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The sign covers the minutes too: "-0330" gives -(3 * 3600 + 30 * 60) = -12600 seconds.
    const int offset = offsetSign * (offsetHours * 3600 + offsetMinutes * 60);
    QDateTime value(date, time, Qt::OffsetFromUTC, offset);
    return value.isValid() ? value : QDateTime();
}

// ---- writing ----

void QVSaveDataConversion::initializeXmlWriter()
{
    // A writer still held is destroyed here without being asked to write its document.
    mXmlWriter = std::make_unique<QVXmlWriter>();
    mXmlWriter->createRootElement(rootElementName());
}

void QVSaveDataConversion::initializeXmlWriter(const QString& path)
{
    initializeXmlWriter();
    mXmlWriter->streamTo(path);
}

void QVSaveDataConversion::createElementNodeForKey(const QString& name)
{
    if (mXmlWriter)
        mXmlWriter->createElement(name);
}

void QVSaveDataConversion::createChildNodeForKey(const QString& name)
{
    if (mXmlWriter)
        mXmlWriter->createChildElement(name);
}

void QVSaveDataConversion::writeStringToFile(const QString& value, const QString& key, int nodeType)
{
    if (mXmlWriter)
        mXmlWriter->writeStringAttribute(value, key, nodeType); // a null string gives an empty value
}

void QVSaveDataConversion::writeIntToFile(int value, const QString& key, int nodeType)
{
    writeStringToFile(stringFromInt(value), key, nodeType);
}

void QVSaveDataConversion::writeFloatToFile(float value, const QString& key, int nodeType)
{
    writeStringToFile(stringFromFloat(value), key, nodeType);
}

void QVSaveDataConversion::writeBoolToFile(bool value, const QString& key, int nodeType)
{
    writeStringToFile(stringFromBool(value), key, nodeType);
}

void QVSaveDataConversion::writeDateToFile(const QDateTime& value, const QString& key, int nodeType)
{
    writeStringToFile(stringFromDate(value), key, nodeType);
}

void QVSaveDataConversion::finishAttributesOfNodeType(int nodeType)
{
    if (mXmlWriter)
        mXmlWriter->finishAttributesOfNodeType(nodeType);
}

int QVSaveDataConversion::terminateXmlWriter(const QString& path)
{
    if (!mXmlWriter)
        return -1;
    const int result = mXmlWriter->writeDataToXml(path);
    // The writer goes even when writing failed, so a second call answers -1 and a retry has to
    // produce the whole document again.
    mXmlWriter.reset();
    return result;
}

// ---- reading ----

bool QVSaveDataConversion::initializeXmlReader(const QString& path, bool recover)
{
    // A fresh reader, so no cursor of an earlier file survives into this one.
    mXMLReader = std::make_unique<QVXmlReader>();
    // True means failure, and the new reader stays held either way until terminateXmlReader or the
    // next start.
    return mXMLReader->initializeXmlReader(path, recover);
}

bool QVSaveDataConversion::initializeXmlReaderWithData(const QByteArray& bytes, bool recover)
{
    mXMLReader = std::make_unique<QVXmlReader>();
    return mXMLReader->initializeXmlReaderWithData(bytes, recover);
}

void QVSaveDataConversion::initializeXmlCursor()
{
    mXMLReader = std::make_unique<QVXmlReader>();
}

XmlNode QVSaveDataConversion::currentNode() const
{
    return mXMLReader ? mXMLReader->getNode() : XmlNode();
}

void QVSaveDataConversion::setCurrentNode(const XmlNode& node)
{
    // Without a reader the node is dropped, so one of the initialize calls must come first.
    if (mXMLReader)
        mXMLReader->setNode(node);
}

QString QVSaveDataConversion::moveFileAside(const QString& path)
{
    const QFileInfo info(path);
    QString base = info.fileName();
    // Leading dots go so that the kept file is not hidden: ".data.xml" becomes
    // "data.xml.unreadable-" and the time.
    while (base.startsWith(QLatin1Char('.')))
        base.remove(0, 1);
    const QString stem = info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".unreadable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = stem;
    // QFileInfo::exists follows links and is false for a dangling one, hence the separate link
    // test. Names already taken get "-1", "-2" and so on.
    for (int n = 1; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = stem + QLatin1Char('-') + QString::number(n);
    // QFile::rename does not overwrite, so a target created since the loop makes the move fail and
    // the answer empty.
    return QFile::rename(path, target) ? target : QString();
}

void QVSaveDataConversion::setNextNode()
{
    if (mXMLReader)
        mXMLReader->movePointerToNextNode();
}

void QVSaveDataConversion::setParentNode()
{
    if (mXMLReader)
        mXMLReader->setParentNode();
}

void QVSaveDataConversion::setNamedNode()
{
    // Takes no name: the cursor goes where the reader's setNextSibling puts it.
    if (mXMLReader)
        mXMLReader->setNextSibling();
}

int QVSaveDataConversion::getNumberOfElementsForKey(const QString& name) const
{
    return mXMLReader ? mXMLReader->getNumberOfElementsByTag(name) : 0;
}

QString QVSaveDataConversion::getStringValueForKey(const QString& key) const
{
    return mXMLReader ? mXMLReader->getAttributeForKey(key) : QString();
}

QString QVSaveDataConversion::getSharedStringValueForKey(const QString& key)
{
    return mXMLReader ? mXMLReader->getSharedAttributeForKey(key) : QString();
}

int QVSaveDataConversion::getIntValueForKey(const QString& key) const
{
    // A missing attribute arrives as a null string and parses to 0, so callers cannot tell it from
    // a written 0.
    return intFromString(getStringValueForKey(key));
}

float QVSaveDataConversion::getFloatValueForKey(const QString& key) const
{
    return floatFromString(getStringValueForKey(key));
}

bool QVSaveDataConversion::getBoolValueForKey(const QString& key) const
{
    return boolFromString(getStringValueForKey(key));
}

QDateTime QVSaveDataConversion::getDateValueForKey(const QString& key) const
{
    return dateFromString(getStringValueForKey(key));
}

void QVSaveDataConversion::getAttributeTexts(
    std::span<const QLatin1String> names, std::span<QVXmlReader::AttributeText> texts) const
{
    if (mXMLReader) {
        mXMLReader->getAttributeTexts(names, texts);
        return;
    }
    // The slots are reset even without a reader, so texts left from an earlier element are not
    // taken for this one's.
    for (QVXmlReader::AttributeText& text : texts)
        text = QVXmlReader::AttributeText();
}

QString QVSaveDataConversion::getSharedStringValueForText(QByteArrayView utf8)
{
    return mXMLReader ? mXMLReader->sharedString(utf8) : QString::fromUtf8(utf8);
}

void QVSaveDataConversion::terminateXmlReader()
{
    // A repeated call does nothing.
    if (!mXMLReader)
        return;
    mXMLReader->terminateXmlReader();
    mXMLReader.reset();
}
