#include "core/QVRequest.h"
#include "core/contract/QVError.h"
#include "core/contract/QVPluginContract.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace QVContract;

TEST(Contract, ErrorTextsAreByteExact)
{
    struct Case {
        const QString& text;
        QByteArray utf8;
    };
    // Comparing UTF-8 bytes tells similar characters apart: the curly apostrophe is three bytes
    // where an ASCII one is a single byte.
    const Case cases[] = {
        { kErrorTimedOut, "timed out" },
        { kErrorCannotConnectToSite, "Cannot connect to the site" },
        { kErrorSiteSentWebPage, "The site answered with a web page" },
        { kErrorNoInternetConnection, "no Internet connection" },
        { kErrorCantConnectToHost, "can\xE2\x80\x99t connect to host" }, // U+2019, not an ASCII apostrophe
        { kErrorNoResultsFound, "No Results Found" },
        { kErrorNoItemsFound, "No Items Found" },
        { kErrorInvalidUser, "Invalid User" },
        { kErrorCannotWriteFile, "Cannot write file" },
        { kErrorCannotOpenFile, "Cannot open file" },
        { kErrorURLNotFound, "URL Not Found" },
        { kErrorDownloadFileNotFound, "Download File Not Found" },
        { kErrorResultCount, "Number of items required either exceeds or not specified" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text.toUtf8(), c.utf8);
}

TEST(Contract, PluginErrorCarriesTextAsDomainAndDescription)
{
    const QVError e = QVError::pluginError(kErrorNoResultsFound);
    EXPECT_EQ(e.domain(), kErrorNoResultsFound);
    EXPECT_EQ(e.localizedDescription(), kErrorNoResultsFound);
    EXPECT_EQ(e.code(), -1);
    EXPECT_TRUE(e.hasDescription(QStringLiteral("No Results Found")));
    EXPECT_FALSE(e.hasDescription(QStringLiteral("no results found"))); // compared case-sensitively
}

namespace {

// Its progress of 0.25 differs from the runner's 1.0 and from the 0.0 of an unbound request, so a
// test can tell where a value came from.
class CountingDelegate : public QVPluginDelegate {
public:
    std::atomic<int> cancels { 0 }, pauses { 0 }, resumes { 0 };
    // Holds a share of the dictionary, so it has to be reset before a test can see the dictionary
    // released.
    QVRequestInfoPtr info;
    void setRequestInfo(const QVRequestInfoPtr& requestInfo) override { info = requestInfo; }
    void pauseRequest() override { ++pauses; }
    void resumeRequest() override { ++resumes; }
    void cancelRequest() override { ++cancels; }
    void executeRequest() override { }
    void unexecuteRequest() override { }
    double progressOfTheRequest() override { return 0.25; }
};

// Implements only the running part of the protocol and has nothing to pause, resume or cancel.
class Runner : public QVRequestProtocol {
public:
    void executeRequest() override { }
    void unexecuteRequest() override { }
    double progressOfTheRequest() override { return 1.0; }
};

} // namespace

TEST(Request, UnboundRequestIsEmptyWithZeroProgress)
{
    QVRequest request;
    EXPECT_EQ(request.requestType(), 0);
    EXPECT_EQ(request.delegate(), nullptr);
    EXPECT_EQ(request.requestInfo(), nullptr);
    EXPECT_EQ(request.progressOfTheRequest(), 0.0);
    request.cancelRequest(); // no delegate: nothing happens
}

TEST(Request, ForwardsToItsDelegateAndKeepsTheSameDictionary)
{
    QVRequest request;
    auto delegate = std::make_shared<CountingDelegate>();
    request.setDelegate(delegate);
    auto info = std::make_shared<QVRequestInfo>();
    request.setRequestInfo(info);
    // Setting the same dictionary again must keep it, not release it as the old one.
    request.setRequestInfo(info);
    EXPECT_EQ(request.requestInfo().get(), info.get());

    // Builder and delegate share one dictionary: a page counter the delegate writes is seen by the builder.
    delegate->setRequestInfo(request.requestInfo());
    delegate->info->setValue(kPageNumberKey, 2);
    EXPECT_EQ(info->value(kPageNumberKey).toInt(), 2);

    request.pauseRequest();
    request.resumeRequest();
    request.cancelRequest();
    EXPECT_EQ(delegate->pauses, 1);
    EXPECT_EQ(delegate->resumes, 1);
    EXPECT_EQ(delegate->cancels, 1);
    EXPECT_DOUBLE_EQ(request.progressOfTheRequest(), 0.25);

    // A new dictionary releases the old one.
    std::weak_ptr<QVRequestInfo> old = info;
    // The test's and the delegate's references go first; the request then holds the last one, so
    // the weak pointer expires only if the request lets go.
    info.reset();
    delegate->info.reset();
    request.setRequestInfo(std::make_shared<QVRequestInfo>());
    EXPECT_TRUE(old.expired());
}

TEST(Request, RunnerWithoutPluginDelegateOnlyRuns)
{
    QVRequest request;
    request.setRunner(std::make_shared<Runner>());
    // A runner is no plugin delegate, so this stays null and the cancel below has nobody to reach,
    // while progress still comes from the runner.
    EXPECT_EQ(request.pluginDelegate(), nullptr);
    request.cancelRequest();
    EXPECT_EQ(request.progressOfTheRequest(), 1.0);
}

TEST(Request, QueuedFlagRefusesASecondQueueing)
{
    QVRequest request;
    EXPECT_TRUE(request.markQueued());
    // Only the change from not queued to queued answers true, so of two attempts to queue one
    // request the second is turned away until the flag is cleared.
    EXPECT_FALSE(request.markQueued());
    request.clearQueued();
    EXPECT_TRUE(request.markQueued());
}
