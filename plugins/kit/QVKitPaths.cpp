/*
 * Turns names and addresses supplied by a site into pieces of a local path. safeFileName filters
 * characters first, then handles names without content, and last fits the length using
 * splitExtension and truncateUtf8. The address helpers only extract text, and isSafeFolder judges
 * a folder by its text without consulting the disk.
 */
#include "plugins/kit/QVKitPaths.h"

#include <QRegularExpression>
#include <QUrl>

namespace QVKitPaths {

QString truncateUtf8(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is measured and copied as one piece, so the cut cannot fall between its
        // halves.
        qsizetype len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            len = 2;
        const QString piece = text.mid(i, len);
        const int pieceBytes = int(piece.toUtf8().size());
        // Stops at the first piece that does not fit, even if a shorter one follows, so the result
        // stays a prefix: "aéb" in 2 bytes gives "a", since "é" needs two more.
        if (bytes + pieceBytes > maxBytes)
            break;
        out += piece;
        bytes += pieceBytes;
        i += len - 1;
    }
    return out;
}

namespace {

bool isPlainExtension(const QString& ext)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
    return plain.match(ext).hasMatch();
}

} // namespace

void splitExtension(const QString& fileName, QString& base, QString& extension)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers both no dot (-1) and a leading dot (0). Otherwise the last dot splits: "a.tar.gz"
    // gives "a.tar" and "gz", and "name." an empty extension.
    if (dot <= 0) {
        base = fileName;
        extension.clear();
        return;
    }
    base = fileName.left(dot);
    extension = fileName.mid(dot + 1);
}

QString safeFileName(const QString& name, int reserveBytes, const QString& fallback)
{
    QString clean;
    clean.reserve(name.size());
    for (const QChar ch : name) {
        const char16_t u = ch.unicode();
        // Bidirectional embeddings, overrides and isolates go too: they can show "gpj.exe" as "exe.jpg".
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029
            || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        clean.append(u == '/' || u == '\\' ? QLatin1Char('_') : ch);
    }
    // Checked after the filter, because dropping characters can itself leave an empty name or
    // "..". Starting from true makes the empty name count as only dots.
    bool onlyDots = true;
    for (const QChar ch : clean)
        onlyDots = onlyDots && ch == QLatin1Char('.');
    if (onlyDots)
        clean = fallback;

    const int room = kMaxFileNameBytes - (reserveBytes > 0 ? reserveBytes : 0);
    if (clean.toUtf8().size() <= room)
        return clean;
    QString base, ext;
    splitExtension(clean, base, ext);
    // A long or unusual ending is not treated as an extension; the name is cut as a whole and may
    // lose it.
    if (!isPlainExtension(ext))
        return truncateUtf8(clean, room);
    // A plain extension is ASCII, so its length equals its bytes. With room 255 and "flv", the
    // base gets 251 bytes, plus the dot and 3.
    QString cut = truncateUtf8(base, room - int(ext.size()) - 1);
    if (cut.isEmpty())
        cut = truncateUtf8(fallback, room - int(ext.size()) - 1);
    return cut + QLatin1Char('.') + ext;
}

QString urlExtension(const QString& urlText)
{
    // The path excludes any query, and in encoded form an escaped slash does not split a
    // component.
    const QString path = QUrl(urlText).path(QUrl::FullyEncoded);
    const QString last = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString base, ext;
    splitExtension(last, base, ext);
    return isPlainExtension(ext) ? ext : QString();
}

QString urlFileName(const QString& urlText)
{
    return QUrl(urlText).fileName(QUrl::FullyDecoded);
}

bool isSafeFolder(const QString& folder)
{
    if (!folder.startsWith(QLatin1Char('/')))
        return false;
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Whole components are compared, so "/a/../b" is refused while "/a/..b" passes.
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

} // namespace QVKitPaths
