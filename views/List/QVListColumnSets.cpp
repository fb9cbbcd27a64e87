/*
 * Decides which columns a collection shows and how each is laid out. columnsForAggregate picks the
 * video or photo set from the collection's type and category, then returns the stored choice or,
 * without one, the defaults; columnSpec turns an identifier into widths, font, alignment and cell
 * kind. Both storedColumns and columnSpec check identifiers against the two fixed lists, so a new
 * column must be entered there before it can be restored or laid out.
 */
#include "views/List/QVListColumnSets.h"

#include "core/QVAggregate.h"
#include "platform/UserDefaults.h"

#include <QVariantList>

namespace {

// These collections use the video set whatever their category, and start with a default choice of
// their own.
bool isStripCollection(int aggregateType)
{
    return aggregateType == QVAggregate::kTrashAggregate || aggregateType == QVAggregate::kBurnAggregate
        || aggregateType == QVAggregate::kDownloadingAggregate || aggregateType == QVAggregate::kFavoriteAggregate;
}

} // namespace

const QStringList& QVListColumnSets::videoColumns()
{
    static const QStringList columns { kStateControls, kName, kDownloadedOn, kSize, kDuration, kRating, kDescription,
        kCategories, kTimeRemaining, kSiteInformation, kDownloadProgress };
    return columns;
}

const QStringList& QVListColumnSets::photoColumns()
{
    static const QStringList columns { kStateControls, kName, kDownloadedOn, kDimension, kRating, kDescription, kFormat,
        kTags, kSiteInformation, kDownloadProgress };
    return columns;
}

bool QVListColumnSets::usesPhotoColumns(int aggregateType, int aggregateCategory)
{
    return !isStripCollection(aggregateType) && aggregateCategory != QVAggregate::kVideoCategory;
}

QStringList QVListColumnSets::defaultColumns(int aggregateType, int aggregateCategory)
{
    if (isStripCollection(aggregateType)) {
        QStringList columns { kStateControls, kName, kDownloadedOn, kRating, kDescription, kSiteInformation };
        if (aggregateType == QVAggregate::kDownloadingAggregate)
            columns << kDownloadProgress;
        return columns;
    }
    if (aggregateCategory == QVAggregate::kVideoCategory)
        return { kStateControls, kName, kDownloadedOn, kSize, kDuration, kRating };
    return { kStateControls, kName, kDownloadedOn, kDimension, kRating };
}

// The photo flag must match the set the collection uses: "Duration" with photo true gives nothing,
// and so does "Tags" with photo false.
std::optional<QVListColumn> QVListColumnSets::columnSpec(
    const QString& identifier, bool photo, int aggregateType, double listFontPointSize)
{
    if (!(photo ? photoColumns() : videoColumns()).contains(identifier))
        return std::nullopt;
    QVListColumn spec;
    spec.identifier = identifier;
    spec.title = headerTitle(identifier, aggregateType);
    // The first two columns return before any font or width is assigned, so they keep the struct's
    // defaults, including the empty font family that stands for the list's own font.
    if (identifier == kStateControls) {
        spec.cell = QVListColumn::kControlsCell;
        return spec;
    }
    if (identifier == kName) {
        spec.cell = QVListColumn::kTextImageCell;
        spec.editable = true;
        return spec;
    }
    // The cell font scales with the list font: a list size of 13 gives 13 * 11 / 13 = 11, and 26
    // gives 22. Without a list size it is 11.
    spec.fontFamily = kCellFontFamily;
    spec.fontPointSize = listFontPointSize > 0.0 ? listFontPointSize * kCellFontPointSize / kDesignListFontPointSize
                                                 : kCellFontPointSize;
    if (identifier == kRating || identifier == kDuration || identifier == kSize) {
        // Equal width, minimum and maximum leave the column no range to be resized in.
        spec.width = spec.minWidth = spec.maxWidth = 65;
    } else if (identifier == kDimension) {
        spec.width = spec.minWidth = spec.maxWidth = 80;
    } else {
        // The downloading collection starts its text columns narrow: its progress column needs the room.
        const bool narrow = aggregateType == QVAggregate::kDownloadingAggregate && identifier != kDownloadProgress;
        spec.width = narrow ? 65 : 150;
        spec.minWidth = 65;
        spec.maxWidth = 250;
    }
    if (identifier == kSize || identifier == kDuration || identifier == kTimeRemaining || identifier == kDimension)
        spec.alignment = Qt::AlignRight | Qt::AlignVCenter;
    if (identifier == kRating)
        spec.cell = QVListColumn::kRatingCell;
    else if (identifier == kDownloadProgress)
        spec.cell = QVListColumn::kProgressCell;
    // This only marks the column as editable; whether a given row may be edited is decided by
    // QVListCellValues::shouldEdit.
    spec.editable = identifier == kDescription;
    return spec;
}

QString QVListColumnSets::headerTitle(const QString& identifier, int aggregateType)
{
    // The title is a single space rather than an empty string, because QVListColumn::headerTitle
    // would replace an empty title with the identifier and print "State Controls" in the header.
    if (identifier == kStateControls)
        return kStateControlsTitle;
    if (identifier == kDownloadedOn) {
        // This repeats the list of types in QVListCellValues::showsDateAdded. The two must change
        // together, or the header would name one date while the cells show the other.
        const bool fromSite = aggregateType == QVAggregate::kSiteListingAggregate
            || aggregateType == QVAggregate::kSiteSearchAggregate || aggregateType == QVAggregate::kDownloadingAggregate
            || aggregateType == QVAggregate::kFavoriteAggregate;
        return fromSite ? kAddedToSiteOnTitle : kDownloadedOn;
    }
    return identifier;
}

QString QVListColumnSets::aggregateColumnsKey(const QString& aggregateKey)
{
    return aggregateKey + kColumnsKeySuffix;
}

// Nothing and a short list mean different things to the caller: a stored but empty list yields
// just the first two columns, while a missing or wrongly typed value makes columnsForAggregate
// fall back to the defaults.
std::optional<QStringList> QVListColumnSets::storedColumns(const QString& aggregateKey, bool photo)
{
    if (aggregateKey.isEmpty())
        return std::nullopt;
    const QVariant stored = UserDefaults::standardUserDefaults().value(aggregateColumnsKey(aggregateKey));
    if (stored.typeId() != QMetaType::QVariantList && stored.typeId() != QMetaType::QStringList)
        return std::nullopt;
    // The settings file can be edited by hand: only columns the set has, each once, behind the first two.
    const QStringList& known = photo ? photoColumns() : videoColumns();
    QStringList columns { kStateControls, kName };
    // Stored "Rating, Tags, Name, Rating" read against the video set gives "State Controls, Name,
    // Rating": Tags is unknown there, Name is already in front and the second Rating is a repeat.
    for (const QVariant& value : stored.toList()) {
        const QString identifier = value.toString();
        if (known.contains(identifier) && !columns.contains(identifier))
            columns << identifier;
    }
    return columns;
}

// Identifiers are written in the order given and without checks, since storedColumns filters them
// on reading. An empty list is ignored, so it leaves an earlier choice in place instead of erasing
// it.
void QVListColumnSets::saveColumnListForKey(const QString& aggregateKey, const QStringList& identifiers)
{
    if (aggregateKey.isEmpty() || identifiers.isEmpty())
        return;
    QVariantList stored;
    for (const QString& identifier : identifiers)
        stored << identifier;
    UserDefaults::standardUserDefaults().setValue(aggregateColumnsKey(aggregateKey), stored);
}

QStringList QVListColumnSets::columnsForAggregate(const QString& aggregateKey, int aggregateType, int aggregateCategory)
{
    const bool photo = usesPhotoColumns(aggregateType, aggregateCategory);
    if (std::optional<QStringList> stored = storedColumns(aggregateKey, photo))
        return *stored;
    return defaultColumns(aggregateType, aggregateCategory);
}

// Tags 0 to 6 and 15 belong to the video set, 7 to 12 and 14 to the photo set; 13 gives nothing.
// The flag is needed because both sets share identifiers: Rating is tag 4 for videos and 11 for
// photos.
std::optional<std::pair<bool, QString>> QVListColumnSets::columnForMenuTag(int tag)
{
    switch (tag) {
    case 0:
        return std::pair { false, kCategories };
    case 1:
        return std::pair { false, kDescription };
    case 2:
        return std::pair { false, kDownloadedOn };
    case 3:
        return std::pair { false, kDuration };
    case 4:
        return std::pair { false, kRating };
    case 5:
        return std::pair { false, kSize };
    case 6:
        return std::pair { false, kTimeRemaining };
    case 7:
        return std::pair { true, kDescription };
    case 8:
        return std::pair { true, kDimension };
    case 9:
        return std::pair { true, kDownloadedOn };
    case 10:
        return std::pair { true, kFormat };
    case 11:
        return std::pair { true, kRating };
    case 12:
        return std::pair { true, kTags };
    case 14:
        return std::pair { true, kSiteInformation };
    case 15:
        return std::pair { false, kSiteInformation };
    default:
        return std::nullopt;
    }
}
