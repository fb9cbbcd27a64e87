#pragma once

// The Vomaro video site, for the loopback simulator: a deterministic catalogue of videos and the REST routes that
// serve it, the web site below "/vomaro" and the image host below "/vomaro-img".
//
//   qvsim::VomaroSite site;                         // 100 videos, the plug-in's shipped developer key
//   site.install(simulator, mediaFolder);           // media files of the test fixtures
//   VomaroSite::webBase(simulator), VomaroSite::imageBase(simulator)   // the plug-in's server settings
//
// Routes:
//   /vomaro/rest/v2/execute.xml?method=vomaro.search.search&apiKey=K&type=video&contentSource=Vomaro
//           &maxResults=N&offset=O (&range=week&sort=most+popular | &query=TEXT)
//       videos O to O+N-1 of the catalogue, or of the videos whose titles hold every word of TEXT ("+" and spaces
//       separate words, case is ignored; an empty TEXT finds every video), with the total found announced on the
//       list element. A key other than the site's gets the site's failure answer (no list). A missing or bad
//       parameter gives 400. Query texts that play a fault: "sim-empty" (a list without items), "sim-html" (a web
//       page), "sim-malformed" (the answer cut off after its first video).
//   /vomaro-img/image.out?imageId=ID          a JPEG thumbnail
//   /vomaro/static/flash/players/videodetails2.swf?permalinkId=P    the player's page (an HTML stand-in)
//   /vomaro/files/<name>                      the video's file (MP4 for names ending ".mp4", FLV otherwise)

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qvsim {

class SiteSimulator;

class VomaroSite {
public:
    // One video. Empty texts are left out of the answer (no attribute at all).
    struct Video {
        QString id;
        QString title; // as the site writes it (with "." and "/" at times)
        QString description;
        QString dateAdded; // as written: "yyyy-MM-dd  HH:mm:ss", at times in other forms
        QString rating; // as written: "4", "3.7"
        QString duration;
        QString file; // name below /vomaro/files/; empty: no download attribute
        QString thumbnailId;
        QString permalinkId; // as written, at times followed by "&id=..."
    };

    static constexpr int kDefaultVideoCount = 100;
    static constexpr char kWebPrefix[] = "/vomaro";
    static constexpr char kImagePrefix[] = "/vomaro-img";
    // The key the plug-in ships with (its Vomaro.plist); the site accepts it unless told another.
    static constexpr char kDefaultDeveloperId[] = "vmr-demo-5c1e8a27f04b";

    explicit VomaroSite(
        int videoCount = kDefaultVideoCount, const QString& developerId = QString::fromLatin1(kDefaultDeveloperId));

    const QList<Video>& catalogue() const;
    const QString& developerId() const;
    // The videos a query text finds, in catalogue order.
    QList<Video> search(const QString& text) const;
    // One answer, every address absolute below `baseUrl` (the simulator's).
    static QByteArray answer(const QList<Video>& videos, qint64 total, const QString& baseUrl);

    // Adds the site's routes. `mediaDir` holds thumb-120x90.jpg, clip.flv and clip.mp4 (tests/fixtures/media);
    // without it the files are made-up bytes. The routes keep the catalogue alive on their own.
    void install(SiteSimulator& simulator, const QString& mediaDir = QString()) const;
    // The servers the Vomaro plug-in must use for this simulator.
    static QString webBase(const SiteSimulator& simulator);
    static QString imageBase(const SiteSimulator& simulator);

private:
    std::shared_ptr<const QList<Video>> mVideos; // immutable after construction; shared with the routes
    QString mDeveloperId;
};

} // namespace qvsim
