// quorvel-install-helper --list LIST --signature SIGNATURE --archive ZIP --install FOLDER
// Run as administrator (through pkexec) to replace an installation of the program that its person cannot write.
// It trusts nothing it is handed: FOLDER must be the program folder this helper belongs to (carrying its marker);
// LIST must be signed (SIGNATURE, base64) with the public key that installation carries; the list must offer a
// newer version than this one, and ZIP must be the archive whose digest the list gives. The archive is copied into
// a folder of its own while it is hashed, so nothing can change it between the proof and the unpacking; the new
// copy is moved in with the old one kept aside until it stands, then given the old copy's owner. No shell is used.
//
// In an installation owned by root the key is only ever the installation's own. In anyone else's (a person's own
// copy, the tests' scratch installations), "UpdatePublicKey" in QUORVEL_SETTINGS may name another, as for the
// program itself. QUORVEL_INSTALL_HELPER_ADMIN_UID names one more owner to treat as root: it can only take the
// override away, so tests that do not run as root can see the refusal.

#include "app/Middleware/Update/QVArchiveUnpacker.h"
#include "app/Middleware/Update/QVProgramFolder.h"
#include "app/Middleware/Update/QVUpdateConfiguration.h"
#include "app/Middleware/Update/QVUpdateInstaller.h"
#include "app/Middleware/Update/QVUpdateSignature.h"
#include "platform/PropertyList.h"
#include "platform/VersionCompare.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Exit {
    kInstalled = 0,
    kUsage = 2,
    kDigestMismatch = 3,
    kNotThisInstallation = 4,
    kNotInstalled = 5,
    kNotSigned = 6,
    kNotNewer = 7,
    kUnreadable = 8,
};

constexpr qint64 kMaximumListSize = qint64(1) << 20;
constexpr qint64 kMaximumSignatureSize = 4096;
constexpr qint64 kMaximumArchiveSize = qint64(1) << 30;
constexpr qint64 kMaximumUnpackedSize = qint64(4) << 30;
const QString kNewCopyName = QStringLiteral("Quorvel.app");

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

// A plain file of at most `limit` bytes, opened for reading. The open never waits (a pipe or a device named here
// would otherwise hold the helper forever) and never follows a link; -1 for anything else.
int openPlainFile(const QString& path, qint64 limit)
{
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st { };
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit || flags < 0
        || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The whole of a small plain file; false when it is not one.
bool readPlainFile(const QString& path, qint64 limit, QByteArray* data)
{
    const int fd = openPlainFile(path, limit);
    if (fd < 0)
        return false;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    *data = file.read(limit + 1);
    return data->size() <= limit;
}

// Copies the opened archive into `copy` while hashing it; the copy is what gets unpacked.
bool copyAndHash(int archive, const QString& copy, QByteArray* digest)
{
    QFile source;
    QFile target(copy);
    if (!source.open(archive, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(archive);
        return false;
    }
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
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

// Root's installations, and the one more owner the tests may name.
bool isAdministratorOwned(uid_t owner)
{
    if (owner == 0)
        return true;
    bool ok = false;
    const uint named = qEnvironmentVariable("QUORVEL_INSTALL_HELPER_ADMIN_UID").toUInt(&ok);
    return ok && named == owner;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVEL_VERSION));
    QCommandLineParser parser;
    const QCommandLineOption listOption(QStringLiteral("list"), QString(), QStringLiteral("file"));
    const QCommandLineOption signatureOption(QStringLiteral("signature"), QString(), QStringLiteral("file"));
    const QCommandLineOption archiveOption(QStringLiteral("archive"), QString(), QStringLiteral("zip"));
    const QCommandLineOption installOption(QStringLiteral("install"), QString(), QStringLiteral("folder"));
    parser.addOptions({ listOption, signatureOption, archiveOption, installOption });
    if (!parser.parse(application.arguments()) || !parser.positionalArguments().isEmpty())
        return fail(kUsage, parser.errorText());
    const QString list = parser.value(listOption);
    const QString signature = parser.value(signatureOption);
    const QString archive = parser.value(archiveOption);
    const QString install = parser.value(installOption);
    if (!QDir::isAbsolutePath(list) || !QDir::isAbsolutePath(signature) || !QDir::isAbsolutePath(archive)
        || !QDir::isAbsolutePath(install))
        return fail(kUsage, QStringLiteral("usage: --list FILE --signature FILE --archive ZIP --install FOLDER"));

    // Only the program folder this helper is part of, wherever the request says it is.
    const QString own = QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/..")).canonicalFilePath();
    const QString target = QFileInfo(install).canonicalFilePath();
    if (own.isEmpty() || target != own || QFileInfo(install).isSymLink())
        return fail(kNotThisInstallation, QStringLiteral("%1 is not this helper's installation").arg(install));
    struct stat installed { };
    if (::lstat(QFile::encodeName(target).constData(), &installed) != 0 || !S_ISDIR(installed.st_mode))
        return fail(kNotThisInstallation, QStringLiteral("%1 is not a folder").arg(install));
    if (!QVProgramFolder::isMarked(target))
        return fail(kNotThisInstallation, QVProgramFolder::notMarkedReason(target));

    // The list, proven with the installation's key.
    QByteArray listBytes;
    QByteArray signatureText;
    if (!readPlainFile(list, kMaximumListSize, &listBytes)
        || !readPlainFile(signature, kMaximumSignatureSize, &signatureText))
        return fail(kUnreadable, QStringLiteral("the update list or its signature is not a readable plain file"));
    QByteArray key = QVProgramFolder::installedPublicKey(target);
    if (!isAdministratorOwned(installed.st_uid)) {
        const QByteArray named = QVProgramFolder::publicKeyOverride(qEnvironmentVariable("QUORVEL_SETTINGS"));
        if (!named.isEmpty())
            key = QVProgramFolder::decodePublicKey(named);
    }
    if (!QVUpdateSignature::verify(listBytes, signatureText, key))
        return fail(kNotSigned, QStringLiteral("the update list is not signed with this installation's key"));
    const PropertyList::ReadResult read = PropertyList::readData(listBytes);
    const QVariantMap appInfo = read.ok() ? read.value.toMap().value(QVUpdateKeys::kAppInfoKey).toMap() : QVariantMap();
    const QString offered = appInfo.value(QVUpdateKeys::kAppVersion).toString();
    if (offered.isEmpty() || VersionCompare::compare(offered, QCoreApplication::applicationVersion()) <= 0)
        return fail(kNotNewer,
            QStringLiteral("the update list offers version \"%1\", not newer than the installed %2")
                .arg(offered, QCoreApplication::applicationVersion()));
    const QByteArray expected = QByteArray::fromHex(appInfo.value(QVUpdateKeys::kAppSHA256).toString().toLatin1());
    if (expected.size() != 32)
        return fail(kDigestMismatch, QStringLiteral("the update list names no archive digest"));

    // Opened before any folder is made beside the installation, so a refusal leaves nothing there.
    const int archiveFile = openPlainFile(archive, kMaximumArchiveSize);
    if (archiveFile < 0)
        return fail(kUnreadable, QStringLiteral("%1 is not a readable plain file").arg(archive));
    const QString scratch = QVUpdateInstaller::makeScratchBeside(target);
    if (scratch.isEmpty()) {
        ::close(archiveFile);
        return fail(kNotInstalled, QStringLiteral("cannot make a folder beside %1").arg(target));
    }
    const auto finish = [&scratch](int code) {
        QDir(scratch).removeRecursively();
        return code;
    };

    QByteArray digest;
    const QString copy = scratch + QStringLiteral("/update.zip");
    if (!copyAndHash(archiveFile, copy, &digest) || digest != expected)
        return finish(
            fail(kDigestMismatch, QStringLiteral("%1 is not the archive the update list names").arg(archive)));

    QVArchiveUnpacker unpacker(kMaximumUnpackedSize);
    if (unpacker.unpack(copy, scratch, kNewCopyName) != QVArchiveUnpacker::kUnpacked)
        return finish(fail(kNotInstalled, unpacker.errorString()));
    const QString newCopy = scratch + QLatin1Char('/') + kNewCopyName;
    gOwner = installed.st_uid;
    gGroup = installed.st_gid;
    if (QVProgramFolder::isMarked(newCopy)
        && ::nftw(QFile::encodeName(newCopy).constData(), chownEntry, 32, FTW_PHYS) != 0)
        return finish(fail(kNotInstalled, QStringLiteral("cannot give the new copy its owner")));
    QVUpdateInstaller installer;
    if (!installer.replaceProgramFolder(newCopy, target, scratch))
        return finish(fail(kNotInstalled, installer.errorString()));
    return finish(kInstalled);
}
