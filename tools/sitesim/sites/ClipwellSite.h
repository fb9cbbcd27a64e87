#pragma once

// The Clipwell video site, for the loopback simulator: a deterministic catalogue of several hundred posts and the
// routes that serve it below "/clipwell".
//
//   qvsim::ClipwellSite site;                     // 360 posts
//   site.install(simulator, mediaFolder);         // media files of the test fixtures, for thumbnails and files
//   QString server = ClipwellSite::webBase(simulator);   // the plug-in's web server setting
//
// Routes:
//   /clipwell/posts/?file_type=mov,mpg,mp4,m4v,flv&show_nsfw=0&pagelen=N&page=P[&search=TEXT]&skin=rss
//       an RSS page: posts (P-1)*N to P*N-1 of the catalogue, or of the posts whose titles hold every word of
//       TEXT ("+" and spaces separate words, case is ignored); a <cw:nextpage> element when more follow.
//       Without "skin=rss" the site answers its web page (HTML); a missing or bad parameter gives 400.
//       Search texts that play a fault: "sim-empty" (a channel without items), "sim-html" (a web page),
//       "sim-malformed" (the feed cut off after its first item).
//   /clipwell/thumbs/<id>.jpg        a JPEG thumbnail
//   /clipwell/files/<id>.<ext>       the post's media file (FLV for "flv", MP4 otherwise)
//   /clipwell/posts/<id>/            the post's web page (HTML)

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qvsim {

class SiteSimulator;

class ClipwellSite {
public:
    struct Enclosure {
        QString type; // the media type as the feed writes it
        QString file; // name below /clipwell/files/
        qint64 length = 0;
    };
    // One post. Empty texts are left out of the feed (no element at all).
    struct Post {
        QString id; // <guid>; empty for a post the site lists without one
        QString title; // <title>, as the site writes it (with "." and "/" at times)
        QString category; // <category>
        QString pubDate; // <pubDate>, as written
        bool hasThumbnail = true; // <media:thumbnail url=".../thumbs/<id>.jpg">
        QList<Enclosure> enclosures; // <enclosure url type length>, in feed order
        QString playerSuffix; // the <media:player> address is ".../posts/<id>/" plus this
        bool hasPlayer = true;
    };

    static constexpr int kDefaultPostCount = 360;
    static constexpr char kPrefix[] = "/clipwell";

    explicit ClipwellSite(int postCount = kDefaultPostCount);

    const QList<Post>& catalogue() const;
    // The posts a search text finds, in catalogue order.
    QList<Post> search(const QString& text) const;
    // One RSS page, every address absolute below `baseUrl` (the simulator's).
    static QByteArray feed(const QList<Post>& posts, bool nextPage, int nextPageNumber, const QString& baseUrl);

    // Adds the site's routes. `mediaDir` holds thumb-120x90.jpg, clip.flv and clip.mp4 (tests/fixtures/media);
    // without it the files are made-up bytes. The routes keep the catalogue alive on their own.
    void install(SiteSimulator& simulator, const QString& mediaDir = QString()) const;
    // The web server the Clipwell plug-in must use for this simulator: its base address and "/clipwell".
    static QString webBase(const SiteSimulator& simulator);

private:
    std::shared_ptr<const QList<Post>> mPosts; // immutable after construction; shared with the routes
};

} // namespace qvsim
