#pragma once

// The Albumora photo-album site, for the loopback simulator: accounts with albums of photos, HTTP Basic
// credentials, feeds with media groups, a public photo search, and dated answers (Last-Modified, 304).
//
//   qvsim::AlbumoraSite site;                          // the seeded accounts (see below) and a stock of photos
//   site.install(simulator, mediaFolder);
//   QString server = AlbumoraSite::feedBase(simulator); // the plug-in's feed server setting
//
// Routes, below "/albumora" (user names are one encoded path segment: "ann%40albumora.test"):
//   /feeds/users/<user>/albums                  the user's albums: every album for the user's own credentials,
//                                               the public ones for anybody else; 404 for an unknown user
//   /feeds/users/<user>/albums/<album>/photos   an album's photos (404 for a private album of somebody else,
//                                               500 for an album set to fail)
//   /feeds/photos?q=TEXT&count=N&start=I        a page of the public photos whose title or keywords hold every
//                                               word of TEXT ("+" and spaces separate words, case is ignored);
//                                               <os:totalResults> gives every match, entries stop at index 1000
//   /files/<photo>.<ext>, /thumbs/<photo>_<size>.jpg, /web/...   the photo, its thumbnails, its web page
// Credentials: a request with an Authorization header must carry an account's name and password (401
// otherwise, also for the public search); without one it is anonymous. Feeds carry Last-Modified (the site's
// fixed time) and answer If-Modified-Since with 304, after the credentials were checked.
//
// Seeded accounts (password "pw-" + the name before "@"), all "@albumora.test":
//   ann     3 albums of 30 photos; the third album is private
//   bob     1 album of 80 photos
//   empty   no album
//   flaky   3 albums of 10 photos; the second answers 500
//   broken  2 albums that both answer 500
//   sparse  an empty album, an album whose entries have no photo file, one whose album entry names no photo
//           feed, and an album of 4 photos

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace qvsim {

class SiteSimulator;

class AlbumoraSite {
public:
    struct Photo {
        QString id; // names its file, thumbnails and page; unique on the site
        QString title; // <media:title>; empty: the element is left out
        bool hasSummary = true;
        QString summary; // <summary>, may be empty while present
        QString published; // <published> as written (ISO 8601); empty: left out
        QString keywords; // <media:keywords> as written; empty: left out
        bool hasContent = true; // <media:content>; without it the entry has no photo file
        QString mimeType = QStringLiteral("image/jpeg");
        int width = 1024;
        int height = 768;
        int thumbnails = 2; // <media:thumbnail> elements: 72 then 288 pixels wide
    };
    struct Album {
        QString id; // unique on the site
        QString title;
        bool isPublic = true;
        bool fails = false; // its photo feed answers 500
        bool hasFeedLink = true; // its album entry names its photo feed
        QList<Photo> photos;
    };
    struct Account {
        QString name; // "ann@albumora.test"
        QString password;
        QList<Album> albums;
    };
    // Who a request's credentials proved to be: an account name, empty for an anonymous request.
    struct Visit {
        QString path; // decoded
        QString account;
        bool refused = false; // credentials that matched no account (answered 401)
    };

    static constexpr char kPrefix[] = "/albumora";
    static constexpr char kMailDomain[] = "albumora.test";
    static constexpr int kStockPhotoCount = 5000;
    static constexpr int kDeepestSearchIndex = 1000;

    AlbumoraSite();

    // Adds an account, or replaces the one of that name. Safe while the routes serve.
    void addAccount(const Account& account);
    Account account(const QString& name) const;
    // The albums `viewer` sees of `account` (every album for the owner, else the public ones).
    QList<Album> visibleAlbums(const QString& account, const QString& viewer) const;
    // Every public photo a search text finds, in search order.
    QList<Photo> search(const QString& text) const;

    // Addresses in the feeds, below `baseUrl` (the simulator's).
    static QString photoFeedUrl(const QString& baseUrl, const QString& account, const QString& albumId);
    static QString fileUrl(const QString& baseUrl, const Photo& photo);
    static QString thumbnailUrl(const QString& baseUrl, const Photo& photo, int size);
    static QString webPageUrl(const QString& baseUrl, const Photo& photo);

    // The requests that reached a feed, oldest first.
    QList<Visit> visits() const;
    void clearVisits();

    // Adds the routes. `mediaDir` holds photo-640x480.jpg and thumb-120x90.jpg (tests/fixtures/media); without it
    // the files are made-up bytes. The routes keep the site's data alive on their own.
    void install(SiteSimulator& simulator, const QString& mediaDir = QString()) const;
    // The feed server the Albumora plug-in must use for this simulator: its base address and "/albumora".
    static QString feedBase(const SiteSimulator& simulator);

    struct State;

private:
    std::shared_ptr<State> mState;
};

} // namespace qvsim
