// The cover flow: one frame at 1280 x 360 with 11 covers and their reflections on the software raster, at rest
// with its covers prepared, and after a jump that has every drawn cover prepared anew; beside a plain painter
// drawing the same 11 pictures flat, without perspective or reflections.
#include "views/CoverFlow/QVImageFlowProtocols.h"
#include "views/CoverFlow/QVImageFlowView.h"

#include "bench/WidgetBench.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QSize kFrame(1280, 360);
constexpr int kItems = 2000;
// Items share these pictures by index modulo 32, so item 1000 shows picture 8. The flat baseline
// reads the first 2 * kVisibleSide + 1 of them directly, so the count must not fall below that.
constexpr int kPictureVariety = 32;

// The hue advances 53 degrees a seed and wraps at 360, so neighbouring covers differ: seed 7 gives
// 371, which becomes 11, and its far corner 131.
QImage picture(int seed)
{
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 240, 180);
    fill.setColorAt(0, QColor::fromHsv((seed * 53) % 360, 180, 220));
    fill.setColorAt(1, QColor::fromHsv((seed * 53 + 120) % 360, 160, 80));
    painter.fillRect(image.rect(), fill);
    return image;
}

class Picture : public QVImageBrowserItem {
public:
    Picture(int index, QImage image)
        : mIndex(index)
        , mImage(std::move(image))
    {
    }
    QString imageUID() const override { return QString::number(mIndex); }
    QString imageTitle() const override { return QStringLiteral("Photo number %1 of the listing").arg(mIndex); }
    // QImage shares its pixels between copies, so handing one out costs no pixel copy.
    QImage imageRepresentation(bool) override { return mImage; }

private:
    int mIndex;
    QImage mImage;
};

// Items with pictures already in memory, as a listing whose thumbnails have arrived.
class Source : public QVImageFlowDataSource {
public:
    Source()
    {
        for (int i = 0; i < kPictureVariety; ++i)
            mPictures.push_back(picture(i));
    }
    int numberOfItemsInImageFlow(QVImageFlowView&) override { return kItems; }
    std::unique_ptr<QVImageBrowserItem> imageFlowItemAtIndex(QVImageFlowView&, int index) override
    {
        return std::make_unique<Picture>(index, mPictures[static_cast<std::size_t>(index % kPictureVariety)]);
    }
    // Public because the flat baseline draws from it without going through items.
    std::vector<QImage> mPictures;
};

struct FlowFixture {
    FlowFixture()
    {
        flow.setDataSource(&source);
        flow.resize(kFrame);
        flow.reloadData();
        flow.setSelectedIndexImmediately(kItems / 2);
        frame = QImage(kFrame, QImage::Format_ARGB32_Premultiplied);
    }
    // Returns seconds for one render into the frame. The time is read while the painter is still
    // open, so ending the painter is not counted.
    double paint()
    {
        QElapsedTimer timer;
        timer.start();
        QPainter painter(&frame);
        flow.render(&painter);
        return timer.nsecsElapsed() / 1e9;
    }
    // Declared before the view, which is given its address, so the source is destroyed after the
    // view.
    Source source;
    QVImageFlowView flow;
    QImage frame;
};

void BM_CoverFlowFrame(benchmark::State& state)
{
    FlowFixture f;
    f.paint(); // prepares the drawn covers once
    std::vector<double> samples;
    for (auto _ : state) {
        const double seconds = f.paint();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["covers"] = static_cast<double>(f.flow.drawingOrder().size());
    state.counters["median_ms"] = widgetbench::median(samples) * 1000.0;
}

void BM_CoverFlowFrameAfterJump(benchmark::State& state)
{
    FlowFixture f;
    int index = 20;
    std::vector<double> samples;
    for (auto _ : state) {
        // A step of one whole window, 11 for 11 covers, leaves no cover in common with the last
        // frame: 31 is followed by 42, so covers 26 to 36 give way to 37 to 47. The remainder
        // keeps the index within 0 to 1979.
        index = (index + 2 * QVImageFlowView::kVisibleSide + 1) % (kItems - 20);
        // The jump happens before paint() starts its timer, so only the drawing that follows is
        // measured.
        f.flow.setSelectedIndexImmediately(index);
        const double seconds = f.paint();
        samples.push_back(seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["median_ms"] = widgetbench::median(samples) * 1000.0;
}

void BM_FlatPicturesBaseline(benchmark::State& state)
{
    Source source;
    QImage frame(kFrame, QImage::Format_ARGB32_Premultiplied);
    widgetbench::measureEachRun(state, [&source, &frame] {
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.fillRect(frame.rect(), Qt::black);
        // Pictures 200 wide stand 110 apart, so neighbours overlap by 90; the eleventh starts at
        // 1140 and is cut off at the frame's right edge.
        for (int i = 0; i < 2 * QVImageFlowView::kVisibleSide + 1; ++i)
            painter.drawImage(QRectF(40 + i * 110, 60, 200, 150), source.mPictures[static_cast<std::size_t>(i)]);
    });
}

} // namespace

// Manual time makes the library use the seconds given to SetIterationTime, and adds "/manual_time"
// to the benchmark's name.
BENCHMARK(BM_CoverFlowFrame)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoverFlowFrameAfterJump)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatPicturesBaseline)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Aims are looked up by full name, so without the suffix they would print as "not run". They
    // limit the median counter, which a few slow frames hardly move; the baseline has no aim.
    return widgetbench::runWidgetBenchmarks(argc, argv,
        { qvbench::counterAim("BM_CoverFlowFrame/manual_time", "median_ms", 8, "ms", "a cover flow frame (median)"),
            qvbench::counterAim("BM_CoverFlowFrameAfterJump/manual_time", "median_ms", 8, "ms",
                "a cover flow frame after a jump (median)") });
}
