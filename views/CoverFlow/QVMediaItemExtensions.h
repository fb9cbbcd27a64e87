#pragma once

#include "views/CoverFlow/QVImageFlowProtocols.h"

#include <memory>

class QVMediaItem;
class QVThumbnailImageReceiver;

// A media item as the image flow draws it: its identifier, its display title and its thumbnail. Asking for the
// picture with leave to fetch makes the given receiver the item's thumbnail delegate and starts the fetch (or the
// making, for a downloaded item) when the item has none; until the real thumbnail is in, the flow gets no
// picture and draws its placeholder. Main thread.
class QVMediaItemExtensions : public QVImageBrowserItem {
public:
    QVMediaItemExtensions(std::shared_ptr<QVMediaItem> item, std::shared_ptr<QVThumbnailImageReceiver> receiver);

    QString imageUID() const override;
    QString imageTitle() const override;
    QImage imageRepresentation(bool mayFetch) override;

private:
    std::shared_ptr<QVMediaItem> mItem;
    std::shared_ptr<QVThumbnailImageReceiver> mReceiver;
};
