/*
 * Pins down a bounded thumbnail cache that keeps downloaded and not-downloaded images on two
 * sides, chosen by a flag. Storing on the downloaded side puts the key at the front of a list,
 * even if it is listed already, and cuts the list at the back to kMaxKeys + 1 entries. An evicted
 * entry takes the image of its key along, so list and images have to change together, also when
 * several threads use one cache. A lookup reorders the list only for entries far from the front.
 */
#include "core/QVThumbnailsManager.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QImage solid(QRgb color, int w = 8, int h = 6)
{
    // RGB32 is opaque, so pixel() gives back exactly the qRgb value filled in and the tests can
    // compare for equality.
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

QString key(int i)
{
    return QStringLiteral("item-%1").arg(i);
}

// Stores downloaded images for keys 0..n-1 in that order, so key n-1 is at the front and key 0 at index n-1.
void storeDownloaded(QVThumbnailsManager& cache, int n)
{
    // The remainder keeps the red value within 0 to 255 in runs of more than 256 images.
    for (int i = 0; i < n; ++i)
        cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(i % 256, 0, 0)), key(i));
}

// Has no base class: thumbnailImageForItem accepts it for its methods alone. The order of the
// fields matters, because the tests fill them by position.
struct FakeItem {
    QString id;
    int itemState = 0;
    QString path;
    QString itemID() const { return id; }
    int state() const { return itemState; }
    QString filePath() const { return path; }
};

} // namespace

TEST(ThumbnailsCache, StoringTheDownloadedImageDropsTheNotDownloadedOne)
{
    QVThumbnailsManager cache;
    cache.setNotDownloadedThumbnailImageForItemWithKey(solid(qRgb(0, 0, 255)), QStringLiteral("a"));
    ASSERT_FALSE(cache.thumbnailImageForItemWithKey(QStringLiteral("a"), false).isNull());

    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(255, 0, 0)), QStringLiteral("a"));

    // The flag false asks the not-downloaded side and true the downloaded one.
    EXPECT_TRUE(cache.thumbnailImageForItemWithKey(QStringLiteral("a"), false).isNull());
    EXPECT_EQ(cache.thumbnailImageForItemWithKey(QStringLiteral("a"), true).pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(cache.notDownloadedImageCount(), 0);
}

TEST(ThumbnailsCache, LookupMovesAnEntryToTheFrontOnlyBeyondIndex250)
{
    struct Case {
        int index;
        bool moves;
    };
    for (const Case c : { Case { 250, false }, Case { 251, true }, Case { 300, true }, Case { 0, false } }) {
        // A fresh cache for each case, because a lookup that moves an entry shifts the indices of
        // others.
        QVThumbnailsManager cache;
        storeDownloaded(cache, 301); // key i sits at index 300 - i
        // For index 251 this is key 49, since key 300 was stored last and stands at index 0.
        const QString k = key(300 - c.index);
        ASSERT_EQ(cache.keysArray().indexOf(k), c.index);

        EXPECT_FALSE(cache.thumbnailImageForItemWithKey(k, true).isNull());

        const QStringList keys = cache.keysArray();
        EXPECT_EQ(keys.indexOf(k), c.moves ? 0 : c.index) << "index " << c.index;
        EXPECT_EQ(keys.size(), 301) << "a move neither adds nor drops entries";
    }
}

TEST(ThumbnailsCache, TheKeyListSettlesAt501AndEvictsTheOldest)
{
    QVThumbnailsManager cache;
    storeDownloaded(cache, 700);

    const QStringList keys = cache.keysArray();
    ASSERT_EQ(keys.size(), QVThumbnailsManager::kMaxKeys + 1);
    EXPECT_EQ(cache.downloadedImageCount(), QVThumbnailsManager::kMaxKeys + 1);
    // Keys 0 to 699 were stored and the newest 501 remain, 699 down to 199, so 198 is the latest
    // one evicted.
    EXPECT_EQ(keys.first(), key(699));
    EXPECT_EQ(keys.last(), key(199));
    EXPECT_TRUE(cache.thumbnailImageForItemWithKey(key(198), true).isNull()) << "evicted";
    EXPECT_FALSE(cache.thumbnailImageForItemWithKey(key(199), true).isNull());
}

TEST(ThumbnailsCache, EvictingAnOlderDuplicateEntryTakesTheImageAlong)
{
    QVThumbnailsManager cache;
    const QString a = QStringLiteral("a");
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(1, 2, 3)), a);
    // One entry for a and 499 others make 500; the second a below makes 501, the largest size
    // without eviction.
    for (int i = 0; i < 499; ++i)
        cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(9, 9, 9)), key(i));
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(4, 5, 6)), a); // a second entry, no eviction yet
    ASSERT_EQ(cache.keysArray().count(a), 2);
    ASSERT_EQ(cache.keysArray().size(), 501);

    // The list would grow to 502, so its last entry goes, which is the first a. Eviction removes
    // the image by key, so the one stored later under a is lost although its entry remains.
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(7, 7, 7)), QStringLiteral("b"));

    EXPECT_EQ(cache.keysArray().count(a), 1) << "the newer entry stays listed";
    EXPECT_TRUE(cache.thumbnailImageForItemWithKey(a, true).isNull()) << "the image went with the older entry";
    EXPECT_EQ(cache.keysArray().size(), 501);
}

TEST(ThumbnailsCache, DeleteRemovesEveryEntryFromBothSides)
{
    QVThumbnailsManager cache;
    const QString a = QStringLiteral("a");
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(1, 1, 1)), a);
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(2, 2, 2)), QStringLiteral("b"));
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(3, 3, 3)), a);
    cache.setNotDownloadedThumbnailImageForItemWithKey(solid(qRgb(4, 4, 4)), a);

    // The list is a, b, a at this point, so removing just the first match would leave an entry
    // behind.
    cache.deleteThumbnailImageForItemWithKey(a);

    EXPECT_EQ(cache.keysArray(), QStringList { QStringLiteral("b") });
    EXPECT_TRUE(cache.thumbnailImageForItemWithKey(a, true).isNull());
    EXPECT_TRUE(cache.thumbnailImageForItemWithKey(a, false).isNull());
}

TEST(ThumbnailsCache, NullImagesAreNotStoredAndPlaceholdersReplace)
{
    QVThumbnailsManager cache;
    cache.setDownloadedThumbnailImageForItemWithKey(QImage(), QStringLiteral("a"));
    cache.setNotDownloadedThumbnailImageForItemWithKey(QImage(), QStringLiteral("a"));
    cache.setDummyThumbnailImageForItemWithKey(QImage(), QStringLiteral("a"));
    EXPECT_TRUE(cache.keysArray().isEmpty());
    EXPECT_EQ(cache.notDownloadedImageCount(), 0);

    // The dummy and the not-downloaded image share one slot for the key, so the count stays at 1
    // and the later one wins.
    cache.setDummyThumbnailImageForItemWithKey(solid(qRgb(1, 1, 1)), QStringLiteral("a"));
    cache.setNotDownloadedThumbnailImageForItemWithKey(solid(qRgb(2, 2, 2)), QStringLiteral("a"));
    EXPECT_EQ(cache.notDownloadedImageCount(), 1);
    EXPECT_EQ(cache.thumbnailImageForItemWithKey(QStringLiteral("a"), false).pixel(0, 0), qRgb(2, 2, 2));
}

TEST(ThumbnailsCache, AnItemIsDownloadedForTheCacheInState3Or4WithItsFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("clip.mp4"));
    QFile f(file);
    // Opening for writing creates an empty file, which is enough: the content plays no part in the
    // rule.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString missing = dir.filePath(QStringLiteral("gone.mp4"));

    struct Case {
        int state;
        QString path;
        bool downloaded;
    };
    const Case cases[] = { { 0, file, false }, { 1, file, false }, { 2, file, false }, { 3, file, true },
        { 4, file, true }, { 3, missing, false }, { 4, QString(), false } };
    for (const Case& c : cases)
        EXPECT_EQ(QVThumbnailsManager::isDownloadedForCache(c.state, c.path), c.downloaded)
            << "state " << c.state << " path " << c.path.toStdString();

    // The item form picks the side by the same rule.
    QVThumbnailsManager cache;
    // With x on the downloaded side and y on the other, a wrong choice of side shows as a null
    // image. When its file is missing, x in state 3 is looked up as not downloaded and finds
    // nothing.
    cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(1, 0, 0)), QStringLiteral("x"));
    cache.setNotDownloadedThumbnailImageForItemWithKey(solid(qRgb(0, 1, 0)), QStringLiteral("y"));
    EXPECT_EQ(cache.thumbnailImageForItem(FakeItem { QStringLiteral("x"), 3, file }).pixel(0, 0), qRgb(1, 0, 0));
    EXPECT_TRUE(cache.thumbnailImageForItem(FakeItem { QStringLiteral("x"), 3, missing }).isNull());
    EXPECT_EQ(cache.thumbnailImageForItem(FakeItem { QStringLiteral("y"), 1, file }).pixel(0, 0), qRgb(0, 1, 0));
}

TEST(ThumbnailsCache, WorkersAndTheMainThreadShareTheCacheWithinItsBound)
{
    QVThumbnailsManager cache;
    std::atomic<bool> go { false };
    std::vector<std::thread> workers;
    // Four workers with 300 keys each make 1200 different keys, well above the bound, and 2000
    // rounds store them repeatedly, so evictions, duplicates and deletions mix.
    for (int w = 0; w < 4; ++w) {
        // The number w is captured by value because the loop changes it while threads run. The
        // cache and the flag are captured by reference, which holds because the threads are joined
        // before either is destroyed.
        workers.emplace_back([&cache, &go, w] {
            // Workers spin here until released together, so that they overlap instead of finishing
            // one after another.
            while (!go.load()) { }
            for (int i = 0; i < 2000; ++i) {
                const QString k = QStringLiteral("w%1-%2").arg(w).arg(i % 300);
                cache.setNotDownloadedThumbnailImageForItemWithKey(solid(qRgb(w, 0, 0), 2, 2), k);
                cache.setDownloadedThumbnailImageForItemWithKey(solid(qRgb(0, w, 0), 2, 2), k);
                (void)cache.thumbnailImageForItemWithKey(k, i % 2 == 0);
                if (i % 50 == 0)
                    cache.deleteThumbnailImageForItemWithKey(k);
            }
        });
    }
    go.store(true);
    for (std::thread& t : workers)
        t.join();

    EXPECT_LE(cache.keysArray().size(), QVThumbnailsManager::kMaxKeys + 1);
    EXPECT_LE(cache.downloadedImageCount(), QVThumbnailsManager::kMaxKeys + 1);
    // Every cached downloaded image is still reachable through the key list.
    const QStringList keys = cache.keysArray();
    // Checked in one direction: a listed key may have lost its image with an older duplicate, but
    // an image without a key would be out of reach of eviction.
    const QHash<QString, QImage> images = cache.downloadedImages();
    for (auto it = images.cbegin(); it != images.cend(); ++it)
        EXPECT_TRUE(keys.contains(it.key())) << it.key().toStdString();
}

TEST(ThumbnailsCache, TheNotAvailableImageIsTheShippedPicture)
{
    const QImage image = QVThumbnailsManager::notAvailableImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(172, 134));
    // Code that recognises this picture by its cache key depends on repeated calls sharing one
    // image.
    EXPECT_EQ(image.cacheKey(), QVThumbnailsManager::notAvailableImage().cacheKey()) << "loaded once";
}
