/*
 * Does plain text surgery on addresses, with no HTML or URL parser involved. One path cuts the
 * thumbnail address out of an image tag; the other takes that address apart and rebuilds it for
 * the full-size server. Both begin with textAfterMarker and return an empty string when a step
 * finds too little text. The functions hold no state, so the result depends on the arguments
 * alone.
 */
#include "plugins/Pictarn/QVPictarnAddresses.h"

#include <optional>

namespace QVPictarnAddresses {

namespace {

// The text after the first `marker`, up to its next occurrence; nothing when it does not occur.
std::optional<QString> textAfterMarker(const QString& text, const QString& marker)
{
    // An empty marker would match at position 0 and pass for a real find.
    if (marker.isEmpty())
        return std::nullopt;
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    const qsizetype begin = at + marker.size();
    const qsizetype next = text.indexOf(marker, begin);
    // A length of -1 takes everything to the end of the text.
    return text.mid(begin, next < 0 ? -1 : next - begin);
}

void cutBefore(QString& text, const QString& marker)
{
    if (marker.isEmpty())
        return;
    const qsizetype at = text.indexOf(marker);
    if (at >= 0)
        text.truncate(at);
}

QString withoutQueryOrFragment(const QString& address)
{
    qsizetype end = address.indexOf(QLatin1Char('?'));
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    // The earlier of the two characters ends the path; a "?" after a "#" belongs to the fragment.
    if (hash >= 0 && (end < 0 || hash < end))
        end = hash;
    return end < 0 ? address : address.left(end);
}

} // namespace

QString thumbnailAddressFromImageTag(const QString& imageTag, const ImageTagMarkers& markers)
{
    std::optional<QString> found = textAfterMarker(imageTag, markers.source);
    if (!found || found->isEmpty())
        return {};
    QString address = found->mid(1); // the opening quote
    // The cuts come before the final chop, which drops whatever character is last by then. A
    // marker therefore has to begin right after the closing quote, for example with the space in
    // front of "width"; a marker that does not occur cuts nothing.
    cutBefore(address, markers.width);
    cutBefore(address, markers.height);
    cutBefore(address, markers.alt);
    address.chop(1); // the closing quote
    address.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return address;
}

QString fullSizeAddressForThumbnail(const QString& thumbnail, const FullSizeServer& server)
{
    const std::optional<QString> found = textAfterMarker(thumbnail, server.thumbnailMarker);
    if (!found || found->size() < 2)
        return {};
    const QString rest = found->mid(2);
    const bool twoCharacterToken = rest.contains(QLatin1Char('/'));
    // With "4-1234_th.jpg" there is no slash, so the token is "4", the "-" is skipped and the path
    // is "1234_th.jpg", which ends up as "1234_ph.jpg". With "40/740/8/1234_th.jpg" the token is
    // "40" and the path starts at "740".
    const qsizetype tokenLength = twoCharacterToken ? 2 : 1;
    // The token and the character after it.
    if (rest.size() < tokenLength + 1)
        return {};
    const QString token = rest.left(tokenLength);
    const QString path = rest.mid(tokenLength + 1);

    QString stem;
    const QString extension = fileNameExtension(path, &stem);
    // "<id>_th" becomes "<id>_ph".
    if (stem.size() < 3)
        return {};
    stem.chop(3);
    stem += QStringLiteral("_ph");
    return server.prefix + token + server.part + stem + QLatin1Char('.') + extension;
}

QString fileNameExtension(const QString& address, QString* stem)
{
    const QString path = withoutQueryOrFragment(address);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Covers a name without a dot, a dot that sits in a directory name, and a name that begins
    // with its only dot, such as ".jpg". It also holds without a slash, where slash is -1 and a
    // dot at 0 gives 0 <= 0.
    if (dot <= slash + 1) {
        if (stem)
            *stem = path;
        return {};
    }
    // The directories stay in the stem: "740/8/1234_th.jpg" gives "740/8/1234_th", and the
    // full-size address relies on that.
    if (stem)
        *stem = path.left(dot);
    return path.mid(dot + 1);
}

} // namespace QVPictarnAddresses
