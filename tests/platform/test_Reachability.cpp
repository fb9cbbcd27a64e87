/*
 * Checks the shared network state object with or without a system backend. Without one it must
 * answer Unknown. The second test overrides the state by hand and counts signals, expecting one
 * per real change in state or flags and none for a repeat. As the object is shared, the override
 * has to be cleared at the end.
 */
#include "platform/Reachability.h"

#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(Reachability, AnswersWithoutCrashingWhateverTheBackend)
{
    Reachability& reachability = Reachability::shared();
    EXPECT_EQ(&reachability, &Reachability::shared());
    const Reachability::State state = reachability.state();
    if (!reachability.hasBackend()) {
        EXPECT_EQ(state, Reachability::State::Unknown);
    }
    // Give a backend the chance to report; nothing may break meanwhile.
    qvtest::waitUntil([] { return false; }, std::chrono::milliseconds(50));
}

TEST(Reachability, TestingSeamOverridesAndSignals)
{
    Reachability& reachability = Reachability::shared();
    QSignalSpy spy(&reachability, &Reachability::reachabilityChanged);
    // Recorded before the override, because setting NotReachable without flags changes nothing
    // when the system already says exactly that.
    const bool systemSaysNotReachable
        = reachability.state() == Reachability::State::NotReachable && reachability.flags() == Reachability::NoFlags;

    reachability.setStateForTesting(Reachability::State::NotReachable);
    EXPECT_EQ(reachability.state(), Reachability::State::NotReachable);
    // Later counts are relative to this one, since the first override gives either no signal or
    // one.
    const int afterFirst = spy.count();
    EXPECT_EQ(afterFirst, systemSaysNotReachable ? 0 : 1);

    // State and flags change together here and must give a single signal.
    reachability.setStateForTesting(
        Reachability::State::Reachable, Reachability::TransientConnection | Reachability::ConnectionRequired);
    EXPECT_EQ(spy.count(), afterFirst + 1);
    EXPECT_EQ(reachability.state(), Reachability::State::Reachable);
    EXPECT_TRUE(reachability.flags().testFlag(Reachability::ConnectionRequired));

    reachability.setStateForTesting(
        Reachability::State::Reachable, Reachability::TransientConnection | Reachability::ConnectionRequired);
    EXPECT_EQ(spy.count(), afterFirst + 1) << "no signal when nothing changed";

    reachability.setStateForTesting(Reachability::State::NotReachable);
    EXPECT_EQ(spy.count(), afterFirst + 2);
    // Setting a state without flags replaces the earlier flags and does not keep them.
    EXPECT_EQ(reachability.flags(), Reachability::Flags(Reachability::NoFlags));

    reachability.clearStateForTesting();
    // The override stands at NotReachable without flags, so clearing it signals only if the
    // system's answer differs. From Unknown the totals run 1, 2, 3 and then 4; from a matching
    // NotReachable they run 0, 1, 2 and stay at 2.
    EXPECT_EQ(spy.count(), afterFirst + (systemSaysNotReachable ? 2 : 3)) << "back to the system's answer";
    if (!reachability.hasBackend()) {
        EXPECT_EQ(reachability.state(), Reachability::State::Unknown);
    }
}
