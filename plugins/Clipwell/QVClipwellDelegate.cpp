#include "plugins/Clipwell/QVClipwellDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Clipwell/QVClipwell.h"
#include "plugins/kit/QVFeedDates.h"
#include "plugins/kit/SizeText.h"
#include "plugins/kit/StringComparison.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <utility>

namespace {

// Logical keys of the media-key list.
const QString kItemTag = QStringLiteral("ItemTag");
const QString kListTag = QStringLiteral("ListTag");
const QString kNextPageTag = QStringLiteral("NextPageTag");
const QString kURLTag = QStringLiteral("URLTag");
const QString kVideoType = QStringLiteral("VideoType");
const QString kFLVFormat = QStringLiteral("FLVFormat");
const QString kPopupSuffix = QStringLiteral("?skin=popup");

// Media types QuickTime plays, in the order they are tried.
const std::array<QString, 5> kQuickTimeFormats { QStringLiteral("QTMOVFormat"), QStringLiteral("QTM4VFormat"),
    QStringLiteral("QTMP4Format"), QStringLiteral("QTMPEGFormat"), QStringLiteral("QTAUDIOMPEGFormat") };

// The media-key list's entries an element's steps look for, in one lookup of the element's name (bit by bit).
enum Tag : unsigned {
    ItemElement,
    NextPageElement,
    TitleElement,
    IdElement,
    CategoryElement,
    DateElement,
    ThumbnailElement,
    DownloadElement,
    PreviewElement,
    ListElement,
    TagCount
};
const std::array<const QString*, TagCount> kElementKeys { &kItemTag, &kNextPageTag, &QVContract::kMediaTitle,
    &QVContract::kMediaId, &QVContract::kMediaCategory, &QVContract::kMediaDateAdded, &QVContract::kMediaThumbnailUrl,
    &QVContract::kMediaDownloadUrl, &QVContract::kMediaPreviewUrl, &kListTag };

bool has(std::uint32_t tags, Tag tag)
{
    return (tags >> tag) & 1u;
}

// The elements whose text is one of an item's fields.
bool isTextField(std::uint32_t tags)
{
    return has(tags, TitleElement) || has(tags, IdElement) || has(tags, CategoryElement) || has(tags, DateElement);
}

// An item's fields: where each is kept while the item is parsed, and its key in the item's dictionary.
enum Field : std::size_t {
    IdField,
    TitleField,
    CategoryField,
    DateField,
    ThumbnailField,
    DownloadField,
    SizeField,
    PreviewField,
    FieldCount
};
const std::array<const QString*, FieldCount> kFieldKeys { &QVContract::kMediaId, &QVContract::kMediaTitle,
    &QVContract::kMediaCategory, &QVContract::kMediaDateAdded, &QVContract::kMediaThumbnailUrl,
    &QVContract::kMediaDownloadUrl, &QVContract::kMediaFileSize, &QVContract::kMediaPreviewUrl };

// The fields in the order of their keys, which is the dictionary's own: each goes in at the end.
const std::array<std::size_t, FieldCount>& fieldsInKeyOrder()
{
    static const std::array<std::size_t, FieldCount> order = [] {
        std::array<std::size_t, FieldCount> fields {};
        std::iota(fields.begin(), fields.end(), std::size_t(0));
        std::sort(
            fields.begin(), fields.end(), [](std::size_t a, std::size_t b) { return *kFieldKeys[a] < *kFieldKeys[b]; });
        return fields;
    }();
    return order;
}

} // namespace

const QString QVClipwellDelegate::kDefaultName = QStringLiteral("video");

QVClipwellDelegate::QVClipwellDelegate(QVClipwell* principal)
    : mPrincipal(principal)
{
}

int QVClipwellDelegate::getDataRequestType() const
{
    return QVContract::kRequestSiteListing;
}

QVariantMap QVClipwellDelegate::parsingTags() const
{
    return mPrincipal ? mPrincipal->parsingTags() : QVariantMap();
}

void QVClipwellDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    requestInfo->setValue(QVContract::kPageNumberKey, mPageNumber);
}

QString QVClipwellDelegate::getRequestURLString()
{
    QString address;
    if (mPrincipal)
        mPrincipal->getSiteListURLStringTotalItemsPageNumber(address, totalResults(), mPageNumber);
    return address;
}

void QVClipwellDelegate::initializeBeforeListCreation()
{
    mVideoList.reset();
    mVideoInfo.reset();
    mCurrentValue.clear();
    mDwonloadURLReceived = false;
    // Each answer reports only its own next-page element; a flag kept from an earlier page would offer a page
    // after the last one.
    mIsPending = 0;
}

void QVClipwellDelegate::willParseFeed()
{
    mNames.url = getTagForKey(kURLTag);
    mNames.type = getTagForKey(kVideoType);
    mNames.size = getTagForKey(QVContract::kMediaFileSize);
    for (std::size_t i = 0; i < kQuickTimeFormats.size(); ++i)
        mNames.quickTime[i] = getTagForKey(kQuickTimeFormats[i]);
    mNames.flash = getTagForKey(kFLVFormat);
    mLastDate.reset(); // the local zone is taken again for each parse
    mLastSize.clear();
}

void QVClipwellDelegate::didStartElement(const QString& name, const XmlAttributes& attributes)
{
    const std::uint32_t tags = tagBits(name, kElementKeys);
    if (!mVideoInfo && has(tags, ItemElement)) {
        mVideoInfo = ItemFields();
        mOpenTextFields = 0;
        return;
    }
    if (has(tags, NextPageElement)) {
        mIsPending |= QVContract::kPendingNextPage;
        return;
    }
    if (mVideoInfo && isTextField(tags)) {
        mCurrentValue.truncate(0);
        ++mOpenTextFields;
        return;
    }
    if (has(tags, ThumbnailElement))
        setThumbnailFromDictionary(attributes);
    else if (has(tags, DownloadElement))
        setDownloadURLFromDict(attributes);
    else if (has(tags, PreviewElement))
        setPreviewURLFromDict(attributes);
}

void QVClipwellDelegate::foundCharacters(QStringView text)
{
    // Only a text field's text is ever read: the white space between an item's other elements is not kept.
    if (mVideoInfo && mOpenTextFields > 0)
        mCurrentValue.append(text);
}

void QVClipwellDelegate::didEndElement(const QString& name)
{
    const std::uint32_t tags = tagBits(name, kElementKeys);
    if (mOpenTextFields > 0 && isTextField(tags))
        --mOpenTextFields;
    if (has(tags, IdElement))
        setMediaId();
    else if (has(tags, TitleElement))
        setMediaTitle();
    else if (has(tags, CategoryElement))
        setMediaCategory();
    else if (has(tags, DateElement))
        setMediaDateAdded();

    if (has(tags, ItemElement)) {
        addObjectToList();
    } else if (has(tags, ListElement)) {
        mCurrentValue.clear();
        endList();
    }
}

QString QVClipwellDelegate::takeCurrentValue()
{
    // A copy of its own size for the item; the buffer stays for the next element's text.
    QString value(mCurrentValue.constData(), mCurrentValue.size());
    mCurrentValue.truncate(0);
    return value;
}

void QVClipwellDelegate::setMediaId()
{
    if (mVideoInfo && !mCurrentValue.isEmpty())
        (*mVideoInfo)[IdField] = takeCurrentValue();
    mCurrentValue.truncate(0);
}

void QVClipwellDelegate::setMediaTitle()
{
    if (mVideoInfo && !mCurrentValue.isEmpty()) {
        QString title = takeCurrentValue();
        title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
        (*mVideoInfo)[TitleField] = title;
    }
    mCurrentValue.truncate(0);
}

void QVClipwellDelegate::setMediaCategory()
{
    if (mVideoInfo && !mCurrentValue.isEmpty())
        (*mVideoInfo)[CategoryField] = takeCurrentValue();
    mCurrentValue.truncate(0);
}

void QVClipwellDelegate::setMediaDateAdded()
{
    if (mVideoInfo && !mCurrentValue.isEmpty()) {
        // A page's items are often posted within the same second: the same text is the same instant in the same
        // zone, so the date made for it last time is shared instead of being worked out and allocated again.
        if (!mLastDate || mLastDate->text != mCurrentValue)
            mLastDate
                = LastDate { QString(mCurrentValue.constData(), mCurrentValue.size()), // not a share of the buffer
                      QVFeedDates::parseRFC822Date(mCurrentValue, localZone()) };
        if (mLastDate->date.isValid())
            (*mVideoInfo)[DateField] = mLastDate->date;
    }
    mCurrentValue.truncate(0);
}

void QVClipwellDelegate::setThumbnailFromDictionary(const XmlAttributes& attributes)
{
    const QString url = attributes.value(mNames.url);
    if (mVideoInfo && !url.isEmpty())
        (*mVideoInfo)[ThumbnailField] = url;
}

void QVClipwellDelegate::setDownloadURLFromDict(const XmlAttributes& attributes)
{
    if (!mVideoInfo || mDwonloadURLReceived)
        return;
    const QString& typeName = mNames.type;
    const qsizetype typeAt = attributes.indexOf(typeName);
    const bool hasType = typeAt >= 0;
    QString& type = mAttributeText;
    attributes.readValue(typeAt, type);

    bool quickTime = !hasType; // a file without a type settles the address too
    for (const QString& format : mNames.quickTime) {
        if (hasType && !format.isEmpty() && StringComparison::isEqualToTheString(type, format)) {
            quickTime = true;
            break;
        }
    }
    if (quickTime) {
        mDwonloadURLReceived = true;
    } else {
        // A Flash file is taken until a QuickTime one turns up; the type must match exactly.
        if (mNames.flash.isEmpty() || type != mNames.flash)
            return;
    }

    const QString url = attributes.value(mNames.url);
    if (url.isEmpty())
        return;
    (*mVideoInfo)[DownloadField] = url;
    // The size describes the file taken; a Flash file's size must not stay with the QuickTime one.
    (*mVideoInfo)[SizeField] = QVariant();
    setFileSizeFromDict(attributes);
}

void QVClipwellDelegate::setFileSizeFromDict(const XmlAttributes& attributes)
{
    QString& bytes = mAttributeText;
    attributes.readValue(attributes.indexOf(mNames.size), bytes);
    if (!mVideoInfo || bytes.isEmpty())
        return;
    mLastSize = SizeText::megabytes(TextValue::doubleValue(bytes), mLastSize);
    (*mVideoInfo)[SizeField] = mLastSize;
}

void QVClipwellDelegate::setPreviewURLFromDict(const XmlAttributes& attributes)
{
    if (!mVideoInfo)
        return;
    QString& address = mAttributeText;
    attributes.readValue(attributes.indexOf(mNames.url), address);
    if (address.isEmpty())
        return;
    // Made once at its final size: the suffix appended to a string of the value's own size would make it again.
    const bool hasSuffix = StringComparison::doesEndsWith(address, kPopupSuffix);
    QString url;
    url.reserve(address.size() + (hasSuffix ? 0 : kPopupSuffix.size()));
    url.append(address);
    if (!hasSuffix)
        url.append(kPopupSuffix);
    (*mVideoInfo)[PreviewField] = url;
}

bool QVClipwellDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}

void QVClipwellDelegate::addObjectToList()
{
    // An answer with item elements always has a list, even when every item is dropped.
    if (!mVideoList) {
        mVideoList = QVariantList();
        // Room for a full page at once (the page size asked for, bounded): no regrowth while it fills.
        mVideoList->reserve(std::clamp(totalResults(), 0, 1000));
    }
    if (mVideoInfo) {
        ItemFields& fields = *mVideoInfo;
        if (!fields[TitleField].isValid())
            fields[TitleField] = kDefaultName;
        // The identifier keys the item in every collection: an item without one cannot be shown.
        if (fields[IdField].isValid()) {
            QVariant item = recycledDictionaryOf(fields);
            if (!item.isValid())
                item = QVariant(dictionaryOf(std::move(fields)));
            if (isFilterRuleSatisfiedForItem(*static_cast<const QVariantMap*>(item.constData())))
                mVideoList->append(std::move(item));
        }
    }
    mVideoInfo.reset();
    mDwonloadURLReceived = false;
}

QVariantMap QVClipwellDelegate::dictionaryOf(ItemFields&& fields)
{
    static_assert(std::tuple_size_v<ItemFields> == FieldCount);
    // Made as the standard map it wraps: QMap's insert at a place counts its way there, and checks for sharing.
    std::map<QString, QVariant> item;
    for (const std::size_t field : fieldsInKeyOrder()) {
        if (fields[field].isValid())
            item.emplace_hint(item.end(), *kFieldKeys[field], std::move(fields[field]));
    }
    return QVariantMap(std::move(item));
}

QVariant QVClipwellDelegate::recycledDictionaryOf(ItemFields& fields)
{
    while (mSpareNext < mSpareDictionaries.size()) {
        QVariant spare = std::move(mSpareDictionaries[mSpareNext++]);
        if (spare.typeId() != QMetaType::QVariantMap)
            continue;
        auto* const item = static_cast<QVariantMap*>(spare.data());
        // Only a dictionary nobody else holds, with the very keys this item has, is written over.
        if (!item->isDetached())
            continue;
        auto node = item->begin(); // no copy: the map is not shared
        bool sameKeys = true;
        for (const std::size_t field : fieldsInKeyOrder()) {
            if (!fields[field].isValid())
                continue;
            if (node == item->end() || QStringView(node.key()) != QStringView(*kFieldKeys[field])) {
                sameKeys = false;
                break;
            }
            ++node;
        }
        if (!sameKeys || node != item->end())
            continue;
        node = item->begin();
        for (const std::size_t field : fieldsInKeyOrder()) {
            if (fields[field].isValid())
                (node++).value() = std::move(fields[field]);
        }
        return spare;
    }
    return QVariant();
}

void QVClipwellDelegate::stopParsing()
{
    std::optional<QVariantList> answer = std::exchange(mVideoList, std::nullopt);
    if (!isRequestCancelled()) {
        if (answer) {
            ++mPageNumber;
            deliverResults(*answer, mIsPending);
        } else {
            reportErrorText(QVContract::kErrorNoResultsFound);
        }
    }
    mVideoInfo.reset();
    // The answer's dictionaries are kept to be written over by the next page's items (the responder copied out
    // what it keeps): a page of maps is not freed only to be made again. One the responder still holds is not
    // touched.
    mSpareDictionaries = answer && answer->isDetached() ? std::move(*answer) : QVariantList();
    mSpareNext = 0;
    stopWorkingForPresentRequest();
}
