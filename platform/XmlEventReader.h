#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

#include <memory>

// Told of a document's markup as it is read (XmlEventReader::read). Each call answers whether to read on.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    // name: the qualified name as written, prefix and all. The attributes as written (namespace declarations
    // among them), their values with references replaced.
    virtual bool startElement(const QString& name, const QXmlStreamAttributes& attributes) = 0;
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
// order, then finish(). The handler is told of the markup as soon as its bytes are in, and the outcome (the events,
// where reading ends, the error text) is read()'s for the same bytes however they were cut, but for the text
// after the last markup of a document that breaks off, which may go untold (no element it is in ever ends).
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
