/*
 * Lists an account's photos: it fetches the album list, then each album's photo feed, and hands
 * the photos to the responder as the albums answer. executeRequest starts the first fetch, whose
 * handler queues the album addresses; each album's answer then makes room for the next. The feed
 * handlers run under mLock and are ignored when mGeneration has moved on since their fetch began.
 * Photos of the last album that exceed the page are held, and the next execution sends them
 * without asking the site. A listing is closed by an answer without the "more results" flag, or by
 * an error.
 */
#include "plugins/Albumora/QVAlbumoraDelegate.h"

#include "core/contract/QVDelegate.h"
#include "core/contract/QVPluginContract.h"
#include "platform/TextValue.h"
#include "plugins/Albumora/QVAlbumora.h"
#include "plugins/kit/QVFeedDelegate.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace {

// A publication date in its text form: "yyyy-MM-dd HH:mm:ss", then optionally a zone "+hhmm" / "-hhmm"
// (local time without one). Invalid when the text does not begin that way.
QDateTime parseCalendarDate(const QString& text)
{
    // Anchored at the start only, so text after the seconds or the zone is ignored.
    static const QRegularExpression kForm(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2}) (\\d{1,2}):(\\d{1,2}):(\\d{1,2})(?:\\s*([+-])(\\d{2}):?(\\d{2}))?"));
    const QRegularExpressionMatch m = kForm.match(text);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern only counts digits, so ranges are checked here: "2010-13-01 10:00:00" matches
    // but has no month 13.
    if (!date.isValid() || !time.isValid())
        return {};
    if (m.captured(7).isEmpty())
        return QDateTime(date, time);
    // Seconds east of UTC: "+0530" gives 5 * 3600 + 30 * 60 = 19800, and "-0530" gives -19800.
    const int offset
        = (m.captured(8).toInt() * 3600 + m.captured(9).toInt() * 60) * (m.captured(7) == QLatin1String("-") ? -1 : 1);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.isValid() && b.isValid() && a.scheme() == b.scheme()
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

QVAlbumoraDelegate::QVAlbumoraDelegate(QVAlbumora* principal)
    : mPrincipal(principal)
{
}

QVAlbumoraDelegate::~QVAlbumoraDelegate()
{
    // Running fetches hold this delegate, so none is left that could still call back; this only tidies up.
    cancelTickets(mTickets);
}

QVError QVAlbumoraDelegate::getConnectionErrorWithMessage(const QString& message)
{
    return QVError::pluginError(message);
}

// Cancelling is final: once mCancelled is set, new request information is ignored. Otherwise the
// delegate can be queued again, and photos held for a next page survive this call.
void QVAlbumoraDelegate::setRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    std::lock_guard<std::recursive_mutex> lock(mLock);
    if (!requestInfo || mCancelled)
        return;
    mRequestInfo = requestInfo;
    takeRequestInfo(requestInfo);
    // Queued again: running until the next execution says otherwise.
    mEnded = false;
    mItemCount = 0;
    updateProgress();
}

void QVAlbumoraDelegate::takeRequestInfo(const QVRequestInfoPtr& requestInfo)
{
    mResponder = requestInfo->responder();
    mUserName = requestInfo->value(QVContract::kUserName).toString();
    mPassword = requestInfo->value(QVContract::kUserPassword).toString();
    // A missing count becomes -1, which checkInputParams refuses. A count that is present is
    // clamped to the range of int, so -3 becomes 0 and passes, but lets no photos through.
    const QVariant count = requestInfo->value(QVContract::kResultCountKey);
    mMaxResults = count.isValid()
        ? int(std::clamp<long long>(TextValue::intValue(count), 0, std::numeric_limits<int>::max()))
        : -1;
}

// Pausing has no effect: fetches already running go on and deliver their photos.
void QVAlbumoraDelegate::pauseRequest() { }

void QVAlbumoraDelegate::resumeRequest() { }

// Ends the request for good. Dropping the responder silences later deliveries, and the new
// generation turns away handlers that are still waiting for mLock.
void QVAlbumoraDelegate::cancelRequest()
{
    std::vector<albumora::Ticket> tickets;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        mCancelled = true;
        setRequestCancelled();
        ++mGeneration;
        tickets = takeTickets();
        endRequest();
    }
    // Done after mLock is released, because the fetch handlers take that lock; cancelling here
    // cannot hold up a handler that is waiting for it.
    cancelTickets(tickets);
}

// Stops the current run but, unlike cancelRequest, keeps the responder and leaves mCancelled
// alone, so executeRequest can start again.
void QVAlbumoraDelegate::unexecuteRequest()
{
    std::vector<albumora::Ticket> tickets;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        ++mGeneration;
        tickets = takeTickets();
        endRequest();
    }
    cancelTickets(tickets);
}

double QVAlbumoraDelegate::progressOfTheRequest()
{
    // Read without mLock, so asking for the progress does not wait while a handler is delivering
    // results.
    return mProgress.load();
}

void QVAlbumoraDelegate::executeRequest()
{
    std::vector<albumora::Ticket> previous;
    {
        std::lock_guard<std::recursive_mutex> lock(mLock);
        if (mCancelled || isRequestCancelled())
            return;
        ++mGeneration;
        // The old tickets are taken out before the new run adds its own; only the earlier run's
        // fetches are cancelled below.
        previous = takeTickets();
        mEnded = false;
        mItemCount = 0;
        updateProgress();
        startExecution();
    }
    cancelTickets(previous);
}

// Runs with mLock held. It either sends the next held page or starts a fresh listing from the
// album list.
void QVAlbumoraDelegate::startExecution()
{
    // Both conditions matter: photos may remain in mPhotoList without a next page having been
    // offered, and then the listing starts anew.
    if (mHeldPageOffered && mHeldSent < mPhotoList.size()) {
        sendHeldPhotos();
        return;
    }
    if (!checkInputParams())
        return;
    if (mUserName.isEmpty()) {
        // An account-less listing has no albums to show; the site is not asked.
        reportError(getConnectionErrorWithMessage(QVContract::kErrorNoItemsFound));
        return;
    }
    mAlbumCount = 0;
    mAlbumPointer = 0;
    mLastAlbumError.reset();
    mHeldPageOffered = false;
    clearPhotoList();

    const QString account = mPrincipal->accountIdForUserName(mUserName);
    QString address;
    mPrincipal->getSiteListURLStringUserName(address, account);
    // Kept beyond this fetch, together with the address below, because fetchWaitingAlbums uses
    // both to decide whether an album's feed gets the account's credentials.
    mAccountService = albumoraWebServiceForUserNamePassword(account, mPassword);
    mAlbumListUrl = QUrl(address, QUrl::StrictMode);
    mTicket = startFetch(*mAccountService, address, &QVAlbumoraDelegate::albumListFetchTicketFinishedWithFeed,
        &QVAlbumoraDelegate::albumListFetchTicketFailedWithError);
}

albumora::CredentialedService QVAlbumoraDelegate::albumoraWebServiceForUserNamePassword(
    const QString& userName, const QString& password)
{
    return mPrincipal->webService().withCredentials(userName, password);
}

// Starts one fetch and ties its answer to the current run. Callers hold mLock, which guards
// mGeneration and mTickets.
albumora::Ticket QVAlbumoraDelegate::startFetch(
    const albumora::CredentialedService& service, const QString& address, FeedHandler finished, ErrorHandler failed)
{
    // The builders answer encoded addresses, so this escapes nothing in them; it only keeps a raw character
    // from ever reaching the wire.
    const QUrl url(QVFeedDelegate::percentEscapedAddress(address), QUrl::StrictMode);
    // The callbacks own a reference to the delegate, so it outlives its running fetches.
    const std::shared_ptr<QVAlbumoraDelegate> self = shared_from_this();
    // Copied now and compared when the answer arrives: a fetch begun in generation 4 is dropped
    // once a cancel or a new execution has made it 5.
    const std::uint64_t generation = mGeneration;
    albumora::Ticket ticket = service.fetchFeed(
        url,
        [self, generation, finished](const albumora::Ticket& t, const albumora::Feed& feed) {
            std::lock_guard<std::recursive_mutex> lock(self->mLock);
            if (generation == self->mGeneration)
                (self.get()->*finished)(t, feed);
        },
        [self, generation, failed](const albumora::Ticket& t, const QVError& error) {
            std::lock_guard<std::recursive_mutex> lock(self->mLock);
            if (generation == self->mGeneration)
                (self.get()->*failed)(t, error);
        });
    // mLock is still held, so a callback on another thread cannot look for the ticket before it is
    // recorded. A ticket left behind would occupy one of the kMaximumAlbumFetches places.
    mTickets.push_back(ticket);
    return ticket;
}

void QVAlbumoraDelegate::albumListFetchTicketFinishedWithFeed(
    const albumora::Ticket& ticket, const albumora::Feed& feed)
{
    forgetTicket(ticket);
    const QList<albumora::Entry>& albums = feed.entries();
    // The number of answers to wait for; the listing is over when mAlbumPointer reaches it.
    mAlbumCount = int(albums.size());
    mAlbumPointer = 0;
    if (mAlbumCount == 0) {
        reportError(getConnectionErrorWithMessage(QVContract::kErrorNoItemsFound));
        return;
    }
    clearPhotoList();
    for (const albumora::Entry& album : albums)
        mWaitingAlbums.push_back(album.photoFeedUrl());
    fetchWaitingAlbums();
}

void QVAlbumoraDelegate::albumListFetchTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error)
{
    forgetTicket(ticket);
    // The client library reports a refused login only through this description text, which is
    // exchanged for the contract's invalid-user message. Other errors pass through unchanged.
    if (error.localizedDescription() == albumora::kBadAuthentication)
        reportError(getConnectionErrorWithMessage(QVContract::kErrorInvalidUser));
    else
        reportError(error);
}

// Called after the album list arrives and again when an album answers while others are
// outstanding, so a finished fetch gives its place to the next address. After a cancel the queue
// is empty and nothing starts.
void QVAlbumoraDelegate::fetchWaitingAlbums()
{
    // A few at a time: an account with hundreds of albums must not open hundreds of connections at once.
    while (!mWaitingAlbums.empty() && int(mTickets.size()) < kMaximumAlbumFetches) {
        const QString address = mWaitingAlbums.front();
        mWaitingAlbums.pop_front();
        // The account's credentials go only where its album list came from, never to a host a feed names.
        const albumora::CredentialedService service = sameOrigin(QUrl(address), mAlbumListUrl) && mAccountService
            ? *mAccountService
            : mPrincipal->webService().withoutCredentials();
        mTicket = startFetch(service, address, &QVAlbumoraDelegate::photosTicketFinishedWithEntries,
            &QVAlbumoraDelegate::photosTicketFailedWithError);
    }
}

// Counts successes and failures alike, in whatever order they arrive. It must run before
// sendResults, since the pending flags read mAlbumPointer: with 3 albums, the third answer makes
// it 3 and the "more results" flag goes away.
void QVAlbumoraDelegate::albumAnswered(const albumora::Ticket& ticket)
{
    forgetTicket(ticket);
    ++mAlbumPointer;
}

void QVAlbumoraDelegate::photosTicketFinishedWithEntries(const albumora::Ticket& ticket, const albumora::Feed& feed)
{
    albumAnswered(ticket);
    // mPhotoList is about to be refilled with this album. The earlier photos are set aside because
    // finishListingAfterLastAlbum needs to know whether any album had some.
    const QVariantList held = mPhotoList;
    const int heldSent = mHeldSent;
    clearPhotoList();
    for (const albumora::Entry& entry : feed.entries()) {
        setPhotoItemDetails(entry);
        addItemToList();
    }
    bool answered = false;
    if (mPhotoList.isEmpty()) {
        // An album without photos changes nothing that is held.
        mPhotoList = held;
        mHeldSent = heldSent;
    } else if (!isRequestCancelled()) {
        sendResults();
        answered = true;
    }
    // The responder may have cancelled from inside sendResults; the recursive lock allows that,
    // and the emptied queue then leaves nothing to fetch here.
    if (mAlbumPointer < mAlbumCount) {
        fetchWaitingAlbums();
        return;
    }
    // sendResults has already closed the listing if the last album had photos; only an empty last
    // album still needs a closing answer.
    if (!answered)
        finishListingAfterLastAlbum();
    endRequest();
}

// One failed album does not stop the others. Its error is kept and reaches the responder only if
// the run ends with no photos found.
void QVAlbumoraDelegate::photosTicketFailedWithError(const albumora::Ticket& ticket, const QVError& error)
{
    albumAnswered(ticket);
    mLastAlbumError = error;
    if (mAlbumPointer < mAlbumCount) {
        fetchWaitingAlbums();
        return;
    }
    finishListingAfterLastAlbum();
    endRequest();
}

void QVAlbumoraDelegate::finishListingAfterLastAlbum()
{
    // The last album gave nothing to send, but the responder still needs an answer without bit 1, or it would
    // wait for more for good.
    if (mPhotoList.isEmpty()) {
        // The latest album error says more than "no items found", which is used when the albums
        // were merely empty.
        reportError(mLastAlbumError.value_or(getConnectionErrorWithMessage(QVContract::kErrorNoItemsFound)));
        return;
    }
    mHeldPageOffered = false;
    // An earlier album has already gone through sendResults, so this empty answer without flags
    // only closes the listing. Two albums, the first with 5 photos and the second failing, give
    // one delivery of 5 and then this one.
    deliverResults(QVariantList(), 0);
}

void QVAlbumoraDelegate::setPhotoItemDetails(const albumora::Entry& entry)
{
    // One map is reused for all entries; without clearing it, a photo lacking a description would
    // inherit the previous photo's.
    mPhotoInfo.clear();
    const QDateTime date = parseCalendarDate(entry.publishedText());
    if (date.isValid()) {
        mPhotoInfo.insert(QVContract::kMediaDateAdded, date);
    }
    if (entry.summary)
        mPhotoInfo.insert(QVContract::kMediaDescription, *entry.summary);
    // The preview address is taken from the second link by position, so an entry with fewer than
    // two links gets none.
    if (entry.links.size() >= 2 && !entry.links.at(1).href.isEmpty())
        mPhotoInfo.insert(QVContract::kMediaPreviewUrl, entry.links.at(1).href);
    setMediaGroupDetails(entry.mediaGroup);
}

// Picks one value from each list: the first content, the first keyword and the last thumbnail.
// Empty lists leave their keys out of the item.
void QVAlbumoraDelegate::setMediaGroupDetails(const albumora::MediaGroup& group)
{
    if (!group.contents.isEmpty())
        setMetaDataFromMediaContent(group.contents.first());
    if (!group.keywords.isEmpty())
        mPhotoInfo.insert(QVContract::kMediaCategory, group.keywords.first());
    setMediaTitle(group.title);
    if (!group.thumbnails.isEmpty() && !group.thumbnails.last().url.isEmpty())
        mPhotoInfo.insert(QVContract::kMediaThumbnailUrl, group.thumbnails.last().url);
}

void QVAlbumoraDelegate::setMetaDataFromMediaContent(const albumora::MediaContent& content)
{
    // "image/jpeg" gives the format "jpeg"; "image" and "image/" give none.
    const qsizetype slash = content.mimeType.indexOf(QLatin1Char('/'));
    if (slash >= 0 && slash + 1 < content.mimeType.size())
        mPhotoInfo.insert(QVContract::kMediaFormat, content.mimeType.mid(slash + 1));
    if (content.width > 0 && content.height > 0)
        mPhotoInfo.insert(QVContract::kMediaDimension, QString::asprintf("%dx%d", content.width, content.height));
    if (!content.url.isEmpty()) {
        // The photo file's address doubles as the item's identity, so an entry without one is
        // later left out by addItemToList.
        mPhotoInfo.insert(QVContract::kMediaId, content.url);
        mPhotoInfo.insert(QVContract::kMediaDownloadUrl, content.url);
    }
}

void QVAlbumoraDelegate::setMediaTitle(const QString& title)
{
    if (title.isEmpty())
        return;
    QString shown = title;
    // Dots and slashes both become hyphens: "Trip 1.2/3" is shown as "Trip 1-2-3".
    shown.replace(QLatin1Char('.'), QLatin1Char('-')).replace(QLatin1Char('/'), QLatin1Char('-'));
    mPhotoInfo.insert(QVContract::kMediaTitle, shown);
}

void QVAlbumoraDelegate::addItemToList()
{
    // Collections key their items by "MediaId"; an entry without a photo file has none and cannot be shown.
    if (mPhotoInfo.value(QVContract::kMediaId).toString().isEmpty())
        return;
    mPhotoList.append(mPhotoInfo);
}

// The two flags are independent. With a page of 50, an only album of 120 photos sets just the
// next-page flag; the same album with others still outstanding sets both.
int QVAlbumoraDelegate::getDataPendingState() const
{
    int flags = 0;
    if (mAlbumPointer < mAlbumCount)
        flags |= QVContract::kPendingMoreResults;
    if (mMaxResults > 0 && mPhotoList.size() > mMaxResults)
        flags |= QVContract::kPendingNextPage;
    return flags;
}

// What the page still has room for, counted over all albums of the run: with 100 asked for and 80
// sent, an album of 50 gives 20. Once the page is full the answer is 0.
int QVAlbumoraDelegate::getResultsToBeSent() const
{
    if (mMaxResults <= 0 || mItemCount >= mMaxResults)
        return 0;
    return int(std::min<qsizetype>(mPhotoList.size(), mMaxResults - mItemCount));
}

void QVAlbumoraDelegate::sendResults()
{
    const int flags = getDataPendingState();
    const int count = getResultsToBeSent();
    mItemCount += count;
    mHeldSent = count;
    // A held page is offered only after the last album, because until then another album's photos
    // may replace mPhotoList.
    mHeldPageOffered = (flags & QVContract::kPendingMoreResults) == 0 && (flags & QVContract::kPendingNextPage) != 0;
    updateProgress();
    // Comes last, with the counters already updated, since the responder may call back into this
    // delegate from here.
    deliverResults(mPhotoList.mid(0, count), flags);
}

// With a page of 50 and 120 photos of which 50 are sent, the next execution sends photos 50 to 99
// and offers another page; the one after sends the last 20 with no flag.
void QVAlbumoraDelegate::sendHeldPhotos()
{
    // The next page of the album that held more photos than one page: the photos not handed over yet.
    const int count = mMaxResults > 0 ? int(std::min<qsizetype>(mPhotoList.size() - mHeldSent, mMaxResults)) : 0;
    const QVariantList items = mPhotoList.mid(mHeldSent, count);
    mHeldSent += count;
    // Each held page is a run of its own, so the count is set rather than added to.
    mItemCount = count;
    mHeldPageOffered = count > 0 && mHeldSent < mPhotoList.size();
    deliverResults(items, mHeldPageOffered ? int(QVContract::kPendingNextPage) : 0);
    endRequest();
}

bool QVAlbumoraDelegate::checkInputParams()
{
    if (mMaxResults >= 0)
        return true;
    reportError(getConnectionErrorWithMessage(QVContract::kErrorResultCount));
    return false;
}

// mHeldSent is an index into mPhotoList, so the two are reset together.
void QVAlbumoraDelegate::clearPhotoList()
{
    mPhotoList.clear();
    mHeldSent = 0;
}

void QVAlbumoraDelegate::setRequestCancelled()
{
    mResponder.reset();
}

bool QVAlbumoraDelegate::isRequestCancelled() const
{
    // The missing responder is itself the mark of cancellation, so request information without a
    // responder also keeps executeRequest from starting.
    return !mResponder;
}

int QVAlbumoraDelegate::getDataRequestType() const
{
    return QVContract::kRequestSiteListing;
}

void QVAlbumoraDelegate::deliverResults(const QVariantList& items, int pendingFlags)
{
    // A copy: the responder may cancel its own request from inside the callback.
    const std::shared_ptr<QVDelegate> responder = mResponder;
    if (responder)
        responder->didEndWithDataPendingDataRequest(QVariant(items), pendingFlags, getDataRequestType());
}

void QVAlbumoraDelegate::reportError(const QVError& error)
{
    // Copied before the request is ended, and called last, so a responder that asks for the
    // progress from its callback already sees 1.0.
    const std::shared_ptr<QVDelegate> responder = mResponder;
    endRequest();
    if (responder)
        responder->didErrorOccuredRequest(error, getDataRequestType());
}

// Drops the albums not yet fetched but leaves running fetches alone; callers that want those
// stopped use takeTickets and cancelTickets.
void QVAlbumoraDelegate::endRequest()
{
    mEnded = true;
    mWaitingAlbums.clear();
    updateProgress();
}

void QVAlbumoraDelegate::updateProgress()
{
    double progress = 0.0;
    if (mEnded)
        progress = 1.0;
    else if (mMaxResults > 0)
        progress = mItemCount >= mMaxResults ? 1.0 : 0.0; // the integer quotient: 1.0 only at the count asked for
    mProgress.store(progress);
}

void QVAlbumoraDelegate::forgetTicket(const albumora::Ticket& ticket)
{
    mTickets.erase(std::remove(mTickets.begin(), mTickets.end(), ticket), mTickets.end());
}

// Empties the queue along with the running tickets, so a stopped run cannot start further albums.
// The caller cancels the returned tickets once mLock is released.
std::vector<albumora::Ticket> QVAlbumoraDelegate::takeTickets()
{
    mWaitingAlbums.clear();
    mTicket = albumora::Ticket();
    return std::exchange(mTickets, {});
}

void QVAlbumoraDelegate::cancelTickets(const std::vector<albumora::Ticket>& tickets)
{
    for (const albumora::Ticket& ticket : tickets)
        ticket.cancel();
}
