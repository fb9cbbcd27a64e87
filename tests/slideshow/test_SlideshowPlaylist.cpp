/*
 * Checks how a slide show collection turns into a playlist, and what that playlist hands on to a
 * preview and to an export. The fixture builds one collection of three photos with a music file,
 * and each test reads it afresh through fromAggregate. The playlist's lists run in parallel:
 * position i of images, transitions and delays speaks of the same photo.
 */
#include "collections/CollectionTestKit.h"

#include "core/QVSlideShowAggregate.h"
#include "slideshow/QVSlideshowCreator.h"
#include "slideshow/QVSlideshowPlaylist.h"

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

class SlideshowPlaylistTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QList<QVMediaItemPtr> items;
        for (const char* id : { "a", "b", "c" }) {
            auto item = makeItem(QLatin1String(id), QVMediaItem::kPhotoItem, QVMediaItem::kDownloaded);
            item->setFilePath(QStringLiteral("/photos/%1.jpg").arg(QLatin1String(id)));
            items << item;
        }
        mShow = std::make_shared<QVSlideShowAggregate>();
        mShow->initWithInfo({ { kAggrKey, QStringLiteral("Show1") }, { kAggrType, QVAggregate::kSlideShowAggregate },
            { kAggrCategory, QVAggregate::kPhotoCategory }, { kAggrName, QStringLiteral("Slideshow") },
            { kSlideShowAudioFilePath, QVSlideShowAggregate::nullMarker() },
            { kAggrItemList, QVAggregate::variantFromItems(items) } });
        // Photo b is left without a setting, so reading the collection also shows the defaults:
        // the first test expects transition 1 and a delay of 1.0 for it.
        mShow->setTransitionAndDelayOfItemWithKey(0, 5.0, QStringLiteral("a"));
        mShow->setTransitionAndDelayOfItemWithKey(3, 2.0, QStringLiteral("c"));
        // Takes the place of the null marker set above, so that the playlist has a music path to
        // carry.
        mShow->setAudioFilePath(QStringLiteral("/music/song.mp3"));
    }

    // Declared before mShow and therefore destroyed after it.
    ScopedRegistry mRegistry;
    std::shared_ptr<QVSlideShowAggregate> mShow;
};

TEST_F(SlideshowPlaylistTest, ReadsTheCollectionInShowOrder)
{
    const auto playlist = QVSlideshowPlaylist::fromAggregate(*mShow);
    EXPECT_EQ(playlist.images, strings({ "/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg" }));
    EXPECT_EQ(playlist.transitions, QList<int>({ 0, 1, 3 }));
    EXPECT_EQ(playlist.delays, QList<double>({ 5.0, 1.0, 2.0 }));
    EXPECT_EQ(playlist.audioFilePath, QStringLiteral("/music/song.mp3"));
}

TEST_F(SlideshowPlaylistTest, APreviewShowsThePressedPhotoIntoTheNextOne)
{
    const auto playlist = QVSlideshowPlaylist::fromAggregate(*mShow);
    const auto first = playlist.previewAt(0);
    EXPECT_EQ(first.images, strings({ "/photos/a.jpg", "/photos/b.jpg" }));
    // Both entries repeat the pressed photo's own values, 0 and 5.0; photo b's 1 and 1.0 do not
    // appear.
    EXPECT_EQ(first.transitions, QList<int>({ 0, 0 }));
    EXPECT_EQ(first.delays, QList<double>({ 5.0, 5.0 }));
    EXPECT_TRUE(first.audioFilePath.isEmpty());
    // The last photo leads into the first.
    const auto last = playlist.previewAt(2);
    EXPECT_EQ(last.images, strings({ "/photos/c.jpg", "/photos/a.jpg" }));
    EXPECT_EQ(last.transitions, QList<int>({ 3, 3 }));
    // Positions run from 0 to 2. Only the following photo wraps round, not the position asked for.
    EXPECT_TRUE(playlist.previewAt(3).isEmpty());
    EXPECT_TRUE(playlist.previewAt(-1).isEmpty());
}

TEST_F(SlideshowPlaylistTest, TheExportGetsThePhotosAndTheMusicButNoTransitions)
{
    QVSlideshowCreator creator;
    QVSlideshowPlaylist::fromAggregate(*mShow).configureExport(creator);
    EXPECT_EQ(creator.images(), strings({ "/photos/a.jpg", "/photos/b.jpg", "/photos/c.jpg" }));
    EXPECT_EQ(creator.audioFile(), QStringLiteral("/music/song.mp3"));
    // The playlist itself holds three of each, so the empty lists show that configureExport leaves
    // them out.
    EXPECT_TRUE(creator.transitions().isEmpty());
    EXPECT_TRUE(creator.delays().isEmpty());
}

} // namespace
