#include "core/QVXmlReader.h"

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
    if (!view)
        return getAttributeForKey(name);
    if (view->isEmpty())
        return QString();
    // A lookup key over the parser's own bytes: nothing is copied unless the value is new.
    const QByteArray probe = QByteArray::fromRawData(view->data(), view->size());
    const auto found = mSharedValues.constFind(probe);
    if (found != mSharedValues.cend())
        return *found;
    QString value = QString::fromUtf8(*view);
    if (mSharedValues.size() < kMaxSharedValues)
        mSharedValues.insert(view->toByteArray(), value);
    return value;
}

int QVXmlReader::getNumberOfElementsByTag(const QString& name) const
{
    if (mErrorsOccured)
        return 0;
    return mRootElement.childElementCount(name);
}

void QVXmlReader::terminateXmlReader()
{
    mNode = XmlNode();
    mRootElement = XmlNode();
    mDocument = XmlDocument();
    mSharedValues.clear();
}
