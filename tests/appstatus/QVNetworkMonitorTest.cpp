/*
 * Checks how network reachability becomes an active or inactive answer and a change notification.
 * Two tables test the pure steps: platform state to flag bits, then flag bits to an answer under
 * the newer or older system rule. The fixture drives the shared monitor by forcing states on the
 * shared Reachability object and records what the notification center delivers. Results are
 * compared right after a state is forced, so the tests depend on delivery before
 * setStateForTesting returns.
 */
#include "core/Network/QVNetworkMonitor.h"
#include "core/Network/CNetworkStatus.h"
#include "core/QVSharedHelpers.h"

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using State = Reachability::State;
constexpr quint32 kReachable = CNetworkStatus::kSCNetworkFlagsReachable;
constexpr quint32 kDirect = CNetworkStatus::kSCNetworkFlagsIsDirect;
constexpr quint32 kRequired = CNetworkStatus::kSCNetworkFlagsConnectionRequired;
constexpr quint32 kTransient = CNetworkStatus::kSCNetworkFlagsTransientConnection;

// flags (empty: cannot be read), newer-system rule, the answer to a query, the object of a change report
struct FlagCase {
    std::optional<quint32> flags;
    bool leapord;
    bool active;
    // Never compared in rows without flags, because the test skips the report check for them.
    bool reported;
};

class FlagRuleTest : public ::testing::TestWithParam<FlagCase> { };

TEST_P(FlagRuleTest, QueryAndChangeReport)
{
    const FlagCase& c = GetParam();
    EXPECT_EQ(CNetworkStatus::isActiveForFlags(c.flags, c.leapord), c.active);
    // A change report takes plain flags, so an empty optional must not be dereferenced here.
    if (c.flags) {
        EXPECT_EQ(CNetworkStatus::changeReportForFlags(*c.flags, c.leapord), c.reported);
    }
}

// Some values appear under both rules to show where they part: reachable alone is inactive on
// newer systems, which also want the direct bit, but active on older ones.
INSTANTIATE_TEST_SUITE_P(Flags, FlagRuleTest,
    ::testing::Values(
        // Newer systems: only exactly reachable + direct counts; unreadable counts as active.
        FlagCase { kReachable, true, false, false }, FlagCase { kReachable | kDirect, true, true, true },
        FlagCase { std::nullopt, true, true, false }, FlagCase { 0u, true, false, false },
        FlagCase { kDirect, true, false, false }, FlagCase { kReachable | kDirect | kRequired, true, false, false },
        FlagCase { kReachable | kDirect | kTransient, true, false, false },
        // Older systems: the reachable bit decides; unreadable is not active.
        FlagCase { kReachable | kRequired, false, true, true }, FlagCase { kReachable, false, true, true },
        FlagCase { kReachable | kDirect, false, true, true }, FlagCase { kDirect, false, false, false },
        FlagCase { 0u, false, false, false }, FlagCase { std::nullopt, false, false, false }));

struct StateCase {
    State state;
    Reachability::Flags flags;
    // Empty means the state could not be read; 0 is a state that was read and has no route.
    std::optional<quint32> expected;
};

class StateMappingTest : public ::testing::TestWithParam<StateCase> { };

TEST_P(StateMappingTest, PlatformStateBecomesFlags)
{
    const StateCase& c = GetParam();
    EXPECT_EQ(CNetworkStatus::flagsForReachability(c.state, c.flags), c.expected);
}

// The required bit takes the place of the direct bit instead of joining it, and the transient flag
// leaves no trace in the result. Flags that come with Unknown or NotReachable are ignored.
INSTANTIATE_TEST_SUITE_P(States, StateMappingTest,
    ::testing::Values(StateCase { State::Unknown, Reachability::NoFlags, std::nullopt },
        StateCase { State::Unknown, Reachability::ConnectionRequired, std::nullopt },
        StateCase { State::NotReachable, Reachability::NoFlags, 0u },
        StateCase { State::NotReachable, Reachability::ConnectionRequired, 0u },
        StateCase { State::Reachable, Reachability::NoFlags, kReachable | kDirect },
        StateCase { State::Reachable, Reachability::TransientConnection, kReachable | kDirect },
        StateCase { State::Reachable, Reachability::ConnectionRequired, kReachable | kRequired },
        StateCase { State::Reachable, Reachability::ConnectionRequired | Reachability::TransientConnection,
            kReachable | kRequired }));

class NetworkMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setSystemVersionForTesting(0);
        QVNetworkMonitor::networkMonitor(); // watching before the first change
        // Forced before the observer is added, so this change stays out of mSeen and a test starts
        // with an empty list.
        Reachability::shared().setStateForTesting(State::NotReachable);
        mToken = NotificationCenter::defaultCenter().addObserver(
            kNetworkStatusChangedNotification, {}, [this](const QVNotification& n) {
                EXPECT_TRUE(n.userInfo.isEmpty());
                EXPECT_EQ(n.object.typeId(), QMetaType::Bool);
                mSeen.push_back(n.object.toBool());
            });
    }
    void TearDown() override
    {
        // The callback captures this, so it must be removed before the fixture is destroyed. Doing
        // it first also keeps the state reset below out of mSeen.
        NotificationCenter::defaultCenter().removeObserver(mToken);
        Reachability::shared().clearStateForTesting();
        setSystemVersionForTesting(0);
    }

    NotificationCenter::Token mToken = 0;
    std::vector<bool> mSeen;
};

TEST_F(NetworkMonitorTest, OneMonitor)
{
    EXPECT_EQ(&QVNetworkMonitor::networkMonitor(), &QVNetworkMonitor::networkMonitor());
}

// One change of state after another: the answer of a query and what the change announced.
struct Change {
    State state;
    Reachability::Flags flags;
    bool active;
    std::vector<bool> announced;
};

// Rows build on the state left by the row before, so their order matters. A report follows a
// change of flags, not of the answer: going from reachable + required to not reachable announces
// false again, although the answer was false already.
TEST_F(NetworkMonitorTest, ChangesAreAnnouncedOnceWithTheNewState)
{
    const Change changes[] = {
        { State::Reachable, Reachability::NoFlags, true, { true } },
        { State::Reachable, Reachability::TransientConnection, true, {} }, // same flags: no report
        { State::Reachable, Reachability::ConnectionRequired, false, { false } },
        { State::NotReachable, Reachability::NoFlags, false, { false } },
        { State::Unknown, Reachability::NoFlags, true, { true } }, // cannot be read: active
        { State::NotReachable, Reachability::NoFlags, false, { false } },
        { State::NotReachable, Reachability::NoFlags, false, {} }, // nothing changed
    };
    QVNetworkMonitor& monitor = QVNetworkMonitor::networkMonitor();
    EXPECT_FALSE(monitor.isNetworkActive());
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << "state " << int(c.state) << " flags " << int(c.flags));
        mSeen.clear();
        Reachability::shared().setStateForTesting(c.state, c.flags);
        EXPECT_EQ(monitor.isNetworkActive(), c.active);
        EXPECT_EQ(mSeen, c.announced);
    }
}

// Both states used here give the opposite answer under the newer rule. The monitor exists before
// the version is set, so the rule has to be looked up at the time of use, not fixed when the
// monitor is created.
TEST_F(NetworkMonitorTest, OlderSystemRule)
{
    setSystemVersionForTesting(0x104B);
    QVNetworkMonitor& monitor = QVNetworkMonitor::networkMonitor();
    Reachability::shared().setStateForTesting(State::Reachable, Reachability::ConnectionRequired);
    EXPECT_TRUE(monitor.isNetworkActive());
    EXPECT_EQ(mSeen, std::vector<bool> { true });
    mSeen.clear();
    Reachability::shared().setStateForTesting(State::Unknown);
    EXPECT_FALSE(monitor.isNetworkActive());
    EXPECT_EQ(mSeen, std::vector<bool> { false });
}

TEST_F(NetworkMonitorTest, DestroyedWrapperReportsNothing)
{
    sockaddr_in any {};
    any.sin_family = AF_INET;
    {
        CNetworkStatus extra;
        // The extra watcher is given the same monitor, so one change of state yields two
        // notifications while it lives.
        extra.SetTarget(any, &QVNetworkMonitor::networkMonitor());
        EXPECT_EQ(extra.error(), CNetworkStatus::kNoError);
        Reachability::shared().setStateForTesting(State::Reachable);
        EXPECT_EQ(mSeen, (std::vector<bool> { true, true })); // the monitor's and this one's
    }
    // Drops the two earlier entries, so a single false shows that just the monitor's own watcher
    // is left.
    mSeen.clear();
    Reachability::shared().setStateForTesting(State::NotReachable);
    EXPECT_EQ(mSeen, std::vector<bool> { false });
}

} // namespace
