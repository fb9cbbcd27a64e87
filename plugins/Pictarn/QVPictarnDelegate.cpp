/*
 * Builds photo items from the start and end events of an XML feed. mPhotoInfo holds the item being
 * read and is null between items, while mCurrentValue holds the text of the current element.
 * Closing a title, date or thumbnail element moves its text into the item, and closing the item
 * element completes it and passes it to keepItem if it has an identifier. The media-key list
 * supplies the tag names and image-tag markers, so both come from the principal.
 */
#include "plugins/Pictarn/QVPictarnDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Pictarn/QVPictarn.h"
#include "plugins/kit/QVFeedDates.h"

namespace {

// Logical keys of the media-key list.
const QString kItemTag = QStringLiteral("ItemTag");
const QString kListTag = QStringLiteral("ListTag");
const QString kThumbnailAttr = QStringLiteral("ThumbnailAttr");
const QString kImageSrcWidthAttr = QStringLiteral("ImageSrcWidthAttr");
const QString kImageSrcHeightAttr = QStringLiteral("ImageSrcHeightAttr");
const QString kImageSrcAltAttr = QStringLiteral("ImageSrcAltAttr");

} // namespace

QVPictarnDelegate::QVPictarnDelegate(QVPictarn* principal)
    : mPrincipal(principal)
{
}

int QVPictarnDelegate::getDataRequestType() const
{
    return QVContract::kRequestSiteListing;
}

QVariantMap QVPictarnDelegate::parsingTags() const
{
    return mPrincipal ? mPrincipal->parsingTags() : QVariantMap();
}

QString QVPictarnDelegate::getRequestURLString()
{
    QString address;
    if (mPrincipal)
        mPrincipal->getSiteListURLString(address);
    return address;
}

void QVPictarnDelegate::initializeBeforeListCreation()
{
    QVKeptItemsFeedDelegate::initializeBeforeListCreation();
    // A changed setting applies from the next fetch on, never in the middle of a feed.
    mFullSizeServer = mPrincipal ? mPrincipal->fullSizeServer() : QVPictarnAddresses::FullSizeServer();
}

void QVPictarnDelegate::didStartElement(const QString& name, const XmlAttributes& attributes)
{
    Q_UNUSED(attributes);
    if (isTag(name, kItemTag)) {
        // A non-null map marks the parser as inside an item, and a fresh one carries nothing over
        // from an item that was never closed.
        mPhotoInfo = QVariantMap();
        return;
    }
    // Text gathered before the element must not run into its value. Elements of the same name
    // outside an item are left alone.
    if (mPhotoInfo
        && (isTag(name, QVContract::kMediaTitle) || isTag(name, QVContract::kMediaDateAdded)
            || isTag(name, QVContract::kMediaThumbnailUrl)))
        mCurrentValue.reset();
}

void QVPictarnDelegate::didEndElement(const QString& name)
{
    if (mPhotoInfo && isTag(name, QVContract::kMediaTitle)) {
        setMediaTitle();
    } else if (isTag(name, QVContract::kMediaDateAdded)) {
        setMediaDateAdded();
    } else if (isTag(name, QVContract::kMediaThumbnailUrl)) {
        // The order matters: the identifier and the full-size address are both read from the
        // thumbnail address stored by the first call. If that call stores nothing and the item has
        // no earlier thumbnail, the other two do nothing.
        setMediaThumbnail();
        setMediaId();
        setDownloadURL();
    } else if (isTag(name, kItemTag)) {
        addItemToList();
    } else if (isTag(name, kListTag)) {
        mCurrentValue.reset();
        endList();
    }
}

void QVPictarnDelegate::setMediaTitle()
{
    if (mPhotoInfo && mCurrentValue && !mCurrentValue->isEmpty()) {
        QString title = *mCurrentValue;
        // Dots and slashes both become hyphens, so "1/2 p.m." is stored as "1-2 p-m-".
        title.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
        mPhotoInfo->insert(QVContract::kMediaTitle, title);
    }
    mCurrentValue.reset();
}

void QVPictarnDelegate::setMediaDateAdded()
{
    if (mPhotoInfo && mCurrentValue && !mCurrentValue->isEmpty()) {
        const QDateTime date = QVFeedDates::parseRFC822Date(*mCurrentValue, localZone());
        // An unreadable date is left out and does not cost the item its place, since only the
        // identifier is required.
        if (date.isValid()) {
            mPhotoInfo->insert(QVContract::kMediaDateAdded, date);
        }
    }
    mCurrentValue.reset();
}

void QVPictarnDelegate::setMediaThumbnail()
{
    if (!mPhotoInfo || !mCurrentValue || mCurrentValue->isEmpty())
        return;
    const QVPictarnAddresses::ImageTagMarkers markers { getTagForKey(kThumbnailAttr), getTagForKey(kImageSrcWidthAttr),
        getTagForKey(kImageSrcHeightAttr), getTagForKey(kImageSrcAltAttr) };
    // The address is empty when the text holds no source marker; the item then gets no identifier
    // from this element.
    const QString address = QVPictarnAddresses::thumbnailAddressFromImageTag(*mCurrentValue, markers);
    if (!address.isEmpty())
        mPhotoInfo->insert(QVContract::kMediaThumbnailUrl, address);
}

void QVPictarnDelegate::setMediaId()
{
    if (mPhotoInfo && mPhotoInfo->contains(QVContract::kMediaThumbnailUrl))
        mPhotoInfo->insert(QVContract::kMediaId, mPhotoInfo->value(QVContract::kMediaThumbnailUrl));
}

void QVPictarnDelegate::setDownloadURL()
{
    if (!mPhotoInfo || !mPhotoInfo->contains(QVContract::kMediaThumbnailUrl))
        return;
    // Uses the constants copied when the fetch began. When the settings were rejected their marker
    // is empty, which makes this address empty for each item of the feed.
    const QString address = QVPictarnAddresses::fullSizeAddressForThumbnail(
        mPhotoInfo->value(QVContract::kMediaThumbnailUrl).toString(), mFullSizeServer);
    if (address.isEmpty())
        return; // the item keeps its thumbnail only
    mPhotoInfo->insert(QVContract::kMediaDownloadUrl, address);
    mPhotoInfo->insert(QVContract::kMediaPreviewUrl, address);
}

bool QVPictarnDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}

bool QVPictarnDelegate::areAllNecessaryDetailsFilled(const QVariantMap& item) const
{
    // The identifier exists only if a thumbnail address was found. A missing title is filled in
    // before this test, and a missing date or full-size address is accepted.
    return item.contains(QVContract::kMediaId);
}

void QVPictarnDelegate::addItemToList()
{
    if (!mPhotoInfo)
        return;
    // The item is copied and the parser state cleared before any test, so a dropped item leaves
    // nothing behind for the next one, and a second end tag finds mPhotoInfo null.
    QVariantMap item = *mPhotoInfo;
    mPhotoInfo.reset();
    mCurrentValue.reset();
    if (!item.contains(QVContract::kMediaTitle) && item.contains(QVContract::kMediaThumbnailUrl)) {
        // The thumbnail's file name: ".../1234_th.jpg" is titled "1234_th".
        QString stem;
        QVPictarnAddresses::fileNameExtension(item.value(QVContract::kMediaThumbnailUrl).toString(), &stem);
        // The stem still carries scheme, host and directories, so only the text after the last
        // slash is used. Without a slash lastIndexOf gives -1, and mid(0) keeps the whole stem.
        item.insert(QVContract::kMediaTitle, stem.mid(stem.lastIndexOf(QLatin1Char('/')) + 1));
    }
    // The format describes the full-size file, for example "jpg"; an item that has only its
    // thumbnail gets no format.
    if (item.contains(QVContract::kMediaDownloadUrl))
        item.insert(QVContract::kMediaFormat,
            QVPictarnAddresses::fileNameExtension(item.value(QVContract::kMediaDownloadUrl).toString()));
    if (areAllNecessaryDetailsFilled(item) && isFilterRuleSatisfiedForItem(item))
        keepItem(item);
}
