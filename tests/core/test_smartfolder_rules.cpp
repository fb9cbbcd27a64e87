/*
 * Checks the smart folder and favorite rules on plain QVariantMaps: which schedule bits a list of
 * actions gives, how a download time is cut to the minute, and which rule sets are accepted. The
 * small builders make single criteria and actions, and rules() wraps them into a complete folder
 * that a test can then spoil in one place. The validators get the current time as an argument, so
 * the fixed kNow keeps the results independent of the clock.
 */
#include "core/contract/QVSmartFolderRules.h"

#include <gtest/gtest.h>

using namespace QVSmartFolderRules;

namespace {

// The 30 seconds matter: cut to the minute this becomes 09:15:00, which lies before kNow, and the
// case "later this very minute" depends on that.
const QDateTime kNow(QDate(2026, 12, 16), QTime(9, 15, 30), Qt::UTC);

// In the cases below kind 0 goes with title text, 1 with author text and 2 with a rating number.
QVariantMap criterion(int kind, int option, QVariant value)
{
    return { { kFilterKey, kind }, { kOptionKey, option }, { kValueKey, value } };
}
// The time is stored as given. Callers cut it to the minute first, unless the seconds are what
// they test.
QVariantMap later(int option, QDateTime when)
{
    return { { kActionKey, kActionDownloadLater }, { kDownloadOptionKey, option }, { kDownloadTime, when } };
}
QVariantMap action(int kind)
{
    return { { kActionKey, kind } };
}

// Fills in each key a valid folder needs, so a test for a missing or bad value changes just that
// one.
QVariantMap rules(QVariantList filters, QVariantList actions)
{
    return { { kSmartFolderName, QStringLiteral("Cats") }, { kSiteKey, QStringLiteral("http://clipwell.example") },
        { kFilterSelectionKey, 0 }, { kFilters, filters }, { kActions, actions }, { kTransferOptionKey, 0 } };
}

} // namespace

TEST(SmartFolderRules, ScheduleOptionBits)
{
    const QDateTime t = kNow.addDays(1);
    struct Case {
        QVariantList actions;
        int bits;
    };
    // Bits from several actions are combined: download now gives 1 and weekly gives 16, together
    // 17. The slideshow gives 1 only when it stands alone, so next to a daily download the result
    // is 8 and not 9.
    const Case cases[] = {
        { { action(kActionDownloadNow) }, 1 }, { { later(kDownloadOnce, t) }, 4 }, { { later(kDownloadDaily, t) }, 8 },
        { { later(kDownloadWeekly, t) }, 16 }, { { later(kDownloadMonthly, t) }, 32 },
        { { action(kActionDownloadNow), later(kDownloadWeekly, t) }, 17 },
        { { action(kActionCreateSlideshow) }, 1 }, // the only action: download at once
        { { action(kActionCreateSlideshow), later(kDownloadDaily, t) }, 8 }, // not the only one: nothing of its own
        { {}, 0 }, { { later(7, t) }, 0 }, // an unknown repeat option gives no bit
    };
    for (const Case& c : cases)
        EXPECT_EQ(scheduleOptionsForActions(c.actions), c.bits);
}

TEST(SmartFolderRules, DownloadTimeDropsSeconds)
{
    // With 45 seconds, rounding to the nearest minute would give 10:31. The expected 10:30 shows
    // that the seconds and milliseconds are cut off.
    const QDateTime t(QDate(2027, 1, 4), QTime(10, 30, 45, 120), Qt::UTC);
    EXPECT_EQ(normalizedDownloadTime(t), QDateTime(QDate(2027, 1, 4), QTime(10, 30, 0), Qt::UTC));
}

TEST(SmartFolderRules, Validation)
{
    const QDateTime nextWeek = normalizedDownloadTime(kNow.addDays(7));
    // A capability map names the criteria a site offers. With titleOnly the author key is absent,
    // which has to refuse an author criterion just as a false value would say no.
    const QVariantMap fullCapability { { QStringLiteral("TitleFilter"), true },
        { QStringLiteral("AuthorFilter"), true }, { QStringLiteral("RatingFilter"), true } };
    const QVariantMap titleOnly { { QStringLiteral("TitleFilter"), true } };

    QVariantMap noName = rules({}, { action(0) });
    // A name made only of blanks counts as empty.
    noName[kSmartFolderName] = QStringLiteral("   ");
    QVariantMap noSite = rules({}, { action(0) });
    noSite.remove(kSiteKey);

    struct Case {
        const char* what;
        QVariantMap rules;
        bool photoSite;
        QVariantMap capability;
        bool valid;
    };
    // The option numbers depend on the kind: 2 is accepted for title, author and rating, while 1
    // is refused for a title and 3 for a rating. The case without a time builds its map by hand
    // because later() always adds the key. The minute of kNow is still accepted although 09:15:00
    // is 30 seconds past; an hour earlier is not.
    const Case cases[] = {
        { "title, author and rating > 3 stars, weekly",
            rules({ criterion(0, 2, QStringLiteral("cat")), criterion(1, 2, QStringLiteral("ann")),
                      criterion(2, 2, 3.0) },
                { later(kDownloadWeekly, nextWeek) }),
            false, fullCapability, true },
        { "no criteria at all", rules({}, { action(0) }), false, {}, true },
        { "empty name", noName, false, {}, false },
        { "no site", noSite, false, {}, false },
        { "empty title text", rules({ criterion(0, 2, QString()) }, { action(0) }), false, {}, false },
        { "title with a rating option", rules({ criterion(0, 1, QStringLiteral("x")) }, { action(0) }), false, {},
            false },
        { "rating comparison out of range", rules({ criterion(2, 3, 2.0) }, { action(0) }), false, {}, false },
        { "rating given as text", rules({ criterion(2, 0, QStringLiteral("3")) }, { action(0) }), false, {}, false },
        { "unknown criterion", rules({ criterion(5, 2, QStringLiteral("x")) }, { action(0) }), false, {}, false },
        { "criterion the site does not offer", rules({ criterion(1, 2, QStringLiteral("ann")) }, { action(0) }), false,
            titleOnly, false },
        { "action kind twice", rules({}, { action(0), action(0) }), false, {}, false },
        { "slideshow on a video site", rules({}, { action(2) }), false, {}, false },
        { "slideshow on a photo site", rules({}, { action(2) }), true, {}, true },
        { "later without time", rules({}, { QVariantMap { { kActionKey, 1 }, { kDownloadOptionKey, 0 } } }), false, {},
            false },
        { "later with seconds", rules({}, { later(0, nextWeek.addSecs(5)) }), false, {}, false },
        { "later in the past", rules({}, { later(0, normalizedDownloadTime(kNow.addSecs(-3600))) }), false, {}, false },
        { "later this very minute", rules({}, { later(0, normalizedDownloadTime(kNow)) }), false, {}, true },
        { "later with a bad repeat", rules({}, { later(4, nextWeek) }), false, {}, false },
        { "no actions list", rules({}, {}), false, {}, true },
    };
    // The validator reports problems, so an empty return means the rules are valid.
    for (const Case& c : cases)
        EXPECT_EQ(validateSmartFolderRules(c.rules, kNow, c.photoSite, c.capability).isEmpty(), c.valid) << c.what;

    // An empty list of actions is valid, as the last case above shows, but the key itself must be
    // there.
    QVariantMap missingActions = rules({}, {});
    missingActions.remove(kActions);
    EXPECT_FALSE(validateSmartFolderRules(missingActions, kNow, false).isEmpty());
}

TEST(SmartFolderRules, FavoritesHoldActionsOnly)
{
    const QDateTime tomorrow = normalizedDownloadTime(kNow.addDays(1));
    // A favorite needs no name, site or filters, and a folder's name among its keys makes it
    // invalid. A slideshow action is refused here as well.
    EXPECT_TRUE(
        validateFavoriteRules({ { kActions, QVariantList { action(0), later(1, tomorrow) } } }, kNow).isEmpty());
    EXPECT_FALSE(validateFavoriteRules({ { kActions, QVariantList { action(2) } } }, kNow).isEmpty());
    EXPECT_FALSE(validateFavoriteRules(
        { { kActions, QVariantList { action(0) } }, { kSmartFolderName, QStringLiteral("x") } }, kNow)
                     .isEmpty());
}
