#include "platform/XmlDocument.h"

#include "platform/XmlParserSetup.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVarLengthArray>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

using XmlParserSetup::ensureLibxmlInitialised;
using XmlParserSetup::GenericErrorsSilenced;

const xmlChar* xmlText(const QByteArray& bytes)
{
    return reinterpret_cast<const xmlChar*>(bytes.constData());
}

QString fromXmlText(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text as UTF-8 with every character that XML 1.0 cannot carry left out.
QByteArray xmlSafeUtf8(const QString& text)
{
    QString kept;
    bool changed = false;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        bool keep;
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            keep = true;
            width = 2;
        } else if (c.isSurrogate()) {
            keep = false;
        } else {
            keep = isXmlChar(c.unicode());
        }
        if (!keep && !changed) {
            changed = true;
            kept.reserve(size);
            kept.append(QStringView(text).left(i));
        }
        if (changed && keep)
            kept.append(QStringView(text).mid(i, width));
        i += width - 1;
    }
    return changed ? kept.toUtf8() : text.toUtf8();
}

bool isValidName(const QByteArray& name)
{
    return !name.isEmpty() && xmlValidateNCName(xmlText(name), 0) == 0;
}

// Per-parse state, reached from the SAX callbacks through the parser context's _private field.
struct ParseState {
    XmlStreamHandler* handler = nullptr; // streaming: told of every element
    int maxDepth = 0;
    int maxAttributes = 0;
    bool tooManyAttributes = false;
    bool declaresEntities = false;
    bool tooDeep = false;
    QString firstError;
};

ParseState* stateOf(void* ctx)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return ctxt ? static_cast<ParseState*>(ctxt->_private) : nullptr;
}

void onStructuredError(void* ctx, xmlErrorPtr error)
{
    ParseState* state = stateOf(ctx);
    if (!state || !error || error->level < XML_ERR_ERROR || !state->firstError.isEmpty())
        return;
    const QString message = error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("error");
    state->firstError = QStringLiteral("line %1: %2").arg(error->line).arg(message);
}

void onStartElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nbNamespaces,
    const xmlChar** namespaces, int nbAttributes, int nbDefaulted, const xmlChar** attributes)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* state = stateOf(ctx);
    // nameNr counts the open ancestors of the element being started.
    if (state && ctxt->nameNr >= state->maxDepth) {
        state->tooDeep = true;
        xmlStopParser(ctxt);
        return;
    }
    // Stopped before the tree gets them: adding attributes one by one to an element costs the square of
    // their number.
    if (state && nbAttributes > state->maxAttributes) {
        state->tooManyAttributes = true;
        xmlStopParser(ctxt);
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted, attributes);
    if (state && state->handler && ctxt->node)
        state->handler->elementStarted(XmlNode(ctxt->node), ctxt->nodeNr - 1);
}

// A string of a node the parser built: names and short values may live in the parser's dictionary, which owns
// them.
void freeParsedString(xmlParserCtxtPtr ctxt, const xmlChar* text)
{
    if (text && (!ctxt->dict || !xmlDictOwns(ctxt->dict, text)))
        xmlFree(const_cast<xmlChar*>(text));
}

void recycleNodeList(xmlParserCtxtPtr ctxt, xmlNodePtr node);

// Enough for the largest element a file of ours holds, with its attributes and their text; what is released
// beyond that is freed.
constexpr int kMaxRecycledNodes = 4096;

// Puts an emptied node (or attribute) on one of the parser's lists of free ones.
template <typename Node> void giveBack(Node* node, Node*& freeList, int& freeCount)
{
    if (freeCount >= kMaxRecycledNodes) {
        xmlFree(node);
        return;
    }
    node->next = freeList;
    freeList = node;
    ++freeCount;
}

// Frees what a released node holds and hands the node itself (and its attributes) back to the parser, which builds
// the next elements, attributes and text from them before it allocates again: a streamed file releases every
// element it reads, and a malloc and a free for each of its nodes cost more than the parse. Nodes of other kinds
// are freed as usual. The node must be unlinked.
void recycleNode(xmlParserCtxtPtr ctxt, xmlNodePtr node)
{
    if (node->type != XML_ELEMENT_NODE && node->type != XML_TEXT_NODE) {
        xmlFreeNode(node);
        return;
    }
    if (node->type == XML_ELEMENT_NODE) {
        recycleNodeList(ctxt, node->children);
        for (xmlAttrPtr attr = node->properties; attr;) {
            xmlAttrPtr next = attr->next;
            if (attr->doc && attr->atype == XML_ATTRIBUTE_ID)
                xmlRemoveID(attr->doc, attr);
            recycleNodeList(ctxt, attr->children);
            freeParsedString(ctxt, attr->name);
            giveBack(attr, ctxt->freeAttrs, ctxt->freeAttrsNr);
            attr = next;
        }
        if (node->nsDef)
            xmlFreeNsList(node->nsDef);
        freeParsedString(ctxt, node->name);
    } else if (node->content != reinterpret_cast<xmlChar*>(&node->properties)) {
        // Short text is kept inside the node itself.
        freeParsedString(ctxt, node->content);
    }
    giveBack(node, ctxt->freeElems, ctxt->freeElemsNr);
}

void recycleNodeList(xmlParserCtxtPtr ctxt, xmlNodePtr node)
{
    while (node) {
        xmlNodePtr next = node->next;
        recycleNode(ctxt, node);
        node = next;
    }
}

void onEndElementNs(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* state = stateOf(ctx);
    xmlNodePtr element = ctxt->node;
    const int depth = ctxt->nodeNr - 1;
    xmlSAX2EndElementNs(ctx, localname, prefix, uri);
    if (!state || !state->handler || !element || depth < 0)
        return;
    if (state->handler->elementEnded(XmlNode(element), depth) || !element->parent
        || element->parent->type != XML_ELEMENT_NODE)
        return;
    xmlNodePtr before = element->prev;
    xmlUnlinkNode(element);
    recycleNode(ctxt, element);
    // The white space before a released element goes with it: an indented file would otherwise leave all of its
    // indentation in one text node of the parent, appended to once for every element.
    if (before && before->type == XML_TEXT_NODE && xmlIsBlankNode(before)) {
        xmlUnlinkNode(before);
        recycleNode(ctxt, before);
    }
    // libxml2 appends the next text to the parent's last child when that is text, at the length it noted for the
    // text it wrote last: text inside the element just released. Zero tells it the length is not known, so that it
    // measures the text it appends to instead of writing past its end.
    ctxt->nodemem = 0;
}

// Entity declarations are how entity bombs and external-entity reads get in; no file of ours has any.
void refuseEntities(void* ctx)
{
    if (ParseState* state = stateOf(ctx))
        state->declaresEntities = true;
    xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

void onEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    refuseEntities(ctx);
}

void onUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    refuseEntities(ctx);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

// ---- XmlNode ----

QString XmlNode::name() const
{
    return m_node ? fromXmlText(m_node->name) : QString();
}

bool XmlNode::hasName(QLatin1StringView name) const
{
    if (!m_node || !m_node->name)
        return false;
    const QByteArrayView own(reinterpret_cast<const char*>(m_node->name));
    return own == QByteArrayView(name.data(), name.size());
}

namespace {

// An attribute's value when the parser stored it as one run of text (empty when it has none); nothing when it is
// split into parts (entity references).
std::optional<QByteArrayView> singleTextRun(const xmlAttr* attr)
{
    const xmlNode* only = attr->children;
    if (!only)
        return QByteArrayView("");
    if (only->next || only->type != XML_TEXT_NODE || !only->content)
        return std::nullopt;
    return QByteArrayView(reinterpret_cast<const char*>(only->content));
}

} // namespace

xmlAttr* XmlNode::findAttribute(const QString& name) const
{
    if (!m_node || m_node->type != XML_ELEMENT_NODE)
        return nullptr;
    // Attribute names are ASCII in every file we read; they are matched without a heap copy of the name.
    QVarLengthArray<xmlChar, 64> key;
    for (const QChar c : name) {
        if (c.unicode() >= 0x80) {
            const QByteArray utf8 = name.toUtf8();
            key.clear();
            key.append(reinterpret_cast<const xmlChar*>(utf8.constData()), utf8.size());
            break;
        }
        key.append(xmlChar(c.unicode()));
    }
    key.append(xmlChar(0));
    for (xmlAttr* attr = m_node->properties; attr; attr = attr->next) {
        if (xmlStrEqual(attr->name, key.constData()))
            return attr;
    }
    return nullptr;
}

std::optional<QString> XmlNode::attribute(const QString& name) const
{
    const xmlAttr* attr = findAttribute(name);
    if (!attr)
        return std::nullopt;
    if (const std::optional<QByteArrayView> run = singleTextRun(attr); run && !run->isEmpty())
        return QString::fromUtf8(*run);
    QByteArray value;
    for (xmlNode* part = attr->children; part; part = part->next) {
        if (part->type == XML_TEXT_NODE && part->content)
            value.append(reinterpret_cast<const char*>(part->content));
    }
    return QString::fromUtf8(value);
}

std::optional<QByteArrayView> XmlNode::attributeView(const QString& name) const
{
    const xmlAttr* attr = findAttribute(name);
    return attr ? singleTextRun(attr) : std::nullopt;
}

XmlNode XmlNode::firstChildElement() const
{
    return XmlNode(m_node ? xmlFirstElementChild(m_node) : nullptr);
}

XmlNode XmlNode::nextSiblingElement() const
{
    return XmlNode(m_node ? xmlNextElementSibling(m_node) : nullptr);
}

XmlNode XmlNode::parentElement() const
{
    if (!m_node || !m_node->parent || m_node->parent->type != XML_ELEMENT_NODE)
        return XmlNode();
    return XmlNode(m_node->parent);
}

int XmlNode::childElementCount() const
{
    return m_node ? int(xmlChildElementCount(m_node)) : 0;
}

int XmlNode::childElementCount(const QString& name) const
{
    if (!m_node)
        return 0;
    const QByteArray key = name.toUtf8();
    int count = 0;
    for (xmlNode* child = xmlFirstElementChild(m_node); child; child = xmlNextElementSibling(child)) {
        if (xmlStrEqual(child->name, xmlText(key)))
            ++count;
    }
    return count;
}

XmlNode XmlNode::appendChildElement(const QString& name) const
{
    const QByteArray key = name.toUtf8();
    if (!m_node || m_node->type != XML_ELEMENT_NODE || !isValidName(key))
        return XmlNode();
    return XmlNode(xmlNewChild(m_node, nullptr, xmlText(key), nullptr));
}

bool XmlNode::setAttribute(const QString& name, const QString& value) const
{
    const QByteArray key = name.toUtf8();
    if (!m_node || m_node->type != XML_ELEMENT_NODE || !isValidName(key))
        return false;
    // xmlSetProp stores the value literally (no entity parsing); escaping happens on output.
    return xmlSetProp(m_node, xmlText(key), xmlText(xmlSafeUtf8(value))) != nullptr;
}

// ---- XmlDocument ----

void XmlDocument::DocDeleter::operator()(_xmlDoc* doc) const
{
    xmlFreeDoc(doc);
}

XmlDocument::XmlDocument() = default;
XmlDocument::XmlDocument(_xmlDoc* doc)
    : m_doc(doc)
{
}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::withRoot(const QString& rootName)
{
    ensureLibxmlInitialised();
    const QByteArray name = rootName.toUtf8();
    if (!isValidName(name))
        return XmlDocument();
    XmlDocument document(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (document.isNull())
        return document;
    xmlNodePtr root = xmlNewDocNode(document.m_doc.get(), nullptr, xmlText(name), nullptr);
    if (!root)
        return XmlDocument();
    xmlDocSetRootElement(document.m_doc.get(), root);
    return document;
}

XmlDocument XmlDocument::fromBytes(const QByteArray& bytes, const ReadOptions& options, QString* error)
{
    ensureLibxmlInitialised();
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("the document is empty"));
        return XmlDocument();
    }
    if (bytes.size() > options.maxBytes || bytes.size() > INT_MAX) {
        setError(error, QStringLiteral("the document is larger than %1 bytes").arg(options.maxBytes));
        return XmlDocument();
    }

    const GenericErrorsSilenced silenced;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (!ctxt) {
        setError(error, QStringLiteral("the parser could not be made"));
        return XmlDocument();
    }
    // No XML_PARSE_NOENT (substitution), XML_PARSE_DTDLOAD or XML_PARSE_HUGE: libxml2's own limits stay on.
    int flags = XML_PARSE_NONET | XML_PARSE_COMPACT;
    if (options.recover)
        flags |= XML_PARSE_RECOVER;
    xmlCtxtUseOptions(ctxt, flags);

    ParseState state;
    state.maxDepth = options.maxDepth > 0 ? options.maxDepth : 1;
    state.maxAttributes = std::max(options.maxAttributesPerElement, 0);
    ctxt->_private = &state;
    ctxt->sax->serror = onStructuredError;
    ctxt->sax->startElementNs = onStartElementNs;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->unparsedEntityDecl = onUnparsedEntityDecl;
    ctxt->sax->externalSubset = nullptr;

    xmlParseDocument(ctxt);
    const bool wellFormed = ctxt->wellFormed != 0;
    XmlDocument document(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    ctxt->_private = nullptr;
    xmlFreeParserCtxt(ctxt);

    QString reason;
    if (state.declaresEntities)
        reason = QStringLiteral("documents that declare entities are not accepted");
    else if (state.tooManyAttributes)
        reason = QStringLiteral("an element has more than %1 attributes").arg(state.maxAttributes);
    else if (state.tooDeep && !options.recover)
        reason = QStringLiteral("elements are nested deeper than %1 levels").arg(state.maxDepth);
    else if (!wellFormed && !options.recover)
        reason = state.firstError.isEmpty() ? QStringLiteral("the document is not well-formed") : state.firstError;
    else if (document.isNull() || !xmlDocGetRootElement(document.m_doc.get()))
        reason = state.firstError.isEmpty() ? QStringLiteral("the document has no root element") : state.firstError;
    if (!reason.isEmpty()) {
        setError(error, reason);
        return XmlDocument();
    }
    return document;
}

bool XmlDocument::readStreaming(
    const QString& path, const ReadOptions& options, XmlStreamHandler& handler, QString* error)
{
    ensureLibxmlInitialised();
    const QFileInfo info(path);
    if (!info.isFile()) {
        setError(error, QStringLiteral("%1: not a regular file").arg(path));
        return false;
    }
    if (info.size() > options.maxBytes) {
        setError(error, QStringLiteral("%1: the file is larger than %2 bytes").arg(path).arg(options.maxBytes));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    const GenericErrorsSilenced silenced;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr);
    if (!ctxt) {
        setError(error, QStringLiteral("the parser could not be made"));
        return false;
    }
    int flags = XML_PARSE_NONET | XML_PARSE_COMPACT;
    if (options.recover)
        flags |= XML_PARSE_RECOVER;
    xmlCtxtUseOptions(ctxt, flags);
    // Nothing looks elements up by identifier: attributes are not checked for being one as they are read.
    ctxt->loadsubset |= XML_SKIP_IDS;
    ParseState state;
    state.handler = &handler;
    state.maxDepth = options.maxDepth > 0 ? options.maxDepth : 1;
    state.maxAttributes = std::max(options.maxAttributesPerElement, 0);
    ctxt->_private = &state;
    ctxt->sax->serror = onStructuredError;
    ctxt->sax->startElementNs = onStartElementNs;
    ctxt->sax->endElementNs = onEndElementNs;
    ctxt->sax->entityDecl = onEntityDecl;
    ctxt->sax->unparsedEntityDecl = onUnparsedEntityDecl;
    ctxt->sax->externalSubset = nullptr;

    // One buffer for the whole read: a fresh megabyte per chunk would be mapped and faulted in every time.
    constexpr qint64 kChunk = qint64(256) * 1024;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    bool readFailed = false;
    while (!state.declaresEntities && !state.tooDeep && !state.tooManyAttributes && ctxt->disableSAX == 0) {
        const qint64 got = file.read(chunk.data(), kChunk);
        if (got <= 0) {
            readFailed = got < 0 || file.error() != QFileDevice::NoError;
            xmlParseChunk(ctxt, nullptr, 0, 1);
            break;
        }
        if (xmlParseChunk(ctxt, chunk.constData(), int(got), 0) != 0 && !options.recover)
            break;
    }
    const bool wellFormed = ctxt->wellFormed != 0;
    const bool hasRoot = ctxt->myDoc && xmlDocGetRootElement(ctxt->myDoc);
    // A repaired reading keeps what came before a cut, as a parsed document would: the elements still open there
    // end, innermost first.
    if (options.recover && !wellFormed && !state.declaresEntities && !state.tooManyAttributes) {
        for (int depth = ctxt->nodeNr - 1; depth >= 0; --depth)
            handler.elementEnded(XmlNode(ctxt->nodeTab[depth]), depth);
    }
    XmlParserSetup::freeParserAndDocument(ctxt);

    QString reason;
    if (readFailed)
        reason = file.errorString();
    else if (state.declaresEntities)
        reason = QStringLiteral("documents that declare entities are not accepted");
    else if (state.tooManyAttributes)
        reason = QStringLiteral("an element has more than %1 attributes").arg(state.maxAttributes);
    else if (state.tooDeep && !options.recover)
        reason = QStringLiteral("elements are nested deeper than %1 levels").arg(state.maxDepth);
    else if (!wellFormed && !options.recover)
        reason = state.firstError.isEmpty() ? QStringLiteral("the document is not well-formed") : state.firstError;
    else if (!hasRoot)
        reason = state.firstError.isEmpty() ? QStringLiteral("the document has no root element") : state.firstError;
    if (!reason.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
        return false;
    }
    return true;
}

XmlDocument XmlDocument::fromFile(const QString& path, const ReadOptions& options, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        setError(error, QStringLiteral("%1: no such file").arg(path));
        return XmlDocument();
    }
    // Only regular files: a device or pipe has no size to check and may never end.
    if (!info.isFile()) {
        setError(error, QStringLiteral("%1: not a regular file").arg(path));
        return XmlDocument();
    }
    if (info.size() > options.maxBytes) {
        setError(error, QStringLiteral("%1: the file is larger than %2 bytes").arg(path).arg(options.maxBytes));
        return XmlDocument();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return XmlDocument();
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return XmlDocument();
    }
    QString reason;
    XmlDocument document = fromBytes(bytes, options, &reason);
    if (document.isNull())
        setError(error, QStringLiteral("%1: %2").arg(path, reason));
    return document;
}

namespace {

struct HeaderState {
    bool found = false;
    bool refused = false;
    QHash<QString, QString> attributes;
};

void onHeaderStartElement(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
    int nbAttributes, int, const xmlChar** attributes)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    auto* state = static_cast<HeaderState*>(ctxt->_private);
    // nameNr counts the open ancestors: 1 for a child of the root.
    if (ctxt->nameNr < 1)
        return;
    if (nbAttributes > XmlDocument::Limits::kMaxAttributesPerElement) {
        state->refused = true;
    } else {
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar* const* attribute = attributes + std::ptrdiff_t(5) * i;
            const auto* begin = reinterpret_cast<const char*>(attribute[3]);
            const auto* end = reinterpret_cast<const char*>(attribute[4]);
            // Without entity substitution the parser hands an ampersand on as its reference.
            if (end - begin <= 4096)
                state->attributes.insert(fromXmlText(attribute[0]),
                    QString::fromUtf8(begin, end - begin).replace(QLatin1String("&#38;"), QLatin1String("&")));
        }
        state->found = true;
    }
    xmlStopParser(ctxt);
}

void onHeaderEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<HeaderState*>(ctxt->_private)->refused = true;
    xmlStopParser(ctxt);
}

} // namespace

std::optional<QHash<QString, QString>> XmlDocument::firstChildAttributes(const QString& path)
{
    ensureLibxmlInitialised();
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const GenericErrorsSilenced silenced;
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = onHeaderStartElement;
    sax.entityDecl = onHeaderEntityDecl;
    sax.externalSubset = nullptr;
    sax.serror = [](void*, xmlErrorPtr) {};
    HeaderState state;
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
    if (!ctxt)
        return std::nullopt;
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    ctxt->_private = &state;
    // The first child of a file of ours starts within a few hundred bytes; a megabyte without one is not ours.
    constexpr qint64 kChunk = qint64(16) * 1024;
    constexpr qint64 kMaxRead = qint64(1024) * 1024;
    qint64 read = 0;
    while (!state.found && !state.refused && ctxt->disableSAX == 0 && read < kMaxRead) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty())
            break;
        read += chunk.size();
        if (xmlParseChunk(ctxt, chunk.constData(), int(chunk.size()), 0) != 0 && !state.found)
            break;
    }
    XmlParserSetup::freeParserAndDocument(ctxt);
    if (!state.found || state.refused)
        return std::nullopt;
    return state.attributes;
}

XmlNode XmlDocument::root() const
{
    return XmlNode(m_doc ? xmlDocGetRootElement(m_doc.get()) : nullptr);
}

QByteArray XmlDocument::toBytes() const
{
    if (!m_doc)
        return {};
    xmlChar* buffer = nullptr;
    int size = 0;
    // format 0: no indentation and no whitespace of our own between elements.
    xmlDocDumpFormatMemoryEnc(m_doc.get(), &buffer, &size, "UTF-8", 0);
    QByteArray bytes;
    if (buffer && size > 0)
        bytes = QByteArray(reinterpret_cast<const char*>(buffer), size);
    xmlFree(buffer);
    return bytes;
}

bool XmlDocument::isValidName(const QByteArray& name)
{
    return ::isValidName(name);
}

void XmlDocument::appendAttributeValue(std::string& out, QStringView value)
{
    // Written through a pointer into room made beforehand: a large save passes every character through here.
    // Plain text takes at most three bytes per UTF-16 unit; before a reference (up to six) the room is made
    // good again for all the units still to come.
    const char16_t* c = value.utf16();
    const char16_t* const end = c + value.size();
    const size_t start = out.size();
    size_t room = start + size_t(value.size()) * 3;
    if (out.capacity() < room)
        out.reserve(std::max(room, out.capacity() * 2));
    out.resize(room);
    char* p = out.data() + start;
    auto put = [&](const char* text, size_t length) {
        const size_t at = size_t(p - out.data());
        const size_t needed = at + length + size_t(end - c - 1) * 3;
        if (needed > room) {
            room = std::max(needed, room + room / 2);
            out.resize(room);
            p = out.data() + at;
        }
        std::memcpy(p, text, length);
        p += length;
    };
    for (; c < end; ++c) {
        const char16_t u = *c;
        if (u < 0x80) {
            switch (u) {
            case u'&':
                put("&amp;", 5);
                break;
            case u'<':
                put("&lt;", 4);
                break;
            case u'>':
                put("&gt;", 4);
                break;
            case u'"':
                put("&quot;", 6);
                break;
            case u'\t':
                put("&#9;", 4);
                break;
            case u'\n':
                put("&#10;", 5);
                break;
            case u'\r':
                put("&#13;", 5);
                break;
            default:
                if (u >= 0x20)
                    *p++ = char(u);
                break; // other control characters are not XML characters
            }
        } else if (u < 0x800) {
            *p++ = char(0xC0 | (u >> 6));
            *p++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u)) {
            if (c + 1 < end && QChar::isLowSurrogate(c[1])) {
                // Four bytes for two units: within the room of the two.
                const char32_t code = QChar::surrogateToUcs4(u, c[1]);
                ++c;
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } // an unpaired surrogate is left out
        } else if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
            // not XML characters
        } else {
            *p++ = char(0xE0 | (u >> 12));
            *p++ = char(0x80 | ((u >> 6) & 0x3F));
            *p++ = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(size_t(p - out.data()));
}

bool XmlDocument::save(const QString& path, QString* error) const
{
    const QByteArray bytes = toBytes();
    if (bytes.isEmpty()) {
        setError(error, QStringLiteral("%1: there is no document to write").arg(path));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return false;
    }
    return true;
}
