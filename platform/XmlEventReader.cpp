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

// How far into a document its XML declaration may end; one that ends later is read whole.
constexpr qsizetype kMaxDeclaration = 1024;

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

    // What the handler has been told: elements begun and ended, and the text since the last of them.
    void toldMarkup()
    {
        ++mMarkupTold;
        mTextTold = 0;
        mCdataEndsWithCR = false;
    }
    void toldText(qsizetype length) { mTextTold += length; }

    XmlEventHandler& mHandler;
    qsizetype mMarkupTold = 0;
    qsizetype mTextTold = 0;
    qsizetype mDepth = 0; // the elements begun and not ended
    bool mCdataEndsWithCR = false; // the last CDATA block told ended with "\r": a "\n" that follows belongs to it
    QByteArray mCdataLines; // a CDATA block with its line ends made "\n"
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
    // Each run is decoded on its own: a U+FEFF it begins with is text, not a byte-order mark to drop.
    QStringDecoder mDecoder { QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom };
};

void onStartElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*, int namespaceCount,
    const xmlChar** namespaces, int attributeCount, int, const xmlChar** attributes)
{
    EventParse& parse = EventParse::of(ctx);
    // The whole-document parser ends at an element this deep, its push parser reads on: as a fault, for both.
    if (parse.mDepth > qsizetype(xmlParserMaxDepth)) {
        auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        ctxt->wellFormed = 0;
        xmlStopParser(ctxt);
        return;
    }
    ++parse.mDepth;
    const XmlAttributes list(&parse, namespaces, namespaceCount, attributes, attributeCount);
    // A share of the name: the handler's questions about attribute names may add names to the table.
    const QString name = parse.nameOf(prefix, localName);
    parse.toldMarkup();
    if (!parse.mHandler.startElement(name, list))
        parse.stop(ctx);
}

void onEndElement(void* ctx, const xmlChar* localName, const xmlChar* prefix, const xmlChar*)
{
    EventParse& parse = EventParse::of(ctx);
    --parse.mDepth;
    parse.toldMarkup();
    if (!parse.mHandler.endElement(parse.nameOf(prefix, localName)))
        parse.stop(ctx);
}

void tellText(void* ctx, EventParse& parse, const char* text, qsizetype length)
{
    if (length <= 0)
        return;
    const QStringView decoded = parse.decode(text, length);
    parse.toldText(decoded.size());
    if (!parse.mHandler.characters(decoded))
        parse.stop(ctx);
}

void onCharacters(void* ctx, const xmlChar* text, int length)
{
    EventParse& parse = EventParse::of(ctx);
    parse.mCdataEndsWithCR = false;
    tellText(ctx, parse, chars(text), length);
}

// The whole-document parser hands a CDATA section on with its line ends made "\n" (a "\r\n" and a lone "\r"), as
// XML has them read; the push parser hands it on as written, in blocks that may cut a "\r\n" in two. Both are
// told the former.
void onCdata(void* ctx, const xmlChar* text, int length)
{
    EventParse& parse = EventParse::of(ctx);
    const char* begin = chars(text);
    qsizetype size = std::max(length, 0);
    if (std::exchange(parse.mCdataEndsWithCR, false) && size > 0 && begin[0] == '\n') {
        ++begin;
        --size;
    }
    if (size == 0 || std::memchr(begin, '\r', std::size_t(size)) == nullptr) {
        tellText(ctx, parse, begin, size);
        return;
    }
    QByteArray& lines = parse.mCdataLines;
    lines.resize(0);
    for (qsizetype i = 0; i < size; ++i) {
        if (begin[i] != '\r') {
            lines.append(begin[i]);
            continue;
        }
        lines.append('\n');
        if (i + 1 < size && begin[i + 1] == '\n')
            ++i;
    }
    tellText(ctx, parse, lines.constData(), lines.size());
    parse.mCdataEndsWithCR = begin[size - 1] == '\r';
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
    sax.cdataBlock = onCdata;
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

// Whether libxml2's push parser reads a document the way its whole-document parser does, judged from the bytes
// the document starts with. It does for UTF-8, and only for it: with an encoding of its own (declared, or told
// by a byte-order mark or the first bytes) the push parser converts each piece as it comes, and a conversion
// fault then halts it without a word (the document reads as whole and well-formed up to there), or one part
// of a character arrives in one piece and the rest in the next. Such a document is read whole at its end.
enum class Encoding { Undecided, Utf8, Other };

Encoding encodingOf(const QByteArray& start, bool whole)
{
    QByteArrayView bytes(start);
    if (bytes.size() < 4 && !whole)
        return Encoding::Undecided;
    if (bytes.size() >= 4) {
        const xmlCharEncoding told = xmlDetectCharEncoding(reinterpret_cast<const xmlChar*>(bytes.data()), 4);
        if (told != XML_CHAR_ENCODING_UTF8 && told != XML_CHAR_ENCODING_NONE)
            return Encoding::Other;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    // Without a declaration the document is UTF-8 for both parsers.
    static constexpr QByteArrayView kDeclaration("<?xml");
    const QByteArrayView head = bytes.first(std::min(bytes.size(), kDeclaration.size()));
    if (!kDeclaration.startsWith(head))
        return Encoding::Utf8;
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return whole || bytes.size() > kMaxDeclaration ? Encoding::Other : Encoding::Undecided;
    if (head.size() < kDeclaration.size())
        return Encoding::Utf8; // "<?x" and then the end of a processing instruction: no declaration
    // The declaration's encoding, if it names one: only UTF-8 is read as it comes.
    const QByteArray declaration = bytes.first(end).toByteArray();
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return Encoding::Utf8;
    // One pseudo-attribute of that name, after white space; anything odder is left to the whole parse.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    if (declaration.indexOf("encoding", at + 1) >= 0 || !isSpace(declaration[at - 1]))
        return Encoding::Other;
    qsizetype i = at + qsizetype(std::strlen("encoding"));
    auto skipSpace = [&] {
        while (i < declaration.size() && isSpace(declaration[i]))
            ++i;
    };
    skipSpace();
    if (i >= declaration.size() || declaration[i] != '=')
        return Encoding::Other;
    ++i;
    skipSpace();
    if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\''))
        return Encoding::Other;
    const char quote = declaration[i++];
    const qsizetype close = declaration.indexOf(quote, i);
    if (close < 0)
        return Encoding::Other;
    const QByteArray name = declaration.mid(i, close - i).toLower();
    return name == "utf-8" || name == "utf8" ? Encoding::Utf8 : Encoding::Other;
}

// The whole document's reading after a reading in pieces told part of it: the events already told (as many
// elements begun and ended, and as much text after the last of them) are passed over, the rest handed on.
class Continuation final : public XmlEventHandler {
public:
    Continuation(XmlEventHandler& handler, qsizetype markupTold, qsizetype textTold)
        : mHandler(handler)
        , mMarkupLeft(markupTold)
        , mTextLeft(textTold)
    {
    }

    bool startElement(const QString& name, const XmlAttributes& attributes) override
    {
        return passMarkup() || mHandler.startElement(name, attributes);
    }
    bool characters(QStringView text) override
    {
        if (mMarkupLeft > 0)
            return true;
        if (mTextLeft == 0)
            return mHandler.characters(text);
        if (mTextLeft >= text.size()) {
            mTextLeft -= text.size();
            return true;
        }
        text = text.sliced(mTextLeft);
        mTextLeft = 0;
        return mHandler.characters(text);
    }
    bool endElement(const QString& name) override { return passMarkup() || mHandler.endElement(name); }

private:
    // True while the event was told already.
    bool passMarkup()
    {
        if (mMarkupLeft == 0)
            return false;
        --mMarkupLeft;
        return true;
    }

    XmlEventHandler& mHandler;
    qsizetype mMarkupLeft;
    qsizetype mTextLeft;
};

// How many of the bytes from the start are ASCII, looked at eight at a time while they last (a feed is mostly markup
// and plain text).
qsizetype asciiPrefix(const char* text, qsizetype size)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    qsizetype i = 0;
    for (; size - i >= qsizetype(sizeof(std::uint64_t)); i += qsizetype(sizeof(std::uint64_t))) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + i, sizeof word);
        if ((word & kHighBits) != 0)
            break;
    }
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    return i;
}

bool isAscii(const char* text, qsizetype size)
{
    return asciiPrefix(text, size) == size;
}

// How many of the bytes are whole, well-formed UTF-8 characters (RFC 3629: no overlong forms, no surrogates,
// nothing above U+10FFFF). `broken` tells whether what follows is a fault rather than a character cut short.
qsizetype utf8Prefix(const char* text, qsizetype size, bool* broken)
{
    *broken = false;
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text);
    qsizetype i = 0;
    while (i < size) {
        i += asciiPrefix(text + i, size - i);
        if (i == size)
            break;
        const unsigned char lead = bytes[i];
        qsizetype length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            *broken = true;
            return i;
        }
        for (qsizetype k = 1; k < length; ++k) {
            if (i + k >= size)
                return i; // cut short: the rest may come with the next piece
            const unsigned char next = bytes[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                *broken = true;
                return i;
            }
        }
        i += length;
    }
    return i;
}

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
    if (isAscii(begin, length))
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

// libxml2's push parser over the bytes as they come, for documents in UTF-8 (encodingOf). It is handed whole,
// well-formed characters only: a character cut between two pieces waits for the rest, and nothing from the first
// byte that is no UTF-8 on, where the whole-document parse ends with a fault (the push parser would take a cut
// character for a fault, or read on past a real one). The bytes are kept as well: where the push parse ends at a
// fault or never reads the rest (a fault ahead, another encoding), the whole document is read and its events
// after those already told are handed on, so that the outcome is the whole-document parse's (the push parser
// words faults differently: a document cut short is "Extra content" to it).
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
        if (mWholeAtEnd || mHeldBack)
            return true;
        if (!mCtxt) {
            switch (encodingOf(whole(), false)) {
            case Encoding::Undecided:
                return true;
            case Encoding::Other:
                mWholeAtEnd = true;
                return true;
            case Encoding::Utf8:
                break;
            }
            if (!start())
                return false;
            return pushCharacters(whole());
        }
        return pushCharacters(bytes);
    }

    bool finish(QString* error)
    {
        QString reason = refusalOf(mTooLarge ? qsizetype(INT_MAX) + 1 : mSize);
        if (reason.isEmpty() && !mCtxt && !mEnded && !mWholeAtEnd) {
            if (encodingOf(whole(), true) == Encoding::Other)
                mWholeAtEnd = true;
            else if (start())
                pushCharacters(whole());
        }
        // A character cut short by the end of the document is a fault the push parser was never shown.
        if (!mPending.isEmpty())
            mHeldBack = true;
        if (reason.isEmpty() && mCtxt && !mEnded && !mHeldBack && !mWholeAtEnd)
            parse(nullptr, 0, true);
        if (reason.isEmpty() && !mParse.mStopped && !mParse.mDeclaresEntities
            && (mWholeAtEnd || mHeldBack || !mCtxt || mCtxt->wellFormed == 0)) {
            Continuation rest(mParse.mHandler, mParse.mMarkupTold, mParse.mTextTold);
            const bool read = XmlEventReader::read(whole(), rest, error);
            mChunks.clear();
            return read;
        }
        if (reason.isEmpty())
            reason = failureOf(mCtxt, mParse, mCtxt && mCtxt->wellFormed != 0);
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
        mCtxt = xmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr);
        if (!mCtxt) {
            mEnded = true;
            return false;
        }
        attach(mCtxt, mParse);
        return true;
    }

    // Hands the push parser the whole characters of the bytes (after a character cut short by the last piece).
    bool pushCharacters(const QByteArray& bytes)
    {
        const QByteArray text = mPending.isEmpty() ? bytes : mPending + bytes;
        bool broken = false;
        const qsizetype length = utf8Prefix(text.constData(), text.size(), &broken);
        mPending = broken ? QByteArray() : text.sliced(length);
        mHeldBack = broken;
        return length == 0 ? !mEnded : parse(text.constData(), length, false);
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
    QList<QByteArray> mChunks; // shares of the bytes fed, for the whole-document parse
    QByteArray mPending; // the start of a character cut short by the last piece, not yet pushed
    qsizetype mSize = 0; // the bytes fed
    bool mEnded = false; // a fault, a refusal or the handler ended the push parse
    bool mTooLarge = false;
    bool mWholeAtEnd = false; // not UTF-8 (encodingOf): read whole by finish()
    bool mHeldBack = false; // no UTF-8 from somewhere on: nothing from there was pushed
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
