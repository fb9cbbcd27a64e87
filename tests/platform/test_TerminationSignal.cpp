#include "platform/TerminationSignal.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <csignal>

// Each ending signal arrives on the main thread as `received` with its number, instead of ending the process.
TEST(TerminationSignal, EachEndingSignalArrivesOnTheMainThread)
{
    const TerminationSignal watcher;
    ASSERT_TRUE(watcher.isInstalled());
    for (const int number : { SIGTERM, SIGINT, SIGHUP }) {
        SCOPED_TRACE(number);
        QSignalSpy received(&watcher, &TerminationSignal::received);
        ASSERT_EQ(::raise(number), 0);
        ASSERT_TRUE(received.count() > 0 || received.wait(5000));
        ASSERT_EQ(received.count(), 1);
        EXPECT_EQ(received.at(0).at(0).toInt(), number);
    }
}

// One watcher per process: a second one stands aside and says so.
TEST(TerminationSignal, ASecondWatcherIsNotInstalled)
{
    const TerminationSignal first;
    const TerminationSignal second;
    EXPECT_TRUE(first.isInstalled());
    EXPECT_FALSE(second.isInstalled());
}
