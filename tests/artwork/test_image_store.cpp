/*
 * Checks that picture and sound names resolve to the right resources, and that pictures are shared
 * instead of being made again. A table of names and sizes drives the broad lookup test; the other
 * picture tests take single names and probe lookup order, missing names, pixel ratios and
 * concurrent loading. The picture store is one object for the whole process, so these tests share
 * its state. Identity is judged by QImage::cacheKey, which copies of an image have in common until
 * one is modified: equal keys mean the same pixel data, not merely the same look.
 */
#include "core/QVImageStore.h"
#include "core/QVMediaItem.h"
#include "core/QVSoundStore.h"
#include "core/QVThumbnailsManager.h"

#include <QFile>
#include <QThread>
#include <QtMath>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Named {
    const char* name;
    // The size at ratio 1, which both the store's natural size and the delivered image must match.
    QSize size;
};

// Every picture the windows and the engine name, at the size the layouts were made for.
const std::vector<Named> kEveryImage = {
    // engine placeholders
    { "photo", { 172, 134 } },
    { "movie", { 172, 134 } },
    { "mp3.tif", { 172, 134 } },
    { "NotAvailable.tiff", { 172, 134 } },
    { "loading", { 172, 134 } },
    // grid cell
    { "Buttons.png", { 84, 22 } },
    { "Stream1.png", { 14, 14 } },
    { "Download.png", { 14, 14 } },
    { "Stop.png", { 14, 14 } },
    { "Arrow.png", { 14, 14 } },
    { "View.png", { 14, 14 } },
    { "NetworkBreak.png", { 14, 14 } },
    { "download_alert.png", { 20, 20 } },
    { "Restricted_Video_Icon30.png", { 30, 30 } },
    { "dragBadge1-2.tiff", { 22, 22 } },
    { "dragBadge3.tiff", { 30, 22 } },
    { "dragBadge4.tiff", { 38, 22 } },
    { "dragBadge5.tiff", { 46, 22 } },
    { "dragBadge3", { 30, 22 } },
    // list, headers
    { "download_alert.tif", { 16, 16 } },
    { "Restricted_Video_Icon16.png", { 16, 16 } },
    { "videoicon.tif", { 16, 12 } },
    { "alert_List.png", { 10, 10 } },
    { "Download_Up.png", { 60, 16 } },
    { "Download_down.png", { 60, 16 } },
    { "headerImage", { 8, 18 } },
    { "SelectedHeaderImage", { 8, 18 } },
    { "ascending", { 9, 7 } },
    { "descending", { 9, 7 } },
    { "zerath_Drag", { 48, 48 } },
    // scrollers
    { "scrollBar_enable_top.tif", { 12, 10 } },
    { "scrollBar_disable_top.tif", { 12, 10 } },
    { "scrollBar_enable_middle.tif", { 12, 4 } },
    { "scrollBar_disable_middle.tif", { 12, 4 } },
    { "scrollBar_enable_bottom.tif", { 12, 11 } },
    { "scrollBar_disable_bottom.tif", { 12, 11 } },
    { "scrollBar_enable_top", { 12, 10 } },
    { "Horizontal_scrollBar_enable_top.tif", { 10, 12 } },
    { "Horizontal_scrollBar_disable_top.tif", { 10, 12 } },
    { "Horizontal_scrollBar_enable_middle.tif", { 4, 12 } },
    { "Horizontal_scrollBar_disable_middle.tif", { 4, 12 } },
    { "Horizontal_scrollBar_enable_bottom.tif", { 10, 12 } },
    { "Horizontal_scrollBar_disable_bottom.tif", { 10, 12 } },
    // controls
    { "popup_left_click", { 8, 20 } },
    { "popup_left_normal", { 8, 20 } },
    { "popup_left_Disable", { 8, 20 } },
    { "popup_middle_click", { 4, 20 } },
    { "popup_middle_normal", { 4, 20 } },
    { "popup_middle_disable", { 4, 20 } },
    { "popup_right_click", { 20, 20 } },
    { "popup_right_normal", { 20, 20 } },
    { "popup_right_disable", { 20, 20 } },
    { "pop-norm-left", { 8, 20 } },
    { "pop-norm-mid", { 4, 20 } },
    { "pop-norm-right", { 20, 20 } },
    { "channelMode_play.tif", { 32, 32 } },
    { "channelMode_play_click.tif", { 32, 32 } },
    { "channelMode_info.tif", { 32, 32 } },
    { "channelMode_info_click.tif", { 32, 32 } },
    { "scrollDown.tif", { 32, 32 } },
    { "channelMode_next_click.tif", { 32, 32 } },
    { "ScrollUp.tif", { 32, 32 } },
    { "channelMode_Previous_click.tif", { 32, 32 } },
    { "Knob_ImageZoomSlider-N.tiff", { 11, 11 } },
    { "scrollbar.png", { 90, 5 } },
    { "progress_indicator.tif", { 16, 16 } },
    { "progress_indicator_white.tif", { 16, 16 } },
    { "loading1", { 32, 32 } },
    { "loading1.gif", { 32, 32 } },
    { "normal_left", { 8, 22 } },
    { "normal_middle", { 4, 22 } },
    { "normal_right", { 8, 22 } },
    { "click_left", { 8, 22 } },
    { "click_middle", { 4, 22 } },
    { "click_right", { 8, 22 } },
    { "disable_left", { 8, 22 } },
    { "disable_middle", { 4, 22 } },
    { "disable_right", { 8, 22 } },
    { "stepperControl_normal", { 13, 22 } },
    { "stepperControl_ClickUP", { 13, 22 } },
    { "stepperControl_ClickDown", { 13, 22 } },
    { "stepperControl_disable", { 13, 22 } },
    { "top_left", { 8, 56 } },
    { "top_middle", { 4, 56 } },
    { "top_right", { 8, 56 } },
    { "bottom_left", { 8, 24 } },
    { "bottom_middle", { 4, 24 } },
    { "bottom_right", { 8, 24 } },
    { "App_Version_Info", { 14, 14 } },
    { "strip", { 8, 32 } },
    { "Shading", { 256, 256 } },
    // source list, content-pane buttons
    { "downloads.tif", { 16, 16 } },
    { "favorites", { 16, 16 } },
    { "panel_folder.tif", { 16, 16 } },
    { "burn_folder.tif", { 16, 16 } },
    { "burn_progress.tif", { 16, 16 } },
    { "panel_trash.tif", { 16, 16 } },
    { "trash_full_icon.tif", { 16, 16 } },
    { "panel_allVideos.tif", { 16, 16 } },
    { "panel_allImages.tif", { 16, 16 } },
    { "panel_myProjects.tif", { 16, 16 } },
    { "panel_slideshow.tif", { 16, 16 } },
    { "movieSite_Icon.tif", { 16, 16 } },
    { "panel_photoSite.tif", { 16, 16 } },
    { "smartFolder_movie.tif", { 16, 16 } },
    { "smartFolder_photo.tif", { 16, 16 } },
    { "video_nw_elapsed.tif", { 16, 16 } },
    { "photo_nw_elapsed.tif", { 16, 16 } },
    { "Video_Search.tif", { 16, 16 } },
    { "Image_Search.tif", { 16, 16 } },
    { "new_videoCollections.tif", { 16, 16 } },
    { "new_photoCollections.tif", { 16, 16 } },
    { "Leapord_Add_normal.tif", { 22, 18 } },
    { "Leapord_Add_Disable.tif", { 22, 18 } },
    { "Leapord_Delete_normal.tif", { 22, 18 } },
    { "Leapord_Delete_Disable.tif", { 22, 18 } },
    { "slideShow_enable.tiff", { 24, 20 } },
    { "slideShow_disable.tiff", { 24, 20 } },
    { "transferITunes_enable.tiff", { 24, 20 } },
    { "transferITunes_disable.tiff", { 24, 20 } },
    { "transferIPhoto_enable.tiff", { 24, 20 } },
    { "transferIPhoto_disable.tiff", { 24, 20 } },
    { "Default_button_image.tif", { 11, 11 } },
    // players
    { "playButton.tif", { 24, 24 } },
    { "pause.tif", { 24, 24 } },
    { "normalMode.tif", { 20, 16 } },
    { "fullScreenMode.tif", { 20, 16 } },
    { "playerScroll.tif", { 11, 11 } },
    { "volumeController.tif", { 9, 9 } },
    { "VolumeControl_Slide.tif", { 50, 5 } },
    { "17_pause.tif", { 96, 96 } },
    { "18_play.tif", { 96, 96 } },
    { "19_forward.tif", { 96, 96 } },
    { "20_rewind.tif", { 96, 96 } },
    { "1.tif", { 96, 96 } },
    { "16.tif", { 96, 96 } },
    { "20.tif", { 96, 96 } },
    { "Restricted_Video_Icon.tif", { 30, 30 } },
    { "ratings.tiff", { 12, 12 } },
    { "rating_star_disable.tif", { 12, 12 } },
    { "ratingstar.tif", { 12, 12 } },
    { "dot.tif", { 12, 12 } },
    { "star1.tif", { 12, 12 } },
    { "star5.tif", { 60, 12 } },
    // application shell
    { "zerath", { 128, 128 } },
    { "zerath_network_failure", { 128, 128 } },
    { "NSApplicationIcon", { 128, 128 } },
    { "thumbnail_progressIndicator_3", { 118, 14 } },
    { "dockBadge1&2.tiff", { 44, 44 } },
    { "dockBadge3.tiff", { 60, 44 } },
    { "dockBadge4.tiff", { 72, 44 } },
    { "dockBadge5.tiff", { 84, 44 } },
    { "preference_general", { 32, 32 } },
    { "preference_playBack", { 32, 32 } },
    { "preference_parental", { 32, 32 } },
    { "Lock", { 16, 16 } },
    { "unlock", { 16, 16 } },
};

TEST(ImageStore, EveryNamedPictureResolvesAtItsSize)
{
    QVImageStore& store = QVImageStore::imageStore();
    // Kept for the whole loop as the reference for a failed lookup. Being an implicitly shared
    // copy, it has the same cache key as the store's own missing image.
    const QImage missing = QVImageStore::missingImage();
    for (const Named& entry : kEveryImage) {
        const QString name = QString::fromLatin1(entry.name);
        SCOPED_TRACE(entry.name);
        // Fatal, so the first unknown name ends the test. The checks after it are not, so one run
        // can report several pictures with a wrong size.
        ASSERT_TRUE(store.hasImageNamed(name));
        EXPECT_EQ(store.naturalSize(name), entry.size);
        const QImage image = store.imageNamed(name);
        EXPECT_EQ(image.size(), entry.size);
        // A size check alone could not tell a real picture from the missing square if the two
        // happened to be equally large, so the identity is compared as well.
        EXPECT_NE(image.cacheKey(), missing.cacheKey());
        // Something is drawn: at least one pixel is not transparent.
        bool inked = false;
        // Both loop conditions test the flag, so the scan ends at the first visible pixel. A
        // picture that is transparent throughout is read to the end and fails.
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(inked);
    }
}

// The order of lookup matters because a base name can be ambiguous. If the extension were dropped
// first, both download_alert names would give one picture, and either the 20 x 20 or the 16 x 16
// expectation would fail.
TEST(ImageStore, ExactNamesComeBeforeBaseNames)
{
    QVImageStore& store = QVImageStore::imageStore();
    // Same base, two pictures.
    EXPECT_EQ(store.naturalSize(QStringLiteral("download_alert.png")), QSize(20, 20));
    EXPECT_EQ(store.naturalSize(QStringLiteral("download_alert.tif")), QSize(16, 16));
    // A name without extension finds the picture with one, and the other way round.
    EXPECT_EQ(store.imageNamed(QStringLiteral("scrollBar_enable_middle")).cacheKey(),
        store.imageNamed(QStringLiteral("scrollBar_enable_middle.tif")).cacheKey());
    // Here the asked name has an extension and must give the same picture as the bare name. The
    // pairs before and after it go from a bare name to one with .tif or .tiff.
    EXPECT_EQ(store.imageNamed(QStringLiteral("loading1.gif")).cacheKey(),
        store.imageNamed(QStringLiteral("loading1")).cacheKey());
    EXPECT_EQ(store.imageNamed(QStringLiteral("NotAvailable")).cacheKey(),
        store.imageNamed(QStringLiteral("NotAvailable.tiff")).cacheKey());
}

TEST(ImageStore, AMissingNameGivesTheVisibleSquare)
{
    QVImageStore& store = QVImageStore::imageStore();
    EXPECT_FALSE(store.hasImageNamed(QStringLiteral("no_such_picture.tif")));
    // An unknown name has an invalid size, not the size of the square, so a caller can tell it
    // apart without loading an image.
    EXPECT_FALSE(store.naturalSize(QStringLiteral("no_such_picture.tif")).isValid());
    const QImage missing = store.imageNamed(QStringLiteral("no_such_picture.tif"));
    EXPECT_EQ(missing.cacheKey(), QVImageStore::missingImage().cacheKey());
    // Opaque magenta: qRgb sets alpha to 255 and pixel() returns alpha too, so a transparent
    // corner would fail the comparison.
    EXPECT_EQ(missing.pixel(0, 0), qRgb(255, 0, 255));
    // A path must not count as a name, even though its base name, photo, is one that the store
    // knows.
    EXPECT_FALSE(store.hasImageNamed(QStringLiteral("../resources/images/photo.svg")));
}

TEST(ImageStore, ReturnsTheSameImageEveryTimeAndSharpOnesForHiDpi)
{
    QVImageStore& store = QVImageStore::imageStore();
    // Two calls in one expression: equal keys show that the second call did not produce a new
    // image.
    EXPECT_EQ(store.topLeftImageForAppWindow().cacheKey(), store.topLeftImageForAppWindow().cacheKey());
    // The named accessor and the lookup by file name must lead to the same shared image, not to
    // two loads of it.
    EXPECT_EQ(store.middleScrollBarDisableImage().cacheKey(),
        store.imageNamed(QStringLiteral("scrollBar_disable_middle.tif")).cacheKey());
    // A brush has this style when it was built from a picture, so a plain colour fails here.
    EXPECT_EQ(store.topMiddleColorPattern().style(), Qt::TexturePattern);
    // The ratio multiplies the pixels and is recorded on the image: 14 x 14 becomes 28 x 28 at
    // ratio 2, and it still covers 14 x 14 logical units when painted.
    const QImage twice = store.imageNamed(QStringLiteral("Stop.png"), 2.0);
    EXPECT_EQ(twice.size(), QSize(28, 28));
    EXPECT_DOUBLE_EQ(twice.devicePixelRatio(), 2.0);
    // An image made for a ratio is kept as well, so asking again gives the same one. The next
    // check makes sure that the ratio is part of what tells images apart; otherwise a sharp image
    // could be handed out where the natural one was asked for.
    EXPECT_EQ(twice.cacheKey(), store.imageNamed(QStringLiteral("Stop.png"), 2.0).cacheKey());
    EXPECT_NE(twice.cacheKey(), store.imageNamed(QStringLiteral("Stop.png")).cacheKey());
}

TEST(ImageStore, APictureAskedForAtAnyRatioIsDrawnWhole)
{
    QVImageStore& store = QVImageStore::imageStore();
    // Both pictures are brought to one pixel format, so the comparison below works on like values
    // and is not affected by how the store keeps them.
    const QImage natural = store.imageNamed(QStringLiteral("zerath")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(natural.isNull());
    // Ratios below 1 matter here as much as those above it. For a picture of 128 x 128 they give
    // sides of 16, 64 and 96, and ratio 2 gives 256.
    for (const qreal ratio : { 0.125, 0.5, 0.75, 2.0 }) {
        SCOPED_TRACE(ratio);
        const QImage drawn = store.imageNamed(QStringLiteral("zerath"), ratio).convertToFormat(QImage::Format_ARGB32);
        // Sides are rounded up, so a fraction of a pixel at the edge gets a whole pixel instead of
        // being cut off.
        EXPECT_EQ(drawn.size(), QSize(qCeil(natural.width() * ratio), qCeil(natural.height() * ratio)));
        EXPECT_DOUBLE_EQ(drawn.devicePixelRatio(), ratio);
        // The natural picture brought to the same size: the two differ only by the smoothing of the scale.
        const QImage expected = natural.scaled(drawn.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The sum over four channels of each pixel. Alpha is counted too, so a part that is left
        // transparent adds to it even where the colours agree.
        qint64 difference = 0;
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb a = drawn.pixel(x, y);
                const QRgb b = expected.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b))
                    + std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        }
        // The mean difference for one channel, on a scale of 0 to 255. At ratio 0.125 there are 16
        // * 16 * 4 = 1024 channel values, so the sum has to stay below 12288. Smoothing keeps
        // within that, while a picture that is cut off or shifted drives the mean up.
        EXPECT_LT(double(difference) / (4.0 * drawn.width() * drawn.height()), 12.0);
    }
}

// No other test in this file names 2.tif, so the threads' own requests are the first ones made
// here for it, and they can meet while it is still being loaded.
TEST(ImageStore, ThreadsAskingAtOnceGetOneImage)
{
    // Sized before the threads start and never resized while they run. Each thread writes to an
    // element of its own, so no lock is needed.
    std::vector<qint64> keys(4);
    std::vector<std::unique_ptr<QThread>> threads;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. QThread::create does not start the thread, so start() must follow.
        threads.emplace_back(QThread::create(
            [&keys, i] { keys[i] = QVImageStore::imageStore().imageNamed(QStringLiteral("2.tif")).cacheKey(); }));
        threads.back()->start();
    }
    // The keys may be read only once the threads have finished. The limit of 60 seconds turns a
    // deadlock in the store into a failure instead of a test that hangs.
    for (auto& thread : threads)
        ASSERT_TRUE(thread->wait(60000));
    for (const qint64 key : keys)
        EXPECT_EQ(key, keys.front());
}

TEST(ImageStore, TheEnginePlaceholdersAreTheStoresPictures)
{
    QVImageStore& store = QVImageStore::imageStore();
    // Equal keys mean that the engine's placeholders share the store's pixel data instead of being
    // pictures of their own that could drift apart from it.
    EXPECT_EQ(QVMediaItem::photoPlaceholderImage().cacheKey(), store.imageNamed(QStringLiteral("photo")).cacheKey());
    EXPECT_EQ(QVMediaItem::moviePlaceholderImage().cacheKey(), store.imageNamed(QStringLiteral("movie")).cacheKey());
    EXPECT_EQ(QVMediaItem::mp3Image().cacheKey(), store.imageNamed(QStringLiteral("mp3.tif")).cacheKey());
    EXPECT_EQ(QVThumbnailsManager::notAvailableImage().cacheKey(),
        store.imageNamed(QStringLiteral("NotAvailable.tiff")).cacheKey());
}

TEST(SoundStore, TheInterfaceSoundsAreOurWavFiles)
{
    // The names keep their AIFF extensions and one contains a space; the lookup has to take them
    // as they are, although the file behind them is in another format.
    for (const char* name : { "Cut.aiff", "empty trash.aif" }) {
        SCOPED_TRACE(name);
        const QString path = QVSoundStore::pathForSoundNamed(QString::fromLatin1(name));
        ASSERT_FALSE(path.isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // A WAV file starts with RIFF, then four bytes of length, then WAVE at offset 8. The
        // twelve bytes cover all three parts, and the length is left unchecked because it differs
        // from file to file.
        const QByteArray header = file.read(12);
        EXPECT_TRUE(header.startsWith("RIFF"));
        EXPECT_EQ(header.mid(8, 4), QByteArray("WAVE"));
    }
    EXPECT_TRUE(QVSoundStore::pathForSoundNamed(QStringLiteral("no such sound.aif")).isEmpty());
}

} // namespace
