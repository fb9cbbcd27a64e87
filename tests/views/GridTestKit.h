#pragma once

#include "core/QVMediaItem.h"
#include "core/QVRequestRouter.h"
#include "core/QVThumbnailsManager.h"
#include "core/QVVideoItem.h"
#include "core/contract/QVPluginContract.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <memory>

namespace gridtest {

// Takes every request the items queue and counts the thumbnail fetches; nothing is ever answered.
class RecordingRouter : public QVRequestRouter {
public:
    void processRequest(const QVRequestPtr&) override { }
    bool addRequestToPool(const QVRequestPtr& request) override
    {
        if (request->requestType() == QVContract::kRequestThumbnail)
            ++thumbnailRequests;
        else
            ++otherRequests;
        return true;
    }
    int thumbnailRequests = 0;
    int otherRequests = 0;
};

// Installs a recording router for the life of the test.
class RouterScope {
public:
    RouterScope()
        : router(std::make_shared<RecordingRouter>())
    {
        QVMediaItem::setRequestRouter(router);
    }
    ~RouterScope() { QVMediaItem::setRequestRouter(nullptr); }
    std::shared_ptr<RecordingRouter> router;
};

inline QImage solidImage(const QSize& size, const QColor& colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// An item of a site, not downloaded, with a thumbnail address; `thumbnail` (when not null) is put in the cache
// as its real thumbnail.
inline std::shared_ptr<QVMediaItem> siteItem(
    const QString& id, int type, const QImage& thumbnail = {}, const QString& title = QStringLiteral("An item"))
{
    std::shared_ptr<QVMediaItem> item
        = type == QVMediaItem::kVideoItem ? std::make_shared<QVVideoItem>() : std::make_shared<QVMediaItem>();
    item->setItemID(id);
    item->setItemType(type);
    item->setSiteKey(QStringLiteral("http://127.0.0.1/site"));
    item->setTitle(title);
    item->setTitleForDisplay(title);
    item->setThumbnailURL(QStringLiteral("http://127.0.0.1/thumb/") + id);
    if (!thumbnail.isNull()) {
        QVMediaItem::thumbnailsManager()->setNotDownloadedThumbnailImageForItemWithKey(thumbnail, id);
        item->setIsActualThumbnailImage(true);
    }
    return item;
}

} // namespace gridtest
