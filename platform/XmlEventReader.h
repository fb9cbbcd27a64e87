#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <memory>

// The attributes of the element a handler is being told of, as written (namespace declarations among them), their
// values with references replaced. A view on the parser's own buffers: valid only inside that startElement call.
// Values are made into strings only when asked for, as most elements carry attributes nobody reads.
class XmlAttributes {
public:
    // Where names are made into strings once per document.
    class Names {
    public:
        virtual const QString& nameOf(const unsigned char* prefix, const unsigned char* localName) = 0;

    protected:
        ~Names() = default;
    };

    // libxml2's arrays as its start-element event hands them over: pairs of (prefix, address) for the namespace
    // declarations, and five pointers (local name, prefix, address, value start, value end) for each attribute.
    XmlAttributes(Names* names, const unsigned char** namespaces, int namespaceCount, const unsigned char** attributes,
        int attributeCount);

    qsizetype size() const { return mNamespaceCount + mAttributeCount; }
    // The qualified name as written ("media:url", "xmlns:media"), and the value, of the attribute at `index`.
    QString name(qsizetype index) const;
    QString value(qsizetype index) const;
    // The same value written into `out`, whose storage is kept: for a value only compared or read as a number,
    // where a new string for each element would be made only to be dropped.
    void readValue(qsizetype index, QString& out) const;
    // The first attribute of that qualified name, or -1 (always for an empty name).
    qsizetype indexOf(QStringView name) const;
    bool hasAttribute(QStringView name) const { return indexOf(name) >= 0; }
    // The value of the attribute of that qualified name; empty when there is none.
    QString value(QStringView name) const;

private:
    Names* mNames = nullptr;
    const unsigned char** mNamespaces = nullptr;
    const unsigned char** mAttributes = nullptr;
    qsizetype mNamespaceCount = 0;
    qsizetype mAttributeCount = 0;
};

// Told of a document's markup as it is read (XmlEventReader::read). Each call answers whether to read on.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    // name: the qualified name as written, prefix and all.
    virtual bool startElement(const QString& name, const XmlAttributes& attributes) = 0;
    // Text and CDATA, references replaced; one run of text may come in several pieces.
    virtual bool characters(QStringView text) = 0;
    virtual bool endElement(const QString& name) = 0;
};

// Reads a document from bytes with libxml2's event parser, without building a tree: for feeds read once and
// turned into something else. Never touches the network, never loads an external DTD or entity, and refuses
// documents that declare entities of their own. Reading ends at the end of the document, at the first
// well-formedness error (the handler has been told of everything before it), or when the handler asks.
//
// A reader object reads one document as its bytes arrive (a feed still being fetched): feed() each piece in
// order, then finish(). The handler is told of the markup as soon as its bytes are in when the document is in
// UTF-8 (no byte-order mark or declaration of another encoding); one in another encoding is read by finish(), all
// at once. The outcome (the events, where reading ends, the error text) is read()'s for the same bytes however they
// were cut, but for the text after the last markup of a document that breaks off, which may go untold (no element
// it is in ever ends).
class XmlEventReader {
public:
    // False, with a reason, when the document is not well-formed or is refused; true when it was read to its end or
    // the handler stopped the reading.
    static bool read(const QByteArray& bytes, XmlEventHandler& handler, QString* error = nullptr);

    explicit XmlEventReader(XmlEventHandler& handler);
    ~XmlEventReader();
    XmlEventReader(const XmlEventReader&) = delete;
    XmlEventReader& operator=(const XmlEventReader&) = delete;

    // The next bytes of the document. False once reading has ended (a fault, a refusal, or the handler asked):
    // later bytes are not read. The reader keeps a share of them (not a copy) until finish().
    bool feed(const QByteArray& bytes);
    // The document is whole: read()'s answer for all the bytes fed. Call once.
    bool finish(QString* error = nullptr);

private:
    class Push;
    std::unique_ptr<Push> d;
};
