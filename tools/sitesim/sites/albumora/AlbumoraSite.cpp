/*
 * Plays a photo album site for the simulator: seeded accounts with albums, a stock of searchable
 * photos, and the feeds, image files and web pages that show them. A feed request enters
 * feedRoute, which splits the path, takes the lock, checks the credentials, records the visit and
 * then calls searchPage, albumList or albumPhotos. These write XML through the shared write
 * functions and link onward with the static address methods. Accounts and visits live in one State
 * shared by the site object and its feed route. The free functions that read it expect the lock to
 * be held already, while the public methods that use it take it themselves.
 */
#include "tools/sitesim/sites/albumora/AlbumoraSite.h"

#include "tools/sitesim/SiteSimulator.h"

#include <QDateTime>
#include <QUrl>
#include <QXmlStreamWriter>

#include <array>
#include <mutex>
#include <optional>

namespace qvsim {

namespace {

// The feed namespaces the site speaks (names of our own).
const QString kFeed = QStringLiteral("urn:sim:albumora");
const QString kMedia = QStringLiteral("urn:sim:media");
const QString kSearch = QStringLiteral("urn:sim:search");
// Every feed of the site last changed at this moment; If-Modified-Since from it on gets 304.
const QDateTime kSiteModified(QDate(2009, 3, 1), QTime(12, 0, 0), Qt::UTC);

// Encodes "/" and "@" as well, so a name with a slash stays one path segment: "a/b" becomes a%2Fb.
// rawSegments decodes it again after splitting.
QString segment(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString mailOf(const char* name)
{
    return QString::fromLatin1(name) + QLatin1Char('@') + QLatin1String(AlbumoraSite::kMailDomain);
}

// Everything follows from the album id and n, so the same photo comes out the same in each run.
// The id has to be unique across albums, because file, thumbnail and web addresses carry the photo
// id without its album.
AlbumoraSite::Photo makePhoto(const QString& albumId, int n)
{
    static const std::array<QString, 4> kForeign { QStringLiteral(u"Café crème"), QStringLiteral(u"東京の夜"),
        QStringLiteral(u"Straße"), QStringLiteral(u"Москва") };
    AlbumoraSite::Photo photo;
    photo.id = QStringLiteral("%1-p%2").arg(albumId).arg(n);
    switch (n % 6) {
    case 0:
        photo.title = QStringLiteral("IMG_%1.JPG").arg(n, 4, 10, QLatin1Char('0'));
        break;
    case 1:
        photo.title = QStringLiteral("Beach/day %1.v2").arg(n);
        break;
    case 2:
        // The four texts take turns on each pass through the six cases: photo 2 gets the first,
        // photo 8 the second, since 8 / 6 % 4 is 1.
        photo.title = QStringLiteral("%1 %2").arg(kForeign[std::size_t(n / 6 % 4)]).arg(n);
        break;
    case 3:
        photo.title = QString(); // no <media:title>
        break;
    default:
        photo.title = QStringLiteral("Harbour at dusk %1").arg(n);
        break;
    }
    // A missing summary and an empty one are different cases. Photo 1 has no summary element,
    // photo 3 has one without text, because 3 % 7 is 3.
    photo.hasSummary = n % 5 != 1;
    photo.summary = n % 7 == 3 ? QString() : QStringLiteral("Photo %1 of %2 & friends").arg(n).arg(albumId);
    // Photos are 3700 seconds apart, so photo 1 reads 2008-02-05T11:22:10.000Z. Photos 2, 6, 10
    // and so on have no date.
    photo.published = n % 4 == 2 ? QString()
                                 : QDateTime(QDate(2008, 2, 5), QTime(10, 20, 30), Qt::UTC)
                                       .addSecs(qint64(n) * 3700)
                                       .toString(Qt::ISODateWithMs);
    photo.keywords = n % 3 == 2 ? QString() : QStringLiteral("beach, sun, %1").arg(albumId);
    // Photos 4, 9, 14 and so on are PNG, the others keep the defaults of the Photo struct. The
    // type also decides the extension in fileUrl.
    if (n % 5 == 4) {
        photo.mimeType = QStringLiteral("image/png");
        photo.width = 640;
        photo.height = 480;
    }
    photo.thumbnails = n % 8 == 5 ? 1 : 2;
    return photo;
}

AlbumoraSite::Album makeAlbum(const QString& id, const QString& title, int photos)
{
    AlbumoraSite::Album album;
    album.id = id;
    album.title = title;
    // Photos are numbered from 1, so a count of 0 gives an album that exists but is empty.
    for (int n = 1; n <= photos; ++n)
        album.photos.append(makePhoto(id, n));
    return album;
}

// The accounts cover the cases a client has to handle: several albums with a private one, one long
// album, no albums, one failing album among good ones, nothing but failing albums, and albums with
// parts missing. Their order matters, because search results follow it.
QList<AlbumoraSite::Account> seededAccounts()
{
    QList<AlbumoraSite::Account> accounts;
    AlbumoraSite::Account ann { mailOf("ann"), QStringLiteral("pw-ann"), {} };
    ann.albums = { makeAlbum(QStringLiteral("ann1"), QStringLiteral("Holiday"), 30),
        makeAlbum(QStringLiteral("ann2"), QStringLiteral("Garden"), 30),
        makeAlbum(QStringLiteral("ann3"), QStringLiteral("Family"), 30) };
    // Others see two of the three albums, 60 photos, and ann herself sees all 90.
    ann.albums[2].isPublic = false;
    accounts.append(ann);

    accounts.append({ mailOf("bob"), QStringLiteral("pw-bob"),
        { makeAlbum(QStringLiteral("bob1"), QStringLiteral("Trains"), 80) } });
    accounts.append({ mailOf("empty"), QStringLiteral("pw-empty"), {} });

    AlbumoraSite::Account flaky { mailOf("flaky"), QStringLiteral("pw-flaky"), {} };
    flaky.albums = { makeAlbum(QStringLiteral("flaky1"), QStringLiteral("One"), 10),
        makeAlbum(QStringLiteral("flaky2"), QStringLiteral("Two"), 10),
        makeAlbum(QStringLiteral("flaky3"), QStringLiteral("Three"), 10) };
    // The album stays in the album list and its photos can still be found by a search. Its own
    // photo feed is what answers 500.
    flaky.albums[1].fails = true;
    accounts.append(flaky);

    AlbumoraSite::Account broken { mailOf("broken"), QStringLiteral("pw-broken"), {} };
    broken.albums = { makeAlbum(QStringLiteral("broken1"), QStringLiteral("One"), 5),
        makeAlbum(QStringLiteral("broken2"), QStringLiteral("Two"), 5) };
    broken.albums[0].fails = true;
    broken.albums[1].fails = true;
    accounts.append(broken);

    AlbumoraSite::Account sparse { mailOf("sparse"), QStringLiteral("pw-sparse"), {} };
    AlbumoraSite::Album noFiles = makeAlbum(QStringLiteral("sparse2"), QStringLiteral("Scans"), 3);
    // Without content the entries carry no file address, but they keep their thumbnails and web
    // page link.
    for (AlbumoraSite::Photo& photo : noFiles.photos)
        photo.hasContent = false;
    AlbumoraSite::Album noFeed = makeAlbum(QStringLiteral("sparse3"), QStringLiteral("Lost"), 3);
    // This removes the link from the album list. The photo feed itself still answers if its
    // address is asked for directly.
    noFeed.hasFeedLink = false;
    sparse.albums = { makeAlbum(QStringLiteral("sparse1"), QStringLiteral("Nothing yet"), 0), noFiles, noFeed,
        makeAlbum(QStringLiteral("sparse4"), QStringLiteral("Some"), 4) };
    accounts.append(sparse);
    return accounts;
}

QList<AlbumoraSite::Photo> makeStock()
{
    static const std::array<const char*, 5> kSubjects { "sunset", "harbour", "forest", "snow", "city" };
    QList<AlbumoraSite::Photo> stock;
    stock.reserve(AlbumoraSite::kStockPhotoCount);
    for (int i = 0; i < AlbumoraSite::kStockPhotoCount; ++i) {
        // Title and keywords are replaced below, so each stock photo has both and can be found by
        // its subject. The other gaps of makePhoto remain: photo 2, for example, has no date.
        AlbumoraSite::Photo photo = makePhoto(QStringLiteral("stock"), i + 1);
        // The subjects repeat every five photos: the first is "Stock sunset 1", the sixth "Stock
        // sunset 6".
        const QString subject = QString::fromLatin1(kSubjects[std::size_t(i) % kSubjects.size()]);
        photo.title = QStringLiteral("Stock %1 %2").arg(subject).arg(i + 1);
        photo.keywords = QStringLiteral("stock, ") + subject;
        stock.append(photo);
    }
    return stock;
}

// Each word may be found in either text and as part of a longer word: "sun" fits both "sunset" and
// "beach, sun". An empty word list would match everything, so searchState handles that case before
// calling this.
bool matches(const AlbumoraSite::Photo& photo, const QStringList& words)
{
    for (const QString& word : words) {
        if (!photo.title.contains(word, Qt::CaseInsensitive) && !photo.keywords.contains(word, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// The shape must stay in step with feedRoute, which recognises this path by its seven segments and
// the fixed words among them.
QString feedPath(const QString& account, const QString& albumId)
{
    return QLatin1String(AlbumoraSite::kPrefix) + QStringLiteral("/feeds/users/") + segment(account)
        + QStringLiteral("/albums/") + segment(albumId) + QStringLiteral("/photos");
}

// Leaves the feed element open. The caller adds its entries and then has to end the element and
// the document.
void writeFeedStart(QXmlStreamWriter& xml, const QString& id, const QString& title)
{
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    // Declared before the start element, the three namespaces land on the feed element, so the
    // entries below can use the prefixes without declaring them again.
    xml.writeDefaultNamespace(kFeed);
    xml.writeNamespace(kMedia, QStringLiteral("media"));
    xml.writeNamespace(kSearch, QStringLiteral("os"));
    xml.writeStartElement(kFeed, QStringLiteral("feed"));
    xml.writeTextElement(kFeed, QStringLiteral("id"), id);
    xml.writeTextElement(kFeed, QStringLiteral("title"), title);
}

void writeLink(QXmlStreamWriter& xml, const QString& rel, const QString& type, const QString& href)
{
    xml.writeStartElement(kFeed, QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("rel"), rel);
    xml.writeAttribute(QStringLiteral("type"), type);
    xml.writeAttribute(QStringLiteral("href"), href);
    xml.writeEndElement();
}

// Date, keywords and title are left out when empty, but the summary depends on hasSummary and may
// be written without text. The base is the simulator's address, since all links are absolute.
void writePhotoEntry(QXmlStreamWriter& xml, const AlbumoraSite::Photo& photo, const QString& base)
{
    xml.writeStartElement(kFeed, QStringLiteral("entry"));
    xml.writeTextElement(kFeed, QStringLiteral("id"), photo.id);
    if (!photo.published.isEmpty())
        xml.writeTextElement(kFeed, QStringLiteral("published"), photo.published);
    if (photo.hasSummary)
        xml.writeTextElement(kFeed, QStringLiteral("summary"), photo.summary);
    // The web page is always the second link.
    writeLink(xml, QStringLiteral("self"), QStringLiteral("application/atom+xml"),
        base + QLatin1String(AlbumoraSite::kPrefix) + QStringLiteral("/feeds/photo/") + segment(photo.id));
    writeLink(xml, QStringLiteral("alternate"), QStringLiteral("text/html"), AlbumoraSite::webPageUrl(base, photo));
    xml.writeStartElement(kMedia, QStringLiteral("group"));
    if (photo.hasContent) {
        xml.writeStartElement(kMedia, QStringLiteral("content"));
        xml.writeAttribute(QStringLiteral("url"), AlbumoraSite::fileUrl(base, photo));
        xml.writeAttribute(QStringLiteral("type"), photo.mimeType);
        xml.writeAttribute(QStringLiteral("width"), QString::number(photo.width));
        xml.writeAttribute(QStringLiteral("height"), QString::number(photo.height));
        xml.writeEndElement();
    }
    if (!photo.keywords.isEmpty())
        xml.writeTextElement(kMedia, QStringLiteral("keywords"), photo.keywords);
    if (!photo.title.isEmpty())
        xml.writeTextElement(kMedia, QStringLiteral("title"), photo.title);
    static constexpr std::array<int, 2> kSizes { 72, 288 };
    // Smaller sizes come first, so a photo with one thumbnail gets the 72 pixel one. Heights are
    // three quarters of the widths: 54 and 216. The second bound keeps a larger thumbnail count
    // inside the array.
    for (int i = 0; i < photo.thumbnails && i < int(kSizes.size()); ++i) {
        xml.writeStartElement(kMedia, QStringLiteral("thumbnail"));
        xml.writeAttribute(QStringLiteral("url"), AlbumoraSite::thumbnailUrl(base, photo, kSizes[std::size_t(i)]));
        xml.writeAttribute(QStringLiteral("width"), QString::number(kSizes[std::size_t(i)]));
        xml.writeAttribute(QStringLiteral("height"), QString::number(kSizes[std::size_t(i)] * 3 / 4));
        xml.writeEndElement();
    }
    xml.writeEndElement(); // group
    xml.writeEndElement(); // entry
}

// Successful feeds pass through here and carry the same modification time, even after addAccount
// has changed what they hold. Error answers are made elsewhere and do not get it from here.
Response feedAnswer(const QByteArray& body)
{
    Response response = Response::resourceBytes(body, "application/atom+xml; charset=UTF-8");
    response.lastModified = kSiteModified;
    return response;
}

} // namespace

struct AlbumoraSite::State {
    // Takes no lock, so the caller must hold it. The result is a copy, and names are compared with
    // case.
    std::optional<Account> findAccount(const QString& name) const
    {
        for (const Account& account : accounts) {
            if (account.name == name)
                return account;
        }
        return std::nullopt;
    }

    mutable std::mutex lock; // guards everything below
    QList<Account> accounts;
    QList<Photo> stock; // immutable after construction
    QList<Visit> visits;
};

namespace {

// The account the request's credentials prove; empty for none. Answers false for credentials of nobody.
bool authenticate(const AlbumoraSite::State& state, const Request& request, QString* account)
{
    // The viewer is cleared first, so a request without credentials, or with refused ones, leaves
    // an empty name behind. An empty name matches no owner in the visibility checks below.
    account->clear();
    const QByteArray auth = request.header("Authorization").trimmed();
    if (auth.isEmpty())
        return true;
    // The scheme is accepted in any case. A header with nothing after "Basic" is refused, since
    // trimming leaves it shorter than seven bytes.
    if (auth.size() <= 6 || auth.left(6).compare("Basic ", Qt::CaseInsensitive) != 0)
        return false;
    // Strict decoding makes a stray character an error. The default would skip it and might still
    // yield a valid pair.
    const auto decoded = QByteArray::fromBase64Encoding(auth.mid(6).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    const QString pair = QString::fromUtf8(*decoded);
    // The first colon separates the two, so a password may hold colons itself: "name:a:b" means
    // the password "a:b". No colon, or one at the very start, is refused.
    const qsizetype colon = pair.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    const std::optional<AlbumoraSite::Account> found = state.findAccount(pair.left(colon));
    if (!found || found->password != pair.mid(colon + 1))
        return false;
    *account = found->name;
    return true;
}

Response albumList(const AlbumoraSite::State& state, const QString& user, const QString& viewer, const QString& base)
{
    const std::optional<AlbumoraSite::Account> account = state.findAccount(user);
    if (!account)
        return Response::error(404);
    QByteArray body;
    QXmlStreamWriter xml(&body);
    writeFeedStart(xml, user, QStringLiteral("Albums of ") + user);
    for (const AlbumoraSite::Album& album : account->albums) {
        // A private album is left out without a trace, so a stranger cannot tell from the list
        // that there is one.
        if (!album.isPublic && viewer != user)
            continue;
        xml.writeStartElement(kFeed, QStringLiteral("entry"));
        xml.writeTextElement(kFeed, QStringLiteral("id"), album.id);
        xml.writeTextElement(kFeed, QStringLiteral("title"), album.title);
        if (album.hasFeedLink)
            writeLink(xml, QStringLiteral("feed"), QStringLiteral("application/atom+xml"),
                AlbumoraSite::photoFeedUrl(base, user, album.id));
        writeLink(xml, QStringLiteral("alternate"), QStringLiteral("text/html"),
            base + QLatin1String(AlbumoraSite::kPrefix) + QStringLiteral("/web/") + segment(album.id));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return feedAnswer(body);
}

// The checks run in a fixed order. A private album answers 404 to anyone but its owner, just as an
// unknown one does, and this comes before the failure test, so a stranger gets no 500 from it.
Response albumPhotos(const AlbumoraSite::State& state, const QString& user, const QString& albumId,
    const QString& viewer, const QString& base)
{
    const std::optional<AlbumoraSite::Account> account = state.findAccount(user);
    if (!account)
        return Response::error(404);
    for (const AlbumoraSite::Album& album : account->albums) {
        if (album.id != albumId)
            continue;
        if (!album.isPublic && viewer != user)
            return Response::error(404);
        if (album.fails)
            return Response::error(500);
        QByteArray body;
        QXmlStreamWriter xml(&body);
        writeFeedStart(xml, album.id, album.title);
        for (const AlbumoraSite::Photo& photo : album.photos)
            writePhotoEntry(xml, photo, base);
        xml.writeEndElement();
        xml.writeEndDocument();
        return feedAnswer(body);
    }
    return Response::error(404);
}

// Runs of separators count as one: "sun++sea" gives two words, and "+ +" gives none.
QStringList searchWords(const QString& text)
{
    QString spaced = text;
    spaced.replace(QLatin1Char('+'), QLatin1Char(' '));
    return spaced.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Results come in a stable order, accounts first and the stock last, which lets a client page
// through them. Private albums are skipped even for their owner, because no viewer is passed in. A
// text without words finds nothing. The caller must hold the lock.
QList<AlbumoraSite::Photo> searchState(const AlbumoraSite::State& state, const QString& text)
{
    const QStringList words = searchWords(text);
    QList<AlbumoraSite::Photo> found;
    if (words.isEmpty())
        return found;
    for (const AlbumoraSite::Account& account : state.accounts) {
        for (const AlbumoraSite::Album& album : account.albums) {
            if (!album.isPublic)
                continue;
            for (const AlbumoraSite::Photo& photo : album.photos) {
                if (matches(photo, words))
                    found.append(photo);
            }
        }
    }
    for (const AlbumoraSite::Photo& photo : state.stock) {
        if (matches(photo, words))
            found.append(photo);
    }
    return found;
}

Response searchPage(const AlbumoraSite::State& state, const Request& request)
{
    bool countOk = false;
    bool startOk = false;
    const int count = request.queryValue(QStringLiteral("count")).toInt(&countOk);
    const int start = request.queryValue(QStringLiteral("start")).toInt(&startOk);
    if (!request.hasQueryItem(QStringLiteral("q")) || !countOk || !startOk || count < 1 || start < 1)
        return Response::error(400);
    const QList<AlbumoraSite::Photo> found = searchState(state, request.queryValue(QStringLiteral("q")));
    QByteArray body;
    QXmlStreamWriter xml(&body);
    writeFeedStart(xml, QStringLiteral("search"), QStringLiteral("Search results"));
    xml.writeTextElement(kSearch, QStringLiteral("totalResults"), QString::number(found.size()));
    xml.writeTextElement(kSearch, QStringLiteral("startIndex"), QString::number(start));
    xml.writeTextElement(kSearch, QStringLiteral("itemsPerPage"), QString::number(count));
    // start counts from 1, so 35 hits with start 31 and count 10 run from index 30 to 34. The sum
    // is made in qsizetype because two large int values could overflow. The third bound cuts off
    // deep pages: they come back without entries, while totalResults still gives the full number.
    const qsizetype end = std::min<qsizetype>(
        { found.size(), qsizetype(start) - 1 + count, qsizetype(AlbumoraSite::kDeepestSearchIndex) });
    for (qsizetype i = start - 1; i < end; ++i)
        writePhotoEntry(xml, found.at(i), request.baseUrl);
    xml.writeEndElement();
    xml.writeEndDocument();
    return feedAnswer(body);
}

// The path's segments, each decoded on its own (a user name may hold an encoded "/").
QStringList rawSegments(const QByteArray& target)
{
    QByteArray path = target;
    // The query goes first, because its values may hold slashes that would count as path segments.
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    QStringList segments;
    const QList<QByteArray> parts = path.split('/');
    for (const QByteArray& part : parts) {
        // Dropping empty parts removes the one before the leading slash and makes doubled or
        // trailing slashes harmless to the segment count.
        if (!part.isEmpty())
            segments.append(QUrl::fromPercentEncoding(part));
    }
    return segments;
}

Response feedRoute(const std::shared_ptr<AlbumoraSite::State>& state, const Request& request)
{
    const QStringList parts = rawSegments(request.target); // "albumora", "feeds", ...
    // Held until the answer is complete, so an addAccount from another thread cannot change the
    // lists while a feed is being written. Nothing called from here may lock again, as std::mutex
    // is not recursive.
    std::lock_guard<std::mutex> guard(state->lock);
    QString viewer;
    const bool known = authenticate(*state, request, &viewer);
    // Recorded before the refusal below, so visits() also shows requests with bad credentials,
    // marked by the last field and with an empty viewer.
    state->visits.append(AlbumoraSite::Visit { request.path, viewer, !known });
    // Wrong credentials are refused even for public feeds, while no credentials at all are
    // accepted.
    if (!known)
        return Response::error(401).setHeader("WWW-Authenticate", "Basic realm=\"Albumora\", charset=\"UTF-8\"");
    // The first two segments need no check, since the route is registered for that prefix. The
    // size test comes first in each condition and keeps at() inside the list.
    if (parts.size() == 3 && parts.at(2) == QLatin1String("photos"))
        return searchPage(*state, request);
    if (parts.size() == 5 && parts.at(2) == QLatin1String("users") && parts.at(4) == QLatin1String("albums"))
        return albumList(*state, parts.at(3), viewer, request.baseUrl);
    if (parts.size() == 7 && parts.at(2) == QLatin1String("users") && parts.at(4) == QLatin1String("albums")
        && parts.at(6) == QLatin1String("photos"))
        return albumPhotos(*state, parts.at(3), parts.at(5), viewer, request.baseUrl);
    return Response::error(404);
}

} // namespace

// Filled without the lock, because no route or other thread can know the state yet.
AlbumoraSite::AlbumoraSite()
    : mState(std::make_shared<State>())
{
    mState->accounts = seededAccounts();
    mState->stock = makeStock();
}

// An account with the same name is replaced as a whole, albums included, and keeps its place in
// the search order. Routes installed earlier see the change at once, since they share the state.
void AlbumoraSite::addAccount(const Account& account)
{
    std::lock_guard<std::mutex> guard(mState->lock);
    for (Account& existing : mState->accounts) {
        if (existing.name == account.name) {
            existing = account;
            return;
        }
    }
    mState->accounts.append(account);
}

// An unknown name gives a default Account, which looks the same as a stored one without data. The
// result is a copy that later changes do not touch.
AlbumoraSite::Account AlbumoraSite::account(const QString& name) const
{
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->findAccount(name).value_or(Account {});
}

QList<AlbumoraSite::Album> AlbumoraSite::visibleAlbums(const QString& accountName, const QString& viewer) const
{
    QList<Album> visible;
    // account() takes the lock, so it must not be held here. The loop's reference to the albums
    // keeps the returned temporary alive until the loop ends.
    for (const Album& album : account(accountName).albums) {
        if (album.isPublic || viewer == accountName)
            visible.append(album);
    }
    return visible;
}

QList<AlbumoraSite::Photo> AlbumoraSite::search(const QString& text) const
{
    std::lock_guard<std::mutex> guard(mState->lock);
    return searchState(*mState, text);
}

// Expects the simulator's plain address. feedBase already ends in the prefix, which would then
// appear twice.
QString AlbumoraSite::photoFeedUrl(const QString& baseUrl, const QString& account, const QString& albumId)
{
    return baseUrl + feedPath(account, albumId);
}

// The files route chooses between its two pictures by this extension, so both have to change
// together. Types other than PNG get ".jpg".
QString AlbumoraSite::fileUrl(const QString& baseUrl, const Photo& photo)
{
    return baseUrl + QLatin1String(kPrefix) + QStringLiteral("/files/") + segment(photo.id)
        + (photo.mimeType == QLatin1String("image/png") ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

// The size is part of the name, as in ann1-p1_72.jpg, but the thumbs route sends the same picture
// for both sizes when it has a media folder.
QString AlbumoraSite::thumbnailUrl(const QString& baseUrl, const Photo& photo, int size)
{
    return baseUrl + QLatin1String(kPrefix) + QStringLiteral("/thumbs/") + segment(photo.id) + QLatin1Char('_')
        + QString::number(size) + QStringLiteral(".jpg");
}

QString AlbumoraSite::webPageUrl(const QString& baseUrl, const Photo& photo)
{
    return baseUrl + QLatin1String(kPrefix) + QStringLiteral("/web/photo/") + segment(photo.id);
}

// Returns a copy, so the caller can walk through it while further requests are being recorded.
QList<AlbumoraSite::Visit> AlbumoraSite::visits() const
{
    std::lock_guard<std::mutex> guard(mState->lock);
    return mState->visits;
}

void AlbumoraSite::clearVisits()
{
    std::lock_guard<std::mutex> guard(mState->lock);
    mState->visits.clear();
}

// The feed route holds the shared state and not this object, so it outlives the site. Feed
// requests are the ones recorded as visits and checked for credentials; files, thumbnails and web
// pages are answered to anyone, for unknown ids too.
void AlbumoraSite::install(SiteSimulator& simulator, const QString& mediaDir) const
{
    const std::shared_ptr<State> state = mState;
    const QString prefix = QLatin1String(kPrefix);
    simulator.addPrefixRoute(
        prefix + QStringLiteral("/feeds/"), [state](const Request& request) { return feedRoute(state, request); });
    simulator.addPrefixRoute(prefix + QStringLiteral("/files/"), [mediaDir](const Request& request) {
        if (!mediaDir.isEmpty())
            return Response::file(mediaDir
                + (request.path.endsWith(QLatin1String(".png")) ? QStringLiteral("/photo-640x480.png")
                                                                : QStringLiteral("/photo-640x480.jpg")));
        // The hash depends on the path alone, so repeated requests for one file pass the same
        // value.
        return Response::generated(qint64(32) * 1024, qHash(request.path), "image/jpeg");
    });
    simulator.addPrefixRoute(prefix + QStringLiteral("/thumbs/"), [mediaDir](const Request& request) {
        if (!mediaDir.isEmpty())
            return Response::file(mediaDir + QStringLiteral("/thumb-120x90.jpg"));
        return Response::generated(2048, qHash(request.path), "image/jpeg");
    });
    simulator.addPrefixRoute(prefix + QStringLiteral("/web/"), [](const Request& request) {
        // The page shows the requested path, which is escaped because it may hold markup
        // characters.
        return Response::html(200,
            QStringLiteral("<html>\n<head><title>%1</title></head>\n<body>Albumora</body>\n</html>\n")
                .arg(request.path.toHtmlEscaped())
                .toUtf8());
    });
}

QString AlbumoraSite::feedBase(const SiteSimulator& simulator)
{
    return simulator.baseUrl() + QLatin1String(kPrefix);
}

} // namespace qvsim
