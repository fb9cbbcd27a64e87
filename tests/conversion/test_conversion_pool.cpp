/*
 * Sends conversion requests through QVConversion and checks what comes back: each request carries
 * a source path and a recording delegate, goes in through addConversionRequestToThreadPool, and
 * ends as a delegate call that the test polls for. The fixture gives every test its own controller
 * and folder, but the encoder path is program-wide, so a test that points it at a script relies on
 * TearDown to put it back. The last two tests use no fixture, because one works on the strategy
 * alone and the other on the program's shared controller.
 */
#include "core/QVConversion.h"
#include "core/QVExternalTool.h"
#include "core/ThreadPool/QVConfigStrategy.h"
#include "core/ThreadPool/QVThread.h"
#include "core/ThreadPool/QVThreadPool.h"
#include "platform/PropertyList.h"

#include "conversion/ConversionTestKit.h"
#include "support/TestUtil.h"
#include "thumbnails/TestMedia.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using convkit::RecordingDelegate;

namespace {

class ConversionPool : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Shutdown comes first: the controller refuses new requests from then on, so the encoder
        // path is not put back while it still takes work.
        mController.shutdown();
        QVExternalTool::setFfmpegPath({});
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Source and destination are the same path, as the output name is made from the destination
    // with its extension replaced: clip.flv at quality 0 gives clip.mp4 beside it.
    QVRequestPtr request(const QString& source, const std::shared_ptr<RecordingDelegate>& delegate)
    {
        auto r = std::make_shared<QVRequest>();
        r->setRequestInfo(convkit::conversionInfo(source, source, 0, delegate));
        return r;
    }

    // Every worker has let go of its requests (the pool drops a request once it reports 1.0).
    bool poolDrained()
    {
        const auto pool = mController.conversionThreadPool();
        // The queue is read before the workers, the direction in which a request moves, so one
        // handed over between the two reads can still be seen at its worker.
        if (pool->queuedRequestCount() != 0)
            return false;
        for (const auto& worker : pool->threads())
            if (worker->requestsBeingProcessed() != 0)
                return false;
        return true;
    }

    // Members are destroyed in reverse order, so the controller goes before the folder its
    // conversions read and write.
    QTemporaryDir mDir;
    QVConversion mController;
};

} // namespace

TEST_F(ConversionPool, ARealFlvConvertsOnThePoolsOneWorker)
{
    QString error;
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::makeFlv(flv, 2.0, &error)) << error.toStdString();
    auto delegate = std::make_shared<RecordingDelegate>();
    EXPECT_FALSE(mController.hasConversionThreadPool()) << "made on the first conversion";

    const QVRequestPtr r = request(flv, delegate);
    ASSERT_TRUE(mController.addConversionRequestToThreadPool(r));

    // The request was built with neither a type nor a delegate, so both values were put there by
    // the add call.
    EXPECT_EQ(r->requestType(), 5);
    EXPECT_NE(r->delegate(), nullptr) << "a conversion proxy runs it";
    // calls() counts successes and errors alike, so a failed conversion ends the wait at once and
    // shows up in the next check rather than as a timeout.
    ASSERT_TRUE(qvtest::waitUntil([&] { return delegate->calls() == 1; }, std::chrono::seconds(60)));
    const QString mp4 = path(QStringLiteral("clip.mp4"));
    EXPECT_EQ(delegate->ended(), std::vector<QString> { mp4 });
    const std::optional<double> seconds = QVExternalTool::duration(mp4);
    ASSERT_TRUE(seconds.has_value()) << "the result plays";
    // The clip was made 2.0 seconds long; anything from 1.75 to 2.25 passes, since a re-encoded
    // file need not keep the exact length.
    EXPECT_NEAR(*seconds, 2.0, 0.25);

    const auto pool = mController.conversionThreadPool();
    ASSERT_EQ(pool->threadCount(), 1u);
    EXPECT_EQ(delegate->threads().front(), pool->threads().front()->thread()) << "told on the pool's worker";
    // The delegate may hear of the result before the worker has dropped the request, so this needs
    // a wait of its own.
    EXPECT_TRUE(qvtest::waitUntil([&] { return poolDrained(); }));
}

TEST_F(ConversionPool, ConversionsRunOneAtATimeAndAreNeverPreempted)
{
    // Each conversion takes a while and notes when two overlap.
    const QString running = path(QStringLiteral("running"));
    const QString overlaps = path(QStringLiteral("overlaps"));
    // Each run looks for the marker file, notes an overlap if another run has left it there, then
    // holds it for 0.3 seconds. Both paths go into a single arg() call, so a percent sign in the
    // first cannot be taken for a place marker by the second.
    const QString encoder = convkit::writeFakeEncoder(path(QStringLiteral("enc.sh")),
        QStringLiteral("[ -e '%1' ] && echo overlap >> '%2'\n: > '%1'\nsleep 0.3\nrm -f '%1'\ncp \"$2\" \"$3\"")
            .arg(running, overlaps));
    QVExternalTool::setFfmpegPath(encoder);

    std::vector<std::shared_ptr<RecordingDelegate>> delegates;
    for (int i = 0; i < 3; ++i) {
        const QString flv = path(QStringLiteral("video%1.flv").arg(i));
        ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));
        delegates.push_back(std::make_shared<RecordingDelegate>());
        // The requests are added without waiting in between, so that later ones arrive while an
        // earlier one may still be running.
        ASSERT_TRUE(mController.addConversionRequestToThreadPool(request(flv, delegates.back())));
    }
    mController.onIdleEvent(); // rebalancing never adds a second converter

    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(qvtest::waitUntil([&] { return delegates[i]->calls() == 1; }, std::chrono::seconds(30))) << i;
        EXPECT_EQ(delegates[i]->ended(), std::vector<QString> { path(QStringLiteral("video%1.mp4").arg(i)) });
        EXPECT_TRUE(delegates[i]->errors().empty());
    }
    // Only the script creates this file, so its absence means that no run found another's marker.
    EXPECT_FALSE(QFileInfo::exists(overlaps));
    EXPECT_EQ(mController.conversionThreadPool()->threadCount(), 1u);
}

TEST_F(ConversionPool, AMissingEncoderEndsTheRequestWithAnError)
{
    QVExternalTool::setFfmpegPath(path(QStringLiteral("no-such-encoder")));
    const QString flv = path(QStringLiteral("clip.flv"));
    // Three bytes are enough, as the encoder cannot start and nothing reads the content.
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));
    auto delegate = std::make_shared<RecordingDelegate>();

    ASSERT_TRUE(mController.addConversionRequestToThreadPool(request(flv, delegate)));

    ASSERT_TRUE(qvtest::waitUntil([&] { return delegate->calls() == 1; }));
    ASSERT_EQ(delegate->errors().size(), 1u);
    EXPECT_EQ(delegate->errors().front().localizedDescription(), QStringLiteral("Cannot Convert"));
    EXPECT_TRUE(qvtest::waitUntil([&] { return poolDrained(); })) << "the worker is free for the next one";
}

TEST_F(ConversionPool, RefusedRequestsAreReportedNotLeftWaiting)
{
    const QString flv = path(QStringLiteral("clip.flv"));
    ASSERT_TRUE(testmedia::writeBytes(flv, QByteArrayLiteral("flv")));
    // Neither a null request nor one without request info has a delegate to tell, so the return
    // value is the only sign of refusal.
    EXPECT_FALSE(mController.addConversionRequestToThreadPool(nullptr));
    EXPECT_FALSE(mController.addConversionRequestToThreadPool(std::make_shared<QVRequest>()));

    mController.conversionThreadPool();
    mController.shutdown();
    auto delegate = std::make_shared<RecordingDelegate>();
    EXPECT_FALSE(mController.addConversionRequestToThreadPool(request(flv, delegate)));
    // There is no wait here: the error has to be recorded by the time the add call returns,
    // because no worker is left to deliver it later.
    ASSERT_EQ(delegate->errors().size(), 1u);
    EXPECT_EQ(delegate->errors().front().localizedDescription(), QStringLiteral("Cannot Convert"));
    EXPECT_TRUE(QFileInfo::exists(flv));
}

TEST(ConversionStrategy, TheShippedStrategyHoldsOneConversionAndPreEmptionIsAlwaysOff)
{
    const QVConfigStrategy shipped = QVConversion::conversionStrategy();
    EXPECT_EQ(shipped.maxRequestPerThread(), 1);
    EXPECT_FALSE(shipped.canExistingReqBePreempted());

    // Even a strategy file that asks for pre-emption gets none: a pre-empted conversion would end as failed
    // and the media item would delete the download.
    QTemporaryDir resources;
    ASSERT_TRUE(QDir(resources.path()).mkpath(QStringLiteral("Application Support")));
    // PRE_EMPT_REQ is the entry under test; the others make up the rest of a strategy that holds
    // one request per thread.
    const QVariantMap preempting { { QStringLiteral("MAX_REQ_PER_THREAD"), 1 }, { QStringLiteral("REQ_CIELING"), 2 },
        { QStringLiteral("NUMBER_ROWS"), 2 }, { QStringLiteral("NUMBER_COLS"), 1 },
        { QStringLiteral("DISTRIB_ARRAY"), QVariantList { 1, 1 } }, { QStringLiteral("PRE_EMPT_REQ"), true } };
    ASSERT_TRUE(PropertyList::writeFile(
        resources.filePath(QStringLiteral("Application Support/ConversionConfigStrategy")), preempting)
                    .isEmpty());
    // The variable belongs to the whole process, so it is put back before the checks. qgetenv
    // gives an empty array both for an unset variable and for an empty one, so either ends up
    // unset.
    const QByteArray saved = qgetenv("QUORVEL_RESOURCES_DIR");
    qputenv("QUORVEL_RESOURCES_DIR", resources.path().toLocal8Bit());
    const QVConfigStrategy edited = QVConversion::conversionStrategy();
    if (saved.isEmpty())
        qunsetenv("QUORVEL_RESOURCES_DIR");
    else
        qputenv("QUORVEL_RESOURCES_DIR", saved);
    EXPECT_FALSE(edited.canExistingReqBePreempted());
    EXPECT_EQ(edited.maxRequestPerThread(), 1);
}

TEST(ConversionController, OneControllerForTheProgramWithItsPoolMadeOnFirstUse)
{
    // This controller outlives the test, so the check that it has no pool yet holds only while no
    // earlier test in the same process has converted through it. The fixture's tests use their own
    // controller for that reason.
    QVConversion& controller = QVConversion::conversionController();
    EXPECT_EQ(&controller, &QVConversion::conversionController());
    controller.onIdleEvent();
    EXPECT_FALSE(controller.hasConversionThreadPool()) << "idle ticks make no pool";

    QTemporaryDir dir;
    const QString mp4 = dir.filePath(QStringLiteral("clip.mp4"));
    // The name ends in mp4, so no encoder runs and the bytes need not be a real video.
    ASSERT_TRUE(testmedia::writeBytes(mp4, QByteArrayLiteral("mp4")));
    auto delegate = std::make_shared<RecordingDelegate>();
    auto r = std::make_shared<QVRequest>();
    r->setRequestInfo(convkit::conversionInfo(mp4, mp4, 0, delegate));
    ASSERT_TRUE(controller.addConversionRequestToThreadPool(r));
    EXPECT_TRUE(controller.hasConversionThreadPool());
    ASSERT_TRUE(qvtest::waitUntil([&] { return delegate->calls() == 1; }));
    EXPECT_EQ(delegate->ended(), std::vector<QString> { mp4 }) << "needs no conversion: told unchanged";
    controller.shutdown(); // the program never does; a test must leave no worker running
}
