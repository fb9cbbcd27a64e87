#include "platform/PropertyList.h"
#include "tools/sitesim/sites/UpdateSite.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRelaunchHelper = QStringLiteral(QUORVEL_RELAUNCH_HELPER);

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// Runs a helper to its end and answers its exit code (-1 when it did not end normally).
int runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

TEST(UpdateRelaunch, StartsTheNextProgramOnlyOnceTheWaitedProcessHasEnded)
{
    QTemporaryDir dir;
    // The waited process ends when told to, leaving a mark just before it does.
    QProcess waited;
    waited.setWorkingDirectory(dir.path());
    waited.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("read line; echo > ended") });
    ASSERT_TRUE(waited.waitForStarted());

    QProcess relaunch;
    relaunch.setWorkingDirectory(dir.path());
    relaunch.start(kRelaunchHelper,
        { QString::number(waited.processId()), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("if [ -f ended ]; then echo after; else echo before; fi > started") });
    ASSERT_TRUE(relaunch.waitForStarted());
    // Had it not waited, the next program would find no mark and write "before".
    EXPECT_EQ(relaunch.state(), QProcess::Running);

    waited.write("go\n");
    waited.closeWriteChannel();
    ASSERT_TRUE(waited.waitForFinished(10000));
    ASSERT_TRUE(relaunch.waitForFinished(10000));
    EXPECT_EQ(relaunch.exitCode(), 0);
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("started"))), QStringLiteral("after"));
}

TEST(UpdateRelaunch, AProcessAlreadyGoneStartsTheNextAtOnce)
{
    QTemporaryDir dir;
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 pid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10000));
    EXPECT_EQ(runToEnd(kRelaunchHelper,
                  { QString::number(pid), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                      QStringLiteral("echo ran > '%1'").arg(dir.filePath(QStringLiteral("started"))) }),
        0);
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("started"))), QStringLiteral("ran"));
}

TEST(UpdateRelaunch, RefusesArgumentsItCannotTrust)
{
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        { "nothing", {} },
        { "no program", { QStringLiteral("123") } },
        { "pid not a number", { QStringLiteral("12x"), QStringLiteral("/bin/true") } },
        { "pid of init", { QStringLiteral("1"), QStringLiteral("/bin/true") } },
        { "relative program", { QStringLiteral("999999"), QStringLiteral("true") } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runToEnd(kRelaunchHelper, c.arguments), 2);
    }
}

QStringList sorted(QStringList files)
{
    files.sort();
    return files;
}

// The administrator's install helper, run directly on a scratch installation: a program folder with a copy of the
// helper in its bin/, inside a prefix that holds other people's files. Whatever it is asked, it replaces nothing but
// its own program folder, and only with the archive a list signed with that folder's key names, of a newer version.
class UpdateInstallHelper : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPrefix = QFileInfo(mDir.path()).canonicalFilePath() + QStringLiteral("/prefix");
        mProgram = mPrefix + QStringLiteral("/lib/quorvel");
        ASSERT_TRUE(writeFile(mProgram + QStringLiteral("/QuorvelProgramFolder"), "This folder is Quorvel's own."));
        ASSERT_TRUE(writeFile(mProgram + QStringLiteral("/bin/quorvel"), "old program"));
        setInstalledKey(mSite.publicKey());
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEL_INSTALL_HELPER), installedHelper()));
        ASSERT_TRUE(writeFile(mPrefix + QStringLiteral("/share/keyrings/login.keyring"), "the person's passwords"));
        ASSERT_TRUE(writeFile(mPrefix + QStringLiteral("/lib/other/data"), "another program's data"));
        mArchiveBytes = qvsim::UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/QuorvelProgramFolder"), "marker" },
            { QStringLiteral("Quorvel.app/bin/quorvel"), "new program", 0100755 } });
        ASSERT_TRUE(writeFile(archive(), mArchiveBytes));
        writeList(newerVersion(), qvsim::UpdateSite::sha256Hex(mArchiveBytes));
    }

    // The key the installation carries (the simulator's signs every list here).
    void setInstalledKey(const QByteArray& key)
    {
        ASSERT_TRUE(writeFile(mProgram + QStringLiteral("/share/UpdateSigningKey.pub"), key.toBase64()));
    }
    QString installedHelper() const { return mProgram + QStringLiteral("/bin/quorvel-install-helper"); }
    QString archive() const { return mDir.filePath(QStringLiteral("in/Quorvel.zip")); }
    QString list() const { return mDir.filePath(QStringLiteral("in/PluginUpdate.plist")); }
    static QString newerVersion() { return QStringLiteral(QUORVEL_TEST_VERSION) + QStringLiteral(".1"); }

    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    // The update list offering `version` with the archive digest `digest`, signed with the simulator's key.
    void writeList(const QString& version, const QString& digest)
    {
        const QByteArray bytes = PropertyList::toXml(QVariantMap { { QStringLiteral("AppInfoKey"),
            QVariantMap { { QStringLiteral("AppVersion"), version }, { QStringLiteral("AppSHA256"), digest } } } });
        ASSERT_TRUE(writeFile(list(), bytes));
        ASSERT_TRUE(writeFile(list() + QStringLiteral(".sig"), mSite.sign(bytes)));
    }

    int run(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        return runHelper({ QStringLiteral("--list"), list(), QStringLiteral("--signature"), list() + u".sig"_s,
                             QStringLiteral("--archive"), archive(), QStringLiteral("--install"), mProgram },
            environment);
    }

    int runHelper(
        const QStringList& arguments, const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(installedHelper(), arguments);
        const bool ended = process.waitForFinished(60000);
        if (!ended)
            process.kill();
        process.waitForFinished();
        mErrorText = QString::fromUtf8(process.readAllStandardError());
        if (!ended || process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }

    // Everything under the prefix but the program folder's own files, and what the program folder's bin/quorvel
    // holds.
    QStringList othersFiles() const
    {
        QStringList files;
        QDirIterator it(mPrefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(mPrefix).relativeFilePath(it.next());
            if (!path.startsWith(QStringLiteral("lib/quorvel/")))
                files << path + QLatin1Char('=') + (it.fileInfo().isFile() ? readText(it.filePath()) : QString());
        }
        return sorted(files);
    }
    QString installedProgram() const { return readText(mProgram + QStringLiteral("/bin/quorvel")); }

    QTemporaryDir mDir;
    qvsim::UpdateSite mSite;
    QString mPrefix;
    QString mProgram;
    QByteArray mArchiveBytes;
    QString mErrorText;
};

// A public key of another maker's (a valid Ed25519 key whose private half is not the simulator's).
const QByteArray kOtherMakersKey
    = QByteArray::fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");

const QStringList kOthersFiles = sorted({ u"lib="_s, u"lib/other="_s, u"lib/other/data=another program's data"_s,
    u"lib/quorvel="_s, u"share="_s, u"share/keyrings="_s, u"share/keyrings/login.keyring=the person's passwords"_s });

TEST_F(UpdateInstallHelper, ReplacesItsOwnProgramFolderAndNothingElse)
{
    ASSERT_EQ(othersFiles(), kOthersFiles);
    EXPECT_EQ(run(), 0) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("new program"));
    EXPECT_EQ(othersFiles(), kOthersFiles) << "nothing beside the program folder is moved, replaced or left behind";
}

TEST_F(UpdateInstallHelper, RefusesWhatTheSignedListDoesNotVouchFor)
{
    const QString rightDigest = qvsim::UpdateSite::sha256Hex(mArchiveBytes);
    const struct {
        const char* name;
        std::function<void()> arrange;
        int exitCode;
    } cases[] = {
        { "an archive the list does not name",
            [&] { writeList(newerVersion(), qvsim::UpdateSite::sha256Hex("another archive")); }, 3 },
        { "a list signed by another key",
            [&] {
                writeList(newerVersion(), rightDigest);
                setInstalledKey(kOtherMakersKey);
            },
            6 },
        { "a list without its signature",
            [&] {
                writeList(newerVersion(), rightDigest);
                QFile::remove(list() + QStringLiteral(".sig"));
            },
            8 },
        { "an older version", [&] { writeList(QStringLiteral("0.0.1"), rightDigest); }, 7 },
        { "the installed version", [&] { writeList(QStringLiteral(QUORVEL_TEST_VERSION), rightDigest); }, 7 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setInstalledKey(mSite.publicKey());
        c.arrange();
        EXPECT_EQ(run(), c.exitCode) << qPrintable(mErrorText);
        EXPECT_EQ(installedProgram(), QStringLiteral("old program"));
        EXPECT_EQ(othersFiles(), kOthersFiles);
    }
}

// Root's installation trusts only the key it carries, whatever the environment names; a person's own may be aimed
// at another (the simulator). Not running as root, the helper is told to take this user for root.
TEST_F(UpdateInstallHelper, AKeyFromTheEnvironmentIsNeverTrustedInRootsInstallation)
{
    // The installation carries another maker's key; the environment names the key the list is signed with.
    setInstalledKey(kOtherMakersKey);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUORVEL_SETTINGS"),
        QStringLiteral("UpdateURL=https://example.invalid/x;UpdatePublicKey=")
            + QString::fromLatin1(mSite.publicKey().toBase64()));

    QProcessEnvironment rootsOwn = environment;
    if (::getuid() != 0)
        rootsOwn.insert(QStringLiteral("QUORVEL_INSTALL_HELPER_ADMIN_UID"), QString::number(::getuid()));
    EXPECT_EQ(run(rootsOwn), 6) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("old program"));

    // The same request in an installation that is not root's is taken.
    if (::getuid() == 0) {
        ASSERT_EQ(::chown(QFile::encodeName(mProgram).constData(), 65534, 65534), 0);
    }
    EXPECT_EQ(run(environment), 0) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("new program"));
}

TEST_F(UpdateInstallHelper, AnArchiveThatIsAPipeNeitherBlocksItNorLeavesAnythingBehind)
{
    ASSERT_TRUE(QFile::remove(archive()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(archive()).constData(), 0600), 0);
    // Nothing ever writes to the pipe: a helper that opened it to read would wait forever (and be killed: -1).
    EXPECT_EQ(run(), 8) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("old program"));
    EXPECT_EQ(othersFiles(), kOthersFiles);
}

TEST_F(UpdateInstallHelper, RefusesAFolderThatIsNotAProgramFolderAndANewCopyThatIsNot)
{
    ASSERT_TRUE(QFile::remove(mProgram + QStringLiteral("/QuorvelProgramFolder")));
    EXPECT_EQ(run(), 4) << qPrintable(mErrorText);
    EXPECT_TRUE(mErrorText.contains(QStringLiteral("not Quorvel's own program folder"))) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("old program"));

    ASSERT_TRUE(writeFile(mProgram + QStringLiteral("/QuorvelProgramFolder"), "marker"));
    const QByteArray unmarked
        = qvsim::UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/bin/quorvel"), "new program", 0100755 } });
    ASSERT_TRUE(writeFile(archive(), unmarked));
    writeList(newerVersion(), qvsim::UpdateSite::sha256Hex(unmarked));
    EXPECT_EQ(run(), 5) << qPrintable(mErrorText);
    EXPECT_EQ(installedProgram(), QStringLiteral("old program"));
    EXPECT_EQ(othersFiles(), kOthersFiles);
}

TEST_F(UpdateInstallHelper, RefusesAnInstallationThatIsNotItsOwn)
{
    const QString elsewhere = mDir.filePath(QStringLiteral("Elsewhere"));
    ASSERT_TRUE(writeFile(elsewhere + QStringLiteral("/QuorvelProgramFolder"), "marker"));
    EXPECT_EQ(runHelper({ QStringLiteral("--list"), list(), QStringLiteral("--signature"), list() + u".sig"_s,
                  QStringLiteral("--archive"), archive(), QStringLiteral("--install"), elsewhere }),
        4);
    EXPECT_EQ(
        QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { u"QuorvelProgramFolder"_s });
}

TEST_F(UpdateInstallHelper, RefusesMalformedRequests)
{
    const QString sig = list() + QStringLiteral(".sig");
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        { "nothing", {} },
        { "no list", { u"--signature"_s, sig, u"--archive"_s, archive(), u"--install"_s, mProgram } },
        { "relative archive",
            { u"--list"_s, list(), u"--signature"_s, sig, u"--archive"_s, u"Quorvel.zip"_s, u"--install"_s,
                mProgram } },
        { "relative install",
            { u"--list"_s, list(), u"--signature"_s, sig, u"--archive"_s, archive(), u"--install"_s, u"x"_s } },
        { "extra argument",
            { u"--list"_s, list(), u"--signature"_s, sig, u"--archive"_s, archive(), u"--install"_s, mProgram,
                u"more"_s } },
        { "the old digest option",
            { u"--list"_s, list(), u"--signature"_s, sig, u"--archive"_s, archive(), u"--install"_s, mProgram,
                u"--sha256"_s, qvsim::UpdateSite::sha256Hex(mArchiveBytes) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runHelper(c.arguments), 2);
        EXPECT_EQ(installedProgram(), QStringLiteral("old program"));
    }
}

} // namespace
