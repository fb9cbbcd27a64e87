/*
 * Walks a parsed XML tree with a single cursor and reads attributes at the cursor's element.
 * Opening replaces the document, puts the cursor on the root and sets the error flag that moves
 * and reads check first. Attributes can be read by name as fresh strings, through a cache of
 * repeated values, or in one pass as views into the parser's memory. Those views and the cursor
 * depend on the document staying open.
 */
#include "core/QVXmlReader.h"

#include <libxml/tree.h>

#include <cstring>

namespace {

// Saved files are four levels deep; anything far deeper is not ours.
XmlDocument::ReadOptions readOptions(bool recover)
{
    XmlDocument::ReadOptions options;
    options.recover = recover;
    options.maxDepth = 64;
    return options;
}

} // namespace

bool QVXmlReader::initializeXmlReader(const QString& path, bool recover)
{
    return open(XmlDocument::fromFile(path, readOptions(recover)));
}

bool QVXmlReader::initializeXmlReaderWithData(const QByteArray& bytes, bool recover)
{
    return open(XmlDocument::fromBytes(bytes, readOptions(recover)));
}

bool QVXmlReader::open(XmlDocument document)
{
    // Drops the old nodes and cached values before the tree they came from is replaced.
    terminateXmlReader();
    mDocument = std::move(document);
    mRootElement = mDocument.root();
    mNode = mRootElement;
    mErrorsOccured = mRootElement.isNull();
    return mErrorsOccured;
}

void QVXmlReader::movePointerToNextNode()
{
    if (mErrorsOccured || mNode.isNull())
        return;
    const XmlNode child = mNode.firstChildElement();
    if (!child.isNull()) {
        mNode = child;
        return;
    }
    // Climbs until some level has a next sibling. In a(b(c), d) the walk is a, b, c, d: from c,
    // which has no sibling, it rises to b and finds d. After d it runs out of ancestors and the
    // cursor becomes null.
    for (XmlNode node = mNode; !node.isNull(); node = node.parentElement()) {
        const XmlNode sibling = node.nextSiblingElement();
        if (!sibling.isNull()) {
            mNode = sibling;
            return;
        }
    }
    mNode = XmlNode();
}

void QVXmlReader::setNextSibling()
{
    if (mErrorsOccured || mNode.isNull())
        return;
    mNode = mNode.nextSiblingElement();
}

void QVXmlReader::setParentNode()
{
    if (mErrorsOccured || mNode.isNull())
        return;
    // Counted before the first move, since the cursor then leaves this element. With three leaf
    // children it ends on the third; if the first child has a child of its own, that one uses up a
    // step and the walk ends on the second.
    const int children = mNode.childElementCount();
    for (int i = 0; i < children; ++i)
        movePointerToNextNode();
}

QString QVXmlReader::getAttributeForKey(const QString& name) const
{
    if (mErrorsOccured || mNode.isNull())
        return QString();
    const std::optional<QString> value = mNode.attribute(name);
    if (!value || value->isEmpty())
        return QString();
    return *value;
}

QString QVXmlReader::getSharedAttributeForKey(const QString& name)
{
    if (mErrorsOccured || mNode.isNull())
        return QString();
    const std::optional<QByteArrayView> view = mNode.attributeView(name);
    // Without a direct view of the text, the value is read by name and bypasses the cache.
    if (!view)
        return getAttributeForKey(name);
    return sharedString(*view);
}

QString QVXmlReader::sharedString(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString();
    // A lookup key over the parser's own bytes: nothing is copied unless the value is new.
    const QByteArray probe = QByteArray::fromRawData(utf8.data(), utf8.size());
    const auto found = mSharedValues.constFind(probe);
    if (found != mSharedValues.cend())
        return *found;
    QString value = QString::fromUtf8(utf8);
    // The key is a deep copy, because the parser's bytes go away with the document while the table
    // needs its own. Once the table is full, new values are still returned, just not shared.
    if (mSharedValues.size() < kMaxSharedValues)
        mSharedValues.insert(utf8.toByteArray(), value);
    return value;
}

void QVXmlReader::getAttributeTexts(std::span<const QLatin1String> names, std::span<AttributeText> texts) const
{
    // The shorter span sets the limit, and every slot in use is reset first, so an early return
    // leaves them all Absent.
    const std::size_t count = std::min(names.size(), texts.size());
    for (std::size_t i = 0; i < count; ++i)
        texts[i] = AttributeText();
    if (mErrorsOccured || mNode.isNull() || mNode.raw()->type != XML_ELEMENT_NODE)
        return;
    // Files list the attributes in the order they were written, so the name after the last one found is tried
    // first; any other order costs a scan of the names of the same length.
    std::size_t expected = 0;
    for (const xmlAttr* attr = mNode.raw()->properties; attr; attr = attr->next) {
        const char* attrName = reinterpret_cast<const char*>(attr->name);
        const auto length = qsizetype(std::strlen(attrName));
        const auto matches = [&](std::size_t i) {
            return names[i].size() == length && std::memcmp(names[i].data(), attrName, std::size_t(length)) == 0;
        };
        std::size_t index = count;
        // With names a, b, c and an element written a, c, the a matches at once, then b is tried
        // for c, fails, and the scan finds it at index 2.
        if (expected < count && matches(expected)) {
            index = expected;
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                if (matches(i)) {
                    index = i;
                    break;
                }
            }
        }
        if (index == count)
            continue;
        expected = index + 1;
        AttributeText& text = texts[index];
        if (text.kind != AttributeText::Absent)
            continue; // the first of equal names counts
        const xmlNode* only = attr->children;
        if (!only) {
            // An attribute present but empty counts as Whole with no text, which keeps it distinct
            // from Absent.
            text = { AttributeText::Whole, QByteArrayView("") };
        } else if (only->next || only->type != XML_TEXT_NODE || !only->content) {
            // More than one child, such as text around an entity reference, has no single run to
            // point at, so utf8 stays empty.
            text.kind = AttributeText::Split;
        } else {
            text = { AttributeText::Whole, QByteArrayView(reinterpret_cast<const char*>(only->content)) };
        }
    }
}

int QVXmlReader::getNumberOfElementsByTag(const QString& name) const
{
    if (mErrorsOccured)
        return 0;
    return mRootElement.childElementCount(name);
}

void QVXmlReader::terminateXmlReader()
{
    // The node handles are cleared before the document that owns their tree.
    mNode = XmlNode();
    mRootElement = XmlNode();
    mDocument = XmlDocument();
    mSharedValues.clear();
}
