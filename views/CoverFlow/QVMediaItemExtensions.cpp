#include "views/CoverFlow/QVMediaItemExtensions.h"

#include "core/QVMediaItem.h"

QVMediaItemExtensions::QVMediaItemExtensions(
    std::shared_ptr<QVMediaItem> item, std::shared_ptr<QVThumbnailImageReceiver> receiver)
    : mItem(std::move(item))
    , mReceiver(std::move(receiver))
{
}

QString QVMediaItemExtensions::imageUID() const
{
    return mItem ? mItem->itemID() : QString();
}

QString QVMediaItemExtensions::imageTitle() const
{
    return mItem ? mItem->titleForDisplay() : QString();
}

QImage QVMediaItemExtensions::imageRepresentation(bool mayFetch)
{
    if (!mItem)
        return {};
    QImage image;
    if (mayFetch) {
        // The arrival is told to this receiver, whichever view asked before.
        mItem->setThumbnailDelegate(mReceiver);
        image = mItem->getThumbnailImageForDelegate(mReceiver);
    } else {
        image = mItem->thumbnailImage();
    }
    // While a fetch runs the cache holds a stand-in picture: the flow shows its own placeholder instead.
    if (!mItem->isActualThumbnailImage() && mItem->getthumbnailFetchingSate())
        return {};
    return image;
}
