#pragma once

#include "platform/XmlDocument.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <span>

// A cursor over a parsed saved file. It knows no element names: the caller moves it step by step in document
// order and reads attributes of the element under it. Only elements count as steps; stray text, comments or
// processing instructions in a hand-edited file cannot shift the walk. After a failed open every move is a
// no-op and every read finds nothing. Not locked: one thread at a time.
class QVXmlReader {
public:
    QVXmlReader() = default;
    QVXmlReader(const QVXmlReader&) = delete;
    QVXmlReader& operator=(const QVXmlReader&) = delete;

    // Parses the file leniently (malformed markup is repaired where possible, a truncated file gives the
    // elements before the cut) and puts the cursor on the root element. Answers true on failure: the file is
    // missing, unreadable, hostile or has no root element. With recover false, a file that is not well-formed
    // fails as well.
    bool initializeXmlReader(const QString& path, bool recover = true);
    // The same for a document already in memory.
    bool initializeXmlReaderWithData(const QByteArray& bytes, bool recover = true);

    void setNode(const XmlNode& node) { mNode = node; }
    XmlNode getNode() const { return mNode; }

    // To the first child element, else the next sibling, else the next sibling of the nearest ancestor that
    // has one; to no node at the end of the document.
    void movePointerToNextNode();
    // To the next sibling, stepping over the current element's subtree; no node after the last child.
    void setNextSibling();
    // movePointerToNextNode once per child element of the current element (over leaf children this ends on
    // the last child).
    void setParentNode();

    // The attribute of the element under the cursor; a null string when there is none, it is empty, there is
    // no cursor or the open failed.
    QString getAttributeForKey(const QString& name) const;
    // The same, for values that repeat across elements (a site, a licence, a category): equal values read by
    // one reader share one string, which saves a copy per element and its memory.
    QString getSharedAttributeForKey(const QString& name);
    // What one attribute of the element holds: nothing, one run of text (UTF-8, as the parser holds it, valid
    // while the element lives), or text the parser split into parts (read it by name).
    struct AttributeText {
        enum Kind { Absent, Whole, Split } kind = Absent;
        QByteArrayView utf8;
    };
    // The attributes of the element under the cursor that `names` lists (ASCII), in one pass over the element;
    // texts[i] for names[i]. As with the reads by name, the first of two equal names counts.
    void getAttributeTexts(std::span<const QLatin1String> names, std::span<AttributeText> texts) const;
    // A value read as getSharedAttributeForKey reads it, from its UTF-8 text.
    QString sharedString(QByteArrayView utf8);
    // Direct children of the root element with that name (deeper elements are not counted).
    int getNumberOfElementsByTag(const QString& name) const;

    void terminateXmlReader();

    bool errorsOccured() const { return mErrorsOccured; }

private:
    bool open(XmlDocument document);

    XmlNode mNode;
    bool mErrorsOccured = false;
    XmlNode mRootElement;
    XmlDocument mDocument; // owns the tree mNode and mRootElement point into
    // Values read through getSharedAttributeForKey, by their UTF-8 text; capped so unique values cannot grow it.
    QHash<QByteArray, QString> mSharedValues;
    static constexpr qsizetype kMaxSharedValues = 4096;
};
