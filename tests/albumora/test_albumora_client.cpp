// The photo-album client library: addresses, feed reading, and fetches against the simulator's Albumora site
// (credentials, errors, dated answers kept per account, cancellation).

#include "core/contract/QVPluginContract.h"
#include "plugins/Albumora/client/AlbumoraFeed.h"
#include "plugins/Albumora/client/AlbumoraQuery.h"
#include "plugins/Albumora/client/AlbumoraService.h"
#include "support/QtPrinters.h"
#include "support/TestUtil.h"
#include "tools/sitesim/SiteSimulator.h"
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using albumora::Credentials;
using albumora::Feed;
using albumora::Service;
using albumora::Ticket;
using qvsim::AlbumoraSite;
using qvtest::waitUntil;

// The account most service tests fetch. Its at sign means each address built from it also
// exercises the percent-encoding: the site sees it as %40 in the request target.
const QString kAnn = QStringLiteral("ann@albumora.test");
const QString kAnnPassword = QStringLiteral("pw-ann");

// What one fetch handed back. Both handlers raise the same counter, so calls == 1 proves that
// exactly one of them ran, and the filled optional tells which.
struct Outcome {
    std::optional<Feed> feed;
    std::optional<QVError> error;
    int calls = 0;
};

// Fetches on this thread and spins its loop until the answer came (and a little longer, to catch a second one).
Outcome fetch(Service& service, const QUrl& url, const Credentials& credentials = {})
{
    // The handlers share ownership of the outcome, so one that runs after this function has
    // returned still writes to live memory and not to a dead stack frame.
    auto outcome = std::make_shared<Outcome>();
    service.fetchFeed(
        url, credentials,
        [outcome](const Ticket&, const Feed& feed) {
            outcome->feed = feed;
            ++outcome->calls;
        },
        [outcome](const Ticket&, const QVError& error) {
            outcome->error = error;
            ++outcome->calls;
        });
    // The result of the wait is not looked at: if it ends without an answer, calls stays 0 and
    // both optionals stay empty. Tests therefore assert has_value() before they dereference.
    waitUntil([&] { return outcome->calls > 0; });
    QCoreApplication::processEvents();
    return *outcome;
}

// Keeps the feed's order, so comparing the result with a list checks the order and the number of
// entries as well as their identifiers.
QStringList entryIds(const Feed& feed)
{
    QStringList ids;
    for (const albumora::Entry& entry : feed.entries())
        ids.append(entry.id);
    return ids;
}

// A file that cannot be opened gives an empty array. Feed::fromXml refuses that, so a missing
// fixture shows up as a failed has_value() assertion in the test that uses it.
QByteArray fixture(const QString& name)
{
    QFile file(qvtest::fixturesDir() + QStringLiteral("/albumora/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A user name becomes one path segment, so a slash, question mark or hash inside it must not split
// the address: "a/../b?c#d e" has to come out as a%2F..%2Fb%3Fc%23d%20e. In a search text the plus
// stays plain, while & and = become %26 and %3D, or they would start another parameter.
TEST(AlbumoraQuery, UserNamesAndSearchTextsStayOneComponent)
{
    using albumora::Query::albumListFeedUrl;
    using albumora::Query::photoSearchFeedUrl;
    const QString base = QStringLiteral("https://feeds.example/albumora");
    struct Case {
        QUrl url;
        QString expected; // empty: invalid
    };
    // The name ".." must be refused and not encoded: dots have no need of escaping, so it would
    // remain a parent step and climb out of the users path. The two numbers of a search end up as
    // count and start, in that order: 100, 901 gives count=100&start=901.
    const std::vector<Case> cases {
        { albumListFeedUrl(base, kAnn), base + QStringLiteral("/feeds/users/ann%40albumora.test/albums") },
        { albumListFeedUrl(base, QStringLiteral("a/../b?c#d e")),
            base + QStringLiteral("/feeds/users/a%2F..%2Fb%3Fc%23d%20e/albums") },
        { albumListFeedUrl(base, QStringLiteral(u"zoë@example.org")),
            base + QStringLiteral("/feeds/users/zo%C3%AB%40example.org/albums") },
        { albumListFeedUrl(base, QString()), QString() },
        { albumListFeedUrl(base, QStringLiteral("..")), QString() },
        { albumListFeedUrl(QStringLiteral("ftp://feeds.example"), kAnn), QString() },
        { photoSearchFeedUrl(base, QStringLiteral("cats+dogs"), 100, 901),
            base + QStringLiteral("/feeds/photos?q=cats+dogs&count=100&start=901") },
        { photoSearchFeedUrl(base, QStringLiteral("C#+a=b&c=d+100%"), 20, 1),
            base + QStringLiteral("/feeds/photos?q=C%23+a%3Db%26c%3Dd+100%25&count=20&start=1") },
        { photoSearchFeedUrl(base, QStringLiteral(u"東京"), 5, 6),
            base + QStringLiteral("/feeds/photos?q=%E6%9D%B1%E4%BA%AC&count=5&start=6") },
    };
    for (const Case& c : cases) {
        // The comparison needs FullyEncoded, because the default form of QUrl::toString() shows
        // encoded letters such as ë decoded and would hide whether they were escaped.
        if (c.expected.isEmpty())
            EXPECT_FALSE(c.url.isValid()) << c.url.toString().toStdString();
        else
            EXPECT_EQ(c.url.toString(QUrl::FullyEncoded), c.expected);
    }
}

// The three entries grow sparser: the first has a date, a summary and media, the second an empty
// summary and no date, the third neither summary nor contents. The total comes from the document,
// so 5000 stands beside only three entries.
TEST(AlbumoraFeed, ReadsEntriesLinksMediaAndTotal)
{
    const std::optional<Feed> feed = Feed::fromXml(fixture(QStringLiteral("photos.xml")));
    ASSERT_TRUE(feed.has_value());
    EXPECT_EQ(feed->totalResults(), 5000);
    // Fatal on a mismatch, because the at(0) to at(2) calls below need three entries to exist.
    ASSERT_EQ(entryIds(*feed), (QStringList { QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3") }));

    const albumora::Entry& first = feed->entries().at(0);
    EXPECT_EQ(first.publishedText(), QStringLiteral("2008-02-05 10:20:30 +0000"));
    ASSERT_TRUE(first.summary.has_value());
    EXPECT_EQ(*first.summary, QStringLiteral("At the beach & more"));
    ASSERT_EQ(first.links.size(), 2);
    EXPECT_EQ(first.links.at(1).href, QStringLiteral("http://127.0.0.1/albumora/web/photo/p1"));
    // This entry has two links and still no photo feed address, so a link of another kind must not
    // be taken for one. The second entry covers the case where there is one.
    EXPECT_TRUE(first.photoFeedUrl().isEmpty());
    const albumora::MediaGroup& group = first.mediaGroup;
    ASSERT_EQ(group.contents.size(), 2);
    EXPECT_EQ(group.contents.at(0).url, QStringLiteral("http://127.0.0.1/albumora/files/p1.jpg"));
    EXPECT_EQ(group.contents.at(0).mimeType, QStringLiteral("image/jpeg"));
    EXPECT_EQ(group.contents.at(0).width, 1024);
    EXPECT_EQ(group.contents.at(0).height, 768);
    EXPECT_EQ(
        group.keywords, (QStringList { QStringLiteral("beach"), QStringLiteral("sun"), QStringLiteral("holiday") }));
    EXPECT_EQ(group.title, QStringLiteral("IMG_0001.JPG"));
    ASSERT_EQ(group.thumbnails.size(), 2);
    EXPECT_EQ(group.thumbnails.last().url, QStringLiteral("http://127.0.0.1/albumora/thumbs/p1_288.jpg"));

    const albumora::Entry& second = feed->entries().at(1);
    ASSERT_TRUE(second.summary.has_value()) << "an empty summary is still a summary";
    EXPECT_TRUE(second.summary->isEmpty());
    EXPECT_TRUE(second.publishedText().isEmpty());
    EXPECT_EQ(second.photoFeedUrl(),
        QStringLiteral("http://127.0.0.1/albumora/feeds/users/ann%40albumora.test/albums/a1/photos"));
    EXPECT_EQ(second.mediaGroup.contents.at(0).width, 0);

    const albumora::Entry& third = feed->entries().at(2);
    // A missing summary is an empty optional, unlike the second entry's summary, which is present
    // but holds no text. Readers of an entry can rely on that difference.
    EXPECT_FALSE(third.summary.has_value());
    EXPECT_FALSE(third.published.isValid());
    EXPECT_TRUE(third.mediaGroup.contents.isEmpty());
}

TEST(AlbumoraFeed, RefusesWhatIsNoAlbumoraFeed)
{
    // Each body fails for its own reason. The cut-off one already holds a complete entry, so a
    // parser may not return what it read before the error. The last one is well-formed and in the
    // right namespace, so only its document type with the entity can be the ground for refusal.
    const std::vector<QByteArray> bodies {
        QByteArray(),
        "<html>\n<body>Service unavailable</body></html>",
        "<feed><entry><id>p1</id></entry></feed>", // no feed namespace
        "<feed xmlns=\"urn:sim:albumora\"><entry><id>p1</id></entry>", // cut off
        QByteArray("<?xml version=\"1.0\"?><!DOCTYPE feed [<!ENTITY a \"aaaaaaaaaa\">]>")
            + "<feed xmlns=\"urn:sim:albumora\"><entry><id>&a;</id></entry></feed>",
    };
    for (const QByteArray& body : bodies)
        EXPECT_FALSE(Feed::fromXml(body).has_value()) << body.constData();
    // A bare root element is still a feed. Its total of -1 means that none was stated, which keeps
    // it apart from a stated total of 0.
    const std::optional<Feed> empty = Feed::fromXml("<feed xmlns=\"urn:sim:albumora\"/>");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->entries().isEmpty());
    EXPECT_EQ(empty->totalResults(), -1);
}

// Scheme and host both count. The host must match as a whole: a longer name that merely begins
// with the loopback digits is another machine, and the loopback host does not help an ftp address.
TEST(AlbumoraService, CredentialsGoOnlyOverHttpsOrToThisMachine)
{
    EXPECT_TRUE(Service::mayCarryCredentials(QUrl(QStringLiteral("https://feeds.example/a"))));
    EXPECT_TRUE(Service::mayCarryCredentials(QUrl(QStringLiteral("http://127.0.0.1:8080/a"))));
    EXPECT_TRUE(Service::mayCarryCredentials(QUrl(QStringLiteral("http://[::1]/a"))));
    EXPECT_TRUE(Service::mayCarryCredentials(QUrl(QStringLiteral("http://localhost/a"))));
    EXPECT_FALSE(Service::mayCarryCredentials(QUrl(QStringLiteral("http://feeds.example/a"))));
    EXPECT_FALSE(Service::mayCarryCredentials(QUrl(QStringLiteral("http://127.0.0.1.example/a"))));
    EXPECT_FALSE(Service::mayCarryCredentials(QUrl(QStringLiteral("ftp://127.0.0.1/a"))));

    // Refused before anything is sent: the address is not even looked up.
    Service service;
    const Outcome outcome = fetch(service, QUrl(QStringLiteral("http://feeds.example/albumora/feeds/users/x/albums")),
        Credentials { kAnn, kAnnPassword });
    // The refusal takes the ordinary route through the error handler, once, so a caller needs no
    // separate path for it.
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->localizedDescription(), QVContract::kErrorCannotConnectToSite);
}

// Googletest builds a new fixture object for each test, so the request log, the site's visits and
// the kept answers all start empty. The exact log sizes and cachedAnswerCount() below depend on
// that.
class AlbumoraServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mSite.install(mSimulator, qvtest::fixturesDir() + QStringLiteral("/media"));
        // A fatal failure here makes googletest skip the test body, so no test runs against a
        // simulator that did not start.
        ASSERT_TRUE(mSimulator.start());
        mService.setUserAgent(QStringLiteral("AlbumoraPlugin"));
        // With this on, an earlier answer can influence a later fetch in the same test. A test
        // that needs independent fetches calls clearCache() between them.
        mService.setServiceShouldCacheDatedData(true);
    }

    QString base() const { return AlbumoraSite::feedBase(mSimulator); }
    QUrl albums(const QString& user) const { return albumora::Query::albumListFeedUrl(base(), user); }

    // Members are destroyed in reverse order: the service goes first, then the simulator it talks
    // to, and last the site installed in that simulator. Keep this order when adding members.
    AlbumoraSite mSite;
    qvsim::SiteSimulator mSimulator;
    Service mService;
};

TEST_F(AlbumoraServiceTest, AnAccountSeesAllItsAlbumsAndOthersThePublicOnes)
{
    const Outcome own = fetch(mService, albums(kAnn), Credentials { kAnn, kAnnPassword });
    ASSERT_TRUE(own.feed.has_value());
    EXPECT_EQ(
        entryIds(*own.feed), (QStringList { QStringLiteral("ann1"), QStringLiteral("ann2"), QStringLiteral("ann3") }));
    EXPECT_EQ(own.feed->entries().at(0).photoFeedUrl(),
        AlbumoraSite::photoFeedUrl(mSimulator.baseUrl(), kAnn, QStringLiteral("ann1")));

    // The same address as before, now without credentials. Only the missing ann3 tells the answers
    // apart, so a service that reused the first login or the first feed would show three entries
    // here.
    const Outcome anonymous = fetch(mService, albums(kAnn));
    ASSERT_TRUE(anonymous.feed.has_value());
    EXPECT_EQ(entryIds(*anonymous.feed), (QStringList { QStringLiteral("ann1"), QStringLiteral("ann2") }));

    const QList<AlbumoraSite::Visit> visits = mSite.visits();
    ASSERT_EQ(visits.size(), 2);
    EXPECT_EQ(visits.at(0).account, kAnn);
    EXPECT_TRUE(visits.at(1).account.isEmpty());
    const QList<qvsim::LogEntry> log = mSimulator.requests();
    // Two fetches, two requests: the credentials go out with the first request and not only after
    // a refused attempt without them, which would add a log entry.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).userAgent, QByteArray("AlbumoraPlugin"));
    EXPECT_TRUE(log.at(0).target.endsWith("/feeds/users/ann%40albumora.test/albums")) << log.at(0).target.constData();
    EXPECT_TRUE(log.at(0).hasAuthorization);
    EXPECT_FALSE(log.at(1).hasAuthorization);
}

TEST_F(AlbumoraServiceTest, EachFailureOfTheSiteHasItsText)
{
    // Starting and stopping a second simulator yields the address of a port that was just free and
    // now has no listener. The address is taken while it still runs.
    qvsim::SiteSimulator closed;
    ASSERT_TRUE(closed.start());
    const QUrl closedUrl = closed.url(QStringLiteral("/albumora/feeds/users/x/albums"));
    closed.stop();

    const QString flakyAlbum = QStringLiteral("/albumora/feeds/users/flaky@albumora.test/albums/flaky2/photos");
    // One row of the table. A row without a fault gets the site's own answer, or none where the
    // address leads nowhere.
    struct Case {
        const char* name;
        QUrl url;
        Credentials credentials;
        std::optional<qvsim::Fault> fault;
        QString expected;
    };
    const std::vector<Case> cases {
        { "wrong password", albums(kAnn), { kAnn, QStringLiteral("nope") }, {}, albumora::kBadAuthentication },
        { "nobody's credentials", albums(kAnn), { QStringLiteral("eve@albumora.test"), QStringLiteral("x") }, {},
            albumora::kBadAuthentication },
        { "unknown user", albums(QStringLiteral("nobody@albumora.test")), {}, {},
            QVContract::kErrorCannotConnectToSite },
        { "album that fails", QUrl(mSimulator.baseUrl() + flakyAlbum), {}, {}, QVContract::kErrorCannotConnectToSite },
        { "web page", albums(kAnn), {}, qvsim::Fault::htmlPage(), QVContract::kErrorSiteSentWebPage },
        { "short body", albums(kAnn), {}, qvsim::Fault::shortBodyAfter(100), QVContract::kErrorTimedOut },
        { "no address", QUrl(), {}, {}, QVContract::kErrorNoResultsFound },
        { "closed port", closedUrl, {}, {}, QVContract::kErrorCantConnectToHost },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults and kept answers outlive a fetch, so both are cleared for each row. Rows can then
        // be added or reordered without one deciding the result of the next.
        mSimulator.clearFaults();
        if (c.fault)
            mSimulator.setFault(QStringLiteral("/albumora/feeds/users/") + kAnn + QStringLiteral("/albums"), *c.fault);
        mService.clearCache();
        const Outcome outcome = fetch(mService, c.url, c.credentials);
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->localizedDescription(), c.expected);
        // Only refused credentials carry 401. The other rows, from a broken album to a closed
        // port, share -1 and differ by text alone.
        if (c.expected == albumora::kBadAuthentication)
            EXPECT_EQ(outcome.error->code(), 401);
        else
            EXPECT_EQ(outcome.error->code(), -1);
    }
}

TEST_F(AlbumoraServiceTest, DatedAnswersAreKeptForTheirOwnAccountOnly)
{
    const Credentials ann { kAnn, kAnnPassword };
    const Outcome first = fetch(mService, albums(kAnn), ann);
    ASSERT_TRUE(first.feed.has_value());
    // The number of albums serves as the mark of the reader: 3 means the account's own feed, 2 the
    // public one. A mixed-up kept answer would show as the wrong number.
    EXPECT_EQ(first.feed->entries().size(), 3);

    // Nobody else has an answer kept: the anonymous fetch asks without a date and gets the public albums.
    const Outcome stranger = fetch(mService, albums(kAnn));
    ASSERT_TRUE(stranger.feed.has_value());
    EXPECT_EQ(stranger.feed->entries().size(), 2);
    // A wrong password is somebody else too, and the site refuses it before any date is looked at.
    const Outcome wrong = fetch(mService, albums(kAnn), Credentials { kAnn, QStringLiteral("pw-bob") });
    ASSERT_TRUE(wrong.error.has_value());
    EXPECT_EQ(wrong.error->localizedDescription(), albumora::kBadAuthentication);

    // Each reader again: the site answers 304 to both, and each gets its own kept feed.
    const Outcome again = fetch(mService, albums(kAnn), ann);
    const Outcome strangerAgain = fetch(mService, albums(kAnn));
    ASSERT_TRUE(again.feed.has_value());
    ASSERT_TRUE(strangerAgain.feed.has_value());
    EXPECT_EQ(again.feed->entries().size(), 3);
    EXPECT_EQ(strangerAgain.feed->entries().size(), 2);

    const QList<qvsim::LogEntry> log = mSimulator.requests();
    // Each fetch waits for its answer before the next begins, so log positions follow the order of
    // the calls: 200, 200, 401, then 304 twice.
    ASSERT_EQ(log.size(), 5);
    EXPECT_TRUE(log.at(0).ifModifiedSince.isEmpty());
    EXPECT_EQ(log.at(0).status, 200);
    EXPECT_TRUE(log.at(1).ifModifiedSince.isEmpty()) << "another reader must not ask with ann's date";
    EXPECT_EQ(log.at(1).status, 200);
    EXPECT_TRUE(log.at(2).ifModifiedSince.isEmpty());
    EXPECT_EQ(log.at(2).status, 401);
    EXPECT_FALSE(log.at(3).ifModifiedSince.isEmpty());
    // A 304 answer has no body, so the three entries seen in `again` can only have come from the
    // kept feed.
    EXPECT_EQ(log.at(3).status, 304);
    EXPECT_FALSE(log.at(4).ifModifiedSince.isEmpty());
    EXPECT_EQ(log.at(4).status, 304);
    // One kept answer for the account and one for the anonymous reader. The refused login left
    // nothing behind.
    EXPECT_EQ(mService.cachedAnswerCount(), 2);

    // Switched off, nothing is asked with a date.
    mService.setServiceShouldCacheDatedData(false);
    // Emptying the log makes at(0) the request of the next fetch.
    mSimulator.clearRequests();
    ASSERT_TRUE(fetch(mService, albums(kAnn), ann).feed.has_value());
    EXPECT_TRUE(mSimulator.requests().at(0).ifModifiedSince.isEmpty());
}

TEST_F(AlbumoraServiceTest, CredentialsDoNotFollowARedirectToAnotherOrigin)
{
    // Another port is another origin. This server answers any path with a valid empty feed, so
    // following the redirect would succeed, and the error expected below must come from the
    // service declining to follow it with credentials.
    qvsim::SiteSimulator elsewhere;
    elsewhere.addPrefixRoute(QStringLiteral("/"),
        [](const qvsim::Request&) { return qvsim::Response::xml("<feed xmlns=\"urn:sim:albumora\"/>"); });
    ASSERT_TRUE(elsewhere.start());
    mSimulator.setFault(QStringLiteral("/albumora/feeds/users/") + kAnn + QStringLiteral("/albums"),
        qvsim::Fault::redirect(elsewhere.url(QStringLiteral("/steal")).toString().toUtf8()));

    const Outcome outcome = fetch(mService, albums(kAnn), Credentials { kAnn, kAnnPassword });
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.error.has_value());
    for (const qvsim::LogEntry& entry : elsewhere.requests())
        EXPECT_FALSE(entry.hasAuthorization) << entry.target.constData();

    // Without credentials the same redirect is simply followed.
    mSimulator.setFault(QStringLiteral("/albumora/feeds/users/") + kAnn + QStringLiteral("/albums"),
        qvsim::Fault::redirect(elsewhere.url(QStringLiteral("/public")).toString().toUtf8()));
    const Outcome anonymous = fetch(mService, albums(kAnn));
    ASSERT_TRUE(anonymous.feed.has_value());
}

TEST_F(AlbumoraServiceTest, ACancelledFetchNeverAnswers)
{
    // The fixed seed repeats the same series of waits in each run, though how far a fetch gets
    // during a wait still depends on timing.
    QRandomGenerator random(20240601);
    int answeredBeforeCancel = 0;
    for (int round = 0; round < 150; ++round) {
        // The counters are held by the handlers too, so an answer from an earlier round would
        // still find them alive. `calls` counts every answer, `late` only those after the cancel.
        auto calls = std::make_shared<int>(0);
        auto cancelled = std::make_shared<bool>(false);
        auto late = std::make_shared<int>(0);
        const auto count = [calls, cancelled, late] {
            ++*calls;
            if (*cancelled)
                ++*late;
        };
        const Ticket ticket = mService.fetchFeed(
            albums(QStringLiteral("bob@albumora.test")), {}, [count](const Ticket&, const Feed&) { count(); },
            [count](const Ticket&, const QVError&) { count(); });
        // From 0 to 39 passes of the event loop, so that the cancel meets the fetch at different
        // stages. With 0 it comes before this loop has handled a single event.
        const int spins = int(random.bounded(40));
        for (int i = 0; i < spins; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ticket.cancel();
        *cancelled = true;
        EXPECT_TRUE(ticket.isCancelled());
        answeredBeforeCancel += *calls;
        // Gives an answer that was already queued at the cancel the chance to be delivered, which
        // is what would raise `late`.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        ASSERT_EQ(*late, 0) << "round " << round;
        ASSERT_LE(*calls, 1);
    }
    // At least one request must have reached the site. Had each round been cancelled before
    // sending, the checks above would have passed without testing anything.
    ASSERT_TRUE(mSimulator.waitForRequests(1));
    // The share of early answers varies with the machine's speed, so it is reported and not
    // checked.
    SUCCEED() << answeredBeforeCancel << " of 150 answered before their cancel";
}

} // namespace
