/*
 * Turns items into a mail draft: their page addresses become lines of text, a body puts the
 * greeting and footer around such lines, and a mailto address carries the subject and body.
 */
#include "core/QVMailLink.h"

#include "core/QVItemPage.h"
#include "core/QVMediaItem.h"

namespace QVMailLink {

QString previewLinkText(const QList<std::shared_ptr<QVMediaItem>>& items,
    bool (*valid)(const std::shared_ptr<QVMediaItem>&), const QString& lineEnd)
{
    QString text;
    for (const std::shared_ptr<QVMediaItem>& item : items) {
        // The null test must come first, since the later tests use the item; a skipped item leaves
        // no blank line.
        if (!item || !valid(item) || item->isRestricted() || item->previewURL().isEmpty())
            continue;
        text += QVItemPage::pageAddress(item->previewURL()) + QLatin1Char(' ') + lineEnd;
    }
    return text;
}

QString mailBody(const QString& linkText, const QString& productAddress, const QString& lineEnd)
{
    const QString footer
        = lineEnd + QStringLiteral("----") + lineEnd + kFooterText + lineEnd + productAddress + lineEnd;
    return kGreeting + QLatin1Char(' ') + lineEnd + QLatin1Char(' ') + lineEnd + linkText + QLatin1Char(' ') + footer;
}

QUrl mailtoUrl(const QString& subject, const QString& body)
{
    // toPercentEncoding leaves only unreserved characters as they are, so "?", "&", "=", "#" and line ends
    // cannot end the subject or the body early.
    const QByteArray encoded = QByteArrayLiteral("mailto:?subject=") + QUrl::toPercentEncoding(subject)
        + QByteArrayLiteral("&body=") + QUrl::toPercentEncoding(body);
    // The parts are already escaped, so they go in as encoded text: subject "A&B" stays "A%26B".
    // kMaxMailtoLength is not applied here.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

} // namespace QVMailLink
