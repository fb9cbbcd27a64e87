// The Albumora site's answers (album lists, an album's photos, search pages), as its client library reads
// them, whatever the site sends; whatever reads, every entry's derived values can be had.

#include "tests/fuzz/FuzzSupport.h"

#include "plugins/Albumora/client/AlbumoraFeed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    const std::optional<albumora::Feed> feed = albumora::Feed::fromXml(fuzz::bytesOf(data, size));
    if (!feed)
        return 0;
    fuzz::check(feed->totalResults() >= -1, "a search total below -1");
    for (const albumora::Entry& entry : feed->entries()) {
        (void)entry.photoFeedUrl();
        const QString published = entry.publishedText();
        fuzz::check(published.isEmpty() == !entry.published.isValid(), "a publication date without its text");
    }
    return 0;
}
