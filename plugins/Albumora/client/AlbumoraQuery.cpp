/*
 * Builds feed addresses by encoding the outside part first and then joining it to the base in
 * feedUrl, which checks the result. Failures come back as an invalid QUrl.
 */
#include "plugins/Albumora/client/AlbumoraQuery.h"

namespace albumora::Query {

namespace {

// Strict mode makes a malformed base or path an invalid address instead of having Qt repair it.
QUrl feedUrl(const QString& feedBase, const QString& pathAndQuery)
{
    QUrl url(feedBase + pathAndQuery, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return url;
}

} // namespace

QUrl albumListFeedUrl(const QString& feedBase, const QString& userId)
{
    // A segment of dots alone would walk the path once a server resolves dot segments.
    if (userId.isEmpty() || userId.count(QLatin1Char('.')) == userId.size())
        return {};
    // Percent-encoding leaves dots as they are, which is why the check above is needed as well.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(userId));
    return feedUrl(feedBase, QStringLiteral("/feeds/users/") + segment + QStringLiteral("/albums"));
}

QUrl photoSearchFeedUrl(const QString& feedBase, const QString& foldedText, int count, int startIndex)
{
    // Sparing "+" keeps the word separators, while "&" becomes "%26" and cannot begin another
    // parameter: "sea&sun+red" turns into "sea%26sun+red".
    const QString text = QString::fromLatin1(QUrl::toPercentEncoding(foldedText, QByteArrayLiteral("+")));
    return feedUrl(feedBase,
        QStringLiteral("/feeds/photos?q=") + text + QStringLiteral("&count=") + QString::number(count)
            + QStringLiteral("&start=") + QString::number(startIndex));
}

} // namespace albumora::Query
