/*
 * Turns a slideshow collection into parallel lists for playing and exporting, in which one
 * position describes the same photo in every list.
 */
#include "slideshow/QVSlideshowPlaylist.h"

#include "core/QVMediaItem.h"
#include "core/QVSlideShowAggregate.h"
#include "slideshow/QVSlideshowCreator.h"

QVSlideshowPlaylist QVSlideshowPlaylist::fromAggregate(const QVSlideShowAggregate& show)
{
    QVSlideshowPlaylist playlist;
    for (const QVMediaItemPtr& item : show.items()) {
        playlist.images << item->filePath();
        playlist.transitions << show.transitionOfItemWithKey(item->itemID());
        playlist.delays << show.timeDelayOfItemWithKey(item->itemID());
    }
    playlist.audioFilePath = show.audioFilePath();
    return playlist;
}

QVSlideshowPlaylist QVSlideshowPlaylist::previewAt(int index) const
{
    QVSlideshowPlaylist preview;
    if (index < 0 || index >= images.size())
        return preview;
    // The modulo leads from the last photo to the first: index 2 of 3 gives 0, and a lone photo is
    // paired with itself.
    const int next = (index + 1) % int(images.size());
    preview.images = { images.at(index), images.at(next) };
    // A list shorter than the photos falls back to the collection's defaults, so the preview has a
    // transition and a delay either way.
    const int transition
        = index < transitions.size() ? transitions.at(index) : QVSlideShowAggregate::kDefaultTransition;
    const double delay = index < delays.size() ? delays.at(index) : QVSlideShowAggregate::kDefaultTimeDelay;
    preview.transitions = { transition, transition };
    preview.delays = { delay, delay };
    return preview;
}

void QVSlideshowPlaylist::configureExport(QVSlideshowCreator& creator) const
{
    creator.setImages(images);
    creator.setAudioFile(audioFilePath);
}
