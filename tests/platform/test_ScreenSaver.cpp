// Keeping the screen on: holds nest into one inhibition of the desktop's screen saver, a hold that ends before the
// screen saver answered still gives its cookie back, and without a screen saver nothing fails.

#include "platform/ScreenSaver.h"
#include "support/FakeScreenSaver.h"
#include "support/TestUtil.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

TEST(ScreenSaver, HoldsNestIntoOneInhibitionThatEndsWithTheLast)
{
    qvtest::FakeScreenSaver desktop;
    ASSERT_TRUE(desktop.isServing());
    ScreenSaver& saver = ScreenSaver::shared();
    std::optional<ScreenSaver::Hold> first = saver.hold(QStringLiteral("a movie"));
    std::optional<ScreenSaver::Hold> second = saver.hold(QStringLiteral("a slideshow"));
    ASSERT_TRUE(qvtest::waitUntil([&] { return saver.isInhibited(); }));
    EXPECT_EQ(desktop.inhibitCount(), 1);
    EXPECT_EQ(desktop.held().size(), 1);

    first.reset();
    EXPECT_TRUE(saver.isInhibited());
    // Moved, a hold is still one hold.
    ScreenSaver::Hold moved = std::move(*second);
    second.reset();
    EXPECT_TRUE(saver.isInhibited());
    moved = {};
    EXPECT_FALSE(saver.isInhibited());
    EXPECT_TRUE(qvtest::waitUntil([&] { return desktop.uninhibitCount() == 1; }));
    EXPECT_TRUE(desktop.held().isEmpty());
}

TEST(ScreenSaver, AHoldEndedBeforeTheAnswerStillGivesItsCookieBack)
{
    qvtest::FakeScreenSaver desktop;
    ASSERT_TRUE(desktop.isServing());
    ScreenSaver& saver = ScreenSaver::shared();
    // Twice in a row before any answer: neither cookie is kept.
    for (int i = 0; i < 2; ++i) {
        ScreenSaver::Hold brief = saver.hold(QStringLiteral("a movie"));
    }
    ASSERT_TRUE(qvtest::waitUntil([&] { return desktop.inhibitCount() == 2 && desktop.uninhibitCount() == 2; }));
    EXPECT_TRUE(desktop.held().isEmpty());
    EXPECT_FALSE(saver.isInhibited());
}

TEST(ScreenSaver, WithoutAScreenSaverNothingIsHeldAndNothingFails)
{
    ScreenSaver& saver = ScreenSaver::shared();
    {
        ScreenSaver::Hold hold = saver.hold(QStringLiteral("a movie"));
        EXPECT_TRUE(hold.isHeld());
        EXPECT_FALSE(qvtest::waitUntil([&] { return saver.isInhibited(); }, 300ms));
    }
    EXPECT_FALSE(saver.isInhibited());
}

} // namespace
