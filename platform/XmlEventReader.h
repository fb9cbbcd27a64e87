#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QXmlStreamAttributes>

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
class XmlEventReader {
public:
    // False, with a reason, when the document is not well-formed or is refused; true when it was read to its end or
    // the handler stopped the reading.
    static bool read(const QByteArray& bytes, XmlEventHandler& handler, QString* error = nullptr);
};
