/*
 * Sets up playback through the real play handler, with a fake movie engine and recorded sounds, so
 * that tests can open channel mode over a playing clip or photo. Tests fill a channel, play one of
 * its items, and then open channel mode from the player the handler holds. Opening stores the
 * channel controller, which the closing wait and the row listing then read, so they give nothing
 * useful before it.
 */
#include "ChannelTestKit.h"

#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoItem.h"
#include "playback/Handler/QVPlaybackDefaults.h"

#include <QFile>

namespace channeltest {

ChannelModeTest::ChannelModeTest()
{
    // The status object is shared by the whole process. Passing its own current value to the reset
    // clears whatever bits an earlier test left set.
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    defaults.set(kWindowForVideoDisplay, 1);
    defaults.set(kPlayPhotoModeKey, 0);
    defaults.set(kPlaySoundEffects, 1);
    // Installed as the program installs its player: the players are made without one of their own.
    SoundPlayer::setShared(std::shared_ptr<SoundPlayer>(&sounds, [](SoundPlayer*) {}));
    handler.setAppController(&host);
    handler.setPlayerMakers(
        [this]() -> std::unique_ptr<QVPlayController> {
            // The controller owns the engine and this member only watches it. It stays null until
            // the handler first asks for a movie player, so waits have to test it before use.
            engine = new FakeMovieEngine;
            engine->setNextLoad(10000, false);
            return std::make_unique<QVMovieController>(engine);
        },
        []() -> std::unique_ptr<QVPlayController> { return std::make_unique<QVImageController>(); });
}

ChannelModeTest::~ChannelModeTest()
{
    // A player that is still showing something is sent back to the browser here, in the body,
    // while the handler, host and sounds it may call are still alive.
    if (QVPlayController* player = current())
        if (player->getPlayMode() != QVPlayController::kModeIdle) {
            player->changeToBrowserView();
            player->removeQtView();
        }
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    // The shared pointer refers to the member `sounds` and has a deleter that does nothing, so it
    // must be withdrawn before that member is destroyed.
    SoundPlayer::setShared(nullptr);
}

std::shared_ptr<QVMediaItem> ChannelModeTest::clip(const QString& id, int itemType, const QString& description)
{
    const bool video = itemType == QVMediaItem::kVideoItem;
    const QString path = dir.filePath(id + (video ? QStringLiteral(".mp4") : QStringLiteral(".png")));
    if (video) {
        // The fake engine never opens the file, so a few bytes are enough for a video. A photo
        // gets a real image.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("clip");
    } else {
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        photo.save(path);
    }
    std::shared_ptr<QVMediaItem> item;
    if (video) {
        auto movie = std::make_shared<QVVideoItem>();
        // The seconds come from the length of the id, padded to two digits: "news-3" has 6
        // characters and gives "01:06".
        movie->setPlayTime(QStringLiteral("01:%1").arg(id.size() % 60, 2, 10, QLatin1Char('0')));
        item = movie;
    } else {
        item = std::make_shared<QVMediaItem>();
    }
    item->setItemID(id);
    item->setTitleForDisplay(QStringLiteral("Title of ") + id);
    item->setState(QVMediaItem::kViewed);
    item->setFilePath(path);
    item->setItemType(itemType);
    item->setDescription(description);
    // The thumbnail a downloaded clip gets once, drawn here so that no clip is decoded.
    QImage thumbnail(120, 90, QImage::Format_RGB32);
    // The hue is one of 36 steps from 0 to 350: a hash of 75 leaves 3 and gives hue 30.
    thumbnail.fill(QColor::fromHsv((qHash(id) % 36) * 10, 120, 200));
    QVMediaItem::thumbnailsManager()->setDownloadedThumbnailImageForItemWithKey(thumbnail, id);
    item->setIsActualThumbnailImage(true);
    return item;
}

std::shared_ptr<QVAggregate> ChannelModeTest::channel(
    const char* keyText, int type, int category, int count, const QString& name)
{
    const QString key = QString::fromLatin1(keyText);
    auto collection = registry->make(key, type, category, name);
    const int itemType = category == QVAggregate::kPhotoCategory ? QVMediaItem::kPhotoItem : QVMediaItem::kVideoItem;
    for (int i = 0; i < count; ++i)
        collection->addItem(clip(QStringLiteral("%1-%2").arg(key).arg(i), itemType));
    return collection;
}

QVMovieController* ChannelModeTest::movie() const
{
    // Null until the handler has a movie controller, since qobject_cast passes null through.
    return qobject_cast<QVMovieController*>(handler.movieController());
}

QVImageController* ChannelModeTest::photoPlayer() const
{
    return qobject_cast<QVImageController*>(handler.imageController());
}

bool ChannelModeTest::playFullScreen(const std::shared_ptr<QVMediaItem>& item, const std::shared_ptr<QVAggregate>& list)
{
    handler.playItemInAggregate(item, QVPlayList(list));
    if (item->itemType() == QVMediaItem::kVideoItem)
        return qvtest::waitUntil([this] { return engine && engine->status() == MovieEngine::Status::Loaded; });
    // Fades that are not running would also be reported before the viewing begins, so the view and
    // its window must exist as well.
    return qvtest::waitUntil([this] {
        return photoPlayer() && photoPlayer()->imageView() && photoPlayer()->displayWindow()
            && !photoPlayer()->isFadeInRunning() && !photoPlayer()->isFadeOutRunning();
    });
}

QVChannelController* ChannelModeTest::openChannelMode()
{
    QVPlayController* player = current();
    if (!player)
        return nullptr;
    player->onChannelModeBtnClk();
    // Kept even if the wait below times out, so after a null result channelMode() can still return
    // this controller.
    mChannel = player->channelController();
    if (!qvtest::waitUntil([this] { return !mChannel->isFading() && mChannel->isChannelModeWindowVisible(); }))
        return nullptr;
    return mChannel;
}

bool ChannelModeTest::waitForChannelClosed() const
{
    return mChannel
        && qvtest::waitUntil([this] { return !mChannel->isFading() && !mChannel->isChannelModeWindowVisible(); });
}

QStringList ChannelModeTest::shownIds() const
{
    QStringList ids;
    if (!mChannel)
        return ids;
    // A row without an item is skipped, so the list can be shorter than the table.
    for (int row = 0; row < mChannel->tableView()->numberOfRows(); ++row)
        if (const auto item = mChannel->itemAtRow(row))
            ids << item->itemID();
    return ids;
}

} // namespace channeltest
