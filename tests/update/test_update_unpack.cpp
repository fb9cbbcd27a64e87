/*
 * Tests the update path in three parts: unpacking a plugin archive, checking addresses and names,
 * and checking signatures. Archives are built in memory by UpdateSite, written to a temporary
 * folder and handed to the unpacker, whose status and effect on disk are both checked. One good
 * plugin tree serves the success case and, cut in half, one of the failures. The address and name
 * tests are plain tables of input and expected result, while the signature test signs data with a
 * key pair held by UpdateSite.
 */
#include "app/Middleware/Update/QVArchiveUnpacker.h"
#include "app/Middleware/Update/QVUpdateAddress.h"
#include "app/Middleware/Update/QVUpdateSignature.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qvsim::UpdateSite;
using Entry = UpdateSite::ZipEntry;

namespace {

// Returns the path so the call can be nested in an initialiser. The file is closed when the local
// QFile goes out of scope, so the bytes are on disk before the caller opens them. EXPECT is used
// because ASSERT needs a function returning void.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Modes are full Unix modes in octal, file type included: 040755 is a folder, 0100755 an
// executable file, 0120777 a symbolic link. For a link the bytes are its target, here relative, so
// Current leads to Contents/Resources.
const QList<Entry> kGoodPlugin {
    { QStringLiteral("Clipwell.plugin/"), {}, 040755 },
    { QStringLiteral("Clipwell.plugin/Contents/Linux/libClipwell.so"), "ELF...", 0100755 },
    { QStringLiteral("Clipwell.plugin/Contents/Resources/Info.plist"), "<plist/>", 0100644 },
    { QStringLiteral("Clipwell.plugin/Contents/Current"), "Resources", 0120777 },
};

} // namespace

TEST(QVArchiveUnpacker, UnpacksTheExpectedEntryWithItsExecuteBitsAndInnerLinks)
{
    QTemporaryDir dir;
    const QString archive
        = writeFile(dir.filePath(QStringLiteral("Clipwell.plugin.zip")), UpdateSite::makeZip(kGoodPlugin));
    QVArchiveUnpacker unpacker(1 << 20);
    ASSERT_EQ(unpacker.unpack(archive, dir.path(), QStringLiteral("Clipwell.plugin")), QVArchiveUnpacker::kUnpacked)
        << qPrintable(unpacker.errorString());
    const QFileInfo library(dir.filePath(QStringLiteral("Clipwell.plugin/Contents/Linux/libClipwell.so")));
    EXPECT_TRUE(library.isFile());
    EXPECT_TRUE(library.permissions() & QFileDevice::ExeOwner);
    // symLinkTarget gives an absolute path even though the link stores only "Resources", so the
    // expected value is the full path inside the temporary folder.
    EXPECT_EQ(QFileInfo(dir.filePath(QStringLiteral("Clipwell.plugin/Contents/Current"))).symLinkTarget(),
        dir.filePath(QStringLiteral("Clipwell.plugin/Contents/Resources")));
    // Only the expected entry and the archive are left: the scratch folder is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

// One row of the refusal table. The name becomes the test's suffix, so it must be unique and hold
// only letters, digits and underscores.
struct BadArchive {
    const char* name;
    QByteArray bytes;
    QVArchiveUnpacker::Status status;
};

class QVArchiveUnpackerRefuses : public ::testing::TestWithParam<BadArchive> { };

TEST_P(QVArchiveUnpackerRefuses, AndLeavesNothingBehind)
{
    QTemporaryDir dir;
    // The target lies one level below the temporary folder, so an entry such as
    // Clipwell.plugin/../../evil, joined to it, would land beside it as "evil", where the last
    // check looks. Keeping the archive outside also lets the target be checked for being
    // completely empty.
    const QString folder = dir.filePath(QStringLiteral("staging"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString archive = writeFile(dir.filePath(QStringLiteral("a.zip")), GetParam().bytes);
    QVArchiveUnpacker unpacker(64 * 1024);
    EXPECT_EQ(unpacker.unpack(archive, folder, QStringLiteral("Clipwell.plugin")), GetParam().status)
        << qPrintable(unpacker.errorString());
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("evil"))));
}

// Must stay below kGoodPlugin: globals in one file are initialised in order of definition, and
// this one reads that list.
const QByteArray kGoodZip = UpdateSite::makeZip(kGoodPlugin);

// Well-formed archives with a forbidden entry give kRefusedEntry, while an archive without entries
// counts as kUnreadable. Mode 020644 is a character device and 0104755 adds the set-user-ID bit.
// TooLarge holds 102400 bytes against the limit of 65536. Truncated loses the zip directory, which
// sits at the end of the file.
INSTANTIATE_TEST_SUITE_P(Table, QVArchiveUnpackerRefuses,
    ::testing::Values(
        BadArchive { "ZipSlip", UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/../../evil"), "x" } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "AbsolutePath", UpdateSite::makeZip({ { QStringLiteral("/tmp/evil"), "x" } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "LinkOutside",
            UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/l"), "../../evil", 0120777 } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "AbsoluteLink",
            UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/l"), "/etc/passwd", 0120777 } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "Device", UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/dev"), {}, 020644 } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "SetUserId", UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/run"), "x", 0104755 } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "WrongName", UpdateSite::makeZip({ { QStringLiteral("Other.plugin/x"), "x" } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "TwoTopLevelEntries",
            UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/x"), "x" }, { QStringLiteral("extra"), "x" } }),
            QVArchiveUnpacker::kRefusedEntry },
        BadArchive { "Empty", UpdateSite::makeZip({}), QVArchiveUnpacker::kUnreadable },
        BadArchive { "TooLarge",
            UpdateSite::makeZip({ { QStringLiteral("Clipwell.plugin/big"), QByteArray(100 * 1024, 'a') } }),
            QVArchiveUnpacker::kTooLarge },
        BadArchive { "Truncated", kGoodZip.left(kGoodZip.size() / 2), QVArchiveUnpacker::kUnreadable },
        BadArchive { "NotAZip", QByteArray("<html>404 Not Found</html>"), QVArchiveUnpacker::kUnreadable }),
    [](const ::testing::TestParamInfo<BadArchive>& row) { return std::string(row.param.name); });

TEST(QVUpdateAddress, JoinsBaseAndFileNameWithOneSlash)
{
    const struct {
        const char* base;
        const char* expected;
    } rows[] = {
        { "https://h.example/u", "https://h.example/u/Support.zip" },
        { "https://h.example/u/", "https://h.example/u/Support.zip" },
        { "https://h.example", "https://h.example/Support.zip" },
        { "https://", "https://Support.zip" },
    };
    for (const auto& row : rows)
        EXPECT_EQ(QVUpdateAddress::join(QString::fromLatin1(row.base), QStringLiteral("Support.zip")),
            QString::fromLatin1(row.expected))
            << row.base;
}

TEST(QVUpdateAddress, AllowsHttpsAndLoopbackHttpOnly)
{
    // The ftp row shows that a loopback host does not excuse another scheme, and the user:pw row
    // that https does not excuse embedded credentials.
    const struct {
        const char* address;
        bool allowed;
    } rows[] = {
        { "https://updates.example/PluginUpdate.plist", true },
        { "http://127.0.0.1:8080/PluginUpdate.plist", true },
        { "http://localhost/PluginUpdate.plist", true },
        { "http://[::1]/PluginUpdate.plist", true },
        { "http://updates.example/PluginUpdate.plist", false },
        { "ftp://127.0.0.1/PluginUpdate.plist", false },
        { "file:///tmp/PluginUpdate.plist", false },
        { "https://user:pw@updates.example/x", false },
        { "", false },
    };
    for (const auto& row : rows)
        EXPECT_EQ(QVUpdateAddress::isAllowed(QString::fromLatin1(row.address)), row.allowed) << row.address;
}

TEST(QVUpdateAddress, TakesOnlyPlainNamesFromTheList)
{
    for (const char* name : { "Clipwell", "Plugin Support", "a.b_c-1" })
        EXPECT_TRUE(QVUpdateAddress::isSafeName(QString::fromLatin1(name))) << name;
    // Dots and spaces are fine inside a name, but a leading dot, either kind of slash, a line
    // break or an empty name is refused.
    for (const char* name : { "", ".hidden", "..", "a/b", "../x", "a\\b", "x\ny" })
        EXPECT_FALSE(QVUpdateAddress::isSafeName(QString::fromLatin1(name))) << name;
}

TEST(QVUpdateSignature, AcceptsOnlyTheSignatureOfTheSameBytesUnderTheSameKey)
{
    UpdateSite site;
    const QByteArray data = "<plist><dict/></plist>";
    const QByteArray signature = site.sign(data);
    // The trailing newline must be tolerated; the cases below alter the data, the signature or the
    // key in turn, and malformed or empty input must yield false.
    EXPECT_TRUE(QVUpdateSignature::verify(data, signature + '\n', site.publicKey()));
    EXPECT_FALSE(QVUpdateSignature::verify(data + ' ', signature, site.publicKey()));
    EXPECT_FALSE(QVUpdateSignature::verify(data, site.sign("other"), site.publicKey()));
    EXPECT_FALSE(QVUpdateSignature::verify(data, signature, QByteArray(32, 'k')));
    EXPECT_FALSE(QVUpdateSignature::verify(data, "not base64 at all!", site.publicKey()));
    EXPECT_FALSE(QVUpdateSignature::verify(data, QByteArray(), site.publicKey()));
    EXPECT_FALSE(QVUpdateSignature::verify(data, signature, QByteArray()));
}
