/*
 * Turns an item and a column identifier into the variant a cell displays, and writes edited text
 * back to the item. valueFor first rejects missing items and the other medium's columns; for size,
 * dimension and format it prefers the text the item carries and goes to the file on disk only when
 * that is empty. Those reads pass through factsFor, whose per-path cache is mutable so that const
 * lookups can fill it.
 */
#include "views/List/QVListCellValues.h"

#include "core/QVAggregate.h"
#include "core/QVMediaItem.h"
#include "core/QVSharedHelpers.h"
#include "core/QVVideoItem.h"
#include "views/List/QVListColumnSets.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

namespace {

using Columns = QVListColumnSets;

bool isDownloaded(int state)
{
    return state == QVMediaItem::kDownloaded || state == QVMediaItem::kViewed;
}

bool isVideoColumn(const QString& columnID)
{
    return columnID == Columns::kDuration || columnID == Columns::kSize || columnID == Columns::kCategories
        || columnID == Columns::kTimeRemaining;
}

bool isPhotoColumn(const QString& columnID)
{
    return columnID == Columns::kDimension || columnID == Columns::kFormat || columnID == Columns::kTags;
}

QVariant textOrNothing(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

QVListCellValues::QVListCellValues(SiteTitleLookup siteTitle)
    : mSiteTitle(std::move(siteTitle))
{
}

// Clearing the cache also ends the life of any reference factsFor has returned.
void QVListCellValues::forgetFiles() const
{
    mFileFacts.clear();
}

// The returned reference points into the hash, so a later insertion or clear can invalidate it;
// callers take the one field they need at once. A missing file is remembered too, with size -1,
// and is not looked for again until forgetFiles.
const QVListCellValues::FileFacts& QVListCellValues::factsFor(const QString& path, bool image) const
{
    auto found = mFileFacts.find(path);
    if (found == mFileFacts.end()) {
        FileFacts facts;
        const QFileInfo info(path);
        if (info.isFile())
            facts.size = info.size();
        found = mFileFacts.insert(path, facts);
    }
    // Image facts are read separately from the size, so a Size cell never has the image examined.
    // The flag is set whatever the helpers return, so an unreadable image is tried once and not at
    // every repaint.
    if (image && !found->imageRead) {
        const QSizeF dimensions = getDimensionsForImageAtPath(path);
        found->dimensions = QSize(static_cast<int>(dimensions.width()), static_cast<int>(dimensions.height()));
        found->imageKind = getImageKind(path);
        found->imageRead = true;
    }
    return *found;
}

QVariant QVListCellValues::valueFor(const QString& columnID, const ItemPtr& item, int aggregateType) const
{
    if (!item)
        return {};
    // Columns in neither group, such as Name or Rating, pass for both media.
    const bool photo = item->isPhoto();
    if ((photo && isVideoColumn(columnID)) || (!photo && isPhotoColumn(columnID)))
        return {};
    if (columnID == Columns::kName)
        return item->titleForDisplay();
    if (columnID == Columns::kStateControls)
        return item->title();
    if (columnID == Columns::kDuration) {
        const auto video = std::dynamic_pointer_cast<QVVideoItem>(item);
        return video ? textOrNothing(durationText(video->playTime(), item->state())) : QVariant();
    }
    if (columnID == Columns::kSize) {
        if (!item->size().isEmpty())
            return item->size();
        const QString path = item->filePath();
        if (path.isEmpty())
            return {};
        // A missing file's -1 falls below the first threshold in sizeTextForBytes, so the cell
        // stays empty.
        return textOrNothing(sizeTextForBytes(factsFor(path, false).size));
    }
    if (columnID == Columns::kCategories || columnID == Columns::kTags)
        return textOrNothing(item->category());
    // Where download dates are shown, an item that is not downloaded leaves the date
    // default-constructed, which is invalid and gives an empty cell.
    if (columnID == Columns::kDownloadedOn) {
        QDateTime date;
        if (showsDateAdded(aggregateType))
            date = item->dateAdded();
        else if (isDownloaded(item->state()))
            date = item->dateDownloaded();
        return date.isValid() ? QVariant(systemFormatForDate(date)) : QVariant();
    }
    if (columnID == Columns::kDescription)
        return textOrNothing(item->description());
    if (columnID == Columns::kRating) {
        // A rating of 0 is still a value; only NaN and infinities leave the cell empty.
        const double rating = item->rating();
        return std::isfinite(rating) ? QVariant(rating) : QVariant();
    }
    if (columnID == Columns::kDimension) {
        if (!item->dimension().isEmpty())
            return item->dimension();
        const QString path = item->filePath();
        if (path.isEmpty())
            return {};
        const QSize dimensions = factsFor(path, true).dimensions;
        return QStringLiteral("%1x%2").arg(dimensions.width()).arg(dimensions.height());
    }
    if (columnID == Columns::kFormat) {
        if (!item->format().isEmpty())
            return item->format();
        const QString path = item->filePath();
        return path.isEmpty() ? QVariant() : textOrNothing(factsFor(path, true).imageKind);
    }
    if (columnID == Columns::kSiteInformation)
        return mSiteTitle ? textOrNothing(mSiteTitle(item->siteKey())) : QVariant();
    if (columnID == Columns::kDownloadProgress)
        return item->progressOfTheDownload();
    return {};
}

// For a downloaded item "00:04:30" becomes "04:30", while "01:04:30" and a two-part "04:30" come
// back unchanged, as does every play time of an item in another state.
QString QVListCellValues::durationText(const QString& playTime, int state)
{
    if (isDownloaded(state)) {
        const QStringList parts = playTime.split(QLatin1Char(':'));
        if (parts.size() == 3 && parts.first() == QLatin1String("00"))
            return parts.at(1) + QLatin1Char(':') + parts.at(2);
    }
    return playTime;
}

// Integer division rounds down: 1,536 bytes gives "1 KB" and 1,048,575 bytes gives "1023 KB",
// since MB starts at 1,048,576. GB is the largest unit, so 2,048 GB is not shortened further.
QString QVListCellValues::sizeTextForBytes(qint64 bytes)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    if (bytes < kKilo)
        return {};
    if (bytes < kMega)
        return QStringLiteral("%1 KB").arg(bytes / kKilo);
    if (bytes < kGiga)
        return QStringLiteral("%1 MB").arg(bytes / kMega);
    return QStringLiteral("%1 GB").arg(bytes / kGiga);
}

QString QVListCellValues::systemFormatForDate(const QDateTime& date)
{
    // In the person's own way of writing dates (the short form of their locale).
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

bool QVListCellValues::showsDateAdded(int aggregateType)
{
    return aggregateType == QVAggregate::kSiteListingAggregate || aggregateType == QVAggregate::kSiteSearchAggregate
        || aggregateType == QVAggregate::kDownloadingAggregate || aggregateType == QVAggregate::kFavoriteAggregate;
}

bool QVListCellValues::shouldEdit(const QString& columnID, const ItemPtr& item, int aggregateType)
{
    return item && aggregateType == QVAggregate::kDefaultAggregate && isDownloaded(item->state())
        && (columnID == Columns::kName || columnID == Columns::kDescription);
}

bool QVListCellValues::applyEdit(const QString& columnID, const ItemPtr& item, const QVariant& value)
{
    if (!item)
        return false;
    const QString text = value.toString();
    if (columnID == Columns::kName) {
        // An empty title is refused, whereas a description may be cleared. Returning false for
        // unchanged text lets the table model skip its change signals.
        if (text.isEmpty() || text == item->titleForDisplay())
            return false;
        item->setTitleForDisplay(text);
        return true;
    }
    if (columnID == Columns::kDescription) {
        if (text == item->description())
            return false;
        item->setDescription(text);
        return true;
    }
    return false;
}
