/*
 * Checks the text form of a window frame in both directions: a rectangle survives writing and
 * reading back, and malformed or empty frames give no value. It then checks the restore step,
 * which parses a saved text and keeps the frame unchanged if it meets a screen, or gives nothing.
 */
#include "platform/WindowFrameText.h"

#include <gtest/gtest.h>

#include <optional>

TEST(WindowFrameText, ReadsWhatItWritesAndRefusesOtherText)
{
    for (const QRect& frame : { QRect(-5, 7, 300, 200), QRect(0, 0, 1, 1), QRect(1200, -40, 975, 630) })
        EXPECT_EQ(WindowFrameText::fromString(WindowFrameText::toString(frame)), frame);
    EXPECT_EQ(WindowFrameText::toString(QRect(10, 20, 640, 480)), QStringLiteral("{{10, 20}, {640, 480}}"));
    // Spaces are optional, and a fraction is cut off rather than rounded: x 1.5 reads as 1.
    EXPECT_EQ(WindowFrameText::fromString(QStringLiteral("{{1.5, 2}, {300.0, 200}}")), QRect(1, 2, 300, 200));
    EXPECT_EQ(WindowFrameText::fromString(QStringLiteral(" { {1,2} , {3,4} } ")), QRect(1, 2, 3, 4));
    // An empty frame would open a window nobody sees; a number too large for a screen position is no frame.
    for (const char* bad : { "", "{{1, 2}, {3}}", "1 2 3 4", "{{a, 2}, {3, 4}}", "{{1, 2}, {0, 4}}", "{{1, 2}, {3, 0}}",
             "{{1, 2}, {-3, 4}}", "{{99999999999, 2}, {3, 4}}" })
        EXPECT_FALSE(WindowFrameText::fromString(QString::fromLatin1(bad)).has_value()) << bad;
}

TEST(WindowFrameText, ASavedFrameIsKeptOnlyWhileAScreenShowsPartOfIt)
{
    // Side by side, the screens cover x 0 to 3199. A frame at -700, 800 wide, still leaves 100
    // columns on the first, while one at 5000 meets neither.
    const QList<QRect> screens { QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024) };
    struct Case {
        const char* saved;
        std::optional<QRect> kept;
    };
    const Case cases[] = {
        { "{{10, 40}, {800, 500}}", QRect(10, 40, 800, 500) },
        { "{{2000, 100}, {800, 500}}", QRect(2000, 100, 800, 500) }, // on the second screen
        { "{{-700, 10}, {800, 500}}", QRect(-700, 10, 800, 500) }, // partly off the left edge
        { "{{5000, 40}, {800, 500}}", std::nullopt }, // on a screen that is gone
        { "{{10, 2000}, {800, 500}}", std::nullopt },
        { "not a frame", std::nullopt },
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFrameText::frameOnScreens(QString::fromLatin1(c.saved), screens), c.kept) << c.saved;
    // With no screens at all, even a well-formed frame is refused.
    EXPECT_EQ(WindowFrameText::frameOnScreens(QStringLiteral("{{10, 40}, {800, 500}}"), {}), std::nullopt);
}
