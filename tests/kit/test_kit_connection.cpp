// The connection handler against the loopback site simulator: bodies, web-page refusals and the contract's
// error texts for every transport fault, on a worker thread as the data pool runs it.

#include "kit/KitTestHarness.h"
#include "support/QuietWait.h"
#include "support/TestUtil.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVConnectionHandler.h"
#include "plugins/kit/QVKitTransport.h"
#include "tools/sitesim/SiteSimulator.h"

#include <gtest/gtest.h>

using kittest::RecordingConnectionDelegate;
using kittest::WorkerThread;
using qvsim::Fault;
using qvsim::Response;
using qvsim::SiteSimulator;

namespace {

const QByteArray kFeed = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>t</title>"
                         "<item><guid>cw-1</guid></item></channel></rss>\n";

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVKitTransport::setTransferTimeoutMs(2000);
        QVKitTransport::setMaximumFeedSize(qint64(32) * 1024 * 1024);
        sim.addRoute(QStringLiteral("/feed"), [](const qvsim::Request&) { return Response::xml(kFeed); });
        sim.addRoute(QStringLiteral("/other"), [](const qvsim::Request&) { return Response::xml("<rss/>"); });
        ASSERT_TRUE(sim.start());
    }
    void TearDown() override { QVKitTransport::setTransferTimeoutMs(60000); }

    // Starts one fetch on the worker and waits for its single outcome.
    std::shared_ptr<RecordingConnectionDelegate> fetch(const QString& url)
    {
        auto delegate = std::make_shared<RecordingConnectionDelegate>();
        worker.post([h = handler, url, delegate] { h->handleConnectionRequestForURLStringDelegate(url, delegate); });
        EXPECT_TRUE(qvtest::waitUntil([&] { return delegate->callbackCount() > 0; })) << url.toStdString();
        return delegate;
    }
    QString feedUrl() const { return sim.url(QStringLiteral("/feed")).toString(); }

    SiteSimulator sim;
    WorkerThread worker;
    std::shared_ptr<QVConnectionHandler> handler = std::make_shared<QVConnectionHandler>();
};

TEST_F(ConnectionTest, deliversTheBodyOnTheFetchingThreadWithTheKitsUserAgent)
{
    const auto delegate = fetch(feedUrl());
    ASSERT_TRUE(delegate->hasBody()) << delegate->error().localizedDescription().toStdString();
    EXPECT_EQ(delegate->body(), kFeed);
    EXPECT_EQ(delegate->thread(), worker.thread());
    ASSERT_TRUE(sim.waitForRequests(1));
    const qvsim::LogEntry entry = sim.requests().first();
    EXPECT_EQ(entry.userAgent, QByteArray("ZeRaruDadudAdu/0.1"));
    EXPECT_EQ(entry.target, QByteArray("/feed"));

    // The same handler serves the next queueing, here from another worker.
    WorkerThread other;
    auto second = std::make_shared<RecordingConnectionDelegate>();
    other.post([h = handler, url = feedUrl(), second] { h->handleConnectionRequestForURLStringDelegate(url, second); });
    ASSERT_TRUE(qvtest::waitUntil([&] { return second->callbackCount() > 0; }));
    EXPECT_TRUE(second->hasBody());
    EXPECT_EQ(second->thread(), other.thread());
    EXPECT_EQ(delegate->callbackCount(), 1);
}

TEST_F(ConnectionTest, everyFaultReachesTheDelegateAsTheContractsText)
{
    const QString cannotConnect = QVContract::kErrorCannotConnectToSite;
    const QString timedOut = QVContract::kErrorTimedOut;
    struct Case {
        const char* name;
        Fault fault;
        QString text;
    };
    const Case cases[] = {
        { "short web page", Fault::shortHtml(), QVContract::kErrorSiteSentWebPage },
        { "status 503", Fault::statusCode(503), cannotConnect },
        { "status 404", Fault::statusCode(404), cannotConnect },
        { "body cut short", Fault::shortBodyAfter(20), timedOut },
        { "connection reset", Fault::refuse(), timedOut },
        { "server hangs", Fault::hang(), timedOut },
        { "body over the feed limit", Fault::hugeBody(qint64(4) * 1024 * 1024), cannotConnect },
    };
    QVKitTransport::setMaximumFeedSize(qint64(1024) * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sticky: Qt sends a request again once when the connection drops before any answer.
        sim.setFault(QStringLiteral("/feed"), c.fault, SiteSimulator::kSticky);
        const auto delegate = fetch(feedUrl());
        EXPECT_FALSE(delegate->hasBody());
        EXPECT_EQ(delegate->error().localizedDescription(), c.text);
        EXPECT_EQ(delegate->error().code(), -1);
        if (c.fault.kind != Fault::Kind::Hang) { // the transport's own "timed out" keeps the transport's domain
            EXPECT_EQ(delegate->error().domain(), c.text);
        }
        // Exactly one outcome, even when the transport reports more afterwards.
        EXPECT_TRUE(
            qvtest::staysTrueFor([&] { return delegate->callbackCount() == 1; }, std::chrono::milliseconds(100)))
            << delegate->callbackCount() << " outcomes";
        sim.clearFaults();
    }
}

TEST_F(ConnectionTest, aFeedTricklingPastItsDeadlineTimesOut)
{
    // A byte every 100 ms keeps the connection busy for seconds: the transfer time-out (silence only) never comes,
    // the feed's deadline does.
    QVKitTransport::setFeedDeadlineMs(500);
    sim.setFault(QStringLiteral("/feed"), Fault::slow(1, 100), SiteSimulator::kSticky);
    const auto delegate = fetch(feedUrl());
    EXPECT_FALSE(delegate->hasBody());
    EXPECT_EQ(delegate->error().localizedDescription(), QVContract::kErrorTimedOut);
    EXPECT_EQ(delegate->error().code(), -1);
    sim.clearFaults();
    // A feed within the deadline is whole.
    EXPECT_EQ(fetch(feedUrl())->body(), kFeed);
    QVKitTransport::setFeedDeadlineMs(0);
}

TEST_F(ConnectionTest, aLongWebPageIsHandedOverForTheDelegatesOwnCheck)
{
    sim.setFault(QStringLiteral("/feed"), Fault::htmlPage());
    const auto delegate = fetch(feedUrl());
    ASSERT_TRUE(delegate->hasBody());
    EXPECT_GT(delegate->body().size(), 200);
    EXPECT_TRUE(checkforHTMLData(delegate->body()));
}

TEST_F(ConnectionTest, feedsWithoutAnAnnouncedLengthAreWhole)
{
    for (const Fault& fault : { Fault::withoutLength(), Fault::chunkedBody() }) {
        sim.setFault(QStringLiteral("/feed"), fault);
        const auto delegate = fetch(feedUrl());
        ASSERT_TRUE(delegate->hasBody()) << fault.describe().toStdString();
        EXPECT_EQ(delegate->body(), kFeed);
    }
}

TEST_F(ConnectionTest, redirectsAreFollowed)
{
    sim.setFault(QStringLiteral("/other"), Fault::redirect(sim.url(QStringLiteral("/feed")).toEncoded()));
    const auto delegate = fetch(sim.url(QStringLiteral("/other")).toString());
    ASSERT_TRUE(delegate->hasBody());
    EXPECT_EQ(delegate->body(), kFeed);
}

TEST_F(ConnectionTest, malformedAddressesAreNoResults)
{
    const QString addresses[] = {
        sim.baseUrl() + QStringLiteral("/feed?search=two words"),
        QStringLiteral("ftp://127.0.0.1/feed"),
        QStringLiteral("file:///etc/passwd"),
        QString(),
        QStringLiteral("http:///nohost"),
    };
    for (const QString& address : addresses) {
        const auto delegate = fetch(address);
        EXPECT_EQ(delegate->error().localizedDescription(), QVContract::kErrorNoResultsFound) << address.toStdString();
        EXPECT_EQ(delegate->error().code(), -1);
    }
    EXPECT_EQ(sim.requestCount(), 0);
}

TEST_F(ConnectionTest, aClosedPortIsCantConnectToHost)
{
    SiteSimulator closed;
    ASSERT_TRUE(closed.start());
    const QString url = closed.url(QStringLiteral("/feed")).toString();
    closed.stop();
    const auto delegate = fetch(url);
    EXPECT_EQ(delegate->error().localizedDescription(), QStringLiteral(u"can\u2019t connect to host"));
    EXPECT_EQ(delegate->error().code(), -1);
}

TEST_F(ConnectionTest, cancellingStopsForGood)
{
    // Cancel at varying moments of a trickling answer: never a callback, and the handler fetches nothing more.
    sim.addRoute(QStringLiteral("/slow"), [](const qvsim::Request&) { return Response::generated(4096, 7); });
    sim.setFault(QStringLiteral("/slow"), Fault::slow(256, 2), SiteSimulator::kSticky);
    for (int round = 0; round < 40; ++round) {
        auto fresh = std::make_shared<QVConnectionHandler>();
        auto delegate = std::make_shared<RecordingConnectionDelegate>();
        const QString url = sim.url(QStringLiteral("/slow")).toString();
        const int before = sim.requestCount();
        worker.post([fresh, url, delegate] { fresh->handleConnectionRequestForURLStringDelegate(url, delegate); });
        // Another moment of the answer each round: at once, or once the site has sent that much of it.
        if (const qint64 sent = qint64(round % 8) * 512; sent > 0) {
            qvtest::waitUntil(
                [&] {
                    const QList<qvsim::LogEntry> log = sim.requests();
                    return log.size() > before && log.at(before).bodyBytesSent >= sent;
                },
                std::chrono::seconds(5));
        }
        fresh->cancelConnection();
        const int seen = delegate->callbackCount(); // a fetch may finish before the cancel comes
        worker.runAndWait(
            [fresh, url, delegate] { fresh->handleConnectionRequestForURLStringDelegate(url, delegate); });
        EXPECT_TRUE(qvtest::staysTrueFor(
            [&] { return delegate->callbackCount() == seen; }, std::chrono::milliseconds(seen ? 5 : 40)))
            << "round " << round << ": " << delegate->callbackCount() << " callbacks, " << seen << " before";
    }
    // Every fetch that reached the server was the first of its handler.
    EXPECT_LE(sim.requestCount(), 40);
}

} // namespace
