// The Vomaro plug-in's item rules on their own: the rating test, how a smart folder's rules combine, the site's
// date format, and keeping the developer key out of errors.

#include "core/contract/QVSmartFolderRules.h"
#include "plugins/Vomaro/QVVomaroRules.h"

#include <QDateTime>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

namespace R = QVSmartFolderRules;
using namespace QVVomaroRules;

// Table-driven checks of the rule functions, with no network and no plug-in object involved. Rules
// and items are plain QVariantMaps: rule() builds one filter entry and itemRated() builds an item,
// and the combination and query tests wrap the entries in a kFilters list, the shape a whole smart
// folder has. Most tests walk a table of cases under SCOPED_TRACE, so a failure names its row and
// the rows after it still run.
QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

// An invalid rating leaves the key out of the map instead of storing an empty value, so the
// unrated rows test a missing "MediaRating". The item never has a title or an author.
QVariantMap itemRated(const QVariant& rating)
{
    QVariantMap item { { QStringLiteral("MediaId"), QStringLiteral("v-1") } };
    if (rating.isValid())
        item.insert(QStringLiteral("MediaRating"), rating);
    return item;
}

struct RatingCase {
    int option;
    QVariant value; // the rule's "VALUE_KEY"
    QVariant rating; // the item's "MediaRating"; invalid: none
    bool holds;
};

TEST(VomaroRatingRule, ComparesWholeStars)
{
    // Both sides are cut to whole numbers before they are compared: 3.9 against a value of 3 is 3
    // > 3, not higher, and a value of 3.9 equals a rating of 3.2 because both become 3. Text is
    // read by its leading number, so "4 stars" is 4. The rows with options 9 and -1 use ratings
    // that would pass as equal, higher and lower in turn, which shows that an unknown option falls
    // back to none of the three.
    const std::vector<RatingCase> cases {
        { R::kRatingHigher, 3.0, QStringLiteral("4"), true },
        { R::kRatingHigher, 3.0, QStringLiteral("3"), false },
        { R::kRatingHigher, 3.0, QStringLiteral("3.9"), false }, // the integer part counts
        { R::kRatingHigher, 3.5, QStringLiteral("4"), true },
        { R::kRatingEquals, 3.0, QStringLiteral("3"), true },
        { R::kRatingEquals, 3.9, QStringLiteral("3.2"), true },
        { R::kRatingEquals, 3.0, QStringLiteral("4"), false },
        { R::kRatingLower, 3.0, QStringLiteral("2"), true },
        { R::kRatingLower, 3.0, QStringLiteral("3"), false },
        { R::kRatingLower, 1.0, QVariant(), true }, // unrated counts as 0
        { R::kRatingEquals, 0, QVariant(), true },
        { R::kRatingHigher, 0, QVariant(), false },
        { R::kRatingEquals, QStringLiteral("4 stars"), 4, true },
        { 9, 3.0, QStringLiteral("3"), false },
        { 9, 3.0, QStringLiteral("4"), false },
        { -1, 3.0, QStringLiteral("2"), false },
    };
    for (const RatingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << ", value " << c.value.toString().toStdString()
                                        << ", rating " << c.rating.toString().toStdString());
        EXPECT_EQ(doesRatingSatisfiesRule(rule(R::kFilterRating, c.value, c.option), itemRated(c.rating)), c.holds);
    }
    // Value 0 against an unrated item would hold under kRatingEquals, so this catches a missing
    // option being read as that one.
    EXPECT_FALSE(doesRatingSatisfiesRule({ { R::kFilterKey, 2 }, { R::kValueKey, 0 } }, itemRated(QVariant())))
        << "a rule without an option holds for nothing";
}

struct CombinationCase {
    const char* name;
    QVariantList filters;
    // 0 asks for all rules to hold and 1 for any one of them; an invalid value leaves the key out
    // of the map.
    QVariant match; // "FILTER_SELECTION_KEY"; invalid: none
    bool holds; // for an item rated 3
};

TEST(VomaroRules, CombineByTheMatchChoice)
{
    const QVariantMap title = rule(R::kFilterTitle, QStringLiteral("cats"));
    const QVariantMap above2 = rule(R::kFilterRating, 2, R::kRatingHigher);
    const QVariantMap above3 = rule(R::kFilterRating, 3, R::kRatingHigher);
    const QVariantMap author = rule(R::kFilterAuthor, QStringLiteral("ann"));
    // The item is rated 3, so above2 passes (3 > 2) and above3 fails (3 > 3). A title rule counts
    // as passed although the item has no title, while an author rule fails. The failing rating
    // stands both before and after the title, so neither the first nor the last rule may decide
    // alone. An empty list holds for nothing, even under "all", where a plain loop would let it
    // through.
    const std::vector<CombinationCase> cases {
        { "title only", { title }, 0, true },
        { "all: title and a passing rating", { title, above2 }, 0, true },
        { "all: a failing rating before the title", { above3, title }, 0, false },
        { "all: title and a failing rating", { title, above3 }, 0, false },
        { "all: an author rule fails", { title, author }, 0, false },
        { "no match choice means all", { above3, title }, QVariant(), false },
        { "any: one passing rule", { above3, above2 }, 1, true },
        { "any: a failing rule first", { above3, title }, 1, true },
        { "any: nothing passes", { above3, author }, 1, false },
        { "no rule at all", {}, 0, false },
        { "no rule at all, any", {}, 1, false },
        { "a rule without a kind", { QVariantMap { { R::kValueKey, 1 } } }, 0, false },
    };
    for (const CombinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap rules { { R::kFilters, c.filters } };
        if (c.match.isValid())
            rules.insert(R::kFilterSelectionKey, c.match);
        EXPECT_EQ(isFilterRuleSatisfiedForItem(rules, itemRated(QStringLiteral("3"))), c.holds);
    }
}

TEST(VomaroRules, TheQueryIsTheLastTitleRule)
{
    // "cats" is neither the first title rule nor the last rule of the list, so taking the first
    // match or simply the last entry would fail here.
    const QVariantMap rules { { R::kFilters,
        QVariantList { rule(R::kFilterTitle, QStringLiteral("dogs")), rule(R::kFilterRating, 3, R::kRatingHigher),
            rule(R::kFilterTitle, QStringLiteral("cats")), rule(R::kFilterAuthor, QStringLiteral("ann")) } } };
    EXPECT_EQ(lastTitleRuleText(rules), QStringLiteral("cats"));
    // QString() compares equal to any empty string, so these two lines accept a null or an empty
    // result.
    EXPECT_EQ(lastTitleRuleText({ { R::kFilters, QVariantList { rule(R::kFilterRating, 3, 2) } } }), QString());
    EXPECT_EQ(lastTitleRuleText({}), QString());
}

struct DateCase {
    const char* text;
    QDateTime expected; // invalid: no date
};

TEST(VomaroRules, ReadsTheSitesDates)
{
    const QDateTime at(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::LocalTime);
    // Any run of white space may part date and time, single digits are accepted, and text after
    // the seconds is ignored. At least one space is required, and the parts must form a real date
    // and time: February 2008 has 29 days, so the 30th gives no date, and neither does hour 24.
    const std::vector<DateCase> cases {
        { "2008-02-05  10:20:30", at },
        { "2008-02-05 10:20:30", at },
        { " 2008-2-5\t10:20:30 extra", at },
        { "2008-02-0510:20:30", {} },
        { "2008-02-30  10:20:30", {} },
        { "2008-02-05  24:00:00", {} },
        { "2008-02-05", {} },
        { "last Tuesday", {} },
        { "", {} },
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDateAdded(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(VomaroRules, ErrorsLoseTheKeyAndKeepTheirTexts)
{
    // The "&" makes the key differ from its percent-encoded form, k3y%26x. The error text below
    // holds both, and replacing only the raw key would leave the one in the address.
    const QString key = QStringLiteral("k3y&x");
    const QVError error(QStringLiteral("QVURLLoadingDomain"), -1, QStringLiteral("timed out"),
        { { QStringLiteral("TransportDescription"),
              QStringLiteral("Error transferring http://h/rest?apiKey=k3y%26x&offset=0 (k3y&x)") },
            { QStringLiteral("Code"), 5 } });
    const QVError clean = withoutSecret(error, key);
    // Equality passes here although the info map has changed, so the map needs the separate checks
    // that follow.
    EXPECT_EQ(clean, error) << "domain, code and description stay as they are";
    const QString description = clean.userInfo().value(QStringLiteral("TransportDescription")).toString();
    EXPECT_FALSE(description.contains(key));
    EXPECT_FALSE(description.contains(QStringLiteral("k3y%26x")));
    EXPECT_TRUE(description.startsWith(QStringLiteral("Error transferring http://h/rest?apiKey=")));
    EXPECT_EQ(clean.userInfo().value(QStringLiteral("Code")).toInt(), 5);
    // With an empty key there is nothing to remove, and the info must come back unchanged.
    EXPECT_EQ(withoutSecret(error, QString()).userInfo(), error.userInfo());
}

} // namespace
