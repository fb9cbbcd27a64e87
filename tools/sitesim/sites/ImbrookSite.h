#pragma once

// The Imbrook photo site, for the loopback simulator: a deterministic catalogue of photos and the routes that
// serve it below "/imbrook". Every feed is whole: the site knows no pages.
//
//   qvsim::ImbrookSite site;                      // 120 photos
//   site.install(simulator, mediaFolder);         // media files of the test fixtures, for thumbnails and photos
//   QString server = ImbrookSite::feedBase(simulator);   // the plug-in's feed server setting
//
// Routes:
//   /imbrook/recent/images/feed.rss   the RSS feed of every photo
//   /imbrook/images/TEXT/feed.rss     the photos whose titles hold every word of TEXT ("+" separates words,
//                                     case is ignored; TEXT is one path segment, "%2F" a "/" in it); "recent"
//                                     is every photo. Texts that play a fault: "sim-empty" (no items),
//                                     "sim-html" (a web page), "sim-malformed" (cut off after the first item).
//                                     A path with more segments is not found (404).
//   /imbrook/thumbs/<name>            a JPEG thumbnail
//   /imbrook/photos/<name>            the JPEG photo

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qvsim {

class SiteSimulator;

class ImbrookSite {
public:
    // One photo. Empty texts are left out of the feed (no element at all).
    struct Photo {
        QString title; // <title>, a file name as the site writes it ("Beach.JPG")
        QString author; // <media:credit>
        QString pubDate; // <pubDate>, as written
        QString thumbnail; // file name below /imbrook/thumbs/, escaped as the feed writes it ("%20")
        QString photo; // file name below /imbrook/photos/, escaped as the feed writes it; empty: no <media:content>
    };

    static constexpr int kDefaultPhotoCount = 120;
    static constexpr char kPrefix[] = "/imbrook";

    explicit ImbrookSite(int photoCount = kDefaultPhotoCount);

    const QList<Photo>& catalogue() const;
    // The photos a search text finds ("+" and spaces separate words), in catalogue order.
    QList<Photo> search(const QString& text) const;
    // The RSS feed of these photos, every address absolute below `baseUrl` (the simulator's).
    static QByteArray feed(const QList<Photo>& photos, const QString& baseUrl);

    // Adds the site's routes. `mediaDir` holds thumb-120x90.jpg and photo-640x480.jpg (tests/fixtures/media);
    // without it the files are made-up bytes. The routes keep the catalogue alive on their own.
    void install(SiteSimulator& simulator, const QString& mediaDir = QString()) const;
    // The feed server the Imbrook plug-in must use for this simulator: its base address and "/imbrook".
    static QString feedBase(const SiteSimulator& simulator);

private:
    std::shared_ptr<const QList<Photo>> mPhotos; // immutable after construction; shared with the routes
};

} // namespace qvsim
