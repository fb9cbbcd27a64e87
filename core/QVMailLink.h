#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QVMediaItem;

// The preview links of items as text, and the mail message that carries them: a "mailto:" address with a
// subject and a body, opened by the user's mail program. Pure functions. The line end is always a line feed
// here: no mail program of this platform needs another.
namespace QVMailLink {

inline const QString kLineEnd = QStringLiteral("\n");
inline const QString kSubject = QStringLiteral("Quorvel: Preview Links");
inline const QString kGreeting = QStringLiteral("Here are some videos and photos I found:");
inline const QString kFooterText = QStringLiteral("Use Quorvel to locate your favorite videos and photos");
// The longest address handed to the desktop: the program that opens it gets it as one argument.
inline constexpr int kMaxMailtoLength = 32 * 1024;

// One line per item that may be shared (valid, not restricted, with a preview address): the item's page
// address, a space and the line end. valid(item) says whether the item is usable at all.
QString previewLinkText(const QList<std::shared_ptr<QVMediaItem>>& items,
    bool (*valid)(const std::shared_ptr<QVMediaItem>&), const QString& lineEnd = kLineEnd);

// The message body around the link text, with the product's web address in its footer.
QString mailBody(const QString& linkText, const QString& productAddress, const QString& lineEnd = kLineEnd);

// "mailto:?subject=...&body=..." with both parts percent-escaped as UTF-8 ("?", "&" and "=" included).
QUrl mailtoUrl(const QString& subject, const QString& body);

} // namespace QVMailLink
