#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QSaveFile;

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

// Writes a saved file element by element. Where an element goes is fixed by its name, and where an attribute
// goes by its node type and name: callers never name a parent or target element. Each element kind has one
// current element, the one opened last; opening another of that kind makes it current and leaves the previous
// one in place. Names outside the routing tables open nothing, and attributes no route takes are dropped, both
// silently. Not locked: one thread at a time.
//
// Only elements that can still change are kept as elements: one that no kind holds as current (nor anything
// inside it) can take no more attributes or children, so it is turned into text at once, and text that is
// final goes straight on to the output (with streamTo, a temporary file beside the target). Memory so stays
// near the size of the largest element still open, not the whole document. The bytes are those of a libxml2
// dump of the same tree: XML 1.0, UTF-8, no indentation.
class QVXmlWriter {
public:
    QVXmlWriter();
    ~QVXmlWriter();
    QVXmlWriter(const QVXmlWriter&) = delete;
    QVXmlWriter& operator=(const QVXmlWriter&) = delete;

    // Starts a new document (dropping any under way); nothing opens when the name is not a valid XML name.
    void createRootElement(const QString& name);
    // A top-level element, appended as the last child of the root.
    void createElement(const QString& name);
    // A child element, appended as the last child of the current element of its parent kind.
    void createChildElement(const QString& name);

    void writeStringAttribute(const QString& value, const QString& key, int nodeType);
    // As writeStringAttribute, with the value converted as an object value (see objectValueText).
    void writeObjectAttribute(const QVariant& value, const QString& key, int nodeType);
    void writeAttribute(const QVariant& value, const QString& key, int nodeType, bool isString);

    void writeAggrgateAttribute(const QVariant& value, const QString& key, bool isString);
    void writeMediaItemAttribute(const QVariant& value, const QString& key, bool isString);
    void writeSmartAttribute(const QVariant& value, const QString& key, bool isString);
    void writeFavouriteAttributes(const QVariant& value, const QString& key, bool isString);
    void writeSlideShowAttribute(const QVariant& value, const QString& key, bool isString);
    void writeVideoItemAttribute(const QVariant& value, const QString& key, bool isString);
    void writeScheduleShowAttribute(const QVariant& value, const QString& key, bool isString);

    // The current element of the node type's main kind (the collection, the item, ...) takes no more
    // attributes: its children can then go to the output as they finish instead of waiting for it; a kind
    // that never has children is complete and no longer current. Attributes routed to it later are dropped.
    void finishAttributesOfNodeType(int nodeType);

    // From here on the document goes to a temporary file beside the path as it is produced; writeDataToXml on
    // the same path then completes it and puts it in place. Answers false (and later writes fail) when the
    // temporary file cannot be made or there is no root.
    bool streamTo(const QString& path);

    // What writeDataToXml answers when the disk had no room for the file.
    static constexpr int kNoSpaceLeft = -2;

    // Completes the document and writes it atomically: 0, kNoSpaceLeft when the disk is full, or -1 when there is
    // no root or the write failed otherwise (an earlier file at the path is then left whole). After streamTo, the path
    // must be the one streamed to. A document that a reader would refuse (an attribute value larger than
    // XmlDocument::Limits) fails too, with a warning, and so does a symbolic link at the path that cannot be replaced
    // (a link is replaced by the file, never written through).
    int writeDataToXml(const QString& path);

    // The whole document as it would be written now; for tests and diagnostics. Empty once streaming to a file
    // (the text already written is no longer held) and when there is no root.
    QByteArray documentBytes() const;

    // Object values as text: booleans "true"/"false", numbers in the C locale, dates in ISO 8601 with their
    // offset, bytes in base64, anything else by its string conversion.
    static QString objectValueText(const QVariant& value);

private:
    struct Node;
    friend struct QVXmlWriterRoutes;
    using Slot = Node* QVXmlWriter::*;

    Node* attributeTarget(int nodeType, const QString& key) const;
    static Slot mainSlot(int nodeType);
    void setStringAttribute(Node* element, const QString& key, const QString& value);
    void setAttribute(Node* element, const QString& key, const QVariant& value, bool isString);
    void addObjectValueToNode(Node* element, const QString& key, const QVariant& value);

    Node* appendChild(Node* parent, const QString& name);
    void makeCurrent(Slot slot, Node* element);
    void settle(Node* parent);
    void startRoot();
    void advance();
    const std::string* keyBytes(const QString& key);
    std::string tail() const;
    void flushToFile();
    void fail(const QString& reason);
    void failWriting(int writeErrno);
    void reset();

    std::unique_ptr<Node> mRoot;
    bool mRootStarted = false; // the root's start tag is in the output
    std::string mOutput; // without a file: everything so far; with one: text not yet handed to it
    std::unique_ptr<QSaveFile> mFile;
    QString mFilePath;
    bool mFailed = false;
    bool mNoSpace = false; // the file's write failed for want of room
    qint64 mBytesWritten = 0; // handed to the file so far
    std::vector<std::string> mSpareText; // attribute text of finished elements, for reuse
    std::unordered_map<QString, std::unique_ptr<std::string>> mKeyBytes; // as UTF-8; null for an invalid name
    struct KeyCacheEntry {
        QString key;
        const std::string* bytes = nullptr;
    };
    KeyCacheEntry mKeyCache[64];

    Node* mAggregateElem = nullptr;
    Node* mMediaElement = nullptr;
    Node* mAuthenticationElem = nullptr;
    Node* mSmartElem = nullptr;
    Node* mSlideShowElem = nullptr;
    Node* mVideoElement = nullptr;
    Node* mParentAggElement = nullptr;
    Node* mSingleElement = nullptr;
    Node* mSmartActionElem = nullptr;
    Node* mSmartFilterElem = nullptr;
    Node* mOrderOfMediaItemElem = nullptr;
    Node* mScheduleElement = nullptr;
    Node* mScheduleDateElement = nullptr;
    Node* mSlideShowTansition = nullptr;
    Node* mSlideShowTimeDelayElem = nullptr;
    Node* mXmlVersionElement = nullptr;
    Node* mFavouriteElem = nullptr;
    Node* mFavouriteActionElement = nullptr;
};
