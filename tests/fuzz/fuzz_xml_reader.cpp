// Feeds arbitrary bytes to the saved-file reader the way a loader walks it, and checks that whatever it
// reads survives being written again: the strict parser must accept the writer's output and give the same
// text back, and every typed value must read back as itself.
#include "core/QVSaveDataConversion.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString& key(int i)
{
    static const QString keys[] = {
        QStringLiteral("Aggregate_Name"),
        QStringLiteral("Aggregate_Key_Count"),
        QStringLiteral("Media_Item_Title"),
        QStringLiteral("Media_Item_Rating"),
        QStringLiteral("Media_Item_Date_Added"),
        QStringLiteral("a"),
    };
    return keys[i];
}
constexpr int kKeys = 6;

void checkTypedValues(const QString& text)
{
    const float number = QVSaveDataConversion::floatFromString(text);
    if (!std::isnan(number)) {
        const float back = QVSaveDataConversion::floatFromString(QVSaveDataConversion::stringFromFloat(number));
        check(std::memcmp(&back, &number, sizeof back) == 0);
    }
    const int integer = QVSaveDataConversion::intFromString(text);
    check(QVSaveDataConversion::intFromString(QVSaveDataConversion::stringFromInt(integer)) == integer);
    const QDateTime date = QVSaveDataConversion::dateFromString(text);
    if (date.isValid())
        check(QVSaveDataConversion::dateFromString(QVSaveDataConversion::stringFromDate(date)) == date);
}

// What the writer keeps of a text: the characters XML 1.0 can carry. A recovering parse may let others through.
QString xmlCarried(const QString& text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c);
            kept.append(text.at(++i));
            continue;
        }
        const char16_t u = c.unicode();
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD))
            continue;
        kept.append(c);
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)XmlDocument::fromBytes(bytes, XmlDocument::ReadOptions {});

    QVSaveDataConversion reader;
    if (reader.initializeXmlReaderWithData(bytes))
        return 0;
    (void)reader.getNumberOfElementsForKey(QStringLiteral("Aggregate_Node"));

    QVSaveDataConversion writer;
    writer.initializeXmlWriter();
    writer.createElementNodeForKey(QStringLiteral("Aggregate_Node"));
    QStringList written;
    // The walk mixes the three moves as loaders do; it always ends, since each move goes forward.
    for (int step = 0; !reader.xmlReader()->getNode().isNull() && step < 100000; ++step) {
        for (int k = 0; k < kKeys; ++k) {
            const QString value = reader.getStringValueForKey(key(k));
            (void)reader.getBoolValueForKey(key(k));
            if (value.isNull())
                continue;
            checkTypedValues(value);
            if (written.size() < 200) {
                writer.createChildNodeForKey(QStringLiteral("MediaItem_Node"));
                writer.writeStringToFile(value, QStringLiteral("Media_Item_Title"), QVMediaItemNodeType);
                written << value;
            }
        }
        switch (step % 7) {
        case 3:
            reader.setParentNode();
            break;
        case 5:
            reader.setNamedNode();
            break;
        default:
            reader.setNextNode();
            break;
        }
    }
    reader.terminateXmlReader();

    // Text the parser gave us is text XML can carry, so it must come back unchanged.
    const QByteArray out = writer.xmlWriter()->documentBytes();
    const XmlDocument again = XmlDocument::fromBytes(out, XmlDocument::ReadOptions {});
    check(!again.isNull());
    XmlNode item = again.root().firstChildElement().firstChildElement();
    for (const QString& value : written) {
        check(!item.isNull());
        check(item.attribute(QStringLiteral("Media_Item_Title")).value_or(QString()) == xmlCarried(value));
        item = item.nextSiblingElement();
    }
    return 0;
}
