// The Clipwell plug-in as the application uses it: the bundle from the build tree, loaded by the plug-in
// manager, its requests run on the manager's pools against the simulator's Clipwell site.

#include "core/contract/QVPluginContract.h"
#include "core/contract/QVSmartFolderRules.h"
#include "platform/UserDefaults.h"
#include "support/PluginTestHarness.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"
#include "tools/sitesim/sites/ClipwellSite.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using qvsim::ClipwellSite;
using qvtest::FakeResponder;
using qvtest::queryValue;
using qvtest::waitUntil;
namespace C = QVContract;
namespace R = QVSmartFolderRules;

const QString kSiteId = QStringLiteral("http://www.clipwell.example");
// The preference that decides which server the plug-in talks to. Tests point it at the simulator,
// so the site's real address serves only as an identifier.
const QString kServerKey = QStringLiteral("ClipwellServer");
const QString kOtherSite = QStringLiteral("http://other.example");

// The title as the plug-in must show it: "Harbour.at dusk/part 1" becomes "Harbour-at dusk-part
// 1". The emptiness test comes after the replacement, but a title made of dots turns into hyphens
// and so does not fall back to "video".
QString feedTitle(const QString& title)
{
    QString shown = title;
    shown.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    return shown.isEmpty() ? QStringLiteral("video") : shown;
}

// What the plug-in must make of a post of the simulator's catalogue, worked out from the catalogue's own data
// (dates through Qt's RFC 2822 reader, not the plug-in's).
QVariantMap expectedItem(const ClipwellSite::Post& post, const QString& base)
{
    // A field that the post lacks gets no key at all, not an empty value. The title is the
    // exception, since feedTitle has a fallback for it.
    QVariantMap item;
    item.insert(C::kMediaId, post.id);
    item.insert(C::kMediaTitle, feedTitle(post.title));
    if (!post.category.isEmpty())
        item.insert(C::kMediaCategory, post.category);
    QString dateText = post.pubDate;
    // Both spellings mean the same instant; the numeric offset is the form that Qt's reader is
    // given. A date that it still cannot read is left out of the item.
    dateText.replace(QLatin1String(" GMT"), QLatin1String(" +0000"));
    const QDateTime date = QDateTime::fromString(dateText, Qt::RFC2822Date);
    if (date.isValid())
        item.insert(C::kMediaDateAdded, date);
    if (post.hasThumbnail)
        item.insert(C::kMediaThumbnailUrl, base + QStringLiteral("/thumbs/") + post.id + QStringLiteral(".jpg"));

    // Types that win over Flash video. They are compared in lower case, so the feed's spelling of
    // these does not matter.
    const QStringList quickTime { QStringLiteral("video/quicktime"), QStringLiteral("video/x-m4v"),
        QStringLiteral("video/mp4"), QStringLiteral("video/mpeg"), QStringLiteral("audio/mpeg") };
    // Points into the post's own list of enclosures, so it stays usable while the post does. It
    // remains null when no enclosure has a usable type, and the item then has neither an address
    // nor a file size.
    const ClipwellSite::Enclosure* chosen = nullptr;
    // The first preferred type ends the search, while a Flash file is only held until something
    // better turns up. Flash A, Flash B gives B, because the later one replaces the earlier; Flash
    // A, MP4, Flash B gives the MP4.
    for (const ClipwellSite::Enclosure& file : post.enclosures) {
        if (quickTime.contains(file.type.toLower())) {
            chosen = &file;
            break;
        }
        if (file.type == QLatin1String("video/x-flv"))
            chosen = &file;
    }
    if (chosen) {
        item.insert(C::kMediaDownloadUrl, base + QStringLiteral("/files/") + chosen->file);
        // Bytes to mebibytes as text with one decimal: 1572864 / 1048576 gives "1.5". The division
        // is done in float, so a value on a rounding border can come out differently from a
        // division in double.
        item.insert(C::kMediaFileSize, QString::asprintf("%.1f", double(float(chosen->length) / 1048576.0f)));
    }
    if (post.hasPlayer) {
        QString preview = base + QStringLiteral("/posts/") + post.id + QLatin1Char('/') + post.playerSuffix;
        // The skin is added unless the address already ends with it in any case, so "?SKIN=POPUP"
        // is kept as it is and not doubled.
        if (!preview.endsWith(QLatin1String("?skin=popup"), Qt::CaseInsensitive))
            preview += QStringLiteral("?skin=popup");
        item.insert(C::kMediaPreviewUrl, preview);
    }
    return item;
}

// The plug-in leaves out posts without an identifier, so the expectation has to leave them out as
// well. The order of the rest is kept.
QList<ClipwellSite::Post> withIdentifiers(const QList<ClipwellSite::Post>& posts)
{
    QList<ClipwellSite::Post> kept;
    for (const ClipwellSite::Post& post : posts) {
        if (!post.id.isEmpty())
            kept.append(post);
    }
    return kept;
}

// Callers cut the page out of the catalogue first, and posts without identifiers are dropped here
// afterwards. A page of 50 posts with two of those is therefore expected to hold 48 items, not to
// be filled up from the next page.
void expectItems(const QVariant& answer, const QList<ClipwellSite::Post>& posts, const QString& base)
{
    QList<QVariantMap> expected;
    for (const ClipwellSite::Post& post : withIdentifiers(posts))
        expected.append(expectedItem(post, base));
    qvtest::expectSameItems(answer, expected);
}

class ClipwellPluginTest : public qvtest::SitePluginTest {
protected:
    ClipwellPluginTest()
        : SitePluginTest(kSiteId)
    {
    }

    static void SetUpTestSuite()
    {
        // The site list preference as the application keeps it, with an outdated name for Clipwell. The plug-in
        // renames the entry when it is loaded, which is once per process: the entry is written before that load
        // only, so a suite run again in the same process (--gtest_repeat) finds what the load left.
        if (!sPluginLoaded)
            UserDefaults::standardUserDefaults().setValue(QStringLiteral("SiteInformation"),
                QVariantList {
                    QVariantMap { { C::kSiteId, kOtherSite }, { C::kSiteName, QStringLiteral("Other") },
                        { QStringLiteral("checkboxstate"), false } },
                    QVariantMap { { C::kSiteId, kSiteId }, { C::kSiteName, QStringLiteral("Clipwell (old)") },
                        { QStringLiteral("SiteOrder"), 3 }, { QStringLiteral("checkboxstate"), true } },
                });
        // The order matters: the site's routes are installed before the simulator starts to
        // answer, and the plug-ins are loaded last, when the outdated site entry is already in the
        // preferences for them to rename.
        sSite = new ClipwellSite();
        makeSimulator();
        sSite->install(*sSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        ASSERT_TRUE(sSimulator->start());
        loadPlugins();
        // Set only once loading has been reached, so a setup that stopped at an earlier assertion
        // writes the entry again next time.
        sPluginLoaded = true;
    }

    static void TearDownTestSuite()
    {
        // The site was installed in the simulator, so it is kept alive until the suite has been
        // shut down.
        endSuite();
        delete sSite;
        sSite = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so a missing bundle is reported as such
        // and not as a series of unrelated errors.
        ASSERT_NE(sManager->pluginForSite(kSiteId), nullptr) << "Clipwell.plugin was not loaded";
        // Written again for each test because the fixture-feed tests point the same preference at
        // a server of their own.
        UserDefaults::standardUserDefaults().setValue(kServerKey, ClipwellSite::webBase(*sSimulator));
        // Faults and the request log live in the shared simulator and outlast a test. The slow
        // feed of the cancellation test, for one, is still set when that test ends.
        sSimulator->clearFaults();
        sSimulator->clearRequests();
    }

    static QString base() { return ClipwellSite::webBase(*sSimulator); }

    static inline ClipwellSite* sSite = nullptr;
    // The fixture-feed class derives from this one and forms a suite of its own, so SetUpTestSuite
    // runs again for it in the same process. This flag carries over and keeps the renamed site
    // entry from being overwritten.
    static inline bool sPluginLoaded = false;
};

TEST_F(ClipwellPluginTest, LoadsAsABundleAndDescribesItsSite)
{
    ASSERT_TRUE(sSites.contains(kSiteId));
    const QVariantMap info = sSites.value(kSiteId).toMap();
    const QVariantMap capability = info.value(C::kSiteCapability).toMap();
    EXPECT_EQ(capability.value(C::kSiteURL).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteId).toString(), kSiteId);
    EXPECT_EQ(capability.value(C::kSiteName).toString(), QStringLiteral("Clipwell"));
    EXPECT_EQ(capability.value(C::kSiteType).toInt(), int(C::kVideoSite));
    EXPECT_TRUE(info.value(C::kSearchCapability).toMap().value(C::kTitleFilter).toBool());
    // The description is looked at from outside the plug-in, so settings meant for its own use
    // must not leak into it.
    EXPECT_FALSE(info.contains(QStringLiteral("Servers"))) << "server settings are not part of the site's description";

    qvtest::expectDelegatesFor(sManager->pluginForSite(kSiteId), { 0, 1, 2, 3, 4 }, { 5, 6, 7, 8, -1 });
}

TEST_F(ClipwellPluginTest, LoadingRenamesTheSitesEntryOfTheSiteListAndKeepsTheRest)
{
    const QVariantList sites = UserDefaults::standardUserDefaults().value(QStringLiteral("SiteInformation")).toList();
    // Still two entries: the rename changes the existing one in place and neither adds a second
    // Clipwell nor drops the other site. The size is fatal because at() below needs both.
    ASSERT_EQ(sites.size(), 2);
    const QVariantMap other = sites.at(0).toMap();
    EXPECT_EQ(other.value(C::kSiteId).toString(), kOtherSite);
    EXPECT_EQ(other.value(C::kSiteName).toString(), QStringLiteral("Other"));
    const QVariantMap clipwell = sites.at(1).toMap();
    EXPECT_EQ(clipwell.value(C::kSiteName).toString(), QStringLiteral("Clipwell"));
    // These fields were not the plug-in's to change. The user's order and checkbox have to
    // survive, which a freshly written entry would lose.
    EXPECT_EQ(clipwell.value(QStringLiteral("SiteOrder")).toInt(), 3);
    EXPECT_TRUE(clipwell.value(QStringLiteral("checkboxstate")).toBool());
}

TEST_F(ClipwellPluginTest, ListingAnswersPageAfterPageThroughTheSameDictionary)
{
    // One request object is used for both pages. It remembers its page number in its own
    // dictionary, so running it again means asking for the next page.
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 50 } });
    const QList<ClipwellSite::Post>& catalogue = sSite->catalogue();

    // The second argument counts callbacks over the responder's whole life. It is 1 here and 2 for
    // the second run, because the same responder records both.
    ASSERT_TRUE(runToEnd(request, 1));
    FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSiteListing);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectItems(call.data, catalogue.mid(0, 50), base());
    // The page number is written back to the request and names the page just delivered, not the
    // one to come.
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 1);

    ASSERT_TRUE(runToEnd(request, 2));
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectItems(call.data, catalogue.mid(50, 50), base());
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 2);

    const QList<qvsim::LogEntry> log = sSimulator->requests();
    // Two pages cost exactly two requests: nothing is fetched ahead or asked for twice.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(
        log.at(0).target.endsWith("/posts/?file_type=mov,mpg,mp4,m4v,flv&show_nsfw=0&pagelen=50&page=1&skin=rss"))
        << log.at(0).target.constData();
    EXPECT_TRUE(log.at(1).target.endsWith("&pagelen=50&page=2&skin=rss")) << log.at(1).target.constData();
    // The user agent is fixed text, and a change of it has to be a deliberate change here as well.
    EXPECT_EQ(qvsim::headerValue(log.at(0).headers, "User-Agent"), QByteArray("ZeRaruDadudAdu/0.1"));
}

// A responder that keeps copies of its own of each page's dictionaries, as the collections do (they copy out the
// fields and keep nothing of the answer): the plug-in may then make its next page in the last one's maps.
class CopyingResponder : public FakeResponder {
public:
    void didEndWithDataPendingDataRequest(const QVariant& data, int pendingData, int requestType) override
    {
        QVariantList copies;
        for (const QVariant& entry : data.toList()) {
            const QVariantMap item = entry.toMap();
            // Inserting field by field builds a map of its own. A plain assignment would share the
            // data of the answer's map by reference count, and then the plug-in's map would still
            // be in use when the next page is made.
            QVariantMap copy;
            for (auto it = item.cbegin(); it != item.cend(); ++it)
                copy.insert(it.key(), it.value());
            copies.append(copy);
        }
        // The base class gets the copies, so the call it records holds nothing of the plug-in's
        // answer either.
        FakeResponder::didEndWithDataPendingDataRequest(copies, pendingData, requestType);
    }
};

TEST_F(ClipwellPluginTest, PagesMadeAfterAnAnswerNobodyKeptHoldEachItemsOwnFields)
{
    // Replaced before the request is made, so that the request works with the copying responder
    // from its first page on.
    mResponder = std::make_shared<CopyingResponder>();
    // Pages whose items have different fields from the page before (no title, category, date...).
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 13 } });
    const QList<ClipwellSite::Post>& catalogue = sSite->catalogue();
    constexpr qsizetype kPerPage = 13;
    // Four pages of 13 posts; page 3 covers the posts at index 26 to 38. If a map were reused
    // without being emptied, a post without a category, for example, would show the category of an
    // item from the page before.
    for (qsizetype page = 1; page <= 4; ++page) {
        ASSERT_TRUE(runToEnd(request, std::size_t(page))) << "page " << page;
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End) << "page " << page;
        expectItems(call.data, catalogue.mid((page - 1) * kPerPage, kPerPage), base());
    }
}

TEST_F(ClipwellPluginTest, TheLastPageOfAListingOffersNoFurtherPage)
{
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 200 } });
    ASSERT_TRUE(runToEnd(request, 1));
    EXPECT_EQ(lastCall().pendingData, int(C::kPendingNextPage));
    // The second page takes what is left after the first 200 posts, and a pending value of 0 tells
    // the caller to stop asking.
    ASSERT_TRUE(runToEnd(request, 2));
    const FakeResponder::Call call = lastCall();
    EXPECT_EQ(call.pendingData, 0);
    expectItems(call.data, sSite->catalogue().mid(200), base());
}

TEST_F(ClipwellPluginTest, EveryPostOfTheCatalogueArrivesWithItsFields)
{
    // The page is large enough for the whole catalogue, so unusual posts anywhere in it are
    // compared field by field in a single answer.
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 1000 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.pendingData, 0);
    expectItems(call.data, sSite->catalogue(), base());
}

struct SearchCase {
    // Spaces and ampersands fold into one plus sign per run, so " & " gives a single "+". A
    // leading run is kept as "+", a trailing one disappears, and dots and slashes stay, unlike in
    // titles.
    QString text; // what the user typed
    QString folded; // what the site must receive as the search value
};

TEST_F(ClipwellPluginTest, SearchTextReachesTheSiteAsOneValue)
{
    const std::vector<SearchCase> cases {
        { QStringLiteral("C# & F#"), QStringLiteral("C#+F#") },
        { QStringLiteral(u"  Café   crème "), QStringLiteral(u"+Café+crème") },
        { QStringLiteral(u"東京の夜"), QStringLiteral(u"東京の夜") },
        { QStringLiteral("cats&dogs v1.4"), QStringLiteral("cats+dogs+v1.4") },
        { QStringLiteral("Harbour.at dusk/part 10"), QStringLiteral("Harbour.at+dusk/part+10") },
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        sSimulator->clearRequests();
        // A new responder for each text starts the callback count at zero again, so waiting for
        // one callback holds in every round.
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request
            = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, c.text } });
        ASSERT_TRUE(runToEnd(request, 1));
        const QList<qvsim::LogEntry> log = sSimulator->requests();
        ASSERT_EQ(log.size(), 1);
        const QByteArray& target = log.first().target;
        // These would break the request if sent raw: a space ends the target in the request line,
        // and "#" starts a fragment that belongs to no query.
        for (char raw : { ' ', '#', '"', '<' })
            EXPECT_FALSE(target.contains(raw)) << target.constData();
        // Letters outside ASCII have to travel percent-encoded. The cast is needed because char
        // may be signed, and a byte such as 0xC3 would then be negative and pass the comparison.
        for (char byte : target)
            EXPECT_LT(static_cast<unsigned char>(byte), 0x80) << target.constData();
        EXPECT_EQ(queryValue(target, QStringLiteral("search")), c.folded) << target.constData();
        EXPECT_EQ(queryValue(target, QStringLiteral("skin")), QStringLiteral("rss"));

        const QList<ClipwellSite::Post> found = sSite->search(c.folded);
        // Without a hit the comparison below would have nothing to compare, so each text must find
        // something in the catalogue.
        ASSERT_FALSE(found.isEmpty());
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        EXPECT_EQ(call.requestType, C::kRequestSearch);
        expectItems(call.data, found.mid(0, 20), base());
        // A further page is offered only when there are more than 20 hits; exactly 20 fill the
        // page and end the search.
        EXPECT_EQ(call.pendingData, found.size() > 20 ? int(C::kPendingNextPage) : 0);
    }
}

TEST_F(ClipwellPluginTest, SearchQueuedAgainFetchesTheNextPage)
{
    const QString text = QStringLiteral("clip of the day");
    const QVRequestPtr request
        = makeRequest(C::kRequestSearch, { { C::kResultCountKey, 25 }, { C::kSearchCriteria, text } });
    const QList<ClipwellSite::Post> found = sSite->search(text);
    // More than 50 hits are needed, since two pages of 25 use up 50 and the second one must still
    // announce another.
    ASSERT_GT(found.size(), 50);

    ASSERT_TRUE(runToEnd(request, 1));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 1);
    ASSERT_TRUE(runToEnd(request, 2));
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 2);
    const FakeResponder::Call call = lastCall();
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    expectItems(call.data, found.mid(25, 25), base());
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(queryValue(log.at(0).target, QStringLiteral("page")), QStringLiteral("1"));
    EXPECT_EQ(queryValue(log.at(1).target, QStringLiteral("page")), QStringLiteral("2"));
}

// One rule in the form that the smart folder dictionary uses. The option says how the value is
// compared; text rules can leave it out, while the rating rule passes its own.
QVariantMap rule(int kind, const QVariant& value, int option = R::kTextOption)
{
    return { { R::kFilterKey, kind }, { R::kOptionKey, option }, { R::kValueKey, value } };
}

// Only one title can be sent as the search value, and the first rule supplies it. The rating rule
// and the second title must neither change the query nor thin out the answer: the items are simply
// the first ten hits.
TEST_F(ClipwellPluginTest, SmartFolderQueriesWithItsFirstTitleRule)
{
    const QVariantMap rules {
        { R::kFilters,
            QVariantList { rule(R::kFilterTitle, QStringLiteral("harbour.AT dusk")),
                rule(R::kFilterRating, 3.0, R::kRatingHigher), rule(R::kFilterTitle, QStringLiteral("ignored")) } },
        { R::kFilterSelectionKey, 0 },
        { R::kActions, QVariantList {} },
        { R::kTransferOptionKey, 0 },
    };
    const QVRequestPtr request
        = makeRequest(C::kRequestSmartFolderQuery, { { C::kResultCountKey, 10 }, { C::kFilterRules, rules } });
    ASSERT_TRUE(runToEnd(request, 1));
    const QList<qvsim::LogEntry> log = sSimulator->requests();
    ASSERT_EQ(log.size(), 1);
    // The case of the title is kept, and the single space is folded to a plus sign just as in a
    // typed search.
    EXPECT_EQ(queryValue(log.first().target, QStringLiteral("search")), QStringLiteral("harbour.AT+dusk"));
    EXPECT_EQ(queryValue(log.first().target, QStringLiteral("pagelen")), QStringLiteral("10"));

    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestSmartFolderQuery);
    expectItems(call.data, sSite->search(QStringLiteral("harbour.AT dusk")).mid(0, 10), base());
    EXPECT_EQ(request->requestInfo()->value(C::kPageNumberKey).toInt(), 1);
}

TEST_F(ClipwellPluginTest, SmartFolderWithoutALeadingTitleRuleAsksNothingAndFindsNothing)
{
    // In the first list a title rule exists but comes second, which does not count. The second
    // list has no rules at all.
    const std::vector<QVariantList> filterLists {
        { rule(R::kFilterAuthor, QStringLiteral("ann")), rule(R::kFilterTitle, QStringLiteral("cats")) },
        {},
    };
    for (const QVariantList& filters : filterLists) {
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request = makeRequest(C::kRequestSmartFolderQuery,
            { { C::kResultCountKey, 10 }, { C::kFilterRules, QVariantMap { { R::kFilters, filters } } } });
        ASSERT_TRUE(runToEnd(request, 1));
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        // The folder ends with an error and not with an empty list, although the site was never
        // asked.
        EXPECT_EQ(call.error.localizedDescription(), C::kErrorNoResultsFound);
        EXPECT_EQ(call.requestType, C::kRequestSmartFolderQuery);
    }
    // Checked after the loop and without clearing the log in between, so it covers both lists.
    EXPECT_EQ(sSimulator->requestCount(), 0);
}

struct FailureCase {
    const char* name;
    int type;
    QVariantMap values;
    // Prepares the simulator's fault just before the request. It is left empty where the search
    // text alone brings about the failure, and so it is tested before it is called.
    std::function<void()> arrange;
    QString error;
};

TEST_F(ClipwellPluginTest, FailuresEndTheRequestWithTheContractsTexts)
{
    // Several causes share a text: an empty feed and a search without hits both count as no
    // results, and a web page is recognised whether it is long or short. A 503 answer means that
    // the site cannot be reached, while a connection that breaks after 300 bytes is reported as
    // timed out.
    const std::vector<FailureCase> cases {
        { "empty feed", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("sim-empty") } }, {},
            C::kErrorNoResultsFound },
        { "nothing matches", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("zebra unicorn") } }, {},
            C::kErrorNoResultsFound },
        { "site's web page", C::kRequestSearch, { { C::kSearchCriteria, QStringLiteral("sim-html") } }, {},
            C::kErrorSiteSentWebPage },
        { "web page instead of the listing", C::kRequestSiteListing, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::htmlPage()); },
            C::kErrorSiteSentWebPage },
        { "short web page", C::kRequestSiteListing, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::shortHtml()); },
            C::kErrorSiteSentWebPage },
        { "server error", C::kRequestSiteListing, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::statusCode(503)); },
            C::kErrorCannotConnectToSite },
        { "connection dropped", C::kRequestSiteListing, {},
            [] { sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::shortBodyAfter(300)); },
            C::kErrorTimedOut },
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        mResponder = std::make_shared<FakeResponder>();
        if (c.arrange)
            c.arrange();
        QVariantMap values = c.values;
        // Each case needs a page size, or the request would fail on that before it reached the
        // failure being tested. It goes into a copy because the table is constant.
        values.insert(C::kResultCountKey, 20);
        const QVRequestPtr request = makeRequest(c.type, values);
        ASSERT_TRUE(runToEnd(request, 1));
        // A failed request reports once. A second callback, such as an end after the error, would
        // be counted here.
        EXPECT_EQ(mResponder->count(), 1u);
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), c.error);
        EXPECT_EQ(call.error.code(), -1);
        EXPECT_EQ(call.requestType, c.type);
        // Otherwise the fault would stay on the path and decide the outcome of the next case too.
        sSimulator->clearFaults();
    }
}

TEST_F(ClipwellPluginTest, RequestWithoutItemsPerPageFailsWithoutAsking)
{
    // Both types are given search text, which a listing has no use for; the missing page size is
    // the one thing that can stop the search.
    for (int type : { C::kRequestSiteListing, C::kRequestSearch }) {
        mResponder = std::make_shared<FakeResponder>();
        const QVRequestPtr request = makeRequest(type, { { C::kSearchCriteria, QStringLiteral("cats") } });
        ASSERT_TRUE(runToEnd(request, 1));
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
        EXPECT_EQ(call.error.localizedDescription(), C::kErrorResultCount);
    }
    // The missing value is noticed before anything is sent, so the site sees no request from
    // either type.
    EXPECT_EQ(sSimulator->requestCount(), 0);
}

TEST_F(ClipwellPluginTest, MalformedFeedDeliversTheItemsClosedBeforeTheFault)
{
    const QVRequestPtr request = makeRequest(
        C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, QStringLiteral("sim-malformed") } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    // Broken markup is not treated as an error once an item is complete. The item that was closed
    // before the fault is delivered as a normal end.
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    expectItems(call.data, sSite->catalogue().mid(0, 1), base());
}

TEST_F(ClipwellPluginTest, CancelledRequestMakesNoCallback)
{
    // The feed trickles in, so the cancellation lands during the fetch.
    sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::slow(512, 40));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 100 } });
    ASSERT_TRUE(sManager->addRequestToPool(request));
    // With false the wait ends when the site has received the request, without waiting for the
    // answer to go out. That is the moment when the worker is busy fetching.
    ASSERT_TRUE(sSimulator->waitForRequests(1, std::chrono::seconds(10), false));
    request->cancelRequest();
    // A cancelled request counts as finished, so its progress is full and not stuck where the
    // fetch stopped.
    EXPECT_EQ(request->progressOfTheRequest(), 1.0);
    // The worker may still be on its way out when cancelRequest returns, so the pool is given time
    // to let go of the request.
    EXPECT_TRUE(waitUntil([&] { return !request->isQueued(); }));
    // Let the body finish arriving; nothing may reach the responder.
    sSimulator->waitForRequests(1, std::chrono::seconds(20));
    // That something does not happen can only be watched for a while. The window opens after the
    // body has been sent, when a late callback would be due.
    EXPECT_TRUE(qvtest::staysTrueFor([&] { return mResponder->count() == 0u; }, std::chrono::milliseconds(100)))
        << mResponder->count() << " callbacks after the cancellation";
}

TEST_F(ClipwellPluginTest, CancellationRacingTheAnswerNeverCallsBackAfterItReturns)
{
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        mResponder = std::make_shared<FakeResponder>();
        sSimulator->clearRequests();
        const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 5 } });
        ASSERT_TRUE(sManager->addRequestToPool(request));
        // The cancellation lands at another point each round: at once, once the site has the request, and once
        // its answer has gone out (while the worker may be reading it).
        if (round % 3 == 1)
            sSimulator->waitForRequests(1, std::chrono::seconds(5), false);
        else if (round % 3 == 2)
            sSimulator->waitForRequests(1, std::chrono::seconds(5));
        request->cancelRequest();
        // Read after cancelRequest has returned. The answer may have won the race, so zero and one
        // are both right, but from here on the number must stand still.
        const std::size_t seen = mResponder->count();
        EXPECT_EQ(request->progressOfTheRequest(), 1.0);
        ASSERT_TRUE(waitUntil([&] { return !request->isQueued(); }));
        // Waits for the answers to whatever requests did arrive. There may be none, if the
        // cancellation came before the worker had sent anything.
        sSimulator->waitForRequests(sSimulator->requestCount(), std::chrono::seconds(5));
        EXPECT_TRUE(qvtest::staysTrueFor([&] { return mResponder->count() == seen; }, std::chrono::milliseconds(20)))
            << mResponder->count() << " callbacks, " << seen << " before the cancellation returned";
        EXPECT_LE(seen, 1u);
    }
}

// The fixture feed, with its addresses below the simulator, served at a server of its own.
class ClipwellFixtureFeedTest : public ClipwellPluginTest {
protected:
    // Has to run before the request is made, since it is what sends the plug-in to the fixture's
    // address. The next SetUp points the preference back to the simulated site.
    void serve(const QString& fixture)
    {
        QFile file(qvtest::fixturesDir() + QStringLiteral("/clipwell/") + fixture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString fixtureBase = sSimulator->baseUrl() + QStringLiteral("/fixture");
        // The fixture cannot know the simulator's address in advance, so its links carry a
        // placeholder that is filled in here.
        const QByteArray body = file.readAll().replace("{base}", fixtureBase.toUtf8());
        // The body is captured by value because the route goes on answering after this function
        // has returned.
        sSimulator->addRoute(QStringLiteral("/fixture/posts/"),
            [body](const qvsim::Request&) { return qvsim::Response::xml(body, "application/rss+xml"); });
        UserDefaults::standardUserDefaults().setValue(kServerKey, fixtureBase);
        mBase = fixtureBase;
        mBody = body;
    }

    // The listing's answer, the site's feed sent as the fault says.
    FakeResponder::Call listWith(const qvsim::Fault& fault)
    {
        // A responder of its own for each listing, so that repeated calls in one test do not add
        // up their callbacks.
        mResponder = std::make_shared<FakeResponder>();
        sSimulator->setFault(QStringLiteral("/fixture/posts/"), fault);
        const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
        // Not fatal, as the function returns a value. The callback count below makes sure that the
        // call returned is the one and only answer.
        EXPECT_TRUE(runToEnd(request, 1));
        EXPECT_EQ(mResponder->count(), 1u);
        sSimulator->clearFaults();
        return lastCall();
    }

    // The feed trickled `bytes` at a time (a millisecond apart), on top of `fault`.
    static qvsim::Fault trickled(qint64 bytes, qvsim::Fault fault = {})
    {
        // The fault was passed by value, so the caller's stays unchanged. Its other settings are
        // kept, which allows a feed that is both trickled and cut short.
        fault.slowBytes = bytes;
        fault.slowIntervalMs = 1;
        return fault;
    }

    QString mBase;
    // The feed with its addresses filled in, exactly as it is served; tests need it to work out
    // where to cut.
    QByteArray mBody;
};

TEST_F(ClipwellFixtureFeedTest, ItemFieldsFollowTheFeed)
{
    serve(QStringLiteral("two-items.xml"));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    // Three items came although ten were asked for, and still another page is offered: a short
    // page alone does not end the listing.
    EXPECT_EQ(call.pendingData, int(C::kPendingNextPage));
    const QVariantList items = call.data.toList();
    ASSERT_EQ(items.size(), 3);

    // The title has had its dot and slash replaced, and the preview address keeps the feed's
    // upper-case suffix without a second one being added.
    const QVariantMap first {
        { C::kMediaId, QStringLiteral("cw-1001") },
        { C::kMediaTitle, QStringLiteral("Harbour-at dusk-part 1") },
        { C::kMediaCategory, QStringLiteral("Travel") },
        { C::kMediaDateAdded, QDateTime(QDate(2008, 2, 5), QTime(9, 20, 30), Qt::UTC) },
        { C::kMediaThumbnailUrl, mBase + QStringLiteral("/thumbs/cw-1001.jpg") },
        { C::kMediaDownloadUrl, mBase + QStringLiteral("/files/cw-1001.mov") },
        { C::kMediaFileSize, QStringLiteral("5.0") },
        { C::kMediaPreviewUrl, mBase + QStringLiteral("/posts/cw-1001/?SKIN=POPUP") },
    };
    // This item has no category, date or thumbnail, and those keys must be absent. Its title is
    // the fallback for an empty one.
    const QVariantMap third {
        { C::kMediaId, QStringLiteral("cw-1003") },
        { C::kMediaTitle, QStringLiteral("video") },
        { C::kMediaDownloadUrl, mBase + QStringLiteral("/files/cw-1003.mp4") },
        { C::kMediaFileSize, QStringLiteral("1.5") },
        { C::kMediaPreviewUrl, mBase + QStringLiteral("/posts/cw-1003/?skin=popup") },
    };
    // The date is expected in local time here, where the first item's is in UTC. With no player
    // there is no preview address.
    const QVariantMap fourth {
        { C::kMediaId, QStringLiteral("cw-1004") },
        { C::kMediaTitle, QStringLiteral("Fish & chips <live>") },
        { C::kMediaCategory, QStringLiteral("Food and drink") }, // the text of the markup inside too
        { C::kMediaDateAdded, QDateTime(QDate(2008, 2, 6), QTime(23, 59, 59), Qt::LocalTime) },
        { C::kMediaDownloadUrl, mBase + QStringLiteral("/files/cw-1004") },
        { C::kMediaFileSize, QStringLiteral("2.0") },
    };
    const std::vector<QVariantMap> expected { first, third, fourth };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QVariantMap got = items.at(qsizetype(i)).toMap();
        // Comparing the keys finds fields that should not be there, which the loop over the
        // expected values would never look at. QMap returns its keys sorted, so the two lists can
        // be compared directly.
        EXPECT_EQ(got.keys(), expected[i].keys()) << "item " << i;
        for (auto it = expected[i].cbegin(); it != expected[i].cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << "item " << i << " " << it.key().toStdString() << ": "
                                                       << got.value(it.key()).toString().toStdString();
    }
}

TEST_F(ClipwellFixtureFeedTest, ItemsWithoutIdentifiersGiveAnEmptyList)
{
    serve(QStringLiteral("no-identifiers.xml"));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    // The type is checked because toList() also gives an empty list for an invalid variant. The
    // caller must receive a real list that happens to have no entries.
    EXPECT_EQ(call.data.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(call.data.toList().isEmpty());
    // Nothing usable on this page means that no further page is offered, and the request still
    // ends normally instead of with the no-results error.
    EXPECT_EQ(call.pendingData, 0);
}

TEST_F(ClipwellFixtureFeedTest, FeedWithoutItsListElementStillEnds)
{
    serve(QStringLiteral("no-list-end.xml"));
    const QVRequestPtr request = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 10 } });
    ASSERT_TRUE(runToEnd(request, 1));
    const FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    // Fatal, because the line below takes the first entry of the list.
    ASSERT_EQ(call.data.toList().size(), 1);
    EXPECT_EQ(call.data.toList().first().toMap().value(C::kMediaId).toString(), QStringLiteral("cw-2001"));
}

TEST_F(ClipwellPluginTest, ThumbnailAndDownloadDelegatesFetchTheItemsFiles)
{
    // The listing's addresses, handed to the kit's delegates as a media item would.
    const QVRequestPtr listing = makeRequest(C::kRequestSiteListing, { { C::kResultCountKey, 3 } });
    ASSERT_TRUE(runToEnd(listing, 1));
    // value(0) gives an empty variant when the list is empty, so a failed listing shows up in the
    // two checks below instead of in an out-of-range access.
    const QVariantMap item = lastCall().data.toList().value(0).toMap();
    ASSERT_TRUE(item.contains(C::kMediaThumbnailUrl));
    ASSERT_TRUE(item.contains(C::kMediaDownloadUrl));

    mResponder = std::make_shared<FakeResponder>();
    const QVRequestPtr thumbnail
        = makeRequest(C::kRequestThumbnail, { { C::kMediaUrlKey, item.value(C::kMediaThumbnailUrl) } });
    // The responder is new, yet two callbacks are awaited: these delegates report once more than a
    // listing does, and the end is the last of the two.
    ASSERT_TRUE(runToEnd(thumbnail, 2));
    FakeResponder::Call call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End);
    EXPECT_EQ(call.requestType, C::kRequestThumbnail);
    // The thumbnail arrives as a decoded picture and not as bytes. Anything else in the variant
    // would give a null image and the wrong size.
    EXPECT_EQ(call.data.value<QImage>().size(), QSize(120, 90));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    mResponder = std::make_shared<FakeResponder>();
    // The location is given without an extension. The delegate adds one and answers with the full
    // path, "Harbour at dusk.mov" in this case.
    const QVRequestPtr download = makeRequest(C::kRequestDownload,
        { { C::kMediaUrlKey, item.value(C::kMediaDownloadUrl) },
            { C::kDownloadLocationKey, folder.filePath(QStringLiteral("Harbour at dusk")) } });
    ASSERT_TRUE(runToEnd(download, 2));
    call = lastCall();
    ASSERT_EQ(call.kind, FakeResponder::Kind::End) << call.error.localizedDescription().toStdString();
    EXPECT_EQ(call.requestType, C::kRequestDownload);
    const QString written = call.data.toString();
    EXPECT_EQ(written, folder.filePath(QStringLiteral("Harbour at dusk.mov")));
    // The simulator serves its clip from this fixture whatever the file is called, so an .mov
    // download must have the same bytes as the .mp4 here.
    QFile fixture(qvtest::fixturesDir() + QStringLiteral("/media/clip.mp4"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QFile got(written);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), fixture.readAll());
}

} // namespace

// The feed is parsed while it arrives: however the bytes are cut, the answer is the one of the whole feed.
TEST_F(ClipwellFixtureFeedTest, AFeedInPiecesGivesTheItemsOfTheWholeFeed)
{
    for (const char* fixture : { "two-items.xml", "no-list-end.xml", "no-identifiers.xml" }) {
        SCOPED_TRACE(fixture);
        serve(QString::fromLatin1(fixture));
        // The same feed sent in one go is the yardstick for the pieces that follow. It is listed
        // again for each fixture.
        const FakeResponder::Call whole = listWith({});
        ASSERT_EQ(whole.kind, FakeResponder::Kind::End);
        // One byte at a time cuts inside every tag, entity and multi-byte character, 7 moves the
        // cuts about, and 4096 gives pieces of a more usual size.
        for (const qint64 bytes : { 1, 7, 4096 }) {
            SCOPED_TRACE(bytes);
            const FakeResponder::Call pieces = listWith(trickled(bytes));
            ASSERT_EQ(pieces.kind, FakeResponder::Kind::End);
            EXPECT_EQ(pieces.data, whole.data);
            EXPECT_EQ(pieces.pendingData, whole.pendingData);
        }
    }
    serve(QStringLiteral("two-items.xml"));
    // A fixed number, since the comparisons above would also hold if whole and cut feeds were
    // wrong in the same way. The feed is served again first because the loop ended on another one.
    EXPECT_EQ(listWith(trickled(7)).data.toList().size(), 3);
}

TEST_F(ClipwellFixtureFeedTest, AFeedInPiecesFailsAsTheWholeFeedFails)
{
    serve(QStringLiteral("two-items.xml"));
    // Cut short just after its list has closed: the items are all in, but the connection dropped.
    const qvsim::Fault dropped = qvsim::Fault::shortBodyAfter(mBody.indexOf("</channel>") + 10);
    // A web page's first line comes in pieces no chunk check can see.
    const qvsim::Fault webPage = qvsim::Fault::htmlPage();
    // The closing tag "</channel>" is 10 characters long, so a cut at its index plus 10 leaves the
    // tag whole and drops what follows. Items that have already been read must not turn a broken
    // connection into a success.
    const struct {
        const char* name;
        qvsim::Fault fault;
        QString error;
    } cases[] = {
        { "dropped after the list", dropped, C::kErrorTimedOut },
        { "web page", webPage, C::kErrorSiteSentWebPage },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero stands for the fault without trickling, which gives the result that the cut-up runs
        // have to repeat.
        for (const qint64 bytes : { 0, 1, 7, 4096 }) {
            SCOPED_TRACE(bytes);
            const FakeResponder::Call call = listWith(bytes ? trickled(bytes, c.fault) : c.fault);
            ASSERT_EQ(call.kind, FakeResponder::Kind::Error);
            EXPECT_EQ(call.error.localizedDescription(), c.error);
        }
    }
}

TEST_F(ClipwellPluginTest, AMalformedFeedInPiecesDeliversTheItemsClosedBeforeTheFault)
{
    for (const qint64 bytes : { 0, 1, 7, 4096 }) {
        SCOPED_TRACE(bytes);
        mResponder = std::make_shared<FakeResponder>();
        // With zero no fault is set and the feed comes whole; otherwise it comes in pieces of this
        // many bytes, one millisecond apart.
        if (bytes)
            sSimulator->setFault(QStringLiteral("/clipwell/posts/"), qvsim::Fault::slow(bytes, 1));
        const QVRequestPtr request = makeRequest(
            C::kRequestSearch, { { C::kResultCountKey, 20 }, { C::kSearchCriteria, QStringLiteral("sim-malformed") } });
        ASSERT_TRUE(runToEnd(request, 1));
        const FakeResponder::Call call = lastCall();
        ASSERT_EQ(call.kind, FakeResponder::Kind::End);
        // The expected item is the same for each size of piece: where the bytes are cut must
        // neither lose the closed item nor let a part of the broken one through.
        expectItems(call.data, sSite->catalogue().mid(0, 1), base());
        sSimulator->clearFaults();
    }
}
