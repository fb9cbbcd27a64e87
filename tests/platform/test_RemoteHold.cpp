/*
 * Drives the class that turns remote button presses and releases into numbered events, with times
 * supplied by the tests so that no real waiting is needed. Volume buttons report at once. The
 * others wait to see whether they are released early, giving a short press and release together,
 * or reach the hold threshold, giving a different code. Each scenario feeds its steps in time
 * order and compares the recorded events.
 */
#include "platform/RemoteHoldSynthesizer.h"

#include <QList>
#include <QPair>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Event = QPair<int, bool>;

// The synthesizer with its events recorded; time is whatever the test says it is.
struct Recorder {
    // Must be declared before synth, whose callback appends to it, so that it is built first and
    // destroyed last. The callback holds this object's address, so a Recorder should not be copied
    // or moved.
    QList<Event> events;
    RemoteHoldSynthesizer synth { [this](int code, bool pressed) { events.append({ code, pressed }); } };
};

struct Step {
    enum Kind { Press, Release, Advance } kind;
    // Ignored for an Advance step, which moves only the clock; the table still fills it in.
    RemoteButton button;
    qint64 at;
};

TEST(RemoteHold, ShortPressesHoldsAndRepeatsGiveTheRemoteCodes)
{
    using B = RemoteButton;
    const Step::Kind P = Step::Press, R = Step::Release, A = Step::Advance;
    // The threshold is inclusive: a press at 100 is held at 600, while one from 0 to 499 is short.
    // A hold swaps the code, so right gives 32 when short and 2048 when held. Repeated presses
    // keep the first time: left pressed at 0 and again at 520 becomes a hold. Pressing another
    // button first completes the one that is down.
    const struct {
        const char* name;
        QList<Step> steps;
        QList<Event> expected;
    } cases[] = {
        { "plus acts on press", { { P, B::Plus, 0 } }, { { 2, true } } },
        { "minus press and release", { { P, B::Minus, 0 }, { R, B::Minus, 900 } }, { { 4, true }, { 4, false } } },
        { "plus never turns held", { { P, B::Plus, 0 }, { A, B::Plus, 5000 } }, { { 2, true } } },
        { "right waits for its release", { { P, B::Right, 0 }, { A, B::Right, 499 } }, {} },
        { "short right on release", { { P, B::Right, 0 }, { R, B::Right, 499 } }, { { 32, true }, { 32, false } } },
        { "short left", { { P, B::Left, 10 }, { R, B::Left, 200 } }, { { 64, true }, { 64, false } } },
        { "short menu", { { P, B::Menu, 0 }, { R, B::Menu, 100 } }, { { 8, true }, { 8, false } } },
        { "short play", { { P, B::Play, 0 }, { R, B::Play, 100 } }, { { 16, true }, { 16, false } } },
        { "right held at the threshold", { { P, B::Right, 100 }, { A, B::Right, 600 } }, { { 2048, true } } },
        { "right held then released", { { P, B::Right, 0 }, { A, B::Right, 500 }, { R, B::Right, 2000 } },
            { { 2048, true }, { 2048, false } } },
        { "left held noticed only at release", { { P, B::Left, 0 }, { R, B::Left, 700 } },
            { { 4096, true }, { 4096, false } } },
        { "menu held", { { P, B::Menu, 0 }, { A, B::Menu, 800 }, { R, B::Menu, 900 } },
            { { 512, true }, { 512, false } } },
        { "play held", { { P, B::Play, 0 }, { A, B::Play, 500 }, { R, B::Play, 501 } },
            { { 1024, true }, { 1024, false } } },
        { "held is sent once", { { P, B::Right, 0 }, { A, B::Right, 600 }, { A, B::Right, 900 } }, { { 2048, true } } },
        { "repeats of the button down are one press",
            { { P, B::Right, 0 }, { P, B::Right, 100 }, { P, B::Right, 200 }, { R, B::Right, 300 } },
            { { 32, true }, { 32, false } } },
        { "a repeat past the threshold makes the hold", { { P, B::Left, 0 }, { P, B::Left, 520 } },
            { { 4096, true } } },
        { "a new button ends the one down", { { P, B::Right, 0 }, { P, B::Left, 100 }, { R, B::Left, 150 } },
            { { 32, true }, { 32, false }, { 64, true }, { 64, false } } },
        { "a release of another button is ignored", { { P, B::Right, 0 }, { R, B::Left, 100 } }, {} },
        { "a release without a press is ignored", { { R, B::Play, 100 } }, {} },
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so no button stays down from the case before.
        Recorder r;
        for (const Step& step : c.steps) {
            if (step.kind == Step::Press)
                r.synth.press(step.button, step.at);
            else if (step.kind == Step::Release)
                r.synth.release(step.button, step.at);
            else
                r.synth.advanceTo(step.at);
        }
        EXPECT_EQ(r.events, c.expected) << c.name;
    }
}

TEST(RemoteHold, TheDeadlineSaysWhenAHoldIsDue)
{
    Recorder r;
    EXPECT_EQ(r.synth.holdDeadline(), std::nullopt);
    r.synth.press(RemoteButton::Right, 1000);
    // The deadline is the press time plus the threshold, which lets a caller set one timer and
    // skip regular polling.
    EXPECT_EQ(r.synth.holdDeadline(), std::optional<qint64>(1000 + RemoteHoldSynthesizer::kHoldThresholdMs));
    // Advancing to exactly the deadline must already make the hold; if it did not, a timer set for
    // that moment would fire too early.
    r.synth.advanceTo(*r.synth.holdDeadline());
    EXPECT_EQ(r.synth.holdDeadline(), std::nullopt) << "nothing more to wait for once held";
    r.synth.release(RemoteButton::Right, 2000);
    r.synth.press(RemoteButton::Plus, 3000);
    EXPECT_EQ(r.synth.holdDeadline(), std::nullopt) << "volume has no held form";
}

TEST(RemoteHold, StoppingReleasesAHeldButtonAndDropsAShortPress)
{
    Recorder held;
    held.synth.press(RemoteButton::Right, 0);
    held.synth.advanceTo(600);
    // The held press was already sent, so stopping has to send its release or the receiver would
    // think the button is still down.
    held.synth.reset();
    EXPECT_EQ(held.events, (QList<Event> { { 2048, true }, { 2048, false } }));
    EXPECT_FALSE(held.synth.isButtonDown());

    Recorder shortPress;
    shortPress.synth.press(RemoteButton::Left, 0);
    // Nothing has been sent for a press still below the threshold, so stopping forgets it, and the
    // release that follows finds no button down.
    shortPress.synth.reset();
    shortPress.synth.release(RemoteButton::Left, 100);
    EXPECT_TRUE(shortPress.events.isEmpty());

    Recorder volume;
    volume.synth.press(RemoteButton::Plus, 0);
    volume.synth.reset();
    // Plus was sent on press, so stopping owes it a release even though it never became a hold.
    EXPECT_EQ(volume.events, (QList<Event> { { 2, true }, { 2, false } }));
}

} // namespace
