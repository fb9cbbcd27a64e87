// Photo thumbnails for 1,000 photos of 1 to 4 megapixels: time per image and peak memory, for the thumbnail
// creator (scaled decoding) beside a plain full decode followed by a smooth scale, and the memory the
// thumbnail cache holds once all 1,000 have been stored.
//
// The photos are made once per run in a temporary folder (JPEG, quality 90, gradients with grain so that they
// compress like real photos) and removed at the end.

#include "core/QVThumbnailCreator.h"
#include "core/QVThumbnailsManager.h"

#include "bench/BenchAims.h"
#include "bench/BenchMemory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// The photo maker, the loops' image counts and the items processed all use this number, so the
// per-image figures stay right if it changes.
constexpr int kPhotoCount = 1000;

// Owns the photos on disk: destroying the set destroys its QTemporaryDir, which removes the folder
// and every file in it, so the paths are good only while the set lives.
struct PhotoSet {
    QTemporaryDir dir;
    std::vector<QString> paths;
    qint64 bytes = 0;
};

// The picture depends on the index alone, so a run gets the same photos whichever thread makes
// them. Index 5, for example, has 5 % 4 = 1 and is 1632x1224.
QImage makePhoto(int index)
{
    // 1, 2, 3 and 4 megapixels in turn, 4:3.
    static const QSize sizes[] = { { 1152, 864 }, { 1632, 1224 }, { 2000, 1500 }, { 2304, 1728 } };
    const QSize size = sizes[index % 4];
    QImage image(size, QImage::Format_RGB32);
    unsigned state = 2166136261u ^ static_cast<unsigned>(index);
    const int cx = (index * 37) % size.width();
    const int cy = (index * 53) % size.height();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps by definition, so the sequence needs no modulus. The grain
            // below takes bits 24 to 28, giving 0 to 31, and shifts them to -16 to 15.
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>((state >> 24) & 31) - 16;
            const int dx = x - cx;
            const int dy = y - cy;
            // Rings around (cx, cy): at a distance of 64 pixels, 4096 >> 12 is 1. The mask starts
            // the bands again at 64, so ring * 4 stays within 0 to 252 before the grain is added.
            const int ring = ((dx * dx + dy * dy) >> 12) & 63;
            const int r = std::clamp(x * 255 / size.width() + grain, 0, 255);
            const int g = std::clamp(y * 255 / size.height() + grain, 0, 255);
            const int b = std::clamp(ring * 4 + grain, 0, 255);
            line[x] = qRgb(r, g, b);
        }
    }
    return image;
}

// The first call makes the photos and later calls return the same set. It lives on the heap and
// main deletes it, so nothing may call this after that.
PhotoSet& photos()
{
    static PhotoSet* set = [] {
        auto* s = new PhotoSet;
        // Sized before the threads start: each worker then writes only the slots of the indexes it
        // drew, and the vector never reallocates under them, so no lock is needed.
        s->paths.resize(kPhotoCount);
        std::atomic<int> next { 0 };
        std::atomic<qint64> bytes { 0 };
        std::vector<std::thread> makers;
        const unsigned workers = std::max(2u, std::thread::hardware_concurrency());
        for (unsigned w = 0; w < workers; ++w) {
            makers.emplace_back([&] {
                // Each fetch of the counter hands one index to one worker, which spreads the
                // larger photos over the threads. A worker ends when it draws 1000 or more.
                for (int i = next++; i < kPhotoCount; i = next++) {
                    const QString path
                        = s->dir.filePath(QStringLiteral("photo-%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
                    QImageWriter writer(path, "jpeg");
                    writer.setQuality(90);
                    if (!writer.write(makePhoto(i)))
                        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                    // The path is kept even when the write failed, so the loops still visit 1,000
                    // paths.
                    s->paths[static_cast<std::size_t>(i)] = path;
                    bytes += QFileInfo(path).size();
                }
            });
        }
        for (std::thread& t : makers)
            t.join();
        s->bytes = bytes.load();
        std::fprintf(stderr, "made %d photos, %.1f MiB of JPEG\n", kPhotoCount, double(s->bytes) / (1024.0 * 1024.0));
        return s;
    }();
    return *set;
}

// Both photo benchmarks run through here, so they differ only in the callable that turns a path
// into an image.
template <class MakeThumbnail> void runOverPhotos(benchmark::State& state, MakeThumbnail make)
{
    PhotoSet& set = photos();
    // Comes after photos(), so that the memory used in making them does not count as this
    // benchmark's peak.
    qvbench::resetPeakMemory();
    const long startKiB = qvbench::statusKiB("VmRSS");
    long produced = 0;
    for (auto _ : state) {
        for (const QString& path : set.paths) {
            QImage thumbnail = make(path);
            benchmark::DoNotOptimize(thumbnail);
            // A null image does not stop the run; it shows as a "thumbnails" counter below 1,000.
            produced += thumbnail.isNull() ? 0 : 1;
        }
    }
    const long peakKiB = qvbench::statusKiB("VmHWM");
    const auto images = static_cast<double>(state.iterations()) * kPhotoCount;
    state.SetItemsProcessed(static_cast<int64_t>(images));
    // kInvert turns images per second into seconds per image: 1,000 images in 20 s give 0.02.
    state.counters["s_per_image"]
        = benchmark::Counter(images, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = double(peakKiB) / 1024.0;
    // The high-water mark less the resident memory at the start, which leaves out what the process
    // already held.
    state.counters["peak_growth_MiB"] = double(peakKiB - startKiB) / 1024.0;
    state.counters["thumbnails"] = double(produced) / double(state.iterations());
}

void BM_PhotoThumbnail_Creator(benchmark::State& state)
{
    const QVThumbnailCreator* creator = QVThumbnailCreator::thumbnailCreator();
    runOverPhotos(state, [creator](const QString& path) {
        return creator->NSImageForFileMaxSize(path, QVThumbnailCreator::kPhotoThumbnailSize);
    });
}

// Baseline: decode the whole photo, then scale it smoothly.
void BM_PhotoThumbnail_FullDecodeBaseline(benchmark::State& state)
{
    runOverPhotos(state, [](const QString& path) {
        const int side = QVThumbnailCreator::kPhotoThumbnailSize;
        // The whole photo is in memory before it is scaled. Keeping the aspect ratio makes a 4:3
        // photo as wide as the side and three quarters as high.
        return QImage(path).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    });
}

// All 1,000 thumbnails stored as downloaded images: what the cache keeps once its bound applies.
void BM_ThumbnailCache_Store1000(benchmark::State& state)
{
    PhotoSet& set = photos();
    // Made ahead of the timed loop, so that the loop measures storing and not decoding. They stay
    // in memory throughout and so count in peak_rss_MiB.
    std::vector<QImage> thumbnails;
    thumbnails.reserve(set.paths.size());
    for (const QString& path : set.paths)
        thumbnails.push_back(QVThumbnailCreator::thumbnailCreator()->NSImageForFileMaxSize(path, 300));
    qvbench::resetPeakMemory();
    int kept = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        // A new cache for each iteration, so none starts with the images of the one before.
        QVThumbnailsManager cache;
        // copy() gives each stored image pixels of its own; a plain QImage copy would share those
        // of the vector and hide the cache's cost. The keys "0" to "999" are distinct, so no image
        // replaces another.
        for (std::size_t i = 0; i < thumbnails.size(); ++i)
            cache.setDownloadedThumbnailImageForItemWithKey(thumbnails[i].copy(), QString::number(i));
        const QHash<QString, QImage> images = cache.downloadedImages();
        kept = static_cast<int>(images.size());
        // Starts again each time, so the counters show the last iteration's cache and not a sum
        // over three.
        bytes = 0;
        for (const QImage& image : images)
            bytes += image.sizeInBytes();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kPhotoCount);
    state.counters["images_kept"] = kept;
    state.counters["cache_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = double(qvbench::statusKiB("VmHWM")) / 1024.0;
}

} // namespace

// One iteration already covers all 1,000 photos, so the time printed is for the whole set;
// s_per_image has the time for one.
BENCHMARK(BM_PhotoThumbnail_Creator)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PhotoThumbnail_FullDecodeBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThumbnailCache_Store1000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The last callback deletes the set, and the photo files with it, so it must come after every
// benchmark that reads them.
int main(int argc, char** argv)
{
    // No aim: the creator's time and memory stand beside the full decode's.
    return qvbench::runBenchmarks(
        argc, argv, {}, [] { photos(); }, // made before any measurement
        [] { delete &photos(); });
}
