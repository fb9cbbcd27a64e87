#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <cstdint>

// The five slideshow transitions, drawn on the processor into plain QImages, for one frame size. The player
// draws its frames with it and the movie export encodes them, so both show the same thing.
//
// A transition runs from a source frame to a target frame of the same size (the image layers of two photos).
// Its time eases from 0 to 1 over the first second: progress = 0.5 * (1 - cos(pi * t)). At progress 0 the frame
// is the source and at progress 1 the target, exactly; in between the target takes over more of the frame as
// the progress grows. Each frame is drawn in strips of rows spread over the processor's cores, and is
// whole when the call returns. Not thread-safe: one helper per thread.
class QVTransitionHelper {
public:
    enum Transition : int { kRipple = 0, kDissolve = 1, kCopyMachine = 2, kPageCurl = 3, kSwipe = 4 };
    static constexpr int kTransitionCount = 5;
    // Seconds from the start of a transition to its target.
    static constexpr float kTransitionSeconds = 1.0f;

    // The drawing parameters of the transitions.
    static constexpr double kRippleWidth = 180.0;
    static constexpr double kRippleScale = 10.0;
    static constexpr double kCopyMachineAngle = 0.0;
    static constexpr double kCopyMachineWidth = 40.0;
    static constexpr double kCopyMachineOpacity = 1.0;
    static constexpr double kPageCurlAngle = 2.984513; // 0.95 pi
    static constexpr double kPageCurlRadius = 30.0;
    static constexpr double kSwipeAngle = 3.1415927; // pi: the edge travels from right to left
    static constexpr double kSwipeWidth = 2.0;
    static constexpr double kSwipeOpacity = 0.2;

    explicit QVTransitionHelper(const QSize& bounds);

    static bool isValidTransition(int transition) { return transition >= 0 && transition < kTransitionCount; }
    // The eased progress (0..1) at `seconds` since the transition started.
    static float progressAtTime(float seconds);

    // Begins `transition` from `from` to `to`. The frames have the size of `from`; a target of another size is
    // scaled to it. A number outside 0..4 (they come from saved user data) starts nothing and answers false:
    // the caller then replaces the photo without a transition.
    bool startTransition(int transition, const QImage& from, const QImage& to);
    // The frame `seconds` after the start of the running transition; a null image when none runs.
    QImage transitionImageAtTime(float seconds);
    // The frame at an eased progress in 0..1, without the time curve (tests and the benchmark).
    QImage frameAtProgress(double progress);
    void stopTransition();

    bool isRunning() const { return mCurrentTransition >= 0; }
    int currentTransition() const { return mCurrentTransition; }
    QSize bounds() const { return mBounds; }

private:
    void renderRipple(double progress);
    void renderDissolve(double progress);
    // The copy machine and the swipe: an edge that travels across the frame at an angle, with a band of colour
    // drawn over it.
    void renderSweep(
        double progress, double angle, double width, std::uint32_t color, double bandOpacity, bool triangularBand);
    void renderPageCurl(double progress);
    const std::array<std::uint8_t, 256>& shading();

    QSize mBounds;
    QImage mShadingImage; // the "Shading" artwork scaled to mBounds; made on first use
    std::array<std::uint8_t, 256> mShadingRamp {}; // light across the shading image, for curved surfaces
    int mCurrentTransition = -1;
    QImage mSource;
    QImage mTarget;
    QImage mFrame;
};
