#pragma once

// The Pictarn photo site, for the loopback simulator: a deterministic catalogue of photos and the routes of its
// four servers, each below a prefix of its own. Every feed is whole: the site knows no pages. A feed gives each
// photo as an HTML image tag in the item's <description>.
//
//   qvsim::PictarnSite site;                      // 130 photos
//   site.install(simulator, mediaFolder);
//   PictarnSite::mainBase(simulator) ...          // the plug-in's five server settings (see below)
//
// Routes:
//   /pictarn-main/rss?type=newPhotos                        the RSS feed of every photo
//   /pictarn-community/scripts/openSearch.cgi?searchTerms=T the photos whose titles hold every word of T ("+"
//       separates words, case is ignored). Texts that play a fault: "sim-empty" (no items), "sim-html" (a web
//       page), "sim-malformed" (cut off after the first item).
//   /pictarn-img/t/...                                      a JPEG thumbnail
//   /pictarn-full/s<token>/...                              the JPEG full-size photo

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qvsim {

class SiteSimulator;

class PictarnSite {
public:
    enum class ImageTag {
        Normal, // <img src="THUMB" width=.. height=.. alt=..>
        AltFirst, // <img src="THUMB" alt=.. width=.. height=..>
        NoSource, // <img data-x=.. width=..>: no address at all
    };
    // One photo. Empty texts are left out of the feed (no element at all).
    struct Photo {
        QString title; // <title>, as written (with "." and "/" at times)
        QString pubDate; // <pubDate>, as written
        QString thumbnailPath; // the thumbnail's path below /pictarn-img/ ("t/40/740/8/1234_th.jpg")
        QString fullSizePath; // the full-size photo's path below /pictarn-full/ ("s40/740/8/1234_ph.jpg"); empty
                              // when the thumbnail's path is too short for one
        ImageTag tag = ImageTag::Normal;
    };

    static constexpr int kDefaultPhotoCount = 130;

    explicit PictarnSite(int photoCount = kDefaultPhotoCount);

    const QList<Photo>& catalogue() const;
    QList<Photo> search(const QString& text) const;
    static QByteArray feed(const QList<Photo>& photos, const QString& baseUrl);

    // `mediaDir` holds thumb-120x90.jpg and photo-640x480.jpg (tests/fixtures/media); without it the files are
    // made-up bytes.
    void install(SiteSimulator& simulator, const QString& mediaDir = QString()) const;

    // The plug-in's settings for this simulator.
    static QString mainBase(const SiteSimulator& simulator); // "PictarnMainServer"
    static QString communityBase(const SiteSimulator& simulator); // "PictarnCommunityServer"
    static QString imageMarker(const SiteSimulator& simulator); // "PictarnImageMarker": "127.0.0.1:PORT/pictarn-img/"
    static QString fullPrefix(const SiteSimulator& simulator); // "PictarnFullPrefix": ".../pictarn-full/s"
    static QString fullSuffix(); // "PictarnFullSuffix": "/"
    // The address of a path below the image server (thumbnails) and the full-size server.
    static QString imageBase(const SiteSimulator& simulator); // ".../pictarn-img"
    static QString fullBase(const SiteSimulator& simulator); // ".../pictarn-full"

private:
    std::shared_ptr<const QList<Photo>> mPhotos; // immutable after construction; shared with the routes
};

} // namespace qvsim
