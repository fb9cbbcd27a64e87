/*
 * Checks the rules dictionaries of smart folders and of the favourites folder, and turns their
 * actions into schedule bits. Both validators stop at the first fault and return its text; they
 * check their own part first, then pass the actions to one shared helper together with the current
 * time and whether a slideshow is allowed. Numbers are judged by value, so 2 and 2.0 read the
 * same. The bit computation does not rely on earlier validation and skips entries it cannot read.
 */
#include "core/contract/QVSmartFolderRules.h"

#include "core/contract/QVPluginContract.h"

#include <QSet>

namespace QVSmartFolderRules {

namespace {

// Goes by the stored type, not by convertibility: the string "3" or a bool would convert to a
// number but is refused.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Writes out only on success, so a caller's initial -1 survives a refusal.
bool isWholeNumber(const QVariant& v, int& out)
{
    if (!isNumber(v))
        return false;
    const double d = v.toDouble();
    // The cast drops the fraction: 2.5 becomes 2 and differs, while 2.0 passes. The limits keep
    // the later cast within the range of int.
    if (d != static_cast<double>(static_cast<long long>(d)) || d < -1e9 || d > 1e9)
        return false;
    out = static_cast<int>(d);
    return true;
}

QString validateActions(const QVariant& actionsValue, const QDateTime& now, bool allowSlideshow)
{
    // A missing list is refused, but an empty one passes, since the loop below then finds nothing
    // to object to.
    if (!actionsValue.isValid())
        return QStringLiteral("the rules have no actions list");
    if (actionsValue.typeId() != QMetaType::QVariantList)
        return QStringLiteral("the actions are not a list");
    QSet<int> seen;
    const QVariantList actions = actionsValue.toList();
    for (const QVariant& a : actions) {
        if (a.typeId() != QMetaType::QVariantMap)
            return QStringLiteral("an action is not a dictionary");
        const QVariantMap action = a.toMap();
        int kind = -1;
        // A missing key yields an invalid variant, which is no number, so it ends here as well.
        if (!isWholeNumber(action.value(kActionKey), kind) || kind < kActionDownloadNow
            || kind > kActionCreateSlideshow)
            return QStringLiteral("an action has an unknown kind");
        if (kind == kActionCreateSlideshow && !allowSlideshow)
            return QStringLiteral("\"Create Slideshow\" is not offered here");
        if (seen.contains(kind))
            return QStringLiteral("an action kind occurs twice");
        seen.insert(kind);
        if (kind == kActionDownloadLater) {
            int option = -1;
            if (!isWholeNumber(action.value(kDownloadOptionKey), option) || option < kDownloadOnce
                || option > kDownloadMonthly)
                return QStringLiteral("\"Download Later\" has no valid repeat option");
            const QVariant time = action.value(kDownloadTime);
            if (time.typeId() != QMetaType::QDateTime || !time.toDateTime().isValid())
                return QStringLiteral("\"Download Later\" has no download time");
            const QDateTime when = time.toDateTime();
            // Refused rather than rounded: the caller has to pass the time through
            // normalizedDownloadTime before it stores it.
            if (when.time().second() != 0 || when.time().msec() != 0)
                return QStringLiteral("the download time must have its seconds set to 0");
            // The current time is cut to its minute too. At 10:15:40 a time of 10:15:00 is still
            // accepted and 10:14:00 is not. An invalid now switches this check off.
            if (now.isValid() && when < normalizedDownloadTime(now))
                return QStringLiteral("the download time lies in the past");
        } else if (action.contains(kDownloadOptionKey) || action.contains(kDownloadTime)) {
            // The mere presence of either key counts, whatever its value.
            return QStringLiteral("only \"Download Later\" takes a repeat option and a time");
        }
    }
    return {};
}

} // namespace

int scheduleOptionsForActions(const QVariantList& actions)
{
    int bits = 0;
    for (const QVariant& a : actions) {
        const QVariantMap action = a.toMap();
        int kind = -1;
        if (!isWholeNumber(action.value(kActionKey), kind))
            continue;
        if (kind == kActionDownloadNow) {
            bits |= kScheduleNow;
        } else if (kind == kActionDownloadLater) {
            int option = -1;
            // The range check keeps the shift on the four defined bits: once (0) gives 1 << 2 = 4,
            // weekly (2) gives 1 << 4 = 16.
            if (isWholeNumber(action.value(kDownloadOptionKey), option) && option >= kDownloadOnce
                && option <= kDownloadMonthly)
                bits |= 1 << (option + 2);
        } else if (kind == kActionCreateSlideshow && actions.size() == 1) {
            // The size counts every entry, even unreadable ones. A slideshow next to a daily
            // download therefore adds nothing and the result is 8.
            bits |= kScheduleNow;
        }
    }
    return bits;
}

QDateTime normalizedDownloadTime(const QDateTime& time)
{
    if (!time.isValid())
        return time;
    QDateTime result = time;
    // Replaces only the time of day; the date and the time zone stay those of the copy.
    result.setTime(QTime(time.time().hour(), time.time().minute(), 0, 0));
    return result;
}

bool siteOffersFilter(const QVariantMap& searchCapability, int filterKind)
{
    // A key absent from the capability dictionary converts to false, so a filter counts as offered
    // only when the site says so.
    switch (filterKind) {
    case kFilterTitle:
        return searchCapability.value(QVContract::kTitleFilter).toBool();
    case kFilterAuthor:
        return searchCapability.value(QVContract::kAuthorFilter).toBool();
    case kFilterRating:
        return searchCapability.value(QVContract::kRatingFilter).toBool();
    default:
        return false;
    }
}

QString validateSmartFolderRules(
    const QVariantMap& rules, const QDateTime& now, bool photoSite, const QVariantMap& searchCapability)
{
    if (rules.value(kSmartFolderName).toString().trimmed().isEmpty())
        return QStringLiteral("the smart folder has no name");
    if (rules.value(kSiteKey).toString().isEmpty())
        return QStringLiteral("the smart folder names no site");

    // Unlike the actions, the criteria may be missing altogether; the list is then empty and the
    // loop is skipped.
    const QVariant filtersValue = rules.value(kFilters);
    if (filtersValue.isValid() && filtersValue.typeId() != QMetaType::QVariantList)
        return QStringLiteral("the criteria are not a list");
    const QVariantList filters = filtersValue.toList();
    for (const QVariant& f : filters) {
        if (f.typeId() != QMetaType::QVariantMap)
            return QStringLiteral("a criterion is not a dictionary");
        const QVariantMap filter = f.toMap();
        int kind = -1;
        int option = -1;
        if (!isWholeNumber(filter.value(kFilterKey), kind) || kind < kFilterTitle || kind > kFilterRating)
            return QStringLiteral("a criterion has an unknown kind");
        if (!searchCapability.isEmpty() && !siteOffersFilter(searchCapability, kind))
            return QStringLiteral("the site does not offer this criterion");
        if (!isWholeNumber(filter.value(kOptionKey), option))
            return QStringLiteral("a criterion has no option");
        const QVariant value = filter.value(kValueKey);
        if (kind == kFilterRating) {
            if (option < kRatingEquals || option > kRatingHigher)
                return QStringLiteral("a rating criterion has an unknown comparison");
            // Fractions such as 3.5 are allowed, and no upper limit is set here.
            if (!isNumber(value) || value.toDouble() < 0.0)
                return QStringLiteral("a rating criterion needs a number of stars");
        } else {
            if (option != kTextOption)
                return QStringLiteral("a text criterion has an unknown option");
            if (value.typeId() != QMetaType::QString || value.toString().isEmpty())
                return QStringLiteral("a text criterion needs a text");
        }
    }
    // Both selections are optional. Only the lower bound is checked, because the lengths of the
    // pop-ups are not known here.
    for (const QString& key : { kFilterSelectionKey, kTransferOptionKey }) {
        const QVariant v = rules.value(key);
        int index = -1;
        if (v.isValid() && (!isWholeNumber(v, index) || index < 0))
            return QStringLiteral("a pop-up selection is not a valid index");
    }
    return validateActions(rules.value(kActions), now, photoSite);
}

QString validateFavoriteRules(const QVariantMap& rules, const QDateTime& now)
{
    // Refuses every other key, even ones valid in a smart folder such as the name or the site.
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it) {
        if (it.key() != kActions)
            return QStringLiteral("the favourites' rules hold actions only");
    }
    return validateActions(rules.value(kActions), now, false);
}

} // namespace QVSmartFolderRules
