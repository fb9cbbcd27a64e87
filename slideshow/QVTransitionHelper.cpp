#include "slideshow/QVTransitionHelper.h"

#include "core/QVImageStore.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <QtMath>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace {

using Pixel = std::uint32_t; // QImage::Format_RGB32: 0xffRRGGBB

constexpr Pixel kWhite = 0xffffffffu;
constexpr Pixel kBlack = 0xff000000u;
constexpr Pixel kCopyMachineColor = 0xff99ffccu; // red 0.6, green 1.0, blue 0.8
constexpr Pixel kSwipeColor = 0xff808080u; // grey 0.5 ...
constexpr double kSwipeColorAlpha = 0.5; // ... at half strength

// b over a with weight w in 0..256 (0 gives a, 256 gives b exactly).
inline Pixel mix(Pixel a, Pixel b, std::uint32_t w)
{
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = (((a & 0xff00ffu) * v + (b & 0xff00ffu) * w) >> 8) & 0xff00ffu;
    const std::uint32_t g = (((a & 0x00ff00u) * v + (b & 0x00ff00u) * w) >> 8) & 0x00ff00u;
    return 0xff000000u | rb | g;
}

inline std::uint32_t weight(double fraction)
{
    // The value is never negative, where adding a half and truncating rounds as lround does, without a library
    // call for every pixel.
    // NOLINTNEXTLINE(bugprone-incorrect-roundings)
    return static_cast<std::uint32_t>(std::clamp(fraction, 0.0, 1.0) * 256.0 + 0.5);
}

inline const Pixel* row(const QImage& image, int y)
{
    return reinterpret_cast<const Pixel*>(image.constScanLine(y));
}

// Bilinear sample at (x, y) in frame coordinates (pixel i covers i..i+1), clamped to the edges. Fixed point
// with 1/256 pixel steps: this runs for every pixel of a ripple's ring.
Pixel sample(const QImage& image, double x, double y)
{
    const int maxX = (image.width() - 1) * 256;
    const int maxY = (image.height() - 1) * 256;
    const int fx = std::clamp(static_cast<int>((x - 0.5) * 256.0), 0, maxX);
    const int fy = std::clamp(static_cast<int>((y - 0.5) * 256.0), 0, maxY);
    const int x0 = fx >> 8;
    const int y0 = fy >> 8;
    const int x1 = fx < maxX ? x0 + 1 : x0;
    const int y1 = fy < maxY ? y0 + 1 : y0;
    const auto wx = static_cast<std::uint32_t>(fx & 255);
    const auto wy = static_cast<std::uint32_t>(fy & 255);
    const Pixel* r0 = row(image, y0);
    const Pixel* r1 = row(image, y1);
    return mix(mix(r0[x0], r0[x1], wx), mix(r1[x0], r1[x1], wx), wy);
}

// Distance along a direction: s = (P - centre) . u for pixel centres P, with u = (cos a, -sin a) because a
// QImage's y grows downwards. halfExtent is the largest |s| a frame corner reaches.
struct Axis {
    Axis(double angle, const QSize& size)
        : ux(std::cos(angle))
        , uy(-std::sin(angle))
        , cx(size.width() / 2.0)
        , cy(size.height() / 2.0)
        , halfExtent(std::abs(cx * ux) + std::abs(cy * uy))
    {
    }
    double at(int x, int y) const { return (x + 0.5 - cx) * ux + (y + 0.5 - cy) * uy; }

    double ux, uy, cx, cy, halfExtent;
};

// The frame's rows, written from several threads at once: taken once on the calling thread, since every
// QImage::scanLine() call on a writable image touches its shared state.
struct OutRows {
    explicit OutRows(QImage& frame)
        : bits(frame.bits())
        , stride(frame.bytesPerLine())
    {
    }
    Pixel* operator()(int y) const { return reinterpret_cast<Pixel*>(bits + y * stride); }
    uchar* bits;
    qsizetype stride;
};

// The threads that draw a frame's strips beside the calling thread: one fewer than the cores.
QThreadPool& stripPool()
{
    static QThreadPool* pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return made;
    }();
    return *pool;
}

// Draws rows [0, height) in strips spread over the cores, the calling thread taking its share, and returns when
// all are drawn. More strips than threads, taken in turn, so that a costly part of the frame (a ripple's ring)
// does not hold up the rest.
void forEachStrip(int height, const std::function<void(int, int)>& rows)
{
    const int threads = std::max(1, QThread::idealThreadCount());
    constexpr int kMinimumRows = 32;
    const int strips = std::clamp(height / kMinimumRows, 1, threads * 4);
    if (threads == 1 || strips == 1) {
        rows(0, height);
        return;
    }
    std::atomic<int> next { 0 };
    const auto work = [&] {
        for (int strip = next.fetch_add(1); strip < strips; strip = next.fetch_add(1))
            rows(strip * height / strips, (strip + 1) * height / strips);
    };
    const int helpers = std::min(threads - 1, strips - 1);
    QSemaphore finished;
    for (int i = 0; i < helpers; ++i) {
        stripPool().start([&] {
            work();
            finished.release();
        });
    }
    work();
    finished.acquire(helpers);
}

// Calls draw(y, source row, target row, frame row) for every row of the frame, spread over the cores.
template <typename Draw> void drawRows(QImage& frame, const QImage& source, const QImage& target, const Draw& draw)
{
    const OutRows out(frame);
    forEachStrip(frame.height(), [&](int first, int last) {
        for (int y = first; y < last; ++y)
            draw(y, row(source, y), row(target, y), out(y));
    });
}

} // namespace

QVTransitionHelper::QVTransitionHelper(const QSize& bounds)
    : mBounds(bounds)
{
}

float QVTransitionHelper::progressAtTime(float seconds)
{
    const float phase = std::fmod(seconds, 2.0f);
    return static_cast<float>(0.5 * (1.0 - std::cos(M_PI * static_cast<double>(phase))));
}

bool QVTransitionHelper::startTransition(int transition, const QImage& from, const QImage& to)
{
    stopTransition();
    if (!isValidTransition(transition) || from.isNull())
        return false;
    mSource = from.convertToFormat(QImage::Format_RGB32);
    if (to.isNull()) {
        mTarget = QImage(mSource.size(), QImage::Format_RGB32);
        mTarget.fill(Qt::black);
    } else if (to.size() != mSource.size()) {
        mTarget = to.scaled(mSource.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(QImage::Format_RGB32);
    } else {
        mTarget = to.convertToFormat(QImage::Format_RGB32);
    }
    mFrame = QImage(mSource.size(), QImage::Format_RGB32);
    mCurrentTransition = transition;
    return true;
}

void QVTransitionHelper::stopTransition()
{
    mCurrentTransition = -1;
    mSource = QImage();
    mTarget = QImage();
}

QImage QVTransitionHelper::transitionImageAtTime(float seconds)
{
    return frameAtProgress(progressAtTime(seconds));
}

QImage QVTransitionHelper::frameAtProgress(double progress)
{
    if (!isRunning())
        return {};
    progress = std::clamp(progress, 0.0, 1.0);
    switch (mCurrentTransition) {
    case kRipple:
        renderRipple(progress);
        break;
    case kDissolve:
        renderDissolve(progress);
        break;
    case kCopyMachine:
        renderSweep(progress, kCopyMachineAngle, kCopyMachineWidth, kCopyMachineColor, kCopyMachineOpacity, true);
        break;
    case kPageCurl:
        renderPageCurl(progress);
        break;
    case kSwipe:
        renderSweep(progress, kSwipeAngle, kSwipeWidth, kSwipeColor, kSwipeColorAlpha * kSwipeOpacity, false);
        break;
    }
    return mFrame;
}

const std::array<std::uint8_t, 256>& QVTransitionHelper::shading()
{
    if (mShadingImage.isNull()) {
        const QSize size = mBounds.isEmpty() ? mSource.size() : mBounds;
        mShadingImage = QVImageStore::imageStore()
                            .imageNamed(QStringLiteral("Shading"))
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
        // Light along the row through the artwork's highlight: strong near the start, fading to nothing.
        const int y = std::clamp(static_cast<int>(mShadingImage.height() * 0.3), 0, mShadingImage.height() - 1);
        const QRgb* line = reinterpret_cast<const QRgb*>(mShadingImage.constScanLine(y));
        for (int i = 0; i < 256; ++i) {
            const QRgb p = line[i * (mShadingImage.width() - 1) / 255];
            mShadingRamp[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(qAlpha(p) * qGray(p) / 255);
        }
    }
    return mShadingRamp;
}

void QVTransitionHelper::renderDissolve(double progress)
{
    const std::uint32_t w = weight(progress);
    const int width = mFrame.width();
    drawRows(mFrame, mSource, mTarget, [&](int, const Pixel* from, const Pixel* to, Pixel* out) {
        for (int x = 0; x < width; ++x)
            out[x] = mix(from[x], to[x], w);
    });
}

// A ring spreads from the centre: the target inside it, the source outside, and in the ring a wave that bends
// both radially and catches the light.
void QVTransitionHelper::renderRipple(double progress)
{
    // The wave's shape across the ring, in steps fine enough not to show: how far it bends, how much of the
    // target shows through at its front, and how much light it catches.
    constexpr int kSteps = 1024;
    struct Step {
        double bend;
        std::uint32_t target;
        std::uint32_t light;
    };
    std::array<Step, kSteps> wave;
    const auto& light = shading();
    for (int i = 0; i < kSteps; ++i) {
        const double q = (i + 0.5) / kSteps; // 0 at the ring's front, 1 at its back
        const double glow = light[static_cast<std::size_t>(q * 255.0)] / 255.0 * std::sin(M_PI * q);
        wave[static_cast<std::size_t>(i)]
            = { kRippleScale * std::sin(2.0 * M_PI * q), weight(q / 0.25), weight(0.35 * glow) };
    }

    const double cx = mFrame.width() / 2.0;
    const double cy = mFrame.height() / 2.0;
    const double radius = progress * (std::hypot(cx, cy) + kRippleWidth);
    const double inner = radius - kRippleWidth;
    const double outer2 = radius * radius;
    const double inner2 = inner > 0 ? inner * inner : -1.0;
    drawRows(mFrame, mSource, mTarget, [&](int y, const Pixel* from, const Pixel* to, Pixel* out) {
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < mFrame.width(); ++x) {
            const double dx = x + 0.5 - cx;
            const double d2 = dx * dx + dy * dy;
            if (d2 >= outer2) {
                out[x] = from[x];
            } else if (d2 < inner2) {
                out[x] = to[x];
            } else {
                const double d = std::sqrt(d2);
                const int i = std::min(kSteps - 1, static_cast<int>((radius - d) / kRippleWidth * kSteps));
                const Step& step = wave[static_cast<std::size_t>(i)];
                const double bend = d > 0 ? (d + step.bend) / d : 1.0;
                const double sx = cx + dx * bend;
                const double sy = cy + dy * bend;
                Pixel c = sample(mTarget, sx, sy);
                if (step.target < 256)
                    c = mix(sample(mSource, sx, sy), c, step.target);
                out[x] = mix(c, kWhite, step.light);
            }
        }
    });
}

// An edge travels across the frame along `angle`; behind it the target, ahead of it the source, and a band of
// `color` of twice `width` centred on it. The edge starts and ends a band's width outside the frame.
void QVTransitionHelper::renderSweep(
    double progress, double angle, double width, std::uint32_t color, double bandOpacity, bool triangularBand)
{
    const Axis axis(angle, mFrame.size());
    const double edge = -axis.halfExtent - width + progress * 2.0 * (axis.halfExtent + width);
    drawRows(mFrame, mSource, mTarget, [&](int y, const Pixel* from, const Pixel* to, Pixel* out) {
        double s = axis.at(0, y);
        for (int x = 0; x < mFrame.width(); ++x, s += axis.ux) {
            const Pixel base = s < edge ? to[x] : from[x];
            const double distance = std::abs(s - edge);
            if (distance < width) {
                const double strength = triangularBand ? 1.0 - distance / width : 1.0;
                out[x] = mix(base, color, weight(strength * bandOpacity));
            } else {
                out[x] = base;
            }
        }
    });
}

// The source is a sheet rolled up from one side around a cylinder of kPageCurlRadius whose axis travels across
// the frame: flat source ahead of the cylinder, the target where the sheet has gone, and on the cylinder the
// sheet's back (the source seen through the paper, pale) over its front.
void QVTransitionHelper::renderPageCurl(double progress)
{
    const auto& light = shading();
    const Axis axis(kPageCurlAngle, mFrame.size());
    const double r = kPageCurlRadius;
    const double fold = axis.halfExtent - progress * (2.0 * axis.halfExtent + r);
    const double w = mFrame.width();
    const double h = mFrame.height();
    const auto inside = [w, h](double x, double y) { return x >= 0 && y >= 0 && x < w && y < h; };
    drawRows(mFrame, mSource, mTarget, [&](int y, const Pixel* from, const Pixel* to, Pixel* out) {
        double s = axis.at(0, y);
        for (int x = 0; x < mFrame.width(); ++x, s += axis.ux) {
            if (s <= fold) {
                out[x] = from[x];
                continue;
            }
            if (s > fold + r) {
                out[x] = to[x];
                continue;
            }
            const double height = (s - fold) / r; // 0 at the fold, 1 at the cylinder's far side
            const double angle = std::asin(std::min(1.0, height));
            const double px = x + 0.5;
            const double py = y + 0.5;
            // The sheet's back lies on top: it has been carried further round the cylinder.
            const double back = fold + r * (M_PI - angle) - s;
            if (inside(px + back * axis.ux, py + back * axis.uy)) {
                const Pixel c = mix(sample(mSource, px + back * axis.ux, py + back * axis.uy), kWhite, 170);
                const double glow = light[static_cast<std::size_t>(height * 255.0)] / 255.0;
                out[x] = mix(c, kBlack, weight(0.35 * (1.0 - glow)));
                continue;
            }
            const double front = fold + r * angle - s;
            if (inside(px + front * axis.ux, py + front * axis.uy))
                out[x] = mix(sample(mSource, px + front * axis.ux, py + front * axis.uy), kBlack, weight(0.4 * height));
            else
                out[x] = to[x];
        }
    });
}
