#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The rules dictionary of smart folders and the favourites folder: a saved site query (title, author and
// rating criteria) plus the actions to take. The editor writes it, the registry makes the smart collection from
// it, plug-ins read the criteria and the schedule reads the actions. Every key is shared with the plug-ins.
namespace QVSmartFolderRules {

inline const QString kSmartFolderName = QStringLiteral("SMART_FOLDER_NAME");
inline const QString kSiteKey = QStringLiteral("SITE_KEY");
inline const QString kFilterSelectionKey = QStringLiteral("FILTER_SELECTION_KEY");
inline const QString kFilters = QStringLiteral("FILTERS");
inline const QString kActions = QStringLiteral("ACTIONS");
inline const QString kTransferOptionKey = QStringLiteral("TRANSFER_OPTION_KEY");

// Criterion dictionary.
inline const QString kFilterKey = QStringLiteral("FILTER_KEY");
inline const QString kOptionKey = QStringLiteral("OPTION_KEY");
inline const QString kValueKey = QStringLiteral("VALUE_KEY");
enum FilterKind : int { kFilterTitle = 0, kFilterAuthor = 1, kFilterRating = 2 };
enum RatingOption : int { kRatingEquals = 0, kRatingLower = 1, kRatingHigher = 2 };
inline constexpr int kTextOption = 2; // the only option of the title and author criteria

// Action dictionary.
inline const QString kActionKey = QStringLiteral("ACTION_KEY");
inline const QString kDownloadOptionKey = QStringLiteral("DOWNLOAD_OPTION_KEY");
inline const QString kDownloadTime = QStringLiteral("DOWNLOAD_TIME");
enum ActionKind : int { kActionDownloadNow = 0, kActionDownloadLater = 1, kActionCreateSlideshow = 2 };
enum DownloadOption : int { kDownloadOnce = 0, kDownloadDaily = 1, kDownloadWeekly = 2, kDownloadMonthly = 3 };

// Schedule option bits.
enum ScheduleOption : int {
    kScheduleNow = 1,
    kScheduleOnce = 4,
    kScheduleDaily = 8,
    kScheduleWeekly = 16,
    kScheduleMonthly = 32,
};

// The bits the actions give: "Download Now" 1; "Download Later" 2^(option + 2); "Create Slideshow" 1, but only
// when it is the only action. Unknown kinds and options give nothing.
int scheduleOptionsForActions(const QVariantList& actions);

// The download time as stored: seconds and milliseconds set to 0.
QDateTime normalizedDownloadTime(const QDateTime& time);

// The criteria a site offers, from its "SearchCapability" dictionary.
bool siteOffersFilter(const QVariantMap& searchCapability, int filterKind);

// Checks a smart folder's rules dictionary as the editor must produce it. Answers an empty string when the
// rules are sound, else a readable reason. now: the moment the editor closed (a "Download Later" time must not be
// earlier, at minute precision); photoSite: "Create Slideshow" is offered on photo sites only;
// searchCapability: when not empty, criteria the site does not offer are refused.
QString validateSmartFolderRules(
    const QVariantMap& rules, const QDateTime& now, bool photoSite, const QVariantMap& searchCapability = {});

// The favourites folder's rules: "ACTIONS" only, with "Download Now" and "Download Later".
QString validateFavoriteRules(const QVariantMap& rules, const QDateTime& now);

} // namespace QVSmartFolderRules
