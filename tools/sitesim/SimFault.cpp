/*
 * Builds the faults that SimConnection applies to an answer and words them for its log. A fault
 * has two independent sides: a kind, which replaces the answer or withholds it, and modifiers such
 * as a short body or slow sending, which alter how an answer is sent. The builders for modifiers
 * leave the kind at its default, so the path's handler still supplies the content.
 */
#include "tools/sitesim/SimFault.h"

#include <QStringList>

namespace qvsim {

namespace {

Fault ofKind(Fault::Kind kind)
{
    Fault f;
    f.kind = kind;
    return f;
}

} // namespace

Fault Fault::statusCode(int code)
{
    Fault f = ofKind(Kind::Status);
    f.status = code;
    return f;
}

Fault Fault::htmlPage()
{
    return ofKind(Kind::HtmlPage);
}
Fault Fault::shortHtml()
{
    return ofKind(Kind::ShortHtml);
}
Fault Fault::doctypeHtml()
{
    return ofKind(Kind::DoctypeHtml);
}
Fault Fault::hang()
{
    return ofKind(Kind::Hang);
}
Fault Fault::refuse()
{
    return ofKind(Kind::Refuse);
}

Fault Fault::redirect(const QByteArray& to, int code)
{
    Fault f = ofKind(Kind::Redirect);
    f.location = to;
    f.status = code;
    return f;
}

// The body is generated piece by piece while it is sent, so a size far beyond memory is possible.
Fault Fault::hugeBody(qint64 size)
{
    Fault f = ofKind(Kind::HugeBody);
    f.hugeSize = size;
    return f;
}

// 0 is a real setting, a head with no body after it; a negative value switches the fault off.
Fault Fault::shortBodyAfter(qint64 bytesSent)
{
    Fault f;
    f.shortBody = bytesSent;
    return f;
}

Fault Fault::withoutLength()
{
    Fault f;
    f.noLength = true;
    return f;
}

Fault Fault::chunkedBody()
{
    Fault f;
    f.chunked = true;
    return f;
}

Fault Fault::rangeIgnored()
{
    Fault f;
    f.ignoreRange = true;
    return f;
}

Fault Fault::slow(qint64 bytesPerInterval, int intervalMs)
{
    Fault f;
    // Raised to at least 1, since SimConnection takes 0 or less as unpaced sending.
    f.slowBytes = qMax<qint64>(1, bytesPerInterval);
    f.slowIntervalMs = qMax(1, intervalMs);
    return f;
}

// Joins the kind and the active modifiers with spaces: a 503 sent at 100 bytes per 50 ms reads
// "status 503 slow 100/50ms". A fault with nothing set gives an empty string.
QString Fault::describe() const
{
    QStringList parts;
    switch (kind) {
    case Kind::None:
        break;
    case Kind::Status:
        parts << QStringLiteral("status %1").arg(status);
        break;
    case Kind::HtmlPage:
        parts << QStringLiteral("html");
        break;
    case Kind::ShortHtml:
        parts << QStringLiteral("short-html");
        break;
    case Kind::DoctypeHtml:
        parts << QStringLiteral("doctype-html");
        break;
    case Kind::Redirect:
        parts << QStringLiteral("redirect %1").arg(status);
        break;
    case Kind::Hang:
        parts << QStringLiteral("hang");
        break;
    case Kind::Refuse:
        parts << QStringLiteral("refuse");
        break;
    case Kind::HugeBody:
        parts << QStringLiteral("huge %1").arg(hugeSize);
        break;
    }
    if (shortBody >= 0)
        parts << QStringLiteral("short %1").arg(shortBody);
    if (noLength)
        parts << QStringLiteral("no-length");
    if (chunked)
        parts << QStringLiteral("chunked");
    if (ignoreRange)
        parts << QStringLiteral("ignore-range");
    if (slowBytes > 0)
        parts << QStringLiteral("slow %1/%2ms").arg(slowBytes).arg(slowIntervalMs);
    if (contentType)
        parts << QStringLiteral("type %1").arg(
            contentType->isEmpty() ? QStringLiteral("none") : QString::fromLatin1(*contentType));
    return parts.join(QLatin1Char(' '));
}

} // namespace qvsim
