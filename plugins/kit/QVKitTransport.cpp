/*
 * Holds the limits shared by the kit's fetches and carries out the steps around a fetch: text
 * becomes a checked URL, the URL a request, a body's first bytes a verdict, a failure an error.
 * The limits are independent atomics, so they need no lock, but code reading two related ones,
 * such as the rate and its window, can see one old and one new. makeRequest copies the redirect
 * limit and time-out into the request, so a later change reaches only requests made after it.
 */
#include "plugins/kit/QVKitTransport.h"

#include "plugins/kit/StringComparison.h"

#include <QByteArrayView>

#include <algorithm>
#include <atomic>

namespace QVKitTransport {

namespace {
std::atomic<int> gTransferTimeoutMs { 60000 };
std::atomic<qint64> gMaximumFeedSize { qint64(32) * 1024 * 1024 };
// Indexed by int(DownloadKind), like the array below, so both must keep the enum's order: video,
// photo, thumbnail. A new kind needs an entry in each, or the lookups run past the end.
constexpr qint64 kDefaultDownloadSizes[]
    = { kDefaultMaximumVideoSize, kDefaultMaximumPhotoSize, kDefaultMaximumThumbnailSize };
std::atomic<qint64> gMaximumDownloadSizes[]
    = { { kDefaultMaximumVideoSize }, { kDefaultMaximumPhotoSize }, { kDefaultMaximumThumbnailSize } };
std::atomic<int> gMaximumRedirects { 5 };
constexpr int kDefaultFeedDeadlineMs = 120000;
constexpr qint64 kDefaultMinimumDownloadRate = 1024;
constexpr int kDefaultDownloadRateWindowMs = 60000;
std::atomic<int> gFeedDeadlineMs { kDefaultFeedDeadlineMs };
std::atomic<qint64> gMinimumDownloadRate { kDefaultMinimumDownloadRate };
std::atomic<int> gDownloadRateWindowMs { kDefaultDownloadRateWindowMs };
} // namespace

int transferTimeoutMs()
{
    return gTransferTimeoutMs.load();
}
void setTransferTimeoutMs(int ms)
{
    gTransferTimeoutMs.store(ms > 0 ? ms : 60000);
}
qint64 maximumFeedSize()
{
    return gMaximumFeedSize.load();
}
void setMaximumFeedSize(qint64 bytes)
{
    gMaximumFeedSize.store(bytes);
}
qint64 maximumDownloadSize(DownloadKind kind)
{
    return gMaximumDownloadSizes[int(kind)].load();
}
void setMaximumDownloadSize(DownloadKind kind, qint64 bytes)
{
    // Zero is kept as a real limit; only a negative value restores the default.
    gMaximumDownloadSizes[int(kind)].store(bytes >= 0 ? bytes : kDefaultDownloadSizes[int(kind)]);
}
int maximumRedirects()
{
    return gMaximumRedirects.load();
}
void setMaximumRedirects(int count)
{
    // A negative count becomes 0, not the default of 5.
    gMaximumRedirects.store(count < 0 ? 0 : count);
}
int feedDeadlineMs()
{
    return gFeedDeadlineMs.load();
}
void setFeedDeadlineMs(int ms)
{
    gFeedDeadlineMs.store(ms > 0 ? ms : kDefaultFeedDeadlineMs);
}
qint64 minimumDownloadRate()
{
    return gMinimumDownloadRate.load();
}
void setMinimumDownloadRate(qint64 bytesPerSecond)
{
    // Zero is a valid rate here and is stored, while the two millisecond settings around it fall
    // back to their defaults on 0.
    gMinimumDownloadRate.store(bytesPerSecond >= 0 ? bytesPerSecond : kDefaultMinimumDownloadRate);
}
int downloadRateWindowMs()
{
    return gDownloadRateWindowMs.load();
}
void setDownloadRateWindowMs(int ms)
{
    gDownloadRateWindowMs.store(ms > 0 ? ms : kDefaultDownloadRateWindowMs);
}

QUrl urlFromText(const QString& text, UrlParsing parsing)
{
    // A space in the path makes the URL invalid in strict mode; tolerant mode escapes it as "%20"
    // and goes on.
    QUrl url(text, parsing == UrlParsing::Strict ? QUrl::StrictMode : QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    // Text without a scheme is refused here too, since its scheme comes out empty. The host is
    // tested separately because QUrl can accept an address without one.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QUrl();
    return url;
}

bool isWebPageType(const QString& mimeType)
{
    // "Text/HTML; charset=utf-8" is cut to "Text/HTML", which then matches regardless of case; a
    // type without ";" passes through whole.
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed();
    return type.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0
        || type.compare(QLatin1String("application/xhtml+xml"), Qt::CaseInsensitive) == 0;
}

WebPageSniff sniffWebPage(const QByteArray& head)
{
    QByteArrayView rest(head);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // The range from tab to carriage return also covers line feed, vertical tab and form feed.
    while (!rest.isEmpty() && (rest.front() == ' ' || (rest.front() >= '\t' && rest.front() <= '\r')))
        rest = rest.sliced(1);
    if (rest.isEmpty())
        return WebPageSniff::NeedMore;
    bool undecided = false;
    for (const QByteArrayView start : { QByteArrayView("<!doctype html"), QByteArrayView("<html") }) {
        // Only the length both have is compared, so a short head can still match in part. "<ht"
        // agrees with the first three bytes of "<html" and stays undecided, while "<hr>" differs
        // from "<htm" and is ruled out.
        const qsizetype n = std::min(start.size(), rest.size());
        if (rest.first(n).compare(start.first(n), Qt::CaseInsensitive) != 0)
            continue;
        if (n == start.size())
            return WebPageSniff::WebPage;
        undecided = true;
    }
    // Reached without a full match: one partial match is enough to ask for more bytes, and none
    // settles the answer however short the head is.
    return undecided ? WebPageSniff::NeedMore : WebPageSniff::NotWebPage;
}

QString searchQueryValue(const QString& searchText)
{
    QString folded;
    StringComparison::modifyForSearchCriteria(searchText, folded);
    // The fold must come first, since escaping would hide the spaces and "&" it looks for. "cats &
    // dogs#1" folds to "cats+dogs#1" and leaves as "cats+dogs%231"; "+" is exempted so that the
    // separator survives.
    return QString::fromLatin1(QUrl::toPercentEncoding(folded, QByteArrayLiteral("+")));
}

QNetworkRequest makeRequest(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", kUserAgent);
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maximumRedirects());
    // Qt takes 0 as no time-out at all, which is why the setter stores only positive values.
    request.setTransferTimeout(transferTimeoutMs());
    return request;
}

// Several codes share one text, so code that must tell them apart needs the number, which is kept
// unchanged in the error. HTTP failures such as a 404 also have Qt codes and would land in the
// default branch; httpStatus is what distinguishes them.
QVError layerError(QNetworkReply::NetworkError code, const QString& qtDescription)
{
    // Every failure becomes one of the few texts the application understands; Qt's own words stay in the
    // user info for whoever reads a log.
    QString text;
    switch (code) {
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        text = kLayerBadURL;
        break;
    case QNetworkReply::RemoteHostClosedError:
        text = kLayerConnectionLost;
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts this way; our own aborts are never
                                                // reported
        text = QStringLiteral("timed out");
        break;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        text = QStringLiteral("no Internet connection");
        break;
    default:
        // Refused, unknown host, proxy and TLS failures, redirect loops, protocol breakdowns.
        text = QStringLiteral(u"can\u2019t connect to host");
        break;
    }
    QVariantMap info;
    info.insert(QStringLiteral("NSLocalizedDescription"), text);
    // The key is left out when Qt gave no description, as for badURLError.
    if (!qtDescription.isEmpty())
        info.insert(QStringLiteral("TransportDescription"), qtDescription);
    return QVError(kLayerDomain, int(code), text, info);
}

QVError badURLError()
{
    // This is the code Qt also gives for a scheme it doesn't support, so an address refused before
    // sending and one refused by the network manager get the same text and code.
    return layerError(QNetworkReply::ProtocolUnknownError, QString());
}

int httpStatus(const QNetworkReply* reply)
{
    // A null reply gives 0, and so does a missing attribute, because an invalid QVariant converts
    // to 0.
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

} // namespace QVKitTransport
