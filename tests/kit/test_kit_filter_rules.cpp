// The kit's reading of a smart folder's rules: the query texts the rules give, the rating rule, and how the
// rules' verdicts combine (each site decides which kinds of rule hold).

#include "core/contract/QVSmartFolderRules.h"
#include "plugins/kit/QVFilterRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace R = QVSmartFolderRules;

// Builds rule dictionaries in memory and hands them to the QVFilterRules functions, comparing the
// text, the verdict or the number of rules asked. A single rule maps a kind, an option and a
// value; a folder's dictionary holds a list of such rules and, when given, a match choice.
// Malformed rules are written out as maps by hand, because this helper sets the three keys every
// time. The tests share no state and need no order.
QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

// An invalid match leaves the key out instead of storing an invalid value, so the case without a
// match choice really tests an absent key.
QVariantMap rules(const QVariantList& filters, const QVariant& match = QVariant())
{
    QVariantMap dictionary { { R::kFilters, filters } };
    if (match.isValid())
        dictionary.insert(R::kFilterSelectionKey, match);
    return dictionary;
}

TEST(KitFilterRules, QueryTextsComeFromTitleRules)
{
    const QVariantMap title = rule(R::kFilterTitle, QStringLiteral("cats"));
    const QVariantMap author = rule(R::kFilterAuthor, QStringLiteral("ann"));
    const QVariantMap kindless { { R::kValueKey, QStringLiteral("x") } };

    EXPECT_EQ(QVFilterRules::firstRuleTitleText(rules({ title, author })), QStringLiteral("cats"));
    EXPECT_EQ(QVFilterRules::firstRuleTitleText(rules({ author, title })), std::nullopt)
        << "only a title rule in the first place gives a query";
    EXPECT_EQ(QVFilterRules::firstRuleTitleText(rules({ kindless })), std::nullopt);
    EXPECT_EQ(QVFilterRules::firstRuleTitleText(rules({})), std::nullopt);
    // The check above passes an empty rule list, this one a dictionary without the list's key;
    // neither may yield a text.
    EXPECT_EQ(QVFilterRules::firstRuleTitleText({}), std::nullopt);

    // The search takes the last title wherever it stands: the author and kindless rules are passed
    // over, and "cats" wins over the earlier "dogs".
    EXPECT_EQ(QVFilterRules::lastTitleRuleText(
                  rules({ rule(R::kFilterTitle, QStringLiteral("dogs")), author, title, kindless })),
        QStringLiteral("cats"));
    // The expected value is a present but empty text. std::nullopt would compare unequal to it,
    // and so would falling back to "cats".
    EXPECT_EQ(QVFilterRules::lastTitleRuleText(rules({ title, rule(R::kFilterTitle, QString()) })), QString())
        << "an empty last title rule still decides";
    EXPECT_EQ(QVFilterRules::lastTitleRuleText(rules({ author, kindless })), std::nullopt);
    EXPECT_EQ(QVFilterRules::lastTitleRuleText({}), std::nullopt);
}

TEST(KitFilterRules, RuleKindNeedsTheKey)
{
    EXPECT_TRUE(QVFilterRules::isRuleOfKind(rule(R::kFilterTitle, 1), R::kFilterTitle));
    // The kind may be stored as text, so the comparison must convert it to a number first.
    EXPECT_TRUE(QVFilterRules::isRuleOfKind({ { R::kFilterKey, QStringLiteral("2") } }, R::kFilterRating));
    EXPECT_FALSE(QVFilterRules::isRuleOfKind(rule(R::kFilterAuthor, 1), R::kFilterTitle));
    EXPECT_FALSE(QVFilterRules::isRuleOfKind({ { R::kValueKey, 1 } }, R::kFilterTitle))
        << "a rule without a kind is not a title rule";
}

TEST(KitFilterRules, RatingRuleComparesWholeStars)
{
    // 3.7 must count as 3 stars: it equals 3, is lower than 4 and is not higher than 3. Rounding
    // to 4 would break all three checks, comparing the fraction would break the first and the
    // third.
    const QVariantMap rated { { QStringLiteral("MediaRating"), QStringLiteral("3.7") } };
    const QVariantMap unrated;
    EXPECT_TRUE(QVFilterRules::doesRatingSatisfyRule(rule(R::kFilterRating, 3, R::kRatingEquals), rated));
    EXPECT_TRUE(QVFilterRules::doesRatingSatisfyRule(rule(R::kFilterRating, 4, R::kRatingLower), rated));
    EXPECT_FALSE(QVFilterRules::doesRatingSatisfyRule(rule(R::kFilterRating, 3, R::kRatingHigher), rated));
    // Media without a rating counts as 0 stars.
    EXPECT_TRUE(QVFilterRules::doesRatingSatisfyRule(rule(R::kFilterRating, 0, R::kRatingEquals), unrated));
    // Option 7 is no known comparison, so the rule fails although the whole stars would match.
    EXPECT_FALSE(QVFilterRules::doesRatingSatisfyRule(rule(R::kFilterRating, 3, 7), rated));
    EXPECT_FALSE(QVFilterRules::doesRatingSatisfyRule({ { R::kValueKey, 0 } }, unrated))
        << "a rule without an option holds for nothing";
}

struct CombinationCase {
    const char* name;
    std::vector<bool> verdicts; // one rule per verdict, in order
    QVariant match; // "FILTER_SELECTION_KEY"; invalid: none
    bool holds;
    int asked; // how many rules are asked before the answer is known
};

TEST(KitFilterRules, VerdictsCombineByTheMatchChoiceAndStopEarly)
{
    // Only 1 means "any". The text "1" with two failing verdicts shows by its count that it is
    // read as "any" too: "all" would stop after one rule, "any" has to ask both. An empty list
    // holds under neither choice.
    const std::vector<CombinationCase> cases {
        { "all hold", { true, true }, 0, true, 2 },
        { "all: the first fails", { false, true }, 0, false, 1 },
        { "all: the last fails", { true, false }, 0, false, 2 },
        { "no match choice means all", { true, false }, QVariant(), false, 2 },
        { "an unknown match choice means all", { true, false }, 5, false, 2 },
        { "any: the first holds", { true, false }, 1, true, 1 },
        { "any: the last holds", { false, true }, 1, true, 2 },
        { "any: nothing holds", { false, false }, QStringLiteral("1"), false, 2 },
        { "no rule, all", {}, 0, false, 0 },
        { "no rule, any", {}, 1, false, 0 },
    };
    for (const CombinationCase& c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList filters;
        // The value carries the rule's index, so the callback finds the verdict by the rule it is
        // handed and not by the order of the calls.
        for (std::size_t i = 0; i < c.verdicts.size(); ++i)
            filters.append(QVariantMap { { R::kValueKey, static_cast<int>(i) } });
        int asked = 0;
        const bool holds = QVFilterRules::areRulesSatisfied(rules(filters, c.match), [&](const QVariantMap& r) {
            ++asked;
            return c.verdicts.at(static_cast<std::size_t>(r.value(R::kValueKey).toInt()));
        });
        EXPECT_EQ(holds, c.holds);
        EXPECT_EQ(asked, c.asked);
    }
}

} // namespace
