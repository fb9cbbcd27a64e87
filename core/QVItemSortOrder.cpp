/*
 * Orders media items by one list column: the constructor turns the localized title into a column,
 * valueOf() reads an item's key for that column, and before() compares two such keys. Both keys
 * must come from an order with the same column, because compare() looks just at the fields that
 * column fills. Site titles are cached in the object without a lock, so an order stays on one
 * thread.
 */
#include "core/QVItemSortOrder.h"

#include "core/QVAggregate.h"
#include "core/QVAggregateRegistryInterface.h"
#include "core/QVMediaItem.h"
#include "core/QVNaturalCompare.h"
#include "platform/Localization.h"
#include "platform/TextValue.h"

#include <cmath>
#include <utility>

namespace {

// Needs nothing but <, so it serves doubles and dates alike. A NaN is less than nothing and would
// tie with every number, which breaks sorting; valueOf() therefore marks a NaN rating as missing
// and turns a NaN size into 0.
template <class T> int threeWay(const T& a, const T& b)
{
    if (a < b)
        return -1;
    if (b < a)
        return 1;
    return 0;
}

// Missing values compare equal to each other, so the comparison stays a strict weak order (std::stable_sort
// needs one); a missing value sorts before a present one, except a missing rank, which sorts after.
int compareMissing(const QVItemSortOrder::Value& a, const QVItemSortOrder::Value& b, int firstMissing)
{
    if (a.missing && b.missing)
        return 0;
    if (a.missing)
        return firstMissing;
    // Just b is missing here, so the sign flips: for ranks firstMissing is 1, and a present a
    // against a missing b gives -1, so a comes first.
    return -firstMissing;
}

} // namespace

QVItemSortOrder::QVItemSortOrder(const QString& columnTitle, bool ascending, int aggregateType)
    : mColumn(columnForTitle(columnTitle))
    , mAscending(ascending)
    , mAggregateType(aggregateType)
{
}

// The column whose localized title is the given text.
QVItemSortOrder::Column QVItemSortOrder::columnForTitle(const QString& title)
{
    static const std::pair<QLatin1String, Column> kColumns[] = {
        { QLatin1String("Name"), Column::Name },
        { QLatin1String("Rating"), Column::Rating },
        { QLatin1String("Size"), Column::Size },
        { QLatin1String("Downloaded On"), Column::DownloadedOn },
        { QLatin1String("Format"), Column::Format },
        { QLatin1String("Rank"), Column::Rank },
        { QLatin1String("Site Information"), Column::SiteInformation },
    };
    if (title.isEmpty())
        return Column::None;
    for (const auto& [key, column] : kColumns) {
        // Titles are matched in their localized form; the English key matches just where the
        // localization returns it unchanged.
        const QString localized = Localization::string(key);
        if (!localized.isEmpty() && localized == title)
            return column;
    }
    return Column::None;
}

bool QVItemSortOrder::before(const Value& a, const Value& b) const
{
    const int result = compare(a, b);
    // Descending tests result > 0 instead of negating the ascending answer, so equal values give
    // false both ways, as a strict order needs. The direction moves missing values too: a missing
    // rank comes last ascending and first descending.
    return mAscending ? result < 0 : result > 0;
}

int QVItemSortOrder::compare(const Value& a, const Value& b) const
{
    switch (mColumn) {
    case Column::Name:
    case Column::SiteInformation:
        return QVNaturalCompare::compare(a.text, b.text);
    case Column::Size:
        return threeWay(a.number, b.number);
    case Column::Rating:
        if (a.missing || b.missing)
            return compareMissing(a, b, -1);
        return threeWay(a.number, b.number);
    case Column::DownloadedOn:
        if (a.missing || b.missing)
            return compareMissing(a, b, -1);
        return threeWay(a.date, b.date);
    case Column::Format:
        if (a.missing || b.missing)
            return compareMissing(a, b, -1);
        return QVNaturalCompare::compare(a.text, b.text);
    case Column::Rank:
        if (a.missing || b.missing)
            return compareMissing(a, b, 1);
        return threeWay(a.number, b.number);
    case Column::None:
        break;
    }
    // Without a column all items tie, so a stable sort leaves them as they were.
    return 0;
}

QVItemSortOrder::Value QVItemSortOrder::valueOf(const std::shared_ptr<QVMediaItem>& item) const
{
    Value value;
    if (!item) {
        // Name, Size and Site Information ignore this mark, so there a null item compares as empty
        // text or 0.
        value.missing = true;
        return value;
    }
    switch (mColumn) {
    case Column::Name:
        value.text = item->titleForDisplay();
        break;
    case Column::Rating:
        value.number = item->rating();
        value.missing = std::isnan(value.number);
        break;
    case Column::Size: {
        // The numeric value of the size text; no size counts as 0.
        const double size = TextValue::doubleValue(item->size());
        value.number = std::isfinite(size) ? size : 0.0;
        break;
    }
    case Column::DownloadedOn: {
        // Site collections and searches order by the date the site published the item.
        const bool published = mAggregateType == QVAggregate::kSiteListingAggregate
            || mAggregateType == QVAggregate::kSiteSearchAggregate || mAggregateType == QVAggregate::kSearchInAggregate;
        value.date = published ? item->dateAdded() : item->dateDownloaded();
        value.missing = !value.date.isValid();
        break;
    }
    case Column::Format:
        value.text = item->format();
        value.missing = value.text.isEmpty();
        break;
    case Column::Rank: {
        // Ranks start at 1; an item no search ranked has 0.
        const int rank = item->itemRank();
        value.number = rank;
        value.missing = rank <= 0;
        break;
    }
    case Column::SiteInformation: {
        const QString site = item->siteKey();
        auto found = mSiteTitles.constFind(site);
        if (found == mSiteTitles.constEnd()) {
            const std::shared_ptr<QVAggregateRegistryInterface> registry
                = QVAggregateRegistryInterface::aggregateRegistry();
            // An empty title is cached too, even when there is no registry, so a site is looked up
            // once per order.
            found = mSiteTitles.insert(site, registry ? registry->siteTitleOfSiteWithKey(site) : QString());
        }
        value.text = found.value();
        break;
    }
    case Column::None:
        break;
    }
    return value;
}
