// A server that announces a huge video and sends as fast as it can must not fill the program's memory: the
// network layer holds a bounded part of the body and the rest waits in the server's socket until the file has
// taken what came. A program of its own, so that nothing else the process did counts in its memory figures.

#include "kit/KitTestHarness.h"
#include "support/TestUtil.h"

#include "core/contract/QVPluginContract.h"
#include "plugins/kit/QVDownloadDelegate.h"
#include "plugins/kit/QVKitTransport.h"
#include "tools/sitesim/SiteSimulator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>

using kittest::Callback;
using kittest::RecordingResponder;
using kittest::WorkerThread;
using qvsim::Fault;
using qvsim::SiteSimulator;

namespace {

constexpr qint64 kMiB = qint64(1024) * 1024;

// A "Name:   123 kB" figure of /proc/self/status, in bytes; -1 when missing.
qint64 statusFigure(const char* name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

TEST(DownloadMemoryTest, aHugeFastBodyKeepsTheMemoryFlatAndCancelledLeavesNoFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Announced as 8 GiB (or what the disk can take); only the first few hundred MiB are let through.
    const qint64 free = QStorageInfo(folder.path()).bytesAvailable();
    const qint64 announced = std::min(qint64(8) << 30, free / 2);
    constexpr qint64 kObserved = 384 * kMiB;
    if (announced < 2 * kObserved)
        GTEST_SKIP() << "too little free disk space for the test: " << free;

    SiteSimulator sim;
    sim.setFault(QStringLiteral("/media/huge.flv"), Fault::hugeBody(announced));
    ASSERT_TRUE(sim.start());
    WorkerThread worker;

    const qint64 rssBefore = statusFigure("VmRSS");
    const qint64 peakBefore = statusFigure("VmHWM");
    ASSERT_GT(rssBefore, 0);
    const auto delegate = std::make_shared<QVDownloadDelegate>();
    const auto responder = std::make_shared<RecordingResponder>();
    const QString location = folder.path() + QStringLiteral("/Huge");
    kittest::execute(worker, delegate,
        kittest::makeRequestInfo(responder,
            { { QVContract::kMediaUrlKey, sim.url(QStringLiteral("/media/huge.flv")).toString() },
                { QVContract::kDownloadLocationKey, location } }));

    qint64 sent = 0;
    qint64 rssMost = rssBefore;
    const auto sample = [&] {
        rssMost = std::max(rssMost, statusFigure("VmRSS"));
        const QList<qvsim::LogEntry> log = sim.requests();
        sent = log.isEmpty() ? 0 : log.first().bodyBytesSent;
    };
    ASSERT_TRUE(qvtest::waitUntil([&] {
        sample();
        return sent > 0;
    }));

    // The worker stands still, as a slow disk or a busy pool would hold it, while the network layer goes on
    // reading. It is let go once the simulator has sent the observed amount, or is held back: what it sent
    // stays the same for a while.
    std::mutex lock;
    std::condition_variable wake;
    bool release = false;
    worker.post([&] {
        std::unique_lock<std::mutex> guard(lock);
        wake.wait(guard, [&] { return release; });
    });
    qint64 lastSent = -1;
    QElapsedTimer unchanged;
    qvtest::waitUntil(
        [&] {
            sample();
            if (sent != lastSent) {
                lastSent = sent;
                unchanged.start();
            }
            return sent >= kObserved || unchanged.elapsed() >= 300;
        },
        std::chrono::minutes(1));
    const qint64 sentWhileStill = sent;
    EXPECT_LT(sentWhileStill, 64 * kMiB); // the read buffer and the sockets' own, no more
    {
        std::lock_guard<std::mutex> guard(lock);
        release = true;
    }
    wake.notify_all();

    // Then the body flows to the file: bounded by the bytes sent, not by a time (the limit only fails a stall).
    const bool reached = qvtest::waitUntil(
        [&] {
            sample();
            return sent >= kObserved || responder->hasOutcome();
        },
        std::chrono::minutes(3));
    const qint64 peakAfter = statusFigure("VmHWM");
    ASSERT_FALSE(responder->hasOutcome()) << responder->outcome().error.localizedDescription().toStdString();
    ASSERT_TRUE(reached) << "the transfer stalled after " << sent << " bytes";

    // The file took what was sent (less what is in flight): the body goes to the disk as it arrives.
    const QString part = qvtest::partialDownloadOf(location + QStringLiteral(".flv"));
    ASSERT_FALSE(part.isEmpty());
    EXPECT_GT(QFileInfo(part).size(), kObserved / 2);

    delegate->cancelRequest();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty());

    const qint64 growth = std::max(rssMost - rssBefore, peakAfter - peakBefore);
    RecordProperty("SentMiB", int(sent / kMiB));
    RecordProperty("SentWhileStillMiB", int(sentWhileStill / kMiB));
    RecordProperty("RssGrowthMiB", int((rssMost - rssBefore) / kMiB));
    RecordProperty("PeakGrowthMiB", int((peakAfter - peakBefore) / kMiB));
    std::printf("sent %lld MiB (%lld MiB while the worker stood still); VmRSS %lld -> at most %lld MiB; VmHWM %lld -> "
                "%lld MiB\n",
        static_cast<long long>(sent / kMiB), static_cast<long long>(sentWhileStill / kMiB),
        static_cast<long long>(rssBefore / kMiB), static_cast<long long>(rssMost / kMiB),
        static_cast<long long>(peakBefore / kMiB), static_cast<long long>(peakAfter / kMiB));
    EXPECT_LT(growth, 200 * kMiB);
}

} // namespace
