/*
 * Builds the addresses of update files and decides which addresses and file names are acceptable.
 * The functions are pure text checks: they keep no state and contact no host.
 */
#include "app/Middleware/Update/QVUpdateAddress.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUrl>

namespace QVUpdateAddress {

QString join(const QString& base, const QString& fileName)
{
    if (base.endsWith(QLatin1Char('/')))
        return base + fileName;
    return base + QLatin1Char('/') + fileName;
}

QString percentEscaped(const QString& address)
{
    // Keep the URL's own delimiters and existing escapes; escape spaces and everything beyond ASCII.
    return QString::fromLatin1(address.toUtf8().toPercentEncoding(QByteArrayLiteral(":/?#[]@!$&'()*+,;=%~")));
}

bool isAllowed(const QString& address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

bool isSafeName(const QString& name)
{
    // A name cannot be empty, start with a space or contain "/", so it stays one path component.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9 ._-]{0,99}$"));
    return pattern.match(name).hasMatch();
}

} // namespace QVUpdateAddress
