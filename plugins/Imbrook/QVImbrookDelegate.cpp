#include "plugins/Imbrook/QVImbrookDelegate.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/Imbrook/QVImbrook.h"
#include "plugins/kit/QVFeedDates.h"

#include <QUrl>

namespace {

// Logical keys of the media-key list.
const QString kItemTag = QStringLiteral("ItemTag");
const QString kListTag = QStringLiteral("ListTag");
const QString kThumbnailAttr = QStringLiteral("ThumbnailAttr");

// The text after the last "." of the last path component, or empty; `stem` gets the text before that ".".
// A leading "." names no extension (".hidden").
QString fileNameExtension(const QString& text, QString* stem = nullptr)
{
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) {
        if (stem)
            *stem = text;
        return {};
    }
    if (stem)
        *stem = text.left(dot);
    return text.mid(dot + 1);
}

// The extension of an address's file name; a query or fragment is not part of it.
QString addressExtension(const QString& address)
{
    qsizetype end = address.indexOf(QLatin1Char('?'));
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    if (hash >= 0 && (end < 0 || hash < end))
        end = hash;
    return fileNameExtension(end < 0 ? address : address.left(end));
}

} // namespace

const QString QVImbrookDelegate::kDefaultName = QStringLiteral("photo");

QVImbrookDelegate::QVImbrookDelegate(QVImbrook* principal)
    : mPrincipal(principal)
{
}

int QVImbrookDelegate::getDataRequestType() const
{
    return QVContract::kRequestSiteListing;
}

QVariantMap QVImbrookDelegate::parsingTags() const
{
    return mPrincipal ? mPrincipal->parsingTags() : QVariantMap();
}

QString QVImbrookDelegate::getRequestURLString()
{
    QString address;
    if (mPrincipal)
        mPrincipal->getSiteListURLStringTotalItems(address, totalResults());
    return address;
}

QString QVImbrookDelegate::addressAttribute(const XmlAttributes& attributes) const
{
    return attributes.value(getTagForKey(kThumbnailAttr));
}

void QVImbrookDelegate::didStartElement(const QString& name, const XmlAttributes& attributes)
{
    if (isTag(name, kItemTag))
        mPhotoInfo = QVariantMap();
    else if (isTag(name, QVContract::kMediaAuthor))
        mCurrentValue.reset();
    else if (isTag(name, QVContract::kMediaThumbnailUrl))
        setThumbnailURLFromDictionary(attributes);
    else if (isTag(name, QVContract::kMediaDownloadUrl))
        setDownloadURLFromDictionary(attributes);
    else if (isTag(name, QVContract::kMediaDateAdded) || isTag(name, QVContract::kMediaTitle))
        mCurrentValue.reset();
}

void QVImbrookDelegate::didEndElement(const QString& name)
{
    if (mCurrentValue && isTag(name, QVContract::kMediaAuthor))
        setMediaAuthor();
    else if (isTag(name, kItemTag))
        addObjectToList();
    else if (isTag(name, QVContract::kMediaDateAdded))
        setMediaDateAdded();
    else if (isTag(name, QVContract::kMediaTitle))
        setMediaTitle();
    else if (isTag(name, kListTag)) {
        mCurrentValue.reset();
        endList();
    }
}

void QVImbrookDelegate::setThumbnailURLFromDictionary(const XmlAttributes& attributes)
{
    const QString url = addressAttribute(attributes);
    if (mPhotoInfo && !url.isEmpty())
        mPhotoInfo->insert(QVContract::kMediaThumbnailUrl, QUrl::fromPercentEncoding(url.toUtf8()));
}

void QVImbrookDelegate::setDownloadURLFromDictionary(const XmlAttributes& attributes)
{
    const QString url = addressAttribute(attributes);
    if (!mPhotoInfo)
        return;
    if (!url.isEmpty()) {
        // As the site wrote it: the address keys the item, and its escapes are part of it.
        mPhotoInfo->insert(QVContract::kMediaDownloadUrl, url);
        mPhotoInfo->insert(QVContract::kMediaPreviewUrl, url);
    }
    setMediaId();
}

void QVImbrookDelegate::setMediaId()
{
    if (mPhotoInfo && mPhotoInfo->contains(QVContract::kMediaDownloadUrl))
        mPhotoInfo->insert(QVContract::kMediaId, mPhotoInfo->value(QVContract::kMediaDownloadUrl));
}

void QVImbrookDelegate::setMediaAuthor()
{
    if (mPhotoInfo && mCurrentValue && !mCurrentValue->isEmpty())
        mPhotoInfo->insert(QVContract::kMediaAuthor, *mCurrentValue);
    mCurrentValue.reset();
}

void QVImbrookDelegate::setMediaDateAdded()
{
    if (mPhotoInfo && mCurrentValue && !mCurrentValue->isEmpty()) {
        const QDateTime date = QVFeedDates::parseRFC822Date(*mCurrentValue, localZone());
        if (date.isValid()) {
            mPhotoInfo->insert(QVContract::kMediaDateAdded, date);
        }
    }
    mCurrentValue.reset();
}

void QVImbrookDelegate::setMediaTitle()
{
    if (mPhotoInfo && mCurrentValue && !mCurrentValue->isEmpty()) {
        // The site titles photos by their file names: "Beach.JPG" is shown as "Beach".
        QString title;
        fileNameExtension(*mCurrentValue, &title);
        mPhotoInfo->insert(QVContract::kMediaTitle, title);
    }
    mCurrentValue.reset();
}

bool QVImbrookDelegate::isFilterRuleSatisfiedForItem(const QVariantMap& item) const
{
    Q_UNUSED(item);
    return true;
}

void QVImbrookDelegate::addObjectToList()
{
    if (!mPhotoInfo)
        return;
    QVariantMap item = *mPhotoInfo;
    // Nothing after the item's end may change it any more (channel elements after the last item).
    mPhotoInfo.reset();
    mCurrentValue.reset();
    if (!item.contains(QVContract::kMediaTitle))
        item.insert(QVContract::kMediaTitle, kDefaultName);
    if (item.contains(QVContract::kMediaDownloadUrl))
        item.insert(QVContract::kMediaFormat, addressExtension(item.value(QVContract::kMediaDownloadUrl).toString()));
    // The identifier keys the item in every collection: an item without a photo address cannot be shown.
    if (item.contains(QVContract::kMediaId) && isFilterRuleSatisfiedForItem(item))
        keepItem(item);
}
