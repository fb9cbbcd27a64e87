#pragma once

#include "core/QVXmlReader.h"
#include "core/QVXmlWriter.h"

#include <QDateTime>
#include <QString>

#include <span>

#include <memory>

// The one adapter through which saved objects (QVSerializable) write and read their fields: typed values in,
// string attributes of a routed element tree out, and back. One adapter serves one save or one load; make a
// fresh one for each. Not locked: one thread at a time.
//
// Value forms, all independent of the locale:
//   string  as is; an absent (null) string is written empty, and an empty or missing attribute reads as null.
//           Characters XML cannot carry are left out; line breaks and tabs survive.
//   int     decimal; read as the leading integer of the text ("4.5" and "4abc" give 4), 0 when absent.
//   float   the shortest decimal text that reads back as the same single-precision value ("2.5", "1");
//           read as the leading number of the text, 0 when absent.
//   bool    "1" or "0"; read as the text's integer value, non-zero meaning true.
//   date    "2008-05-21 14:03:00 +0530" (to the second, in the date's own offset); an invalid date is
//           written empty; absent or unparsable text reads as an invalid QDateTime.
class QVSaveDataConversion {
public:
    QVSaveDataConversion();
    ~QVSaveDataConversion();
    QVSaveDataConversion(const QVSaveDataConversion&) = delete;
    QVSaveDataConversion& operator=(const QVSaveDataConversion&) = delete;

    // ---- writing ----
    // A new writer whose root element is "Quorvel".
    void initializeXmlWriter();
    // As above, with the document going to a temporary file beside the path as it is produced, so that a large
    // save never holds the whole text; terminateXmlWriter with the same path then puts it in place. A failure
    // to make the temporary file shows as terminateXmlWriter answering -1.
    void initializeXmlWriter(const QString& path);
    void createElementNodeForKey(const QString& name);
    void createChildNodeForKey(const QString& name);
    void writeStringToFile(const QString& value, const QString& key, int nodeType);
    void writeIntToFile(int value, const QString& key, int nodeType);
    void writeFloatToFile(float value, const QString& key, int nodeType);
    void writeBoolToFile(bool value, const QString& key, int nodeType);
    void writeDateToFile(const QDateTime& value, const QString& key, int nodeType);
    // The current element of the node type's main kind takes no more attributes, so that its children can go
    // to the file as they are written (see QVXmlWriter::finishAttributesOfNodeType).
    void finishAttributesOfNodeType(int nodeType);
    // Writes the document to the path atomically and releases the writer: 0, or -1 when the write failed
    // (or no writer was made, or it streams to another path).
    int terminateXmlWriter(const QString& path);

    // ---- reading ----
    // A new reader on the file (replacing any reader still held), its cursor on the root element.
    // Answers true on failure, false on success. recover: see QVXmlReader::initializeXmlReader.
    bool initializeXmlReader(const QString& path, bool recover = true);
    bool initializeXmlReaderWithData(const QByteArray& bytes, bool recover = true);
    // A new reader without a document of its own: a cursor for elements that a streamed reading hands over
    // (setCurrentNode), read as those of a parsed file are.
    void initializeXmlCursor();
    void setNextNode();
    void setParentNode();
    void setNamedNode();
    int getNumberOfElementsForKey(const QString& name) const;
    QString getStringValueForKey(const QString& key) const;
    // For values that repeat across items (see QVXmlReader::getSharedAttributeForKey).
    QString getSharedStringValueForKey(const QString& key);
    int getIntValueForKey(const QString& key) const;
    float getFloatValueForKey(const QString& key) const;
    bool getBoolValueForKey(const QString& key) const;
    QDateTime getDateValueForKey(const QString& key) const;
    // Many attributes of the element under the cursor in one pass (see QVXmlReader::getAttributeTexts); all
    // absent without a reader.
    void getAttributeTexts(std::span<const QLatin1String> names, std::span<QVXmlReader::AttributeText> texts) const;
    // A value read as getSharedStringValueForKey reads it, from its UTF-8 text.
    QString getSharedStringValueForText(QByteArrayView utf8);
    void terminateXmlReader();
    // The element under the cursor, and putting the cursor on an element of the same document: for readers
    // that find elements by the tree's structure rather than by counts the file gives. Null without a reader.
    XmlNode currentNode() const;
    void setCurrentNode(const XmlNode& node);

    // A file that could not be used, renamed aside in its folder ("<name>.unreadable-<UTC date and time>",
    // without a leading dot) so that no later save writes over it. The new path, or empty when it could not be
    // moved.
    static QString moveFileAside(const QString& path);

    // ---- the value forms, for callers that convert on their own ----
    static QString stringFromInt(int value);
    static QString stringFromFloat(float value);
    static QString stringFromBool(bool value);
    static QString stringFromDate(const QDateTime& value);
    static int intFromString(const QString& text);
    static float floatFromString(const QString& text);
    static bool boolFromString(const QString& text);
    static QDateTime dateFromString(const QString& text);

    // The writer and reader under way (null when none); for tests and diagnostics.
    const QVXmlWriter* xmlWriter() const { return mXmlWriter.get(); }
    const QVXmlReader* xmlReader() const { return mXMLReader.get(); }

private:
    std::unique_ptr<QVXmlWriter> mXmlWriter;
    std::unique_ptr<QVXmlReader> mXMLReader;
};
