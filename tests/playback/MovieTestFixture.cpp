#include "MovieTestFixture.h"

#include "support/TestUtil.h"

#include "core/QVAppStatus.h"
#include "core/QVMediaItem.h"

#include <QFile>

namespace playbacktest {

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
    const int loadsBefore = engine->loadCount();
    controller->playItemOfAggregate(item, list);
    return engine->loadCount() > loadsBefore
        && qvtest::waitUntil([this] { return engine->status() == MovieEngine::Status::Loaded; });
}

} // namespace playbacktest
