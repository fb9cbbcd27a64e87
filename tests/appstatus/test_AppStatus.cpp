/*
 * Tests the shared application status: a set of bits plus a mode, with changes announced through
 * the notification center. The fixture clears the shared object, then records the bits and the
 * delivery thread of each notification. Changes made by the test itself are checked at once, while
 * those made on worker threads have to be waited for, because they are announced on the main
 * thread.
 */
#include "core/QVAppStatus.h"

#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QThread>

#include <thread>
#include <vector>

namespace {

struct Seen {
    int bits;
    bool onMainThread;
};

class AppStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVAppStatus& s = QVAppStatus::appStatus();
        // Resetting exactly the bits that are set leaves 0, whatever an earlier test left behind.
        // This and the mode change come before the observer is added, so their notifications are
        // not recorded.
        s.resetAppStatus(s.getAppStatus());
        s.setAppMode(QVAppStatus::kModeNoPlayback);
        mToken = NotificationCenter::defaultCenter().addObserver(
            kQVAppStatusChangedNotification, {}, [this](const QVNotification& n) {
                EXPECT_TRUE(n.userInfo.isEmpty());
                EXPECT_EQ(n.object.typeId(), QMetaType::Int);
                // The delivery thread can only be learned inside the callback. mSeen has no lock
                // and relies on delivery on the main thread.
                mSeen.push_back({ n.object.toInt(), MainThread::isMainThread() });
            });
    }
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(mToken); }

    std::vector<int> bitsSeen() const
    {
        std::vector<int> out;
        for (const Seen& s : mSeen)
            out.push_back(s.bits);
        return out;
    }

    NotificationCenter::Token mToken = 0;
    std::vector<Seen> mSeen;
};

TEST_F(AppStatusTest, SharedInstanceIsOneObjectEvenWhenAskedConcurrently)
{
    // Sized before the threads start, so each thread writes its own element and the storage never
    // moves.
    std::vector<QVAppStatus*> got(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < got.size(); ++i)
        threads.emplace_back([&got, i] { got[i] = &QVAppStatus::appStatus(); });
    for (auto& t : threads)
        t.join();
    for (QVAppStatus* p : got)
        EXPECT_EQ(p, &QVAppStatus::appStatus());
}

// Each step: an operation, its argument, the bits after it, and whether it announces itself.
enum class Op { Set, Reset, Mode };
struct Step {
    Op op;
    // Bits for Set and Reset, a mode for Mode.
    int value;
    int bitsAfter;
    bool posts;
};

// The bits form a set, not a counter: 2 | 17 gives 19, and one reset of 2 leaves 17 although it
// was set twice. The rows share one object, so their order matters.
TEST_F(AppStatusTest, BitsAndNotificationRule)
{
    const Step steps[] = {
        { Op::Set, QVAppStatus::kPlaying, 2, true },
        { Op::Set, QVAppStatus::kPlaying, 2, true }, // setting again still announces
        { Op::Set, QVAppStatus::kBurning | QVAppStatus::kVideoExporting, 19, true },
        { Op::Reset, QVAppStatus::kPlaying, 17, true }, // twice set, once reset: clear
        { Op::Reset, QVAppStatus::kSlideshowPlaying, 17, true }, // not set: unchanged but announced
        { Op::Mode, QVAppStatus::kModeFullScreen, 17, false }, // entering full screen is silent
        { Op::Mode, QVAppStatus::kModeNoPlayback, 17, true }, // leaving it announces the bits
        { Op::Mode, QVAppStatus::kModeMainWindow, 17, true }, { Op::Mode, QVAppStatus::kModeSeparateWindow, 17, true },
        { Op::Mode, QVAppStatus::kModeSeparateWindow, 17, true }, // same mode again still announces
        { Op::Set, QVAppStatus::kUpdateInstalling, 25, true },
        { Op::Reset, 25, 0, true }, // the whole set clears everything
    };
    QVAppStatus& s = QVAppStatus::appStatus();
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "op " << int(step.op) << " value " << step.value);
        mSeen.clear();
        switch (step.op) {
        case Op::Set:
            s.setAppStatus(step.value);
            break;
        case Op::Reset:
            s.resetAppStatus(step.value);
            break;
        case Op::Mode:
            s.setAppMode(step.value);
            EXPECT_EQ(s.appMode(), step.value);
            break;
        }
        EXPECT_EQ(s.getAppStatus(), step.bitsAfter);
        if (step.posts)
            EXPECT_EQ(bitsSeen(), std::vector<int> { step.bitsAfter });
        else
            EXPECT_TRUE(mSeen.empty());
    }
}

TEST_F(AppStatusTest, ChangeOnWorkerIsAnnouncedOnMainThread)
{
    std::thread worker([] { QVAppStatus::appStatus().setAppStatus(QVAppStatus::kVideoExporting); });
    worker.join();
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus(), QVAppStatus::kVideoExporting);
    // The bits are readable once the worker is joined, but the notification may still be on its
    // way. The ASSERT checks stop the test before mSeen[0] could be read from an empty list.
    ASSERT_TRUE(qvtest::waitUntil([this] { return !mSeen.empty(); }));
    ASSERT_EQ(mSeen.size(), 1u);
    EXPECT_EQ(mSeen[0].bits, QVAppStatus::kVideoExporting);
    EXPECT_TRUE(mSeen[0].onMainThread);
}

// Each thread sets a different bit, so an update lost between two threads would leave a total
// below 31.
TEST_F(AppStatusTest, ConcurrentSettersLoseNoBit)
{
    const int bits[] = { 1, 2, 4, 8, 16 };
    std::vector<std::thread> threads;
    for (int b : bits)
        threads.emplace_back([b] {
            for (int i = 0; i < 200; ++i) {
                QVAppStatus::appStatus().setAppStatus(b);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(QVAppStatus::appStatus().getAppStatus(), 31);
    // 5 threads with 200 calls each make 1000 notifications: repeated sets of the same bit are not
    // merged.
    ASSERT_TRUE(qvtest::waitUntil([this] { return mSeen.size() == 1000u; }));
}

} // namespace
