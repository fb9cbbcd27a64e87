#include "PropertyList.h"

#include "TextValue.h"

#include <QBuffer>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTimeZone>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace PropertyList {

namespace {

// Limits that keep a hostile or broken file from exhausting the stack or memory.
constexpr int kMaxDepth = 256;
constexpr qint64 kMaxFileSize = qint64(64) * 1024 * 1024;

const QLatin1String kPlistOpen("<plist version=\"1.0\">");

// The years an ISO 8601 date of four digits can carry (and that other readers accept).
constexpr int kFirstWritableYear = 1;
constexpr int kLastWritableYear = 9999;

// Decimal integers with an optional sign, nothing else (no spaces between the sign and the digits).
bool isIntegerText(const QString& text)
{
    qsizetype i = 0;
    if (!text.isEmpty() && (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-')))
        i = 1;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The decimal forms a real is written in: [sign] digits [. digits] [e [sign] digits], with digits on at least
// one side of the point.
bool isDecimalRealText(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    const auto digitAt
        = [&](qsizetype at) { return at < n && text.at(at) >= QLatin1Char('0') && text.at(at) <= QLatin1Char('9'); };
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    for (; digitAt(i); ++i)
        ++digits;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        for (++i; digitAt(i); ++i)
            ++digits;
    }
    if (digits == 0)
        return false;
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
            ++i;
        if (!digitAt(i))
            return false;
        while (digitAt(i))
            ++i;
    }
    return i == n;
}

// The value of a decimal real in the C locale whatever the process's locale, rounded as the C library rounds
// (a value too small to represent becomes 0 of its sign). Not finite when it is too large.
double decimalRealValue(const QString& text)
{
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const QByteArray latin1 = text.toLatin1();
    return cLocale ? ::strtod_l(latin1.constData(), nullptr, cLocale) : std::numeric_limits<double>::infinity();
}

// Strict base64: whole groups of four, padding only at the end. A group cut short would lose its last bytes.
bool isWholeBase64(const QByteArray& base64)
{
    if (base64.size() % 4 != 0)
        return false;
    const qsizetype firstPad = base64.indexOf('=');
    return firstPad < 0 || firstPad >= base64.size() - 2;
}
const QLatin1String kPlistClose("</plist>");

// ---------------------------------------------------------------------------------------------------------------
// Reading

class Reader {
public:
    explicit Reader(const QByteArray& xml)
        : mXml(xml)
    {
    }

    ReadResult read()
    {
        ReadResult result;
        QVariant value;
        if (readDocument(value))
            result.value = value;
        else
            result.error = mError;
        return result;
    }

private:
    bool fail(const QString& what)
    {
        if (mError.isEmpty()) {
            mError = QStringLiteral("line %1, column %2: %3").arg(mXml.lineNumber()).arg(mXml.columnNumber()).arg(what);
        }
        return false;
    }

    bool failFromReader()
    {
        return fail(mXml.errorString().isEmpty() ? QStringLiteral("malformed XML") : mXml.errorString());
    }

    // Moves to the next start or end tag, skipping white space, comments and processing instructions.
    bool nextTag()
    {
        for (;;) {
            switch (mXml.readNext()) {
            case QXmlStreamReader::StartElement:
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Characters:
                if (!mXml.isWhitespace())
                    return fail(QStringLiteral("unexpected text \"%1\"").arg(mXml.text().left(40)));
                break;
            case QXmlStreamReader::DTD:
                // Property lists never declare entities; refusing them shuts out expansion bombs and external
                // entities (which the stream reader would silently drop) alike.
                if (!mXml.entityDeclarations().isEmpty())
                    return fail(QStringLiteral("entity declarations are not allowed"));
                break;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::EntityReference:
                return fail(QStringLiteral("unresolved entity \"%1\"").arg(mXml.name()));
            case QXmlStreamReader::EndDocument:
                return fail(QStringLiteral("unexpected end of the document"));
            case QXmlStreamReader::Invalid:
            case QXmlStreamReader::NoToken:
                return failFromReader();
            }
        }
    }

    bool readDocument(QVariant& value)
    {
        if (!nextTag())
            return false;
        if (mXml.name() != QLatin1String("plist"))
            return fail(QStringLiteral("the root element is <%1>, not <plist>").arg(mXml.name()));
        if (!nextTag())
            return false;
        if (mXml.isEndElement())
            return fail(QStringLiteral("<plist> holds no value"));
        if (!readValue(value, 1))
            return false;
        if (!nextTag())
            return false;
        if (!mXml.isEndElement())
            return fail(QStringLiteral("<plist> holds more than one value"));
        // Only comments and white space may follow; the stream reader itself refuses a second root element.
        while (!mXml.atEnd()) {
            mXml.readNext();
            if (mXml.isCharacters() && !mXml.isWhitespace())
                return fail(QStringLiteral("text after </plist>"));
        }
        if (mXml.hasError())
            return failFromReader();
        return true;
    }

    // The text of a value element. Unlike readElementText, an entity that cannot be resolved (an external one)
    // is an error rather than silently left out.
    bool elementText(QString& text)
    {
        text.clear();
        for (;;) {
            switch (mXml.readNext()) {
            case QXmlStreamReader::Characters:
                text += mXml.text();
                break;
            case QXmlStreamReader::EndElement:
                return true;
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                break;
            case QXmlStreamReader::StartElement:
                return fail(QStringLiteral("unexpected element <%1> in a value").arg(mXml.name()));
            case QXmlStreamReader::EntityReference:
                return fail(QStringLiteral("unresolved entity \"%1\"").arg(mXml.name()));
            case QXmlStreamReader::EndDocument:
                return fail(QStringLiteral("unexpected end of the document"));
            default:
                if (mXml.hasError())
                    return failFromReader();
                return fail(QStringLiteral("malformed value"));
            }
        }
    }

    // Called on a start tag; leaves the reader on the matching end tag.
    bool readValue(QVariant& value, int depth)
    {
        if (depth > kMaxDepth)
            return fail(QStringLiteral("values nested deeper than %1 levels").arg(kMaxDepth));
        const QStringView name = mXml.name();
        if (name == QLatin1String("dict"))
            return readDict(value, depth);
        if (name == QLatin1String("array"))
            return readArray(value, depth);
        if (name == QLatin1String("true") || name == QLatin1String("false")) {
            const bool flag = name == QLatin1String("true");
            QString text;
            if (!elementText(text))
                return false;
            if (!text.trimmed().isEmpty())
                return fail(
                    QStringLiteral("<%1/> must be empty").arg(flag ? QStringLiteral("true") : QStringLiteral("false")));
            value = flag;
            return true;
        }

        const QString tag = name.toString();
        QString text;
        if (tag == QLatin1String("string")) {
            if (!elementText(text))
                return false;
            value = text;
            return true;
        }
        if (tag == QLatin1String("integer"))
            return elementText(text) && parseInteger(text.trimmed(), value);
        if (tag == QLatin1String("real"))
            return elementText(text) && parseReal(text.trimmed(), value);
        if (tag == QLatin1String("date"))
            return elementText(text) && parseDate(text.trimmed(), value);
        if (tag == QLatin1String("data"))
            return elementText(text) && parseData(text, value);
        return fail(QStringLiteral("unknown element <%1>").arg(tag));
    }

    bool readDict(QVariant& value, int depth)
    {
        QVariantMap map;
        for (;;) {
            if (!nextTag())
                return false;
            if (mXml.isEndElement())
                break;
            if (mXml.name() != QLatin1String("key"))
                return fail(QStringLiteral("expected <key> in <dict>, found <%1>").arg(mXml.name()));
            QString key;
            if (!elementText(key))
                return false;
            if (!nextTag())
                return false;
            if (mXml.isEndElement())
                return fail(QStringLiteral("the key \"%1\" has no value").arg(key));
            if (mXml.name() == QLatin1String("key"))
                return fail(QStringLiteral("the key \"%1\" has no value").arg(key));
            QVariant item;
            if (!readValue(item, depth + 1))
                return false;
            map.insert(key, item); // a repeated key: the last one counts
        }
        value = map;
        return true;
    }

    bool readArray(QVariant& value, int depth)
    {
        QVariantList list;
        for (;;) {
            if (!nextTag())
                return false;
            if (mXml.isEndElement())
                break;
            QVariant item;
            if (!readValue(item, depth + 1))
                return false;
            list.append(item);
        }
        value = list;
        return true;
    }

    bool parseInteger(const QString& text, QVariant& value)
    {
        if (!isIntegerText(text))
            return fail(QStringLiteral("bad integer \"%1\"").arg(text.left(40)));
        bool ok = false;
        const qlonglong signedValue = text.toLongLong(&ok, 10);
        if (ok) {
            value = signedValue;
            return true;
        }
        // Unsigned 64-bit values above qlonglong's range are kept rather than refused.
        const QString digits = text.startsWith(QLatin1Char('+')) ? text.mid(1) : text;
        const qulonglong unsignedValue = digits.toULongLong(&ok, 10);
        if (ok && !digits.startsWith(QLatin1Char('-'))) {
            value = unsignedValue;
            return true;
        }
        return fail(QStringLiteral("bad integer \"%1\"").arg(text.left(40)));
    }

    bool parseReal(const QString& text, QVariant& value)
    {
        const QString lower = text.toLower();
        if (lower == QLatin1String("nan")) {
            value = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        if (lower == QLatin1String("inf") || lower == QLatin1String("+inf") || lower == QLatin1String("infinity")
            || lower == QLatin1String("+infinity")) {
            value = std::numeric_limits<double>::infinity();
            return true;
        }
        if (lower == QLatin1String("-inf") || lower == QLatin1String("-infinity")) {
            value = -std::numeric_limits<double>::infinity();
            return true;
        }
        bool ok = false;
        double number = text.toDouble(&ok); // QString::toDouble always uses the C locale
        if (!ok && isDecimalRealText(text)) {
            // toDouble refuses a value that underflows; like other readers, take the nearest double (0).
            number = decimalRealValue(text);
            ok = true;
        }
        if (!ok || !std::isfinite(number))
            return fail(QStringLiteral("bad real \"%1\"").arg(text.left(40)));
        value = number;
        return true;
    }

    bool parseDate(const QString& text, QVariant& value)
    {
        QDateTime date = QDateTime::fromString(text, Qt::ISODate);
        if (!date.isValid())
            return fail(QStringLiteral("bad date \"%1\"").arg(text.left(40)));
        if (date.timeSpec() == Qt::LocalTime)
            date.setTimeZone(QTimeZone::utc()); // a date without an offset is meant as UTC
        value = date.toUTC();
        return true;
    }

    bool parseData(const QString& text, QVariant& value)
    {
        QByteArray base64;
        base64.reserve(text.size());
        for (const QChar c : text) {
            if (!c.isSpace())
                base64.append(c.toLatin1());
            if (c.unicode() > 0x7f)
                return fail(QStringLiteral("bad base64 data"));
        }
        const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || !isWholeBase64(base64))
            return fail(QStringLiteral("bad base64 data"));
        value = *decoded;
        return true;
    }

    QXmlStreamReader mXml;
    QString mError;
};

// ---------------------------------------------------------------------------------------------------------------
// Writing

// XML 1.0 cannot hold most control characters or unpaired surrogates; writing them would give a file that no
// reader accepts, so such strings are refused instead.
bool isWritableText(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= size || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

QString formatReal(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    if (value == 0.0 && std::signbit(value))
        return QStringLiteral("-0"); // the shortest form drops the sign of a negative zero
    // The shortest text that reads back as exactly the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

class Writer {
public:
    Writer(QXmlStreamWriter& xml, bool indented)
        : mXml(xml)
        , mIndented(indented)
    {
    }

    // Files are indented with one tab per level below the root value, which starts at the margin. The white
    // space only ever goes between elements, never into a value's text.
    void indent(int level)
    {
        if (mIndented)
            mXml.writeCharacters(QLatin1Char('\n') + QString(level, QLatin1Char('\t')));
    }

    bool write(const QVariant& value, int depth, const QString& where)
    {
        if (depth > kMaxDepth)
            return fail(where, QStringLiteral("values nested deeper than %1 levels").arg(kMaxDepth));
        switch (TextValue::numberKind(value)) {
        case TextValue::NumberKind::Signed:
            mXml.writeTextElement(QStringLiteral("integer"), QString::number(value.toLongLong()));
            return true;
        case TextValue::NumberKind::Unsigned:
            mXml.writeTextElement(QStringLiteral("integer"), QString::number(value.toULongLong()));
            return true;
        case TextValue::NumberKind::Real:
            mXml.writeTextElement(QStringLiteral("real"), formatReal(value.toDouble()));
            return true;
        case TextValue::NumberKind::NotANumber:
            break;
        }
        switch (value.typeId()) {
        case QMetaType::QVariantMap:
            return writeDict(value.toMap(), depth, where);
        case QMetaType::QVariantHash: {
            const QVariantHash hash = value.toHash();
            QVariantMap sorted; // sorted keys make the output stable
            for (auto it = hash.cbegin(); it != hash.cend(); ++it)
                sorted.insert(it.key(), it.value());
            return writeDict(sorted, depth, where);
        }
        case QMetaType::QVariantList:
            return writeArray(value.toList(), depth, where);
        case QMetaType::QStringList: {
            const QStringList strings = value.toStringList();
            return writeArray(QVariantList(strings.cbegin(), strings.cend()), depth, where);
        }
        case QMetaType::QString:
            return writeText(QStringLiteral("string"), value.toString(), where);
        case QMetaType::Bool:
            mXml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
            return true;
        case QMetaType::QDateTime: {
            const QDateTime date = value.toDateTime().toUTC();
            if (!date.isValid())
                return fail(where, QStringLiteral("invalid date"));
            if (!isWritableYear(date.date().year()))
                return fail(where, yearError(date.date().year()));
            mXml.writeTextElement(QStringLiteral("date"), date.toString(Qt::ISODate));
            return true;
        }
        case QMetaType::QDate: {
            const QDate date = value.toDate();
            if (!date.isValid())
                return fail(where, QStringLiteral("invalid date"));
            if (!isWritableYear(date.year()))
                return fail(where, yearError(date.year()));
            mXml.writeTextElement(
                QStringLiteral("date"), QDateTime(date, QTime(0, 0), QTimeZone::utc()).toString(Qt::ISODate));
            return true;
        }
        case QMetaType::QByteArray:
            mXml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
            return true;
        default:
            break;
        }
        if (!value.isValid())
            return fail(where, QStringLiteral("no value"));
        return fail(where,
            QStringLiteral("a property list cannot hold a value of type %1")
                .arg(QString::fromLatin1(value.metaType().name())));
    }

    QString error() const { return mError; }

private:
    static bool isWritableYear(int year) { return year >= kFirstWritableYear && year <= kLastWritableYear; }
    static QString yearError(int year)
    {
        return QStringLiteral("the date's year %1 is outside %2 to %3")
            .arg(year)
            .arg(kFirstWritableYear)
            .arg(kLastWritableYear);
    }

    bool fail(const QString& where, const QString& what)
    {
        if (mError.isEmpty())
            mError = where.isEmpty() ? what : QStringLiteral("%1: %2").arg(where, what);
        return false;
    }

    bool writeText(const QString& tag, const QString& text, const QString& where)
    {
        if (!isWritableText(text))
            return fail(where, QStringLiteral("the text holds characters XML cannot carry"));
        if (!text.contains(QLatin1Char('\r'))) {
            mXml.writeTextElement(tag, text);
            return true;
        }
        // A raw carriage return would be read back as a line feed; write it as a character reference.
        mXml.writeStartElement(tag);
        const QStringList parts = text.split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                mXml.writeEntityReference(QStringLiteral("#13"));
            if (!parts.at(i).isEmpty())
                mXml.writeCharacters(parts.at(i));
        }
        mXml.writeEndElement();
        return true;
    }

    bool writeDict(const QVariantMap& map, int depth, const QString& where)
    {
        mXml.writeStartElement(QStringLiteral("dict"));
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString path = where.isEmpty() ? it.key() : where + QLatin1Char('/') + it.key();
            indent(depth);
            if (!writeText(QStringLiteral("key"), it.key(), path))
                return false;
            indent(depth);
            if (!write(it.value(), depth + 1, path))
                return false;
        }
        if (!map.isEmpty())
            indent(depth - 1);
        mXml.writeEndElement();
        return true;
    }

    bool writeArray(const QVariantList& list, int depth, const QString& where)
    {
        mXml.writeStartElement(QStringLiteral("array"));
        for (qsizetype i = 0; i < list.size(); ++i) {
            indent(depth);
            if (!write(list.at(i), depth + 1, QStringLiteral("%1[%2]").arg(where).arg(i)))
                return false;
        }
        if (!list.isEmpty())
            indent(depth - 1);
        mXml.writeEndElement();
        return true;
    }

    QXmlStreamWriter& mXml;
    const bool mIndented;
    QString mError;
};

QByteArray serialize(const QVariant& value, bool fragment, QString* error)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!fragment) {
        // Written by hand: the stream writer would indent the root value below <plist>, unlike the usual files.
        buffer.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                     "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n");
        buffer.write(kPlistOpen.data(), kPlistOpen.size());
    }
    QXmlStreamWriter xml(&buffer);
    // A wrapper element makes the writer finish a lone empty element such as <true/>; it is cut off below.
    xml.writeStartElement(QStringLiteral("w"));
    Writer writer(xml, !fragment);
    writer.indent(0);
    if (!writer.write(value, 1, QString())) {
        if (error)
            *error = writer.error();
        return {};
    }
    xml.writeEndElement();
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("the XML could not be written");
        return {};
    }
    buffer.close();
    const qsizetype start = out.indexOf("<w>");
    const qsizetype end = out.lastIndexOf("</w>");
    if (start < 0 || end < start) {
        if (error)
            *error = QStringLiteral("the XML could not be written");
        return {};
    }
    QByteArray result = out.left(start) + out.mid(start + 3, end - start - 3);
    if (!fragment)
        result += '\n' + QByteArray(kPlistClose.data(), kPlistClose.size()) + '\n';
    if (error)
        error->clear();
    return result;
}

// At most `limit` bytes of the file, from where it stands: a plain file at its own size and one byte more (which a
// file grown since shows), a special file, which reports no size, a chunk at a time.
QByteArray readAtMost(QFile& file, qint64 limit)
{
    if (file.size() > 0)
        return file.read(std::min(file.size() + 1, limit));
    constexpr qint64 kChunk = qint64(64) * 1024;
    QByteArray data;
    while (data.size() < limit) {
        const qsizetype at = data.size();
        data.resize(at + qsizetype(std::min(kChunk, limit - at)));
        const qint64 got = file.read(data.data() + at, data.size() - at);
        data.truncate(at + qsizetype(std::max(got, qint64(0))));
        if (got <= 0)
            break;
    }
    return data;
}

} // namespace

ReadResult readData(const QByteArray& xml)
{
    if (xml.size() > kMaxFileSize)
        return { QVariant(), QStringLiteral("the property list is larger than %1 bytes").arg(kMaxFileSize) };
    if (xml.trimmed().isEmpty())
        return { QVariant(), QStringLiteral("the property list is empty") };
    Reader reader(xml);
    return reader.read();
}

ReadResult readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { QVariant(), QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()) };
    if (file.size() > kMaxFileSize)
        return { QVariant(), QStringLiteral("%1: larger than %2 bytes").arg(path).arg(kMaxFileSize) };
    // Read with a limit as well: special files report no size. A read of the whole limit at once would set aside
    // 64 MiB for every small file, so the data grows as it comes.
    const QByteArray data = readAtMost(file, kMaxFileSize + 1);
    if (data.isEmpty() && file.error() != QFileDevice::NoError)
        return { QVariant(), QStringLiteral("%1: cannot read: %2").arg(path, file.errorString()) };
    ReadResult result = readData(data);
    if (!result.ok())
        result.error = QStringLiteral("%1: %2").arg(path, result.error);
    return result;
}

QByteArray toXml(const QVariant& value)
{
    return serialize(value, false, nullptr);
}

QByteArray toXml(const QVariant& value, QString* error)
{
    return serialize(value, false, error);
}

QByteArray toXmlFragment(const QVariant& value, QString* error)
{
    return serialize(value, true, error);
}

ReadResult readFragment(const QByteArray& fragment)
{
    QByteArray xml;
    xml.reserve(fragment.size() + 40);
    xml.append(kPlistOpen.data(), kPlistOpen.size());
    xml.append(fragment);
    xml.append(kPlistClose.data(), kPlistClose.size());
    return readData(xml);
}

QString writeFile(const QString& path, const QVariant& value)
{
    QString error;
    const QByteArray xml = serialize(value, false, &error);
    if (xml.isEmpty())
        return QStringLiteral("%1: %2").arg(path, error.isEmpty() ? QStringLiteral("nothing to write") : error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("%1: cannot open for writing: %2").arg(path, file.errorString());
    if (file.write(xml) != xml.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("%1: cannot write: %2").arg(path, reason);
    }
    if (!file.commit())
        return QStringLiteral("%1: cannot save: %2").arg(path, file.errorString());
    return {};
}

} // namespace PropertyList
