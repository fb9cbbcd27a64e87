#include "plugins/Vomaro/QVVomaroDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Vomaro/QVVomaro.h"
#include "plugins/Vomaro/QVVomaroRules.h"

#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

// Logical keys of the media-key list.
const QString kMediaListTag = QStringLiteral("MediaListTag");
const QString kTotalItems = QStringLiteral("TotalItems");
const QString kMediaItemTag = QStringLiteral("MediaItemTag");
const QString kPermalinkId = QStringLiteral("permalinkId");

const QString kThumbnailPath = QStringLiteral("/image.out?imageId=");
const QString kPlayerPath = QStringLiteral("/static/flash/players/videodetails2.swf?permalinkId=");
const QString kPermalinkEnd = QStringLiteral("&id=");

int clampedInt(long long value)
{
    return int(std::clamp<long long>(value, 0, std::numeric_limits<int>::max()));
}

// A site's value as one query value of an address we build.
QString queryValue(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

const QString QVVomaroDelegate::kDefaultName = QStringLiteral("video");

QVVomaroDelegate::QVVomaroDelegate(QVVomaro* principal)
    : mPrincipal(principal)
{
}

int QVVomaroDelegate::getDataRequestType() const
{
    return QVContract::kRequestSiteListing;
}

QVariantMap QVVomaroDelegate::parsingTags() const
{
    return mPrincipal ? mPrincipal->parsingTags() : QVariantMap();
}

void QVVomaroDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    // The dictionary keeps the offset of the page last asked for; queueing it again asks for the next one.
    const QVariant kept = requestInfo->value(QVContract::kPageNumberKey);
    mOffsetNumber = kept.isValid() ? clampedInt(TextValue::intValue(kept) + std::max(totalResults(), 0)) : 0;
    requestInfo->setValue(QVContract::kPageNumberKey, mOffsetNumber);
}

QString QVVomaroDelegate::getRequestURLString()
{
    QString address;
    if (mPrincipal)
        mPrincipal->getSiteListURLStringTotalItemsPageNumber(address, totalResults(), mOffsetNumber);
    return address;
}

void QVVomaroDelegate::didConnectionErrorOccured(const QVError& error)
{
    QVFeedDelegate::didConnectionErrorOccured(
        QVVomaroRules::withoutSecret(error, mPrincipal ? mPrincipal->getDeveloperId() : QString()));
}

void QVVomaroDelegate::initializeBeforeListCreation()
{
    mVideoList.reset();
    mVideoInfo.reset();
    // Each answer announces its own total; one kept from an earlier page would page past the end.
    mTotalAvailableResults = -1;
}

void QVVomaroDelegate::willParseFeed()
{
    if (mPrincipal) {
        mWebServer = mPrincipal->webServer();
        mImageServer = mPrincipal->imageServer();
    }
}

QString QVVomaroDelegate::attribute(const XmlAttributes& attributes, const QString& key) const
{
    return attributes.value(getTagForKey(key));
}

void QVVomaroDelegate::didStartElement(const QString& name, const XmlAttributes& attributes)
{
    if (isTag(name, kMediaListTag)) {
        const QString total = attribute(attributes, kTotalItems);
        if (!total.isEmpty())
            mTotalAvailableResults
                = int(std::clamp<long long>(TextValue::intValue(total), -1, std::numeric_limits<int>::max()));
        return;
    }
    if (!isTag(name, kMediaItemTag))
        return;
    // The element carries the whole item, so it is built and closed at once.
    mVideoInfo = QVariantMap();
    setMediaTitleFromDictionary(attributes);
    setMediaDescFromDictionary(attributes);
    setMediaRatingFromDictionary(attributes);
    setMediaPlayTimeFromdictionary(attributes);
    setMediaIdFromdictionary(attributes);
    setMediaDownloadURLFromdictionary(attributes);
    setMediaDateAddedFromDictionary(attributes);
    setMediaThumbnailURLFromdictionary(attributes);
    setMediaPreviewURLFromdictionary(attributes);
    addObjectToList();
}

void QVVomaroDelegate::didEndElement(const QString& name)
{
    if (isTag(name, kMediaListTag))
        endList();
}

void QVVomaroDelegate::setTextFromDictionary(const XmlAttributes& attributes, const QString& key)
{
    const QString value = attribute(attributes, key);
    if (mVideoInfo && !value.isEmpty())
        mVideoInfo->insert(key, value);
}

void QVVomaroDelegate::setMediaTitleFromDictionary(const XmlAttributes& attributes)
{
    QString title = attribute(attributes, QVContract::kMediaTitle);
    if (!mVideoInfo || title.isEmpty())
        return;
    title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    mVideoInfo->insert(QVContract::kMediaTitle, title);
}

void QVVomaroDelegate::setMediaDescFromDictionary(const XmlAttributes& attributes)
{
    setTextFromDictionary(attributes, QVContract::kMediaDescription);
}

void QVVomaroDelegate::setMediaRatingFromDictionary(const XmlAttributes& attributes)
{
    // As the site writes it; whoever reads it takes its integer value.
    setTextFromDictionary(attributes, QVContract::kMediaRating);
}

void QVVomaroDelegate::setMediaPlayTimeFromdictionary(const XmlAttributes& attributes)
{
    setTextFromDictionary(attributes, QVContract::kMediaPlaytime);
}

void QVVomaroDelegate::setMediaIdFromdictionary(const XmlAttributes& attributes)
{
    setTextFromDictionary(attributes, QVContract::kMediaId);
}

void QVVomaroDelegate::setMediaDownloadURLFromdictionary(const XmlAttributes& attributes)
{
    setTextFromDictionary(attributes, QVContract::kMediaDownloadUrl);
}

void QVVomaroDelegate::setMediaDateAddedFromDictionary(const XmlAttributes& attributes)
{
    const QString text = attribute(attributes, QVContract::kMediaDateAdded);
    if (!mVideoInfo || text.isEmpty())
        return;
    const QDateTime date = QVVomaroRules::parseDateAdded(text);
    if (!date.isValid())
        return;
    mVideoInfo->insert(QVContract::kMediaDateAdded, date);
}

void QVVomaroDelegate::setMediaThumbnailURLFromdictionary(const XmlAttributes& attributes)
{
    // Only an item that names its image has a thumbnail: an address without an identifier fetches nothing.
    const QString imageId = attribute(attributes, QVContract::kMediaThumbnailUrl);
    if (!mVideoInfo || imageId.isEmpty() || mImageServer.isEmpty())
        return;
    mVideoInfo->insert(QVContract::kMediaThumbnailUrl, mImageServer + kThumbnailPath + queryValue(imageId));
}

void QVVomaroDelegate::setMediaPreviewURLFromdictionary(const XmlAttributes& attributes)
{
    QString permalink = attribute(attributes, kPermalinkId);
    const qsizetype cut = permalink.indexOf(kPermalinkEnd);
    if (cut >= 0)
        permalink.truncate(cut);
    if (!mVideoInfo || permalink.isEmpty() || mWebServer.isEmpty())
        return;
    mVideoInfo->insert(QVContract::kMediaPreviewUrl, mWebServer + kPlayerPath + queryValue(permalink));
}

void QVVomaroDelegate::addObjectToList()
{
    // An answer with item elements always has a list, even when every item is dropped.
    if (!mVideoList)
        mVideoList = QVariantList();
    if (mVideoInfo) {
        if (!mVideoInfo->contains(QVContract::kMediaTitle))
            mVideoInfo->insert(QVContract::kMediaTitle, kDefaultName);
        // The identifier keys the item in every collection: an item without one cannot be shown.
        if (mVideoInfo->contains(QVContract::kMediaId))
            mVideoList->append(*mVideoInfo);
    }
    mVideoInfo.reset();
}

void QVVomaroDelegate::stopParsing()
{
    if (!isRequestCancelled()) {
        if (mVideoList) {
            const int perPage = std::max(totalResults(), 0);
            mOffsetNumber = clampedInt(qint64(mOffsetNumber) + perPage);
            // A next page exists only while items remain after this one; an offset equal to the total would
            // ask for an empty page.
            const bool more = perPage > 0 && mTotalAvailableResults >= 0 && mOffsetNumber < mTotalAvailableResults;
            deliverResults(*mVideoList, more ? QVContract::kPendingNextPage : 0);
        } else {
            reportErrorText(QVContract::kErrorNoResultsFound);
        }
    }
    mVideoList.reset();
    mVideoInfo.reset();
    stopWorkingForPresentRequest();
}
