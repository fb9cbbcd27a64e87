#include "platform/XmlEventReader.h"

#include "platform/XmlParserSetup.h"

#include <QList>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char* chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
}

class EventParse final : public XmlAttributes::Names {
public:
    explicit EventParse(XmlEventHandler& handler)
        : mHandler(handler)
    {
    }

    static std::array<int, 64> filledSlots()
    {
        std::array<int, 64> slots {};
        slots.fill(-1);
        return slots;
    }

    static EventParse& of(void* ctx) { return *static_cast<EventParse*>(static_cast<xmlParserCtxtPtr>(ctx)->_private); }

    void stop(void* ctx)
    {
        mStopped = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }

    // Names come from the parser's dictionary, one copy of each: the same pointers mean the same name, so each
    // name is made into a string once per document. A slot per local name's address finds most names at once.
    const QString& nameOf(const xmlChar* prefix, const xmlChar* localName) override
    {
        int& slot = mSlots[slotOf(localName)];
        if (slot >= 0 && mNames[std::size_t(slot)].localName == localName && mNames[std::size_t(slot)].prefix == prefix)
            return mNames[std::size_t(slot)].text;
        for (std::size_t i = 0; i < mNames.size(); ++i) {
            if (mNames[i].localName == localName && mNames[i].prefix == prefix) {
                slot = int(i);
                return mNames[i].text;
            }
        }
        QString text = QString::fromUtf8(chars(localName));
        if (prefix)
            text = QString::fromUtf8(chars(prefix)) + QLatin1Char(':') + text;
        // A document with a great many names does not keep them all.
        if (mNames.size() >= kMaxNames) {
            mNames.clear();
            mSlots.fill(-1);
        }
        mNames.push_back({ prefix, localName, std::move(text) });
        slot = int(mNames.size() - 1);
        return mNames.back().text;
    }

    QStringView decode(const char* text, qsizetype length)
    {
        mText.resize(length); // UTF-8 never takes fewer bytes than UTF-16 units
        // Most runs of a feed are short and ASCII (the white space between elements, identifiers, dates): widened
        // byte for byte, without the decoder's set-up.
        if (length <= kShortText) {
            QChar* out = mText.data();
            qsizetype i = 0;
            for (; i < length && static_cast<unsigned char>(text[i]) < 0x80; ++i)
                out[i] = QChar(char16_t(text[i]));
            if (i == length)
                return QStringView(mText.constData(), length);
        }
        QChar* end = mDecoder.appendToBuffer(mText.data(), QByteArrayView(text, length));
        return QStringView(mText.constData(), end - mText.constData());
    }

    XmlEventHandler& mHandler;
    bool mStopped = false;
    bool mDeclaresEntities = false;
    QString mFirstError;

private:
    struct Name {
        const xmlChar* prefix;
        const xmlChar* localName;
        QString text;
    };
    static constexpr std::size_t kMaxNames = 256;
    static constexpr qsizetype kShortText = 64;
    static std::size_t slotOf(const xmlChar* name)
    {
        return std::size_t((reinterpret_cast<std::uintptr_t>(name) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    std::vector<Name> mNames;
    std::array<int, 64> mSlots = filledSlots(); // index into mNames, -1: none
    QVarLengthArray<QChar, 512> mText;
    QStringDecoder mDecoder { QStringDecoder::Utf8, QStringDecoder::Flag::Stateless };
};

void onStartElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int namespaceCount,
    const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes)
{
    EventParse& parse = EventParse::of(ctx);
    const XmlAttributes list(&parse, namespaces, namespaceCount, attributes, attributeCount);
    // A share of the name: the handler's questions about attribute names may add names to the table.
    const QString name = parse.nameOf(prefix, localName);
    if (!parse.mHandler.startElement(name, list))
        parse.stop(ctx);
}

void onEndElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
{
    EventParse& parse = EventParse::of(ctx);
    if (!parse.mHandler.endElement(parse.nameOf(prefix, localName)))
        parse.stop(ctx);
}

void onCharacters(void* ctx, const xmlChar* text, int length)
{
    EventParse& parse = EventParse::of(ctx);
    if (length > 0 && !parse.mHandler.characters(parse.decode(chars(text), length)))
        parse.stop(ctx);
}

// Entity declarations are how entity bombs and external-entity reads get in; no feed needs any.
void refuseEntities(void* ctx)
{
    EventParse& parse = EventParse::of(ctx);
    parse.mDeclaresEntities = true;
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

void onError(void* ctx, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (!ctxt || !ctxt->_private || !error || error->level < XML_ERR_ERROR)
        return;
    EventParse& parse = EventParse::of(ctx);
    if (parse.mFirstError.isEmpty()) {
        const QString message = error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("error");
        parse.mFirstError = QStringLiteral("line %1: %2").arg(error->line).arg(message);
    }
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

xmlSAXHandler eventHandlers()
{
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = onStartElement;
    sax.endElementNs = onEndElement;
    sax.characters = onCharacters;
    sax.ignorableWhitespace = onCharacters;
    sax.cdataBlock = onCharacters;
    sax.entityDecl = onEntityDecl;
    sax.unparsedEntityDecl = onUnparsedEntityDecl;
    sax.serror = onError;
    return sax;
}

// Ties a parser to its events and applies the options every parse here has.
void attach(xmlParserCtxtPtr ctxt, EventParse& parse)
{
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: nothing is fetched and libxml2's limits stay on.
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET);
    ctxt->userData = ctxt;
    ctxt->_private = &parse;
}

// Why a parse failed, or nothing when it did not.
QString failureOf(xmlParserCtxtPtr ctxt, const EventParse& parse, bool wellFormed)
{
    if (!ctxt)
        return QStringLiteral("the parser could not be made");
    if (parse.mDeclaresEntities)
        return QStringLiteral("documents that declare entities are not accepted");
    if (!wellFormed && !parse.mStopped)
        return parse.mFirstError.isEmpty() ? QStringLiteral("the document is not well-formed") : parse.mFirstError;
    return {};
}

// A refusal before any parse, or nothing.
QString refusalOf(qsizetype size)
{
    if (size == 0)
        return QStringLiteral("the document is empty");
    if (size > INT_MAX)
        return QStringLiteral("the document is too large");
    return {};
}

// Told of nothing, for reading a document only to learn its fault.
class NoEvents : public XmlEventHandler {
public:
    bool startElement(const QString&, const XmlAttributes&) override { return true; }
    bool characters(QStringView) override { return true; }
    bool endElement(const QString&) override { return true; }
};

} // namespace

XmlAttributes::XmlAttributes(Names* names, const unsigned char** namespaces, int namespaceCount,
    const unsigned char** attributes, int attributeCount)
    : mNames(names)
    , mNamespaces(namespaces)
    , mAttributes(attributes)
    , mNamespaceCount(namespaces ? std::max(namespaceCount, 0) : 0)
    , mAttributeCount(attributes ? std::max(attributeCount, 0) : 0)
{
}

QString XmlAttributes::name(qsizetype index) const
{
    if (index < 0 || index >= size())
        return {};
    if (index < mNamespaceCount) {
        const xmlChar* declared = mNamespaces[2 * index];
        return declared ? QStringLiteral("xmlns:") + QString::fromUtf8(chars(declared)) : QStringLiteral("xmlns");
    }
    const xmlChar* const* attribute = mAttributes + 5 * (index - mNamespaceCount);
    return mNames->nameOf(attribute[1], attribute[0]);
}

QString XmlAttributes::value(qsizetype index) const
{
    QString value;
    readValue(index, value);
    return value;
}

void XmlAttributes::readValue(qsizetype index, QString& out) const
{
    if (index < 0 || index >= size()) {
        out.truncate(0);
        return;
    }
    const char* begin = nullptr;
    qsizetype length = 0;
    if (index < mNamespaceCount) {
        begin = chars(mNamespaces[2 * index + 1]);
        length = begin ? qsizetype(std::strlen(begin)) : 0;
    } else {
        const xmlChar* const* attribute = mAttributes + 5 * (index - mNamespaceCount);
        begin = chars(attribute[3]);
        length = chars(attribute[4]) - begin;
    }
    // Values are mostly ASCII, which Qt copies into a detached string's own storage when it has room (else it
    // makes the string at the value's size).
    const auto* const bytes = reinterpret_cast<const unsigned char*>(begin);
    if (std::all_of(bytes, bytes + length, [](unsigned char c) { return c < 0x80; }))
        out = QLatin1StringView(begin, length);
    else
        out = QString::fromUtf8(begin, length);
    // Without entity substitution the parser hands an ampersand on as its character reference, and every other
    // reference already replaced; no ampersand of the document itself can be left in a value.
    if (index >= mNamespaceCount && length > 0 && std::memchr(begin, '&', std::size_t(length)) != nullptr)
        out.replace(QLatin1String("&#38;"), QLatin1String("&"));
}

qsizetype XmlAttributes::indexOf(QStringView name) const
{
    // Namespace declarations are few (the root element's, mostly) and their names are made on demand.
    if (name.startsWith(QLatin1String("xmlns"))) {
        for (qsizetype i = 0; i < mNamespaceCount; ++i) {
            if (this->name(i) == name)
                return i;
        }
    }
    for (qsizetype i = 0; i < mAttributeCount; ++i) {
        const xmlChar* const* attribute = mAttributes + 5 * i;
        if (mNames->nameOf(attribute[1], attribute[0]) == name)
            return mNamespaceCount + i;
    }
    return -1;
}

QString XmlAttributes::value(QStringView name) const
{
    const qsizetype index = indexOf(name);
    return index < 0 ? QString() : value(index);
}

bool XmlEventReader::read(const QByteArray& bytes, XmlEventHandler& handler, QString* error)
{
    XmlParserSetup::ensureLibxmlInitialised();
    if (const QString refused = refusalOf(bytes.size()); !refused.isEmpty()) {
        setError(error, refused);
        return false;
    }
    const XmlParserSetup::GenericErrorsSilenced silenced;

    const xmlSAXHandler sax = eventHandlers();
    EventParse parse(handler);
    bool wellFormed = false;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(bytes.constData(), int(bytes.size()));
    if (ctxt) {
        std::memcpy(ctxt->sax, &sax, sizeof sax);
        attach(ctxt, parse);
        xmlParseDocument(ctxt);
        wellFormed = ctxt->wellFormed != 0;
        XmlParserSetup::freeParserAndDocument(ctxt);
    }

    const QString reason = failureOf(ctxt, parse, wellFormed);
    if (!reason.isEmpty()) {
        setError(error, reason);
        return false;
    }
    return true;
}

// libxml2's push parser over the bytes as they come. The bytes are kept as well: the push parser words some faults
// differently (a document cut short is "Extra content" to it), so a fault's text is the whole-document parse's.
class XmlEventReader::Push {
public:
    explicit Push(XmlEventHandler& handler)
        : mParse(handler)
    {
    }
    ~Push()
    {
        if (mCtxt)
            XmlParserSetup::freeParserAndDocument(mCtxt);
    }
    Push(const Push&) = delete;
    Push& operator=(const Push&) = delete;

    bool feed(const QByteArray& bytes)
    {
        if (mSize > INT_MAX - bytes.size())
            mTooLarge = true;
        if (mTooLarge || mParse.mStopped)
            return false;
        if (!bytes.isEmpty())
            mChunks.append(bytes);
        mSize += bytes.size();
        if (mEnded || bytes.isEmpty())
            return !mEnded;
        if (mCtxt)
            return parse(bytes.constData(), bytes.size(), false);
        // The parser tells the encoding from the first four bytes.
        return mSize < 4 || (start() && parse(nullptr, 0, false));
    }

    bool finish(QString* error)
    {
        QString reason = refusalOf(mTooLarge ? qsizetype(INT_MAX) + 1 : mSize);
        if (reason.isEmpty()) {
            if (!mCtxt && !mEnded)
                start();
            if (mCtxt && !mEnded)
                parse(nullptr, 0, true);
            reason = failureOf(mCtxt, mParse, mCtxt && mCtxt->wellFormed != 0);
        }
        if (!reason.isEmpty() && mCtxt && !mParse.mDeclaresEntities) {
            NoEvents none;
            QString wholeReason;
            if (!XmlEventReader::read(whole(), none, &wholeReason))
                reason = wholeReason;
        }
        mChunks.clear();
        if (!reason.isEmpty()) {
            setError(error, reason);
            return false;
        }
        return true;
    }

private:
    // The bytes fed so far, in one piece.
    QByteArray whole() const
    {
        if (mChunks.size() == 1)
            return mChunks.front();
        QByteArray bytes;
        bytes.reserve(mSize);
        for (const QByteArray& chunk : mChunks)
            bytes.append(chunk);
        return bytes;
    }

    bool start()
    {
        XmlParserSetup::ensureLibxmlInitialised();
        xmlSAXHandler sax = eventHandlers();
        const QByteArray first = whole();
        mCtxt = xmlCreatePushParserCtxt(&sax, nullptr, first.constData(), int(first.size()), nullptr);
        if (!mCtxt) {
            mEnded = true;
            return false;
        }
        attach(mCtxt, mParse);
        return true;
    }

    bool parse(const char* bytes, qsizetype size, bool last)
    {
        const XmlParserSetup::GenericErrorsSilenced silenced;
        xmlParseChunk(mCtxt, bytes, int(size), last ? 1 : 0);
        if (mParse.mStopped || mParse.mDeclaresEntities || !mCtxt->wellFormed)
            mEnded = true;
        return !mEnded;
    }

    EventParse mParse;
    xmlParserCtxtPtr mCtxt = nullptr;
    QList<QByteArray> mChunks; // shares of the bytes fed, for the whole-document parse at a fault
    qsizetype mSize = 0; // the bytes fed
    bool mEnded = false; // a fault, a refusal or the handler ended the reading
    bool mTooLarge = false;
};

XmlEventReader::XmlEventReader(XmlEventHandler& handler)
    : d(std::make_unique<Push>(handler))
{
}

XmlEventReader::~XmlEventReader() = default;

bool XmlEventReader::feed(const QByteArray& bytes)
{
    return d->feed(bytes);
}

bool XmlEventReader::finish(QString* error)
{
    return d->finish(error);
}
