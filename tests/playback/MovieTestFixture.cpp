/*
 * Drives a real movie controller over a fake engine, without media or a real pointer. The fixture
 * wires engine, controller, handler and host together, and its play step starts an item and runs
 * the event loop until the engine reports it loaded.
 */
#include "MovieTestFixture.h"

#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"

#include "playback/Shared/QVControlBarOverlay.h"

#include <QAbstractAnimation>
#include <QFile>
#include <QWidget>

namespace playbacktest {

void showControlBar(QVPlayController& player)
{
    QVControlBarOverlay* overlay = player.controlBarOverlay();
    // The locator must be in place before the mouse move is reported, so that the real pointer's
    // position plays no part.
    overlay->setPointerLocator([](const QWidget* view) { return view->rect().center(); });
    player.mouseMovedOnScreen();
    // Jumping to the end of the slide avoids waiting for it in real time.
    if (QAbstractAnimation* slide = overlay->slideAnimation())
        slide->setCurrentTime(slide->totalDuration());
}

void setFakePlayerMakers(QVPlayHandler& handler, FakeMovieEngine*& engine)
{
    // The caller's variable is captured by reference, so it must live as long as the handler may
    // make players.
    handler.setPlayerMakers(
        [&engine] {
            engine = new FakeMovieEngine;
            engine->setNextLoad(3000, false);
            return std::unique_ptr<QVPlayController>(std::make_unique<QVMovieController>(engine));
        },
        [] { return std::unique_ptr<QVPlayController>(std::make_unique<TestPlayer>()); });
}

MovieFixture::MovieFixture(qint64 durationMs)
{
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
    handler.setAppController(&host);
    engine = new FakeMovieEngine;
    engine->setNextLoad(durationMs, false);
    controller = std::make_unique<QVMovieController>(engine);
    controller->setPlayHandler(&handler);
}

MovieFixture::~MovieFixture()
{
    // The controller goes first, while the handler it points to still exists, and any status bits
    // it leaves are then cleared below.
    controller.reset();
    QVAppStatus::appStatus().resetAppStatus(QVAppStatus::appStatus().getAppStatus());
}

std::shared_ptr<QVMediaItem> MovieFixture::item(const QString& id, int itemType)
{
    const QString path = dir.filePath(id + (itemType == 0 ? QStringLiteral(".mp4") : QStringLiteral(".jpg")));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write("x");
    return makeItem(id, QVMediaItem::kViewed, path, false, itemType);
}

bool MovieFixture::play(const std::shared_ptr<QVMediaItem>& item, const QVPlayList& list, int mode)
{
    controller->setPlayMode(mode);
    // An earlier movie may still be loaded, so the status alone could end the wait at once; the
    // higher count proves that a new load began.
    const int loadsBefore = engine->loadCount();
    controller->playItemOfAggregate(item, list);
    // A first start in full screen loads only once its fade to black is over.
    return qvtest::waitUntil(
        [&] { return engine->loadCount() > loadsBefore && engine->status() == MovieEngine::Status::Loaded; });
}

} // namespace playbacktest
