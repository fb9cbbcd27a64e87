#pragma once

#include "platform/XmlDocument.h"

#include <QString>
#include <QVariant>

// Node types that route an attribute to the current element of the right kind (see writeAttribute).
enum QVXmlNodeType : int {
    QVAggregateNodeType = 0,
    QVMediaItemNodeType = 1,
    QVSmartFolderNodeType = 2,
    QVFavouriteFolderNodeType = 3,
    QVSlideShowNodeType = 4,
    QVVideoItemNodeType = 6,
    QVFileHeaderNodeType = 7,
    QVScheduleNodeType = 9,
};

// Builds the element tree of a saved file. Where an element goes is fixed by its name, and where an
// attribute goes by its node type and name: callers never name a parent or target element. Each element kind
// has one current element, the one opened last; opening another of that kind makes it current and leaves the
// previous one in the tree. Names outside the routing tables open nothing, and attributes no route takes are
// dropped, both silently. Not locked: one thread at a time.
class QVXmlWriter {
public:
    QVXmlWriter() = default;
    QVXmlWriter(const QVXmlWriter&) = delete;
    QVXmlWriter& operator=(const QVXmlWriter&) = delete;

    void createRootElement(const QString& name);
    // A top-level element, appended as the last child of the root.
    void createElement(const QString& name);
    // A child element, appended as the last child of the current element of its parent kind.
    void createChildElement(const QString& name);

    void writeStringAttribute(const QString& value, const QString& key, int nodeType);
    // As writeStringAttribute, with the value converted as an object value (see addObjectValueToNode).
    void writeObjectAttribute(const QVariant& value, const QString& key, int nodeType);
    void writeAttribute(const QVariant& value, const QString& key, int nodeType, bool isString);

    void writeAggrgateAttribute(const QVariant& value, const QString& key, bool isString);
    void writeMediaItemAttribute(const QVariant& value, const QString& key, bool isString);
    void writeSmartAttribute(const QVariant& value, const QString& key, bool isString);
    void writeFavouriteAttributes(const QVariant& value, const QString& key, bool isString);
    void writeSlideShowAttribute(const QVariant& value, const QString& key, bool isString);
    void writeVideoItemAttribute(const QVariant& value, const QString& key, bool isString);
    void writeScheduleShowAttribute(const QVariant& value, const QString& key, bool isString);

    // Does nothing when the element is null (its kind was never opened).
    void setAttribute(const XmlNode& element, const QString& key, const QVariant& value, bool isString);
    // Object values as text: booleans "true"/"false", numbers in the C locale, dates in ISO 8601 with their
    // offset, bytes in base64, anything else by its string conversion.
    void addObjectValueToNode(const XmlNode& element, const QString& key, const QVariant& value);

    // Writes the document (XML 1.0, UTF-8, no indentation) atomically: 0, or -1 when there is no root or the
    // write failed (an earlier file at the path is then left whole).
    int writeDataToXml(const QString& path);

    // The document as it would be written; for tests and diagnostics.
    QByteArray documentBytes() const { return mDocument.toBytes(); }

private:
    friend struct QVXmlWriterRoutes;

    XmlDocument mDocument;
    XmlNode mRootElement;
    XmlNode mAggregateElem;
    XmlNode mMediaElement;
    XmlNode mAuthenticationElem;
    XmlNode mSmartElem;
    XmlNode mSlideShowElem;
    XmlNode mVideoElement;
    XmlNode mParentAggElement;
    XmlNode mSingleElement;
    XmlNode mSmartActionElem;
    XmlNode mSmartFilterElem;
    XmlNode mOrderOfMediaItemElem;
    XmlNode mScheduleElement;
    XmlNode mScheduleDateElement;
    XmlNode mSlideShowTansition;
    XmlNode mSlideShowTimeDelayElem;
    XmlNode mXmlVersionElement;
    XmlNode mFavouriteElem;
    XmlNode mFavouriteActionElement;
};
