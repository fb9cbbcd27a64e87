#include "core/QVXmlWriter.h"

#include "platform/XmlDocument.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <vector>

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Text handed to the file in pieces of about this size.
constexpr size_t kFlushSize = size_t(1) << 20;
constexpr size_t kSpareTexts = 8;

} // namespace

// An element that can still change. Its finished children are already text (body); the ones after the first
// unfinished child stay elements until that one is finished too.
struct QVXmlWriter::Node {
    struct Attribute {
        const std::string* key; // held by the writer's key table, which outlives every element
        size_t begin; // the value's escaped text in attributes
        size_t end;
    };

    Node(const std::string& elementName, Node* parentElement)
        : name(elementName)
        , parent(parentElement)
    {
    }

    // Plain strings: a save appends millions of short pieces, and these appends are inline.
    const std::string& name; // held by the writer's name table, which outlives every element
    Node* parent;
    int holders = 0; // element kinds whose current element is this one or one inside it
    bool sealed = false; // takes no more attributes, so its start tag may be written before it is finished
    bool started = false; // its start tag and body are in the output; its open children follow there
    std::string attributes; // ` key="value"` for each, in the order first set
    std::vector<Attribute> attributeIndex;
    std::string body;
    std::vector<std::unique_ptr<Node>> open;

    // Answers the length of the value's text as written.
    size_t setAttribute(const std::string* key, QStringView value)
    {
        for (auto it = attributeIndex.begin(); it != attributeIndex.end(); ++it) {
            if (it->key != key)
                continue;
            // Replaced in place, as libxml2 keeps an attribute where it was first set.
            std::string escaped;
            XmlDocument::appendAttributeValue(escaped, value);
            attributes.replace(it->begin, it->end - it->begin, escaped);
            const size_t oldEnd = it->end;
            it->end = it->begin + escaped.size();
            for (auto later = it + 1; later != attributeIndex.end(); ++later) {
                later->begin = later->begin - oldEnd + it->end;
                later->end = later->end - oldEnd + it->end;
            }
            return escaped.size();
        }
        attributes += ' ';
        attributes += *key;
        attributes += "=\"";
        const size_t begin = attributes.size();
        XmlDocument::appendAttributeValue(attributes, value);
        attributeIndex.push_back({ key, begin, attributes.size() });
        attributes += '"';
        return attributes.size() - 1 - begin;
    }

    // The element as text, as a libxml2 dump writes it (without what is already out when started).
    void render(std::string& out) const
    {
        if (!started) {
            out += '<';
            out += name;
            out += attributes;
            if (body.empty() && open.empty()) {
                out += "/>";
                return;
            }
            out += '>';
            out += body;
        }
        for (const auto& child : open)
            child->render(out);
        out += "</";
        out += name;
        out += '>';
    }
};

// The routing tables need the private slots, so they live in a member-access helper.
struct QVXmlWriterRoutes {
    using Slot = QVXmlWriter::Slot;
    struct TopLevel {
        QLatin1String name;
        Slot current; // nullptr: appended and not kept
    };
    struct Child {
        QLatin1String name;
        Slot parent;
        Slot current;
    };

    static const std::array<TopLevel, 5>& topLevel()
    {
        static const std::array<TopLevel, 5> table { {
            { QLatin1String("Aggregate_Node"), &QVXmlWriter::mAggregateElem },
            { QLatin1String("Aggregate_Key_Count"), &QVXmlWriter::mSingleElement },
            { QLatin1String("Scheduled_Download_Node"), &QVXmlWriter::mScheduleElement },
            { QLatin1String("XML_Version_Number"), &QVXmlWriter::mXmlVersionElement },
            { QLatin1String("End"), nullptr },
        } };
        return table;
    }

    static const std::array<Child, 14>& children()
    {
        static const std::array<Child, 14> table { {
            { QLatin1String("Authentication_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mAuthenticationElem },
            { QLatin1String("FavouriteFolder_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mFavouriteElem },
            { QLatin1String("Favourite_Action"), &QVXmlWriter::mFavouriteElem, &QVXmlWriter::mFavouriteActionElement },
            { QLatin1String("SmartFolder_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mSmartElem },
            { QLatin1String("SlideShow_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mSlideShowElem },
            { QLatin1String("MediaItem_Node"), &QVXmlWriter::mAggregateElem, &QVXmlWriter::mMediaElement },
            { QLatin1String("VideoItem_Node"), &QVXmlWriter::mMediaElement, &QVXmlWriter::mVideoElement },
            { QLatin1String("Media_Item_Parent_Aggregates"), &QVXmlWriter::mMediaElement,
                &QVXmlWriter::mParentAggElement },
            { QLatin1String("SmartFolder_ActionNode"), &QVXmlWriter::mSmartElem, &QVXmlWriter::mSmartActionElem },
            { QLatin1String("SmartFolder_FilterNode"), &QVXmlWriter::mSmartElem, &QVXmlWriter::mSmartFilterElem },
            { QLatin1String("SlideShow_OrderOfMediaItem"), &QVXmlWriter::mSlideShowElem,
                &QVXmlWriter::mOrderOfMediaItemElem },
            { QLatin1String("SlideShow_Transition"), &QVXmlWriter::mSlideShowElem, &QVXmlWriter::mSlideShowTansition },
            { QLatin1String("SlideShow_Time_Delay"), &QVXmlWriter::mSlideShowElem,
                &QVXmlWriter::mSlideShowTimeDelayElem },
            { QLatin1String("ScheduledDownload_Date"), &QVXmlWriter::mScheduleElement,
                &QVXmlWriter::mScheduleDateElement },
        } };
        return table;
    }
};

QVXmlWriter::QVXmlWriter() = default;

QVXmlWriter::~QVXmlWriter() = default; // an unfinished temporary file is discarded with mFile

void QVXmlWriter::reset()
{
    mRoot.reset();
    mRootStarted = false;
    mOutput.clear();
    mFile.reset();
    mFilePath.clear();
    mFailed = false;
    mBytesWritten = 0;
    for (Slot slot : { &QVXmlWriter::mAggregateElem, &QVXmlWriter::mMediaElement, &QVXmlWriter::mAuthenticationElem,
             &QVXmlWriter::mSmartElem, &QVXmlWriter::mSlideShowElem, &QVXmlWriter::mVideoElement,
             &QVXmlWriter::mParentAggElement, &QVXmlWriter::mSingleElement, &QVXmlWriter::mSmartActionElem,
             &QVXmlWriter::mSmartFilterElem, &QVXmlWriter::mOrderOfMediaItemElem, &QVXmlWriter::mScheduleElement,
             &QVXmlWriter::mScheduleDateElement, &QVXmlWriter::mSlideShowTansition,
             &QVXmlWriter::mSlideShowTimeDelayElem, &QVXmlWriter::mXmlVersionElement, &QVXmlWriter::mFavouriteElem,
             &QVXmlWriter::mFavouriteActionElement })
        this->*slot = nullptr;
}

void QVXmlWriter::createRootElement(const QString& name)
{
    reset();
    if (const std::string* bytes = keyBytes(name))
        mRoot = std::make_unique<Node>(*bytes, nullptr);
}

QVXmlWriter::Node* QVXmlWriter::appendChild(Node* parent, const QString& name)
{
    // Names come from the routing tables: always valid.
    parent->open.push_back(std::make_unique<Node>(*keyBytes(name), parent));
    Node* const element = parent->open.back().get();
    if (!mSpareText.empty()) {
        // Room a finished element grew to: items are much alike, so their attributes fit without regrowing.
        element->attributes = std::move(mSpareText.back());
        element->attributes.clear();
        mSpareText.pop_back();
    }
    return element;
}

void QVXmlWriter::makeCurrent(Slot slot, Node* element)
{
    Node* const previous = this->*slot;
    for (Node* n = previous; n; n = n->parent)
        --n->holders;
    this->*slot = element;
    for (Node* n = element; n; n = n->parent)
        ++n->holders;
    if (!previous)
        return;
    // Only the elements around the one let go can have become final: settle them from the inside out. Settling
    // an element turns only its children into text, so each stays valid until its own parent is settled.
    for (Node* n = previous->parent; n;) {
        Node* const up = n->parent;
        settle(n);
        n = up;
    }
}

void QVXmlWriter::settle(Node* parent)
{
    auto& open = parent->open;
    auto finished = open.begin();
    while (finished != open.end() && (*finished)->holders == 0)
        ++finished;
    if (finished == open.begin())
        return;
    // The root and started elements are on the output's edge: their finished children go straight out.
    const bool toOutput = parent == mRoot.get() || parent->started;
    if (toOutput)
        startRoot();
    std::string& out = toOutput ? mOutput : parent->body;
    for (auto it = open.begin(); it != finished; ++it) {
        (*it)->render(out);
        if (mSpareText.size() < kSpareTexts)
            mSpareText.push_back(std::move((*it)->attributes));
    }
    open.erase(open.begin(), finished);
    advance();
}

void QVXmlWriter::startRoot()
{
    if (mRootStarted)
        return;
    mOutput += kDeclaration;
    mOutput += '<';
    mOutput += mRoot->name;
    mOutput += '>';
    mRootStarted = true;
}

void QVXmlWriter::advance()
{
    if (!mRoot)
        return;
    // Down the first unfinished children from the root: a sealed one with content can start, so that its
    // children in turn go out as they finish.
    Node* n = mRoot.get();
    while (!n->open.empty()) {
        Node* const first = n->open.front().get();
        if (!first->started) {
            if (!first->sealed || (first->body.empty() && first->open.empty()))
                break;
            startRoot();
            mOutput += '<';
            mOutput += first->name;
            mOutput += first->attributes;
            mOutput += '>';
            mOutput += first->body;
            std::string().swap(first->body);
            first->started = true;
        }
        n = first;
    }
    if (mFile && mOutput.size() >= kFlushSize)
        flushToFile();
}

void QVXmlWriter::flushToFile()
{
    if (!mFile)
        return;
    // No cap on the whole streamed file: its reader streams too, so a library is bounded by memory, not by a size.
    mBytesWritten += qint64(mOutput.size());
    errno = 0;
    if (!mFailed && !mOutput.empty() && mFile->write(mOutput.data(), qint64(mOutput.size())) != qint64(mOutput.size()))
        failWriting(errno);
    mOutput.clear(); // keeps the capacity for the next piece
}

void QVXmlWriter::createElement(const QString& name)
{
    if (!mRoot)
        return;
    for (const auto& route : QVXmlWriterRoutes::topLevel()) {
        if (name != route.name)
            continue;
        Node* const element = appendChild(mRoot.get(), name);
        if (route.current)
            makeCurrent(route.current, element);
        else
            settle(mRoot.get());
        advance();
        return;
    }
}

void QVXmlWriter::createChildElement(const QString& name)
{
    for (const auto& route : QVXmlWriterRoutes::children()) {
        if (name != route.name)
            continue;
        if (Node* const parent = this->*route.parent) {
            makeCurrent(route.current, appendChild(parent, name));
            advance();
        }
        return;
    }
}

void QVXmlWriter::writeStringAttribute(const QString& value, const QString& key, int nodeType)
{
    // The common case, kept clear of QVariant: every value the adapter writes is a string.
    setStringAttribute(attributeTarget(nodeType, key), key, value);
}

void QVXmlWriter::writeObjectAttribute(const QVariant& value, const QString& key, int nodeType)
{
    writeAttribute(value, key, nodeType, false);
}

void QVXmlWriter::writeAttribute(const QVariant& value, const QString& key, int nodeType, bool isString)
{
    switch (nodeType) {
    case QVAggregateNodeType:
        writeAggrgateAttribute(value, key, isString);
        break;
    case QVMediaItemNodeType:
        writeMediaItemAttribute(value, key, isString);
        break;
    case QVSmartFolderNodeType:
        writeSmartAttribute(value, key, isString);
        break;
    case QVFavouriteFolderNodeType:
        writeFavouriteAttributes(value, key, isString);
        break;
    case QVSlideShowNodeType:
        writeSlideShowAttribute(value, key, isString);
        break;
    case QVVideoItemNodeType:
        writeVideoItemAttribute(value, key, isString);
        break;
    case QVFileHeaderNodeType:
        setAttribute(attributeTarget(nodeType, key), key, value, isString);
        break;
    case QVScheduleNodeType:
        writeScheduleShowAttribute(value, key, isString);
        break;
    default:
        break;
    }
}

void QVXmlWriter::writeAggrgateAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVAggregateNodeType, key), key, value, isString);
}

void QVXmlWriter::writeMediaItemAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVMediaItemNodeType, key), key, value, isString);
}

void QVXmlWriter::writeSmartAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVSmartFolderNodeType, key), key, value, isString);
}

void QVXmlWriter::writeFavouriteAttributes(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVFavouriteFolderNodeType, key), key, value, isString);
}

void QVXmlWriter::writeSlideShowAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVSlideShowNodeType, key), key, value, isString);
}

void QVXmlWriter::writeVideoItemAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVVideoItemNodeType, key), key, value, isString);
}

void QVXmlWriter::writeScheduleShowAttribute(const QVariant& value, const QString& key, bool isString)
{
    setAttribute(attributeTarget(QVScheduleNodeType, key), key, value, isString);
}

namespace {

bool isDownloadActionKey(const QString& key)
{
    return key == u"Smart_Folder_Download_Action" || key == u"Smart_Folder_Download_Option"
        || key == u"Smart_Folder_Download_Time";
}

} // namespace

QVXmlWriter::Node* QVXmlWriter::attributeTarget(int nodeType, const QString& key) const
{
    switch (nodeType) {
    case QVAggregateNodeType:
        // Account passwords live in the keychain only; the data file is plain text.
        if (key == u"Aggregate_User_Password")
            return nullptr;
        return key == u"Aggregate_User_Name" ? mAuthenticationElem : mAggregateElem;
    case QVMediaItemNodeType:
        return key == u"Aggregate_ParentAggregate_Id" ? mParentAggElement : mMediaElement;
    case QVSmartFolderNodeType:
        if (isDownloadActionKey(key))
            return mSmartActionElem;
        if (key == u"Smart_Folder_Filter_Action" || key == u"Smart_Folder_Filter_Option"
            || key == u"Smart_Folder_Filter_Value")
            return mSmartFilterElem;
        return mSmartElem;
    case QVFavouriteFolderNodeType:
        return isDownloadActionKey(key) ? mFavouriteActionElement : mFavouriteElem;
    case QVSlideShowNodeType:
        if (key == u"SlideShow_Audio_File_Path")
            return mSlideShowElem;
        if (key == u"SlideShow_Transition" || key == u"SlideShow_Time_Delay")
            return mSlideShowTansition;
        return nullptr;
    case QVVideoItemNodeType:
        return mVideoElement;
    case QVFileHeaderNodeType:
        if (key == u"Aggregate_Key_Count" || key == u"Application_Version_Number" || key == u"Save_Counter")
            return mSingleElement;
        return nullptr;
    case QVScheduleNodeType:
        if (key == u"Application_Version_Number")
            return mXmlVersionElement;
        return key == u"ScheduledDownload_Date" ? mScheduleDateElement : mScheduleElement;
    default:
        return nullptr;
    }
}

QVXmlWriter::Slot QVXmlWriter::mainSlot(int nodeType)
{
    switch (nodeType) {
    case QVAggregateNodeType:
        return &QVXmlWriter::mAggregateElem;
    case QVMediaItemNodeType:
        return &QVXmlWriter::mMediaElement;
    case QVSmartFolderNodeType:
        return &QVXmlWriter::mSmartElem;
    case QVFavouriteFolderNodeType:
        return &QVXmlWriter::mFavouriteElem;
    case QVSlideShowNodeType:
        return &QVXmlWriter::mSlideShowElem;
    case QVVideoItemNodeType:
        return &QVXmlWriter::mVideoElement;
    case QVFileHeaderNodeType:
        return &QVXmlWriter::mSingleElement;
    case QVScheduleNodeType:
        return &QVXmlWriter::mScheduleElement;
    default:
        return nullptr;
    }
}

void QVXmlWriter::finishAttributesOfNodeType(int nodeType)
{
    const Slot slot = mainSlot(nodeType);
    Node* const element = slot ? this->*slot : nullptr;
    if (!element)
        return;
    element->sealed = true;
    const auto& children = QVXmlWriterRoutes::children();
    const bool canHaveChildren
        = std::any_of(children.begin(), children.end(), [slot](const auto& route) { return route.parent == slot; });
    if (canHaveChildren)
        advance();
    else
        makeCurrent(slot, nullptr); // complete: let go, so that it and what follows it can go out
}

void QVXmlWriter::setStringAttribute(Node* element, const QString& key, const QString& value)
{
    if (!element)
        return;
    if (element->sealed) {
        qWarning(
            "QVXmlWriter: attribute %s after its element's attributes were finished; dropped", qUtf8Printable(key));
        return;
    }
    const std::string* bytes = keyBytes(key);
    if (!bytes)
        return;
    // Longer than a reader takes: the save fails rather than write a file that would not load.
    if (element->setAttribute(bytes, value) > size_t(XmlDocument::Limits::kMaxAttributeValueBytes)) {
        fail(QStringLiteral("the value of %1 is longer than %2 bytes")
                 .arg(key)
                 .arg(XmlDocument::Limits::kMaxAttributeValueBytes));
    }
}

void QVXmlWriter::fail(const QString& reason)
{
    if (!mFailed)
        qWarning("QVXmlWriter: not written: %s", qUtf8Printable(reason));
    mFailed = true;
}

void QVXmlWriter::failWriting(int writeErrno)
{
    // QSaveFile keeps a failed write's cause to itself until the commit (its text meanwhile is "Unknown error"),
    // so the cause is read from errno right after the call.
    mNoSpace = writeErrno == ENOSPC || (mFile && mFile->error() == QFileDevice::ResourceError);
    if (mNoSpace)
        fail(QStringLiteral("there is no space left on the disk"));
    else
        fail(writeErrno != 0 ? qt_error_string(writeErrno) : (mFile ? mFile->errorString() : QString()));
}

void QVXmlWriter::setAttribute(Node* element, const QString& key, const QVariant& value, bool isString)
{
    if (isString)
        setStringAttribute(element, key, value.toString());
    else
        addObjectValueToNode(element, key, value);
}

void QVXmlWriter::addObjectValueToNode(Node* element, const QString& key, const QVariant& value)
{
    if (element)
        setStringAttribute(element, key, objectValueText(value));
}

const std::string* QVXmlWriter::keyBytes(const QString& key)
{
    // A save names the same few dozen keys again and again, mostly from string literals: a slot chosen by
    // the text's address is checked first (by content, so any string is safe), then a table by content.
    // Null for an invalid name.
    KeyCacheEntry& entry = mKeyCache[(quintptr(key.constData()) >> 4) % std::size(mKeyCache)];
    if (entry.key.constData() == key.constData() && entry.key == key)
        return entry.bytes;
    auto it = mKeyBytes.find(key);
    if (it == mKeyBytes.end()) {
        const QByteArray bytes = key.toUtf8();
        it = mKeyBytes
                 .emplace(key,
                     XmlDocument::isValidName(bytes) ? std::make_unique<std::string>(bytes.toStdString()) : nullptr)
                 .first;
    }
    entry.key = key;
    entry.bytes = it->second.get();
    return entry.bytes;
}

QString QVXmlWriter::objectValueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray().toBase64());
    default:
        return value.toString();
    }
}

std::string QVXmlWriter::tail() const
{
    std::string text;
    if (!mRootStarted) {
        text += kDeclaration;
        text += '<';
        text += mRoot->name;
        if (mRoot->open.empty())
            return text += "/>\n";
        text += '>';
    }
    for (const auto& child : mRoot->open)
        child->render(text);
    text += "</";
    text += mRoot->name;
    return text += ">\n";
}

QByteArray QVXmlWriter::documentBytes() const
{
    if (!mRoot || mFile || mFailed)
        return {};
    const std::string rest = tail();
    QByteArray text;
    text.reserve(qsizetype(mOutput.size()) + qsizetype(rest.size()));
    text.append(mOutput.data(), qsizetype(mOutput.size())).append(rest.data(), qsizetype(rest.size()));
    return text;
}

bool QVXmlWriter::streamTo(const QString& path)
{
    if (!mRoot || mFile || mFailed) {
        mFailed = true;
        return false;
    }
    mFilePath = path;
    // A link planted at the file's place must not send the save to its target: the link itself is replaced.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) {
        fail(QStringLiteral("%1 is a symbolic link that cannot be replaced").arg(path));
        return false;
    }
    mFile = std::make_unique<QSaveFile>(path);
    if (!mFile->open(QIODevice::WriteOnly)) {
        mFile.reset();
        mFailed = true;
        return false;
    }
    flushToFile();
    return !mFailed;
}

int QVXmlWriter::writeDataToXml(const QString& path)
{
    if (!mRoot)
        return -1;
    if (!mFile && !mFailed)
        streamTo(path);
    if (!mFile || mFailed || path != mFilePath) {
        mFile.reset(); // discards the temporary file
        mFailed = true;
        return mNoSpace ? kNoSpaceLeft : -1;
    }
    mOutput += tail();
    flushToFile();
    errno = 0;
    const bool written = !mFailed && mFile->commit();
    if (!written && !mFailed)
        failWriting(errno);
    mFile.reset();
    mFailed = true; // the document is complete: nothing more goes anywhere
    if (written)
        return 0;
    return mNoSpace ? kNoSpaceLeft : -1;
}
