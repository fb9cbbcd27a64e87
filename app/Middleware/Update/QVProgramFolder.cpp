/*
 * Tells the program's own folder from any other, so that an update replaces nothing else, and
 * obtains the update signing key from that folder or from settings text. The folder checks look at
 * the path itself with lstat and never through a link. Key text goes through decodePublicKey,
 * except for publicKeyOverride, which returns the text as it stands.
 */
#include "app/Middleware/Update/QVProgramFolder.h"

#include "app/Middleware/Update/QVUpdateSignature.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace QVProgramFolder {

QString ofRunningProgram()
{
    // The running executable's own folder's parent, never a search: a test program in the build tree's bin/
    // belongs to no program folder.
    return QDir::cleanPath(AppPaths::binDir() + QStringLiteral("/.."));
}

bool isMarked(const QString& folder)
{
    struct stat st { };
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const QString marker = folder + QLatin1Char('/') + kMarkerName;
    // The marker must be a regular file; a link or folder of that name does not count.
    return ::lstat(QFile::encodeName(marker).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString notMarkedReason(const QString& folder)
{
    return QStringLiteral("%1 is not Quorvel's own program folder (it has no %2 file); an update would replace more "
                          "than Quorvel, so nothing is replaced")
        .arg(folder, kMarkerName);
}

qint64 ownerOf(const QString& folder)
{
    struct stat st { };
    // The -1 equals no widened user id, so a caller comparing owners treats an unreadable folder
    // as someone else's.
    if (folder.isEmpty() || ::lstat(QFile::encodeName(folder).constData(), &st) != 0)
        return -1;
    return qint64(st.st_uid);
}

QByteArray publicKeyOverride(const QString& settingsText)
{
    QString text = settingsText;
    text.replace(QLatin1Char(';'), QLatin1Char('\n'));
    QByteArray value;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits the line, so base64 padding survives: "UpdatePublicKey = abc="
        // gives "abc=". When the key is repeated, the last line wins.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && line.left(equals).trimmed() == QStringLiteral("UpdatePublicKey"))
            value = line.mid(equals + 1).trimmed().toLatin1();
    }
    return value;
}

QByteArray decodePublicKey(const QByteArray& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded && decoded.decoded.size() == QVUpdateSignature::kPublicKeySize ? decoded.decoded : QByteArray();
}

QByteArray installedPublicKey(const QString& folder)
{
    QFile file(folder + QLatin1Char('/') + kSigningKeyPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodePublicKey(file.read(1024));
}

} // namespace QVProgramFolder
