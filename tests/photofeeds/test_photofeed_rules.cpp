// The photo-feed plug-ins' address and rule helpers on their own: Imbrook's search segments and smart-folder
// rules, Pictarn's image-tag cutting and full-size address derivation.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "plugins/Imbrook/QVImbrookQuery.h"
#include "plugins/Pictarn/QVPictarnAddresses.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace C = QVContract;
namespace R = QVSmartFolderRules;

// Checks the two plug-ins' helper functions directly, with no plug-in manager, simulator or
// network. Each test walks a table of inputs and expected results, and the case's name or text is
// printed on failure. For Imbrook the tables cover how search text becomes a path segment, which
// rule supplies that text and which items the rules then keep. For Pictarn they follow an address
// from the image tag to the thumbnail and on to the full-size photo. An empty string stands for
// "no usable result" throughout.
QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

// The selection is a QVariant so that a case can pass it as text as well as a number.
QVariantMap rules(const QVariantList& filters, const QVariant& selection = 0)
{
    return { { R::kFilters, filters }, { R::kFilterSelectionKey, selection } };
}

struct SegmentCase {
    QString text;
    QString segment;
};

TEST(QVImbrookQuery, SearchTextBecomesOneSafePathSegment)
{
    // A run of spaces and ampersands becomes a single "+": in " new  cars & trucks " the leading
    // space, the double space and " & " give one each, and the trailing space is dropped.
    // Everything else reserved is escaped, including the backslash. Dots survive inside other
    // text, but text made only of dots gives no segment, since it could act as a path step.
    const std::vector<SegmentCase> cases {
        { QStringLiteral("red car&bike"), QStringLiteral("red+car+bike") },
        { QStringLiteral(" new  cars & trucks "), QStringLiteral("+new+cars+trucks") },
        { QStringLiteral("a/b"), QStringLiteral("a%2Fb") },
        { QStringLiteral("../etc/passwd"), QStringLiteral("..%2Fetc%2Fpasswd") },
        { QStringLiteral("..\\x"), QStringLiteral("..%5Cx") },
        { QStringLiteral("v1.2"), QStringLiteral("v1.2") },
        { QStringLiteral("100%?#"), QStringLiteral("100%25%3F%23") },
        { QStringLiteral(u"Ümlaut"), QStringLiteral("%C3%9Cmlaut") },
        { QStringLiteral("&&"), QStringLiteral("%26%26") }, // only fold characters: the text stays as it is
        { QStringLiteral("."), QString() },
        { QStringLiteral(".."), QString() },
        { QStringLiteral("..."), QString() },
        { QString(), QString() },
    };
    for (const SegmentCase& c : cases)
        EXPECT_EQ(QVImbrookQuery::pathSegmentForText(c.text), c.segment) << c.text.toStdString();
}

TEST(QVImbrookQuery, SmartFolderSearchesItsLastTitleRuleOrRecent)
{
    // An empty rule list and, below, a map without any list both fall back to "recent", so a
    // folder always has something to fetch.
    EXPECT_EQ(QVImbrookQuery::ruleTextForFilterRules(rules({})), QStringLiteral("recent"));
    EXPECT_EQ(QVImbrookQuery::ruleTextForFilterRules({}), QStringLiteral("recent"));
    EXPECT_EQ(QVImbrookQuery::ruleTextForFilterRules(rules({ rule(R::kFilterAuthor, QStringLiteral("ann")) })),
        QStringLiteral("recent"));
    // The author rule between the two title rules changes nothing; "sea" replaces "sun" because it
    // comes later.
    EXPECT_EQ(QVImbrookQuery::ruleTextForFilterRules(rules({ rule(R::kFilterTitle, QStringLiteral("sun")),
                  rule(R::kFilterAuthor, QStringLiteral("ann")), rule(R::kFilterTitle, QStringLiteral("sea")) })),
        QStringLiteral("sea"));
    // A rule without a kind is no title rule.
    EXPECT_EQ(QVImbrookQuery::ruleTextForFilterRules(rules({ QVariantMap { { R::kValueKey, QStringLiteral("x") } } })),
        QStringLiteral("recent"));
}

// One item judged by one set of rules. The item's title never matters in these cases, as none of
// the items has one.
struct VerdictCase {
    const char* name;
    QVariantMap rules;
    QVariantMap item;
    bool kept;
};

TEST(QVImbrookQuery, SmartFolderRulesDecideWhichItemsAreKept)
{
    // Three items that differ in their author: one containing "ann", one not, and one with no
    // author at all.
    const QVariantMap joanna { { C::kMediaId, QStringLiteral("1") }, { C::kMediaAuthor, QStringLiteral("Joanna") } };
    const QVariantMap bob { { C::kMediaId, QStringLiteral("2") }, { C::kMediaAuthor, QStringLiteral("Bob") } };
    const QVariantMap anonymous { { C::kMediaId, QStringLiteral("3") } };
    const QVariantMap ann = rule(R::kFilterAuthor, QStringLiteral("ann"));
    const QVariantMap title = rule(R::kFilterTitle, QStringLiteral("beach"));
    const QVariantMap rating = rule(R::kFilterRating, 3.0, R::kRatingHigher);

    // A title rule holds even for an item without a title, as the site's search has already dealt
    // with it. An author rule needs the text option and an author containing the text in any case.
    // Rating rules and rules without a kind never hold, and an empty rule list keeps nothing. With
    // "all", a title rule at the end must not undo an author rule that failed before it; with
    // "any", one match is enough, wherever it stands.
    const std::vector<VerdictCase> cases {
        { "author inside the name, any case", rules({ ann }), joanna, true },
        { "author at the start", rules({ rule(R::kFilterAuthor, QStringLiteral("JO")) }), joanna, true },
        { "other author", rules({ ann }), bob, false },
        { "no author", rules({ ann }), anonymous, false },
        { "author rule with another option", rules({ rule(R::kFilterAuthor, QStringLiteral("ann"), 0) }), joanna,
            false },
        { "title rule holds", rules({ title }), anonymous, true },
        { "rating rule never holds", rules({ rating }), joanna, false },
        { "no rules", rules({}), joanna, false },
        { "rule without a kind", rules({ QVariantMap { { R::kValueKey, QStringLiteral("ann") } } }), joanna, false },
        { "all: title and author", rules({ title, ann }), joanna, true },
        { "all: title, other author", rules({ title, ann }), bob, false },
        { "all: author first, title last", rules({ ann, title }), bob, false },
        { "any: title or author", rules({ title, ann }, 1), bob, true },
        { "any: author or rating", rules({ ann, rating }, 1), bob, false },
        { "any: rating or author", rules({ rating, ann }, 1), joanna, true },
        { "any given as text", rules({ rating, ann }, QStringLiteral("1")), joanna, true },
    };
    for (const VerdictCase& c : cases)
        EXPECT_EQ(QVImbrookQuery::isItemAcceptedByFilterRules(c.item, c.rules), c.kept) << c.name;
}

struct TagCase {
    const char* name;
    QString tag;
    QString address;
};

TEST(QVPictarnAddresses, ThumbnailAddressIsCutOutOfTheImageTag)
{
    // The first marker starts the address; the other three are the attributes that may follow it.
    const QVPictarnAddresses::ImageTagMarkers markers { QStringLiteral("src="), QStringLiteral(" width="),
        QStringLiteral(" height="), QStringLiteral(" alt=") };
    const QString a = QStringLiteral("http://img1.images.pictarn.example/t/40/740/8/1234_th.jpg");
    // The address ends at the nearest following attribute, whichever it is, and loses its quotes.
    // With alt before width, stopping at width would take the alt text along. "&amp;" becomes "&",
    // because the tag is HTML and the result is a plain address. A missing or empty src gives an
    // empty string.
    const std::vector<TagCase> cases {
        { "src, width, height, alt",
            QStringLiteral("<a href=\"/p/1\"><img src=\"%1\" width=\"100\" height=\"75\" alt=\"Sun\" /></a>").arg(a),
            a },
        { "src, alt, width", QStringLiteral("<img src=\"%1\" alt=\"Sun\" width=\"100\">").arg(a), a },
        { "src, height", QStringLiteral("<img src=\"%1\" height=\"75\">").arg(a), a },
        { "quote followed by the width at once", QStringLiteral("src=\"%1\" width=\"1\"").arg(a), a },
        { "HTML ampersand", QStringLiteral("<img src=\"http://i/t/1_th.jpg?a=1&amp;b=2\" width=\"1\">"),
            QStringLiteral("http://i/t/1_th.jpg?a=1&b=2") },
        { "no src", QStringLiteral("<img width=\"100\" alt=\"x\">"), QString() },
        { "nothing after src", QStringLiteral("<img src="), QString() },
        { "empty src", QStringLiteral("<img src=\"\" width=\"1\">"), QString() },
        { "empty text", QString(), QString() },
    };
    for (const TagCase& c : cases)
        EXPECT_EQ(QVPictarnAddresses::thumbnailAddressFromImageTag(c.tag, markers), c.address) << c.name;
}

struct FullSizeCase {
    const char* name;
    QString thumbnail;
    QString fullSize; // empty: none
};

TEST(QVPictarnAddresses, FullSizeAddressIsDerivedFromTheThumbnail)
{
    // The text to look for in the thumbnail address, then the two parts placed before and after
    // the token to build the new host.
    const QVPictarnAddresses::FullSizeServer server { QStringLiteral("images.pictarn.example/"),
        QStringLiteral("http://photos"), QStringLiteral(".pictarn.example/") };
    const QString img = QStringLiteral("http://img3.images.pictarn.example/");
    // In "t/40/740/8/1234_th.jpg" the token 40 goes into the host name, 740/8/ stays as the path
    // and "_th" becomes "_ph". In "t/5-1234_th.jpg" the dash marks a token of one character and is
    // dropped. The ending is replaced whatever its letters, so "_sq" becomes "_ph" too. A stem of
    // just "_th" is long enough, while "ab" is not. A marker that occurs twice is ambiguous and
    // gives no address.
    const std::vector<FullSizeCase> cases {
        { "two-character token", img + QStringLiteral("t/40/740/8/1234_th.jpg"),
            QStringLiteral("http://photos40.pictarn.example/740/8/1234_ph.jpg") },
        { "one-character token", img + QStringLiteral("t/5-1234_th.jpg"),
            QStringLiteral("http://photos5.pictarn.example/1234_ph.jpg") },
        { "other extension", img + QStringLiteral("t/77/1/abc_sq.png"),
            QStringLiteral("http://photos77.pictarn.example/1/abc_ph.png") },
        { "dots in the path", img + QStringLiteral("t/12/v1.2/x_th.jpeg"),
            QStringLiteral("http://photos12.pictarn.example/v1.2/x_ph.jpeg") },
        { "shortest stem", img + QStringLiteral("t/9-_th.gif"),
            QStringLiteral("http://photos9.pictarn.example/_ph.gif") },
        { "marker again later", img + QStringLiteral("t/40/1/images.pictarn.example/2_th.jpg"), QString() },
        { "stem too short", img + QStringLiteral("t/5-ab.jpg"), QString() },
        { "path empty", img + QStringLiteral("t/ab"), QString() },
        { "token only", img + QStringLiteral("t/4"), QString() },
        { "nothing after the marker", img, QString() },
        { "one character after the marker", img + QStringLiteral("t"), QString() },
        { "no marker", QStringLiteral("http://elsewhere.example/t/40/740/8/1234_th.jpg"), QString() },
        { "empty", QString(), QString() },
    };
    for (const FullSizeCase& c : cases)
        EXPECT_EQ(QVPictarnAddresses::fullSizeAddressForThumbnail(c.thumbnail, server), c.fullSize) << c.name;

    // Without a marker there is no full-size address at all.
    EXPECT_EQ(QVPictarnAddresses::fullSizeAddressForThumbnail(
                  img + QStringLiteral("t/40/740/8/1234_th.jpg"), QVPictarnAddresses::FullSizeServer {}),
        QString());
}

TEST(QVPictarnAddresses, FileNameExtension)
{
    QString stem;
    EXPECT_EQ(
        QVPictarnAddresses::fileNameExtension(QStringLiteral("http://h/a/1234_ph.jpg"), &stem), QStringLiteral("jpg"));
    EXPECT_EQ(stem, QStringLiteral("http://h/a/1234_ph"));
    // The dot in "a.b" belongs to a folder, so there is no extension and the stem is the whole
    // address.
    EXPECT_EQ(QVPictarnAddresses::fileNameExtension(QStringLiteral("http://h/a.b/file"), &stem), QString());
    EXPECT_EQ(stem, QStringLiteral("http://h/a.b/file"));
    // Query and fragment are ignored, or their dots would give "5" or "z" as the extension. The
    // stem argument may be left out.
    EXPECT_EQ(QVPictarnAddresses::fileNameExtension(QStringLiteral("http://h/x.png?v=1.5#y.z")), QStringLiteral("png"));
    // A dot that opens the file name does not start an extension.
    EXPECT_EQ(QVPictarnAddresses::fileNameExtension(QStringLiteral("http://h/.hidden")), QString());
}

} // namespace
