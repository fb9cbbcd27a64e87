/*
 * Unpacks a zip in two passes over the same file. check() walks the headers and writes nothing;
 * extract() then writes into a scratch folder, and unpack() renames the expected entry into place.
 * Both passes clean paths with safeComponents(), so the path that was judged is the path that is
 * written. extract() relies on check() having passed and must not run without it. Failures go
 * through fail(), which keeps the text and the status together.
 */
#include "app/Middleware/Update/QVArchiveUnpacker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

using ReadArchive = std::unique_ptr<struct archive, decltype(&archive_read_free)>;
using WriteArchive = std::unique_ptr<struct archive, decltype(&archive_write_free)>;

constexpr size_t kBlockSize = size_t(64) * 1024;

// An empty pointer means the file could not be opened as a zip; otherwise the reader frees itself
// when it goes out of scope.
ReadArchive openArchive(const QString& path)
{
    ReadArchive reader(archive_read_new(), &archive_read_free);
    if (!reader)
        return reader;
    // The central directory is the archive's own list of entries: an archive without one (cut short) is refused
    // rather than read entry by entry from the front.
    archive_read_support_format_zip_seekable(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), kBlockSize) != ARCHIVE_OK)
        reader.reset();
    return reader;
}

// Falls back to the raw bytes in the local file name encoding when there is no UTF-8 form; with
// neither, the path is empty and check() refuses it.
QString entryPath(struct archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

// The path's components without "." and empty ones; empty when the path is absolute or has a ".." component.
QStringList safeComponents(const QString& path)
{
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')))
        return {};
    // For example, "App/./lib//x" gives App, lib, x, while "App/../x" gives nothing at all. A path
    // of only "./" also ends up empty.
    QStringList components;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part == QLatin1String(".."))
            return {};
        if (!part.isEmpty() && part != QLatin1String("."))
            components.append(part);
    }
    return components;
}

} // namespace

QVArchiveUnpacker::QVArchiveUnpacker(qint64 maximumUnpackedSize, int maximumEntries)
    : mMaximumUnpackedSize(maximumUnpackedSize)
    , mMaximumEntries(maximumEntries)
{
}

QVArchiveUnpacker::Status QVArchiveUnpacker::fail(Status status, const QString& text)
{
    mError = text;
    return status;
}

QVArchiveUnpacker::Status QVArchiveUnpacker::unpack(
    const QString& archive, const QString& folder, const QString& expectedName)
{
    mError.clear();
    // The name is appended to both the folder and the scratch folder, so it must be a single plain
    // component.
    if (expectedName.isEmpty() || expectedName.contains(QLatin1Char('/')) || expectedName == QLatin1String(".")
        || expectedName == QLatin1String(".."))
        return fail(kRefusedEntry, QStringLiteral("no valid name to expect"));
    const Status checked = check(archive, expectedName);
    if (checked != kUnpacked)
        return checked;

    const QString target = folder + QLatin1Char('/') + expectedName;
    // exists() follows links and answers false for a dangling one, so links are asked about
    // separately; otherwise the rename would replace it.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return fail(kWriteFailed, QStringLiteral("%1 is there already").arg(target));
    // mkdtemp() fills in the X letters in this very buffer. The scratch folder lies inside the
    // destination folder because rename() cannot cross file systems.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.unpack-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail(kWriteFailed, QStringLiteral("cannot make a scratch folder in %1").arg(folder));
    const QString scratch = QFile::decodeName(pattern);
    Status status = extract(archive, scratch);
    // The move happens only after the whole tree has been extracted, so a half-written tree never
    // stands under the expected name.
    if (status == kUnpacked
        && std::rename(QFile::encodeName(scratch + QLatin1Char('/') + expectedName).constData(),
               QFile::encodeName(target).constData())
            != 0)
        status = fail(kWriteFailed, QStringLiteral("cannot move the unpacked %1 into place").arg(expectedName));
    // Runs after success and failure alike, and clears away whatever a failed extraction had
    // written.
    QDir(scratch).removeRecursively();
    return status;
}

QVArchiveUnpacker::Status QVArchiveUnpacker::check(const QString& archive, const QString& expectedName)
{
    ReadArchive reader = openArchive(archive);
    if (!reader)
        return fail(kUnreadable, QStringLiteral("%1 is not a readable zip archive").arg(archive));
    qint64 total = 0;
    int entries = 0;
    struct archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        // Counted before the comparison: with a maximum of 3, the fourth header is refused.
        if (++entries > mMaximumEntries)
            return fail(kTooLarge, QStringLiteral("more than %1 entries").arg(mMaximumEntries));
        const QString path = entryPath(entry);
        const QStringList components = safeComponents(path);
        if (components.isEmpty())
            return fail(kRefusedEntry, QStringLiteral("entry \"%1\": absolute, empty or with \"..\"").arg(path));
        // Whole components are compared, so for "App" both "App" and "App/x" pass, but "Apple/x"
        // does not.
        if (components.first() != expectedName)
            return fail(kRefusedEntry, QStringLiteral("entry \"%1\" is not inside %2").arg(path, expectedName));
        if (archive_entry_hardlink(entry) != nullptr)
            return fail(kRefusedEntry, QStringLiteral("entry \"%1\" is a hard link").arg(path));
        const mode_t mode = archive_entry_mode(entry);
        if ((mode & (S_ISUID | S_ISGID)) != 0)
            return fail(kRefusedEntry, QStringLiteral("entry \"%1\" sets user or group id").arg(path));
        switch (archive_entry_filetype(entry)) {
        case AE_IFREG:
            // A header may leave the size unset; such an entry adds nothing here, and extract()
            // counts the real bytes.
            if (archive_entry_size_is_set(entry))
                total += archive_entry_size(entry);
            if (total > mMaximumUnpackedSize)
                return fail(kTooLarge, QStringLiteral("more than %1 bytes unpacked").arg(mMaximumUnpackedSize));
            break;
        case AE_IFDIR:
            break;
        case AE_IFLNK: {
            // Without "..", a relative link resolves below its own folder, and so does every chain of such links.
            const char* target = archive_entry_symlink(entry);
            // A missing target becomes empty text and is refused. ".." is looked for as a whole
            // component: "a..b" passes, while "a/../b" is refused even though it would stay
            // inside.
            const QString text = target ? QString::fromUtf8(target) : QString();
            if (text.isEmpty() || text.startsWith(QLatin1Char('/'))
                || text.split(QLatin1Char('/')).contains(QStringLiteral("..")))
                return fail(kRefusedEntry, QStringLiteral("link \"%1\" points outside (\"%2\")").arg(path, text));
            break;
        }
        default:
            return fail(kRefusedEntry, QStringLiteral("entry \"%1\" is a device, pipe or socket").arg(path));
        }
        archive_read_data_skip(reader.get());
    }
    // The loop stops at anything but ARCHIVE_OK, so a mere warning also counts as unreadable; only
    // the end of the archive is a good finish.
    if (result != ARCHIVE_EOF)
        return fail(
            kUnreadable, QStringLiteral("%1: %2").arg(archive, QString::fromUtf8(archive_error_string(reader.get()))));
    if (entries == 0)
        return fail(kRefusedEntry, QStringLiteral("%1 is empty").arg(archive));
    return kUnpacked;
}

QVArchiveUnpacker::Status QVArchiveUnpacker::extract(const QString& archive, const QString& scratch)
{
    // Opened anew, because check() has read its own reader to the end.
    ReadArchive reader = openArchive(archive);
    WriteArchive writer(archive_write_disk_new(), &archive_write_free);
    if (!reader || !writer)
        return fail(kUnreadable, QStringLiteral("%1 is not a readable zip archive").arg(archive));
    // Paths are made absolute below the scratch folder here, after check() refused absolute, ".." and escaping
    // links; the library's link check is left off because it also refuses a link among the scratch folder's own
    // ancestors (a home folder that is a link), which the archive has no say in.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_NO_OVERWRITE);
    qint64 written = 0;
    struct archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    std::unique_ptr<char[]> buffer(new char[kBlockSize]);
    while ((result = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QString relative = safeComponents(entryPath(entry)).join(QLatin1Char('/'));
        archive_entry_set_pathname_utf8(entry, (scratch + QLatin1Char('/') + relative).toUtf8().constData());
        // Keep the execute bits; never more than the owner's own rights for others, and the owner may always write.
        const bool isDir = archive_entry_filetype(entry) == AE_IFDIR;
        // For example, a file of 0777 becomes 0755 and one of 0444 becomes 0644; a folder of 0555
        // becomes 0755, so that entries can still be created in it.
        archive_entry_set_perm(entry, (archive_entry_perm(entry) & 0755) | (isDir ? 0700 : 0600));
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return fail(kWriteFailed, QString::fromUtf8(archive_error_string(writer.get())));
        for (;;) {
            const la_ssize_t n = archive_read_data(reader.get(), buffer.get(), kBlockSize);
            if (n == 0)
                break;
            if (n < 0)
                return fail(kUnreadable, QString::fromUtf8(archive_error_string(reader.get())));
            // Bytes are counted as they really come out and before they are written, so the block
            // that crosses the limit never reaches the disk, whatever sizes the headers announced.
            written += n;
            if (written > mMaximumUnpackedSize)
                return fail(kTooLarge, QStringLiteral("more than %1 bytes unpacked").arg(mMaximumUnpackedSize));
            // A short write counts as a failure too, not only an error code.
            if (archive_write_data(writer.get(), buffer.get(), size_t(n)) != n)
                return fail(kWriteFailed, QString::fromUtf8(archive_error_string(writer.get())));
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(kWriteFailed, QString::fromUtf8(archive_error_string(writer.get())));
    }
    if (result != ARCHIVE_EOF)
        return fail(kUnreadable, QString::fromUtf8(archive_error_string(reader.get())));
    // The library may leave work such as final folder permissions until the close. Closing
    // explicitly brings its errors to light; the smart pointer's deleter would drop them.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(kWriteFailed, QString::fromUtf8(archive_error_string(writer.get())));
    return kUnpacked;
}
