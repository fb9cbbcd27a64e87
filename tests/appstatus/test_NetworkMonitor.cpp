/*
 * Tests network status expressed as a reading: the platform state plus a mark for a route that
 * needs a connection step first. One table turns platform state and flags into readings, another
 * turns readings into an answer under the newer or older system rule. The fixture covers the whole
 * path, from a state forced on the shared Reachability object through the shared monitor to the
 * notification, whose bool must match what a query returns.
 */
#include "core/Network/CNetworkStatus.h"
#include "core/Network/QVNetworkMonitor.h"
#include "core/QVSharedHelpers.h"

#include "platform/NotificationCenter.h"
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using State = Reachability::State;
using Reading = CNetworkStatus::Reading;

// a reading, newer-system rule, the answer to a query and the object of a change report
struct RuleCase {
    Reading reading;
    // True selects the rule for newer systems, false the one for older systems.
    bool leapord;
    bool active;
};

class RuleTest : public ::testing::TestWithParam<RuleCase> { };

TEST_P(RuleTest, QueryAndChangeReport)
{
    const RuleCase& c = GetParam();
    EXPECT_EQ(CNetworkStatus::isActive(c.reading, c.leapord), c.active);
}

// Two readings give opposite answers under the two rules: a reachable route that needs a step is
// false on newer systems and true on older ones, while Unknown is true on newer and false on
// older.
INSTANTIATE_TEST_SUITE_P(Readings, RuleTest,
    ::testing::Values(
        // Newer systems: a reachable route that needs no step first; unreadable counts as active.
        RuleCase { { State::Reachable, false }, true, true }, RuleCase { { State::Reachable, true }, true, false },
        RuleCase { { State::Unknown, false }, true, true }, RuleCase { { State::NotReachable, false }, true, false },
        // Older systems: any reachable route; unreadable is not active.
        RuleCase { { State::Reachable, true }, false, true }, RuleCase { { State::Reachable, false }, false, true },
        RuleCase { { State::NotReachable, false }, false, false },
        RuleCase { { State::Unknown, false }, false, false }));

struct StateCase {
    State state;
    Reachability::Flags flags;
    Reading expected;
};

class StateMappingTest : public ::testing::TestWithParam<StateCase> { };

TEST_P(StateMappingTest, PlatformStateBecomesAReading)
{
    const StateCase& c = GetParam();
    EXPECT_EQ(CNetworkStatus::readingOf(c.state, c.flags), c.expected);
}

// The mark is kept for reachable routes alone. With Unknown or NotReachable it is dropped, so
// readings of the same state compare equal whatever flags came with them.
INSTANTIATE_TEST_SUITE_P(States, StateMappingTest,
    ::testing::Values(StateCase { State::Unknown, Reachability::NoFlags, { State::Unknown, false } },
        StateCase { State::Unknown, Reachability::ConnectionRequired, { State::Unknown, false } },
        StateCase { State::NotReachable, Reachability::NoFlags, { State::NotReachable, false } },
        StateCase { State::NotReachable, Reachability::ConnectionRequired, { State::NotReachable, false } },
        StateCase { State::Reachable, Reachability::NoFlags, { State::Reachable, false } },
        // A mobile link is a usable route: not told apart from any other.
        StateCase { State::Reachable, Reachability::TransientConnection, { State::Reachable, false } },
        StateCase { State::Reachable, Reachability::ConnectionRequired, { State::Reachable, true } },
        StateCase { State::Reachable, Reachability::ConnectionRequired | Reachability::TransientConnection,
            { State::Reachable, true } }));

class NetworkMonitorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QVNetworkMonitor::networkMonitor(); // watching before the first change
        // The monitor is shared between tests, so a known state is forced first. The observer
        // comes after it, which keeps this change out of the record.
        Reachability::shared().setStateForTesting(State::NotReachable);
        mToken = NotificationCenter::defaultCenter().addObserver(
            kNetworkStatusChangedNotification, {}, [this](const QVNotification& n) {
                EXPECT_TRUE(n.userInfo.isEmpty());
                // Checked apart from the value, since toBool would also convert other types, such
                // as an int.
                EXPECT_EQ(n.object.typeId(), QMetaType::Bool);
                mSeen.push_back(n.object.toBool());
            });
    }
    void TearDown() override
    {
        // Must happen before the fixture goes away, because the callback writes to its mSeen.
        NotificationCenter::defaultCenter().removeObserver(mToken);
        Reachability::shared().clearStateForTesting();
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

// Each row starts from the state the row before it left. Reports depend on the reading, not on the
// answer: { Reachable, true } and { NotReachable, false } both answer false, yet moving from one
// to the other is announced. A transient link gives the same reading as a plain route, so nothing
// is sent.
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
        // Cleared per row, so an extra or missing notification is pinned to the change that caused
        // it.
        mSeen.clear();
        Reachability::shared().setStateForTesting(c.state, c.flags);
        EXPECT_EQ(monitor.isNetworkActive(), c.active);
        EXPECT_EQ(mSeen, c.announced);
    }
}

// The inner scope sets the lifetime of the second watcher. While it exists, one change is
// announced twice; after its destructor has run, the next change is announced once, so destruction
// has to end its watching.
TEST_F(NetworkMonitorTest, DestroyedWrapperReportsNothing)
{
    sockaddr_in any {};
    // Zeroing the structure does not choose an address family, so it is set by hand before the
    // target is used.
    any.sin_family = AF_INET;
    {
        CNetworkStatus extra;
        extra.SetTarget(any, &QVNetworkMonitor::networkMonitor());
        EXPECT_EQ(extra.error(), CNetworkStatus::kNoError);
        Reachability::shared().setStateForTesting(State::Reachable);
        EXPECT_EQ(mSeen, (std::vector<bool> { true, true })); // the monitor's and this one's
    }
    // Removes the two true entries, so the comparison below sees the last change alone.
    mSeen.clear();
    Reachability::shared().setStateForTesting(State::NotReachable);
    EXPECT_EQ(mSeen, std::vector<bool> { false });
}

} // namespace
