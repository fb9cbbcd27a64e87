#pragma once

// What every fetch of the kit shares: the header it sends, the limits it keeps, how an address text becomes a
// URL, and how a transport failure becomes one of the texts the application compares.

#include "core/contract/QVError.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

namespace QVKitTransport {

// The one identification every fetch of a site plug-in sends.
inline constexpr char kUserAgent[] = "ZeRaruDadudAdu/0.1";

// A download the server says is not there (404, 410). The apostrophe is U+2019, as the update downloads compare it.
inline const QString kErrorFileDoesntExist = QStringLiteral(u"file doesn\u2019t exist");

// Descriptions of the URL-loading layer, before a fetcher maps them onto the contract's texts.
inline const QString kLayerBadURL = QStringLiteral("bad URL");
inline const QString kLayerConnectionLost = QStringLiteral("lost network connection");
inline const QString kLayerDomain = QStringLiteral("QVURLLoadingDomain");

// Limits. Safe to change from any thread; a running transfer keeps the values it started with.
int transferTimeoutMs(); // default 60 s; Qt has none, so a hanging server would hang for good
void setTransferTimeoutMs(int ms);
qint64 maximumFeedSize(); // a feed body larger than this is refused (default 32 MiB)
void setMaximumFeedSize(qint64 bytes);
// What a download is of. Each kind has a size limit of its own, so that a server announcing (or sending) a huge
// body for a photo or a thumbnail is refused long before the video limit.
enum class DownloadKind { Video, Photo, Thumbnail };
inline constexpr qint64 kDefaultMaximumVideoSize = qint64(16) << 30; // hours of high-definition video
inline constexpr qint64 kDefaultMaximumPhotoSize = qint64(256) << 20; // a large panorama or raw file
inline constexpr qint64 kDefaultMaximumThumbnailSize = qint64(8) << 20; // held in memory whole, then decoded
qint64 maximumDownloadSize(DownloadKind kind); // a body larger than this is refused
void setMaximumDownloadSize(DownloadKind kind, qint64 bytes); // below 0: back to the kind's default
int maximumRedirects(); // default 5
void setMaximumRedirects(int count);
// The transfer time-out counts silence only: a server sending a byte a second would hold a fetch for good. A feed
// (at most maximumFeedSize) must therefore be whole within this time (default 120 s, ample for 32 MiB on a slow
// line), and a download must bring at least minimumDownloadRate bytes a second on average over every window of
// downloadRateWindowMs (default 1 KiB/s over 60 s), else it fails as "timed out".
int feedDeadlineMs();
void setFeedDeadlineMs(int ms);
qint64 minimumDownloadRate();
void setMinimumDownloadRate(qint64 bytesPerSecond);
int downloadRateWindowMs();
void setDownloadRateWindowMs(int ms);

// How much of a download's body the network layer holds for the reader. Without a bound Qt reads the socket as
// fast as the server sends, whatever the file keeps up with; with it, a slow disk slows the transfer instead of
// filling the memory.
inline constexpr qint64 kDownloadReadBufferSize = qint64(1) << 20;

// Whether an answer is a web page rather than the file asked for (a captive portal, a login wall, a rate limit
// answering 200): by its type, without parameters ("text/html", "application/xhtml+xml"), or by its first bytes
// (after an optional UTF-8 byte-order mark and white space, "<!doctype html" or "<html", ignoring case).
// sniffWebPage answers NeedMore while `head` is too short to tell; a body that ends undecided, or that is still
// undecided after kWebPageSniffBytes (all white space), is no web page.
enum class WebPageSniff { WebPage, NotWebPage, NeedMore };
bool isWebPageType(const QString& mimeType);
WebPageSniff sniffWebPage(const QByteArray& head);
inline constexpr qsizetype kWebPageSniffBytes = 1024;

// The address of a text as given: http or https, with a host. Anything else gives an invalid QUrl, which
// fetchers report as "bad URL". Feeds parse strictly (a space in a search address is a malformed address);
// downloads parse tolerantly, because sites hand out file addresses with their escapes undone.
enum class UrlParsing { Strict, Tolerant };
QUrl urlFromText(const QString& text, UrlParsing parsing = UrlParsing::Strict);

// The user's search text folded for a site (StringComparison::modifyForSearchCriteria: runs of " " and "&"
// become "+") and made safe to stand as one query value or path segment. The text must not change the request:
// "#" would cut the query, "&" and "=" add parameters, "%" make escapes, "/" add a segment. Everything but
// unreserved characters and the "+" of the fold is escaped as UTF-8.
QString searchQueryValue(const QString& searchText);

// A GET request with the kit's header and limits: "User-Agent", "Accept-Encoding: identity" (so that byte counts
// match the announced length), redirects only to equally safe addresses and at most maximumRedirects() of them,
// and the transfer time-out.
QNetworkRequest makeRequest(const QUrl& url);

// The layer's error for a failed reply: "bad URL", "lost network connection" (which fetchers map on),
// "timed out", "no Internet connection", and "can’t connect to host" for every other transport failure (refused,
// unknown host, proxy, TLS, redirect loop). The kit's layer domain, the reply's error code; Qt's own description
// under "TransportDescription" in the user info.
QVError layerError(QNetworkReply::NetworkError code, const QString& qtDescription);
// The layer error for an address that urlFromText refused.
QVError badURLError();

// The HTTP status of a reply, 0 while none arrived.
int httpStatus(const QNetworkReply* reply);

} // namespace QVKitTransport
