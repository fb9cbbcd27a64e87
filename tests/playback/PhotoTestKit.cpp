/*
 * Wires one photo player straight to a handler, host and sound recorder, and gives tests photos,
 * videos and collections to show with it. A viewing starts in full screen and counts as begun when
 * the picture is in a visible window and the fade-in is over. The shared status bits are cleared
 * before and after each test.
 */
#include "PhotoTestKit.h"
#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "platform/NotificationCenter.h"
#include "playback/Handler/QVPlaybackDefaults.h"
#include "playback/Photo/QVImageView.h"

#include <QFile>
#include <QImage>

namespace phototest {

QString writePhoto(const QTemporaryDir& dir, const QString& name, const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QString path = dir.filePath(name);
    // The match is case-sensitive: "a.JPG" would be written as PNG.
    const bool jpeg = name.endsWith(QLatin1String(".jpg"));
    EXPECT_TRUE(image.save(path, jpeg ? "JPEG" : "PNG")) << path.toStdString();
    return path;
}

PhotoPlayerTest::PhotoPlayerTest()
{
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    defaults.set(kViewRestrictedVideos, 1);
    defaults.set(kPlaySoundEffects, 1);
    handler.setAppController(&host);
    player.setPlayHandler(&handler);
    // The recorder goes to this player directly, so the shared sound player is not replaced. It is
    // declared before the player and therefore outlives it.
    player.setSoundPlayer(&sounds);
    // Collects the posted states as numbers, in the order they arrive, so that a test can compare
    // the whole sequence.
    NotificationCenter::defaultCenter().addObserver(
        kPlayStateChangedNotification, {}, [this](const QVNotification& note) { postedStates << note.object.toInt(); },
        &player);
}

PhotoPlayerTest::~PhotoPlayerTest()
{
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
}

std::shared_ptr<QVMediaItem> PhotoPlayerTest::photo(const QString& id, int state, const QString& path)
{
    // A given path is used as it is and nothing is written, which lets a test point an item at a
    // file of its choice.
    const QString file = path.isEmpty() ? writePhoto(dir, id + QStringLiteral(".png"), QSize(64, 48)) : path;
    return playbacktest::makeItem(id, state, file, false, QVMediaItem::kPhotoItem);
}

std::shared_ptr<QVMediaItem> PhotoPlayerTest::video(const QString& id)
{
    const QString path = dir.filePath(id + QStringLiteral(".mp4"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return playbacktest::makeItem(id, QVMediaItem::kViewed, path, false, QVMediaItem::kVideoItem);
}

std::shared_ptr<QVAggregate> PhotoPlayerTest::collection(
    const QString& key, int type, const QList<std::shared_ptr<QVMediaItem>>& items)
{
    auto aggregate = registry->make(key, type, QVAggregate::kPhotoCategory);
    aggregate->setItemList(items);
    return aggregate;
}

// ASSERT_TRUE leaves only this function: on a timeout the test is marked failed, but the caller
// carries on unless it checks for that.
void PhotoPlayerTest::startAndWait(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list)
{
    player.setPlayMode(QVPlayController::kModeFullScreen);
    player.playItemOfAggregate(item, list);
    ASSERT_TRUE(qvtest::waitUntil([this] { return photoOnScreen() && !player.isFadeInRunning(); }));
}

bool PhotoPlayerTest::photoOnScreen() const
{
    const QVImageView* view = player.imageView();
    // A view can exist before it is placed, so it must also be a child of the display window, and
    // that window must be visible.
    return view && player.displayWindow() && view->parentWidget() == player.displayWindow()
        && player.displayWindow()->isVisible();
}

bool PhotoPlayerTest::waitForBrowser()
{
    // The view goes, the state changes and the fade-out ends separately, so all three are awaited.
    return qvtest::waitUntil([this] {
        return !player.imageView() && player.getState() == QVImageController::kStatePhotoClosed
            && !player.isFadeOutRunning();
    });
}

QString PhotoPlayerTest::shownId() const
{
    return player.getMediaItem() ? player.getMediaItem()->itemID() : QString();
}

} // namespace phototest
