#include "plugins/Clipwell/QVClipwellDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Clipwell/QVClipwell.h"
#include "plugins/kit/QVFeedDates.h"
#include "plugins/kit/StringComparison.h"

#include <array>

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

QString QVClipwellDelegate::attribute(const QXmlStreamAttributes& attributes, const QString& key) const
{
    const QString name = getTagForKey(key);
    return name.isEmpty() ? QString() : attributes.value(name).toString();
}

void QVClipwellDelegate::didStartElement(const QString& name, const QXmlStreamAttributes& attributes)
{
    if (!mVideoInfo && isTag(name, kItemTag)) {
        mVideoInfo = QVariantMap();
        return;
    }
    if (isTag(name, kNextPageTag)) {
        mIsPending |= QVContract::kPendingNextPage;
        return;
    }
    if (mVideoInfo
        && (isTag(name, QVContract::kMediaTitle) || isTag(name, QVContract::kMediaId)
            || isTag(name, QVContract::kMediaCategory) || isTag(name, QVContract::kMediaDateAdded))) {
        mCurrentValue.clear();
        return;
    }
    if (isTag(name, QVContract::kMediaThumbnailUrl))
        setThumbnailFromDictionary(attributes);
    else if (isTag(name, QVContract::kMediaDownloadUrl))
        setDownloadURLFromDict(attributes);
    else if (isTag(name, QVContract::kMediaPreviewUrl))
        setPreviewURLFromDict(attributes);
}

void QVClipwellDelegate::foundCharacters(QStringView text)
{
    if (mVideoInfo)
        mCurrentValue.append(text);
}

void QVClipwellDelegate::didEndElement(const QString& name)
{
    if (isTag(name, QVContract::kMediaId))
        setMediaId();
    else if (isTag(name, QVContract::kMediaTitle))
        setMediaTitle();
    else if (isTag(name, QVContract::kMediaCategory))
        setMediaCategory();
    else if (isTag(name, QVContract::kMediaDateAdded))
        setMediaDateAdded();

    if (isTag(name, kItemTag)) {
        addObjectToList();
    } else if (isTag(name, kListTag)) {
        mCurrentValue.clear();
        endList();
    }
}

void QVClipwellDelegate::setMediaId()
{
    if (mVideoInfo && !mCurrentValue.isEmpty())
        mVideoInfo->insert(QVContract::kMediaId, mCurrentValue);
    mCurrentValue.clear();
}

void QVClipwellDelegate::setMediaTitle()
{
    if (mVideoInfo && !mCurrentValue.isEmpty()) {
        QString title = mCurrentValue;
        title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
        mVideoInfo->insert(QVContract::kMediaTitle, title);
    }
    mCurrentValue.clear();
}

void QVClipwellDelegate::setMediaCategory()
{
    if (mVideoInfo && !mCurrentValue.isEmpty())
        mVideoInfo->insert(QVContract::kMediaCategory, mCurrentValue);
    mCurrentValue.clear();
}

void QVClipwellDelegate::setMediaDateAdded()
{
    if (mVideoInfo && !mCurrentValue.isEmpty()) {
        const QDateTime date = QVFeedDates::parseRFC822Date(mCurrentValue, localZone());
        if (date.isValid()) {
            mVideoInfo->insert(QVContract::kMediaDateAdded, date);
        }
    }
    mCurrentValue.clear();
}

void QVClipwellDelegate::setThumbnailFromDictionary(const QXmlStreamAttributes& attributes)
{
    const QString url = attribute(attributes, kURLTag);
    if (mVideoInfo && !url.isEmpty())
        mVideoInfo->insert(QVContract::kMediaThumbnailUrl, url);
}

void QVClipwellDelegate::setDownloadURLFromDict(const QXmlStreamAttributes& attributes)
{
    if (!mVideoInfo || mDwonloadURLReceived)
        return;
    const QString typeName = getTagForKey(kVideoType);
    const bool hasType = !typeName.isEmpty() && attributes.hasAttribute(typeName);
    const QString type = hasType ? attributes.value(typeName).toString() : QString();

    bool quickTime = !hasType; // a file without a type settles the address too
    for (const QString& key : kQuickTimeFormats) {
        const QString format = getTagForKey(key);
        if (hasType && !format.isEmpty() && type.compare(format, Qt::CaseInsensitive) == 0) {
            quickTime = true;
            break;
        }
    }
    if (quickTime) {
        mDwonloadURLReceived = true;
    } else {
        // A Flash file is taken until a QuickTime one turns up; the type must match exactly.
        const QString flash = getTagForKey(kFLVFormat);
        if (flash.isEmpty() || type != flash)
            return;
    }

    const QString url = attribute(attributes, kURLTag);
    if (url.isEmpty())
        return;
    mVideoInfo->insert(QVContract::kMediaDownloadUrl, url);
    // The size describes the file taken; a Flash file's size must not stay with the QuickTime one.
    mVideoInfo->remove(QVContract::kMediaFileSize);
    setFileSizeFromDict(attributes);
}

void QVClipwellDelegate::setFileSizeFromDict(const QXmlStreamAttributes& attributes)
{
    const QString bytes = attribute(attributes, QVContract::kMediaFileSize);
    if (!mVideoInfo || bytes.isEmpty())
        return;
    // Megabytes with one decimal, worked out in single precision; asprintf formats in the C locale.
    const float megabytes = float(TextValue::doubleValue(bytes)) / 1048576.0f;
    mVideoInfo->insert(QVContract::kMediaFileSize, QString::asprintf("%.1f", double(megabytes)));
}

void QVClipwellDelegate::setPreviewURLFromDict(const QXmlStreamAttributes& attributes)
{
    QString url = attribute(attributes, kURLTag);
    if (!mVideoInfo || url.isEmpty())
        return;
    if (!StringComparison::doesEndsWith(url, kPopupSuffix))
        url += kPopupSuffix;
    mVideoInfo->insert(QVContract::kMediaPreviewUrl, url);
}

bool QVClipwellDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}

void QVClipwellDelegate::addObjectToList()
{
    // An answer with item elements always has a list, even when every item is dropped.
    if (!mVideoList)
        mVideoList = QVariantList();
    if (mVideoInfo) {
        if (!mVideoInfo->contains(QVContract::kMediaTitle))
            mVideoInfo->insert(QVContract::kMediaTitle, kDefaultName);
        // The identifier keys the item in every collection: an item without one cannot be shown.
        if (mVideoInfo->contains(QVContract::kMediaId) && isFilterRuleSatisfiedForItem(*mVideoInfo))
            mVideoList->append(*mVideoInfo);
    }
    mVideoInfo.reset();
    mDwonloadURLReceived = false;
}

void QVClipwellDelegate::stopParsing()
{
    if (!isRequestCancelled()) {
        if (mVideoList) {
            ++mPageNumber;
            deliverResults(*mVideoList, mIsPending);
        } else {
            reportErrorText(QVContract::kErrorNoResultsFound);
        }
    }
    mVideoList.reset();
    mVideoInfo.reset();
    stopWorkingForPresentRequest();
}
