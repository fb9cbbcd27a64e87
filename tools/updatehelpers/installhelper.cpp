// quorvel-install-helper --archive ZIP --sha256 HEX --name NAME.app --install FOLDER
// Run as administrator (through pkexec) to replace an installation of the program that its person cannot write.
// It trusts nothing it is handed: FOLDER must be the installation this helper belongs to; the archive is copied
// into a folder of its own and proven against the digest there, so nothing can change it between the proof and
// the unpacking; the new copy is moved in with the old one kept aside until it stands, then given the old copy's
// owner. No shell and no environment is used.

#include "app/Middleware/Update/QVArchiveUnpacker.h"
#include "app/Middleware/Update/QVUpdateAddress.h"
#include "app/Middleware/Update/QVUpdateInstaller.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Exit { kInstalled = 0, kUsage = 2, kDigestMismatch = 3, kNotThisInstallation = 4, kNotInstalled = 5 };

constexpr qint64 kMaximumArchiveSize = qint64(1) << 30;
constexpr qint64 kMaximumUnpackedSize = qint64(4) << 30;

uid_t gOwner = 0;
gid_t gGroup = 0;

int fail(Exit code, const QString& text)
{
    std::fprintf(stderr, "quorvel-install-helper: %s\n", qUtf8Printable(text));
    return code;
}

int chownEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::lchown(path, gOwner, gGroup) == 0 ? 0 : -1;
}

// Copies the archive into `copy` while hashing it; the copy is what gets unpacked.
bool copyAndHash(const QString& archive, const QString& copy, QByteArray* digest)
{
    const int in = ::open(QFile::encodeName(archive).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st { };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaximumArchiveSize) {
        ::close(in);
        return false;
    }
    QFile source;
    QFile target(copy);
    if (!source.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)
        || !target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        if (block.isEmpty())
            return false;
        total += block.size();
        if (total > kMaximumArchiveSize || target.write(block) != block.size())
            return false;
        hash.addData(block);
    }
    *digest = hash.result();
    return target.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption archiveOption(QStringLiteral("archive"), QString(), QStringLiteral("zip"));
    const QCommandLineOption digestOption(QStringLiteral("sha256"), QString(), QStringLiteral("hex"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QString(), QStringLiteral("name"));
    const QCommandLineOption installOption(QStringLiteral("install"), QString(), QStringLiteral("folder"));
    parser.addOptions({ archiveOption, digestOption, nameOption, installOption });
    if (!parser.parse(application.arguments()) || !parser.positionalArguments().isEmpty())
        return fail(kUsage, parser.errorText());
    const QString archive = parser.value(archiveOption);
    const QString digestText = parser.value(digestOption);
    const QString name = parser.value(nameOption);
    const QString install = parser.value(installOption);
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{64}$"));
    if (!QDir::isAbsolutePath(archive) || !hex.match(digestText).hasMatch() || !QVUpdateAddress::isSafeName(name)
        || !name.endsWith(QStringLiteral(".app")) || !QDir::isAbsolutePath(install))
        return fail(kUsage, QStringLiteral("usage: --archive ZIP --sha256 HEX --name NAME.app --install FOLDER"));

    // Only the installation this helper is part of, wherever the request says it is.
    const QString own = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalFilePath();
    const QString target = QFileInfo(install).canonicalFilePath();
    if (own.isEmpty() || target != own || QFileInfo(install).isSymLink())
        return fail(kNotThisInstallation, QStringLiteral("%1 is not this helper's installation").arg(install));

    struct stat installed { };
    if (::lstat(QFile::encodeName(target).constData(), &installed) != 0 || !S_ISDIR(installed.st_mode))
        return fail(kNotThisInstallation, QStringLiteral("%1 is not a folder").arg(install));
    const QString parent = QFileInfo(target).absolutePath();
    QByteArray scratchName = QFile::encodeName(parent + QStringLiteral("/.quorvel-update-XXXXXX"));
    if (::mkdtemp(scratchName.data()) == nullptr)
        return fail(kNotInstalled, QStringLiteral("cannot make a folder beside %1").arg(target));
    const QString scratch = QFile::decodeName(scratchName);
    const auto finish = [&scratch](int code) {
        QDir(scratch).removeRecursively();
        return code;
    };

    QByteArray digest;
    const QString copy = scratch + QStringLiteral("/update.zip");
    if (!copyAndHash(archive, copy, &digest) || digest != QByteArray::fromHex(digestText.toLatin1()))
        return finish(
            fail(kDigestMismatch, QStringLiteral("%1 is not the archive the update list names").arg(archive)));

    QVArchiveUnpacker unpacker(kMaximumUnpackedSize);
    if (unpacker.unpack(copy, scratch, name) != QVArchiveUnpacker::kUnpacked)
        return finish(fail(kNotInstalled, unpacker.errorString()));
    gOwner = installed.st_uid;
    gGroup = installed.st_gid;
    const QString newCopy = scratch + QLatin1Char('/') + name;
    if (::nftw(QFile::encodeName(newCopy).constData(), chownEntry, 32, FTW_PHYS) != 0)
        return finish(fail(kNotInstalled, QStringLiteral("cannot give the new copy its owner")));

    QVUpdateInstaller installer;
    if (!installer.install({ { newCopy, target, QVUpdateInstaller::backupPath(target) } }))
        return finish(fail(kNotInstalled, installer.errorString()));
    for (const QString& kept : installer.backups())
        QDir(kept).removeRecursively();
    return finish(kInstalled);
}
