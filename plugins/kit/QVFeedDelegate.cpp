#include "plugins/kit/QVFeedDelegate.h"

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "platform/XmlEventReader.h"
#include "plugins/kit/QVConnectionHandler.h"

#include <QUrl>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The slot of a text in a table of `Size` slots kept by where texts lie (a power of two): the address scattered
// over the table, since texts made one after another lie a few bytes apart.
template <std::size_t Size> std::size_t slotOf(const QChar* text)
{
    static_assert(std::has_single_bit(Size));
    return std::size_t(
        (reinterpret_cast<std::uintptr_t>(text) * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(Size)));
}

} // namespace

QVFeedDelegate::QVFeedDelegate() = default;

QVFeedDelegate::~QVFeedDelegate()
{
    if (mConnectionHandler)
        mConnectionHandler->cancelConnection();
}

QVError QVFeedDelegate::getConnectionErrorWithMessage(const QString& message)
{
    return QVError::pluginError(message);
}

QString QVFeedDelegate::percentEscapedAddress(const QString& address)
{
    // What a URL cannot carry as it is: bytes outside printable ASCII and the characters no URL may hold.
    // "%" stays, so escapes already made are kept.
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = address.toUtf8();
    QByteArray escaped;
    escaped.reserve(utf8.size());
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || std::strchr("\"<>\\^`{|}", c) != nullptr) {
            escaped.append('%');
            escaped.append(kHex[byte >> 4]);
            escaped.append(kHex[byte & 0x0F]);
        } else {
            escaped.append(c);
        }
    }
    return QString::fromLatin1(escaped);
}

void QVFeedDelegate::setRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!requestInfo)
        return;
    mResponder = requestInfo->responder();
    const QVariant count = requestInfo->value(QVContract::kResultCountKey);
    mTotalResults = count.isValid()
        ? int(std::clamp<long long>(TextValue::intValue(count), -1, std::numeric_limits<int>::max()))
        : -1;
    takeRequestInfo(requestInfo);
}

void QVFeedDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    Q_UNUSED(requestInfo);
}

void QVFeedDelegate::pauseRequest() { }

void QVFeedDelegate::resumeRequest() { }

std::shared_ptr<QVConnectionHandler> QVFeedDelegate::takeConnectionHandler()
{
    // A cancelled handler fetches nothing for good; the next queueing makes a new one.
    return std::exchange(mConnectionHandler, nullptr);
}

void QVFeedDelegate::cancelRequest()
{
    std::shared_ptr<QVConnectionHandler> handler;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        mResponder.reset();
        handler = takeConnectionHandler();
        mProgress.store(1.0);
    }
    // Outside mLock: the handler calls this delegate with its own lock held, and then takes mLock.
    if (handler)
        handler->cancelConnection();
}

void QVFeedDelegate::unexecuteRequest()
{
    std::shared_ptr<QVConnectionHandler> handler;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        handler = takeConnectionHandler();
        initializeBeforeListCreation();
        mProgress.store(1.0);
    }
    if (handler)
        handler->cancelConnection();
}

double QVFeedDelegate::progressOfTheRequest()
{
    return mProgress.load();
}

bool QVFeedDelegate::isRequestCancelled() const
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    return !mResponder;
}

void QVFeedDelegate::executeRequest()
{
    QString address;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (!mResponder) {
            mProgress.store(1.0);
            return;
        }
        if (answerWithoutFetch())
            return;
        address = getRequestURLString();
    }
    handleDataRequest(address);
}

void QVFeedDelegate::handleDataRequest(const QString& address)
{
    std::shared_ptr<QVConnectionHandler> handler;
    QString escaped;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (!mResponder) {
            mProgress.store(1.0);
            return;
        }
        if (mTotalResults == -1) {
            reportErrorText(QVContract::kErrorResultCount);
            return;
        }
        mProgress.store(0.0);
        mListEnded = false;
        dropParse();
        mBodyStart.clear();
        mBodyChecked = false;
        mBodyIsWebPage = false;
        mFetching = true;
        resolveTags();
        initializeBeforeListCreation();
        escaped = escapesAddress() ? percentEscapedAddress(address) : address;
        if (!mConnectionHandler)
            mConnectionHandler = std::make_shared<QVConnectionHandler>();
        handler = mConnectionHandler;
    }
    // Outside mLock (see cancelRequest). A cancellation from now on cancels this handler, which then starts
    // nothing or delivers nothing.
    handler->handleConnectionRequestForURLStringDelegate(escaped, shared_from_this());
}

void QVFeedDelegate::didConnectionErrorOccured(const QVError& error)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mFetching = false;
    dropParse();
    reportError(error);
}

void QVFeedDelegate::didConnectionReceiveChunk(const QByteArray& chunk)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!mResponder || mBodyIsWebPage)
        return;
    if (mBodyChecked) {
        parseChunk(chunk);
        return;
    }
    // An HTML page is told by its first line: nothing is parsed before that line is whole.
    mBodyStart.append(chunk);
    if (!mBodyStart.contains('\n'))
        return;
    if (checkforHTMLData(mBodyStart)) {
        mBodyIsWebPage = true;
        mBodyStart.clear();
        return;
    }
    mBodyChecked = true;
    beginParse();
    parseChunk(std::exchange(mBodyStart, QByteArray()));
}

void QVFeedDelegate::didConnectionEndWithDataSender(const QByteArray& data, QVConnectionHandler* sender)
{
    Q_UNUSED(sender);
    std::lock_guard<std::recursive_mutex> lock(mLock);
    mFetching = false;
    if (!mResponder) {
        dropParse();
        stopWorkingForPresentRequest();
        return;
    }
    if (!mBodyChecked && !mBodyIsWebPage) {
        // A body without a line feed is judged whole.
        mBodyStart.append(data);
        mBodyIsWebPage = checkforHTMLData(mBodyStart);
        if (!mBodyIsWebPage) {
            mBodyChecked = true;
            beginParse();
            parseChunk(std::exchange(mBodyStart, QByteArray()));
        }
    } else if (mBodyChecked) {
        parseChunk(data);
    }
    if (mBodyIsWebPage) {
        dropParse();
        reportErrorText(QVContract::kErrorSiteSentWebPage);
        return;
    }
    endParse();
    // Whatever the parse did, the request is over once the body has been read.
    if (!mListEnded)
        endList();
}

// Hands the feed's events on to the delegate's steps while the delegate is parsing.
class QVFeedDelegate::FeedEvents : public XmlEventHandler {
public:
    explicit FeedEvents(QVFeedDelegate& delegate)
        : mDelegate(delegate)
    {
    }

    bool startElement(const QString& name, const XmlAttributes& attributes) override
    {
        mDelegate.didStartElement(name, attributes);
        return mDelegate.mParsing;
    }
    bool characters(QStringView text) override
    {
        mDelegate.foundCharacters(text);
        return mDelegate.mParsing;
    }
    bool endElement(const QString& name) override
    {
        mDelegate.didEndElement(name);
        return mDelegate.mParsing;
    }

private:
    QVFeedDelegate& mDelegate;
};

void QVFeedDelegate::willParseFeed() { }

void QVFeedDelegate::beginParse()
{
    forgetTagBits(); // the names of the last parse are gone
    mLocalZone = QTimeZone::systemTimeZone();
    willParseFeed();
    // Names are handed on as written, prefix and all, as the media-key lists give them.
    mFeedReader.reset();
    if (!mFeedEvents)
        mFeedEvents = std::make_unique<FeedEvents>(*this);
    mFeedReader = std::make_unique<XmlEventReader>(*mFeedEvents);
    mParsing = true;
}

void QVFeedDelegate::parseChunk(const QByteArray& bytes)
{
    if (mParsing && mFeedReader && !bytes.isEmpty())
        mFeedReader->feed(bytes);
}

void QVFeedDelegate::endParse()
{
    // Taken out first: the steps run inside finish() and may start the next fetch.
    const std::unique_ptr<XmlEventReader> reader = std::move(mFeedReader);
    if (mParsing && reader)
        reader->finish();
    mParsing = false;
}

void QVFeedDelegate::dropParse()
{
    mParsing = false;
    mFeedReader.reset();
}

void QVFeedDelegate::didStartElement(const QString& name, const XmlAttributes& attributes)
{
    Q_UNUSED(name);
    Q_UNUSED(attributes);
}

void QVFeedDelegate::foundCharacters(QStringView text)
{
    Q_UNUSED(text);
}

void QVFeedDelegate::didEndElement(const QString& name)
{
    Q_UNUSED(name);
}

void QVFeedDelegate::endList()
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (mListEnded)
        return;
    mParsing = false;
    // Only the fetch's outcome can say whether this answer stands.
    if (mFetching)
        return;
    mListEnded = true;
    mParsing = false;
    stopParsing();
    // A subclass that forgot to end its request must not hold a worker for good.
    stopWorkingForPresentRequest();
}

bool QVFeedDelegate::answerWithoutFetch()
{
    return false;
}

void QVFeedDelegate::initializeBeforeListCreation() { }

bool QVFeedDelegate::escapesAddress() const
{
    return TextValue::intValue(getTagForKey(QStringLiteral("OtherLanguageSupport"))) == 1;
}

void QVFeedDelegate::resolveTags() const
{
    QVariantMap tags = parsingTags();
    // The site hands out one shared list until it reads the file again: that list is resolved already.
    if (mTagsResolved && tags.isSharedWith(mResolvedList))
        return;
    QHash<QString, QString> names;
    names.reserve(tags.size());
    for (auto it = tags.constBegin(); it != tags.constEnd(); ++it)
        names.insert(it.key(), it.value().toString());
    forgetTagBits();
    mKeySlots.clear(); // they point into the table being replaced
    mKeySlots.reserve(kMaxKeySlots); // never moves: mSlotCache points into it
    mSlotCache.fill(nullptr);
    mTagNames = std::move(names);
    mResolvedList = std::move(tags);
    // A list that cannot be read yet is asked for again at the next lookup.
    mTagsResolved = !mTagNames.isEmpty();
}

const QString* QVFeedDelegate::tagNameForKey(const QString& key) const
{
    if (!mTagsResolved) {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        resolveTags();
    }
    const QChar* const text = key.constData();
    const qsizetype size = key.size();
    const KeySlot*& cached = mSlotCache[slotOf<std::tuple_size_v<decltype(mSlotCache)>>(text)];
    if (cached && cached->key.constData() == text && cached->key.size() == size)
        return cached->name;
    for (const KeySlot& slot : mKeySlots) {
        if (slot.key.constData() == text && slot.key.size() == size) {
            cached = &slot;
            return slot.name;
        }
    }
    const auto it = mTagNames.constFind(key);
    const QString* name = it == mTagNames.constEnd() ? nullptr : &it.value();
    // Bounded, for a subclass that builds its keys afresh each time (they never repeat by identity).
    if (mKeySlots.size() < kMaxKeySlots) {
        mKeySlots.push_back(KeySlot { key, name });
        cached = &mKeySlots.back();
    }
    return name;
}

QString QVFeedDelegate::getTagForKey(const QString& key) const
{
    const QString* tag = tagNameForKey(key);
    return tag ? *tag : QString();
}

bool QVFeedDelegate::isTag(const QString& name, const QString& key) const
{
    const QString* tag = tagNameForKey(key);
    return tag && !tag->isEmpty() && name == *tag;
}

std::uint32_t QVFeedDelegate::tagBits(const QString& name, TagKeys keys) const
{
    Q_ASSERT(keys.size() <= 32);
    // A feed's few names are kept in the slot of their address or one of the next few: two names that share a
    // slot would otherwise push each other out at every element.
    constexpr std::size_t kSlots = std::tuple_size_v<decltype(mTagMemo)>;
    const std::size_t first = slotOf<kSlots>(name.constData());
    TagMemo* free = nullptr;
    for (std::size_t probe = 0; probe < kTagMemoProbes; ++probe) {
        TagMemo& memo = mTagMemo[(first + probe) % kSlots];
        if (memo.keys == keys.data() && memo.name.constData() == name.constData() && memo.name.size() == name.size())
            return memo.bits;
        if (!free && !memo.keys)
            free = &memo;
    }
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < keys.size() && i < 32; ++i) {
        if (isTag(name, *keys[i]))
            bits |= std::uint32_t(1) << i;
    }
    if (mTagsResolved) // a list that could not be read yet is asked for again next time
        *(free ? free : &mTagMemo[first]) = TagMemo { name, keys.data(), bits };
    return bits;
}

void QVFeedDelegate::forgetTagBits() const
{
    mTagMemo.fill(TagMemo {});
}

void QVFeedDelegate::deliverResults(const QVariantList& items, int pendingFlags)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    // A local share: the responder may cancel this request from inside the call, which clears mResponder.
    if (const std::shared_ptr<QVDelegate> responder = mResponder)
        responder->didEndWithDataPendingDataRequest(items, pendingFlags, getDataRequestType());
}

void QVFeedDelegate::reportError(const QVError& error)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (const std::shared_ptr<QVDelegate> responder = mResponder)
        responder->didErrorOccuredRequest(error, getDataRequestType());
    stopWorkingForPresentRequest();
}

void QVFeedDelegate::reportErrorText(const QString& text)
{
    reportError(getConnectionErrorWithMessage(text));
}

void QVFeedDelegate::stopWorkingForPresentRequest()
{
    mProgress.store(1.0);
}
