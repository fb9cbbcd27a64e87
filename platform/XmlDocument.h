#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <string>

// libxml2's own type names, declared here so its headers stay inside XmlDocument.cpp.
struct _xmlDoc; // NOLINT(bugprone-reserved-identifier)
struct _xmlNode; // NOLINT(bugprone-reserved-identifier)
struct _xmlAttr; // NOLINT(bugprone-reserved-identifier)

// A handle on one element of an XmlDocument. It does not own the element: it stays valid as long as the
// document that holds it, and must not be used after that document is gone. A default handle is null;
// every query on a null handle answers nothing (empty name, no attribute, null neighbours).
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(_xmlNode* node)
        : m_node(node)
    {
    }

    bool isNull() const { return m_node == nullptr; }
    QString name() const;
    // Whether the element's name is `name`, an ASCII text, without making a string of it (for loops over many
    // elements).
    bool hasName(QLatin1StringView name) const;

    // The attribute's value, or nothing when the element has no attribute of that name. Entity references
    // inside a value are not expanded (documents declaring entities are refused when parsed anyway).
    std::optional<QString> attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const { return attribute(name).has_value(); }
    // The attribute's value as the parser holds it (UTF-8), without a copy, when it is stored as one run of
    // text (as every value without entity references is); nothing otherwise. Valid while the node lives.
    std::optional<QByteArrayView> attributeView(const QString& name) const;

    // Neighbours among elements only: text, comments and processing instructions are stepped over.
    XmlNode firstChildElement() const;
    XmlNode nextSiblingElement() const;
    XmlNode parentElement() const; // null for the root element
    int childElementCount() const;
    int childElementCount(const QString& name) const; // direct children with that exact name

    // Building. appendChildElement answers a null handle when the name is not a valid XML name.
    XmlNode appendChildElement(const QString& name) const;
    // Sets (or replaces) a string attribute. Characters XML 1.0 cannot carry (control characters other than
    // tab, line feed and carriage return, U+FFFE, U+FFFF, unpaired surrogates) are left out: written as
    // character references they would make the file unreadable. Answers false for an invalid name.
    bool setAttribute(const QString& name, const QString& value) const;

    _xmlNode* raw() const { return m_node; }
    friend bool operator==(const XmlNode& a, const XmlNode& b) { return a.m_node == b.m_node; }

private:
    _xmlAttr* findAttribute(const QString& name) const;

    _xmlNode* m_node = nullptr;
};

// Told of the elements of a document as they are read (XmlDocument::readStreaming).
class XmlStreamHandler {
public:
    virtual ~XmlStreamHandler() = default;
    // An element whose attributes are read and whose children are not yet. depth: 0 for the root.
    virtual void elementStarted(const XmlNode& element, int depth) = 0;
    // The element and everything inside it are read. Answers whether it stays in its parent; an element let go
    // is freed at once (and the node must not be used afterwards). In recover mode, elements still open where the
    // input breaks off end there too (what they answer then is not looked at).
    virtual bool elementEnded(const XmlNode& element, int depth) = 0;
};

// An XML document in memory over libxml2: parsed from bytes or a file, or built element by element, and
// written as UTF-8 without added whitespace.
//
// Parsing never touches the network, never loads an external DTD or entity, and refuses documents that
// declare entities of their own (the way to entity bombs and external-entity reads). Input over the size cap
// is refused unread; nesting deeper than the depth cap ends the parse there, and an element with more
// attributes than the attribute cap fails it in either mode.
class XmlDocument {
public:
    // What a document of ours may hold. Readers refuse more, and writers of saved files check the same limits
    // before they write, so that nothing is ever saved that could not be read back.
    struct Limits {
        // libxml2's own cap on one attribute value (without its "huge" option), in bytes of text.
        static constexpr qint64 kMaxAttributeValueBytes = 10000000;
        // Documents read whole into memory; a streamed read may lift it (the user's data file, as large as the
        // library it holds).
        static constexpr qint64 kMaxDocumentBytes = qint64(256) * 1024 * 1024;
        // Our elements carry a few dozen attributes; thousands on one element only make the parse crawl.
        static constexpr int kMaxAttributesPerElement = 256;
    };

    struct ReadOptions {
        // Repair malformed markup where possible and keep what could be read (a truncated file gives the
        // elements before the cut). Without it, any well-formedness error fails the parse.
        bool recover = false;
        qint64 maxBytes = Limits::kMaxDocumentBytes;
        int maxDepth = 128;
        int maxAttributesPerElement = Limits::kMaxAttributesPerElement;
    };

    XmlDocument();
    ~XmlDocument();
    XmlDocument(XmlDocument&&) noexcept;
    XmlDocument& operator=(XmlDocument&&) noexcept;
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // A new document holding only a root element of that name; null when the name is not a valid XML name.
    static XmlDocument withRoot(const QString& rootName);

    // Null on failure, with a readable reason in *error when given. In recover mode a document whose root
    // element could be read is a success even when the input had errors; a document with no root element
    // never is.
    static XmlDocument fromBytes(const QByteArray& bytes, const ReadOptions& options, QString* error = nullptr);
    static XmlDocument fromFile(const QString& path, const ReadOptions& options, QString* error = nullptr);

    // Reads the file as fromFile does, with the same options and refusals, but tells the handler of each
    // element as it is read, so that elements the handler lets go never pile up: memory stays near the size of
    // what the handler keeps. False, with a reason, when fromFile would have failed (in recover mode the
    // handler may have been told of elements before the failure).
    static bool readStreaming(
        const QString& path, const ReadOptions& options, XmlStreamHandler& handler, QString* error = nullptr);

    // The attributes of the root's first child element, read from the start of the file only (the rest is not
    // parsed, so this is cheap on a large file and works on one cut short); nothing when the file cannot be
    // read or does not begin with a root that has a child element. Values over 4,096 bytes are not kept.
    static std::optional<QHash<QString, QString>> firstChildAttributes(const QString& path);

    bool isNull() const { return m_doc == nullptr; }
    XmlNode root() const;

    // The document as bytes: an XML declaration of version "1.0" and encoding "UTF-8", then the elements
    // with no indentation. Empty for a null document.
    QByteArray toBytes() const;

    // Writes toBytes() to the path atomically (a temporary file that then replaces the target), so a failure
    // or a crash part-way leaves any earlier file whole. Answers false with a reason on failure.
    bool save(const QString& path, QString* error = nullptr) const;

    // For writers that produce the same text without building a document (see QVXmlWriter).
    // Whether the name is a valid element or attribute name (an XML name without a colon).
    static bool isValidName(const QByteArray& name);
    // Appends the value as toBytes() writes it between an attribute's quotes: characters XML 1.0 cannot carry
    // left out (as setAttribute does), the rest as UTF-8 with &, <, >, the double quote, tab, line feed and
    // carriage return as references.
    static void appendAttributeValue(std::string& out, QStringView value);

private:
    struct DocDeleter {
        void operator()(_xmlDoc* doc) const;
    };
    explicit XmlDocument(_xmlDoc* doc);

    std::unique_ptr<_xmlDoc, DocDeleter> m_doc;
};
