/*
 * Runs the relaunch and install helpers as real child processes and judges them by their exit
 * codes and by what they leave on disk. The relaunch tests give the helper a process id and a
 * shell command, and the command writes a file that shows when it ran. The install tests build an
 * archive in a temporary folder and ask for installations that must be refused: 2 stands for
 * malformed arguments, 3 for a digest that does not match and 4 for a folder that is not the
 * helper's own installation. No test here lets an installation succeed.
 */
#include "tools/sitesim/sites/UpdateSite.h"

#include "platform/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QString helper(const QString& name)
{
    return AppPaths::programDir() + QStringLiteral("/bin/") + name;
}

// A file that is missing gives an empty string, so a program that never ran fails the comparison
// with the expected word. Trimming removes the newline that echo adds.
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
    // A program that cannot be started, crashes or runs past 30 seconds ends up here too; -1
    // differs from the codes the tests expect.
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
    // The shell blocks in read until a line arrives on its input, so the test decides when this
    // process ends.
    waited.start(QStringLiteral("/bin/sh"), { QStringLiteral("-c"), QStringLiteral("read line; echo > ended") });
    ASSERT_TRUE(waited.waitForStarted());

    QProcess relaunch;
    relaunch.setWorkingDirectory(dir.path());
    // The file names in both commands are relative, so the two processes share one working
    // directory, which the next program has to inherit from the helper.
    relaunch.start(helper(QStringLiteral("quorvel-relaunch")),
        { QString::number(waited.processId()), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
            QStringLiteral("if [ -f ended ]; then echo after; else echo before; fi > started") });
    ASSERT_TRUE(relaunch.waitForStarted());
    // Had it not waited, the next program would find no mark and write "before".
    EXPECT_EQ(relaunch.state(), QProcess::Running);

    // The newline completes the read, and closing the channel lets it end at end of file.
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
    // Read while the process is still known to QProcess, which reports 0 once it has finished.
    const qint64 pid = gone.processId();
    // Waiting also collects the ended child, so the id no longer belongs to a process when the
    // helper receives it.
    ASSERT_TRUE(gone.waitForFinished(10000));
    // The path is absolute because runToEnd sets no working directory. The file is read right
    // after the helper ends, so the started command must be done by then.
    EXPECT_EQ(runToEnd(helper(QStringLiteral("quorvel-relaunch")),
                  { QString::number(pid), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                      QStringLiteral("echo ran > '%1'").arg(dir.filePath(QStringLiteral("started"))) }),
        0);
    EXPECT_EQ(readText(dir.filePath(QStringLiteral("started"))), QStringLiteral("ran"));
}

TEST(UpdateRelaunch, RefusesArgumentsItCannotTrust)
{
    // A row breaks one rule where it can: "12x" must not pass as 12, and 999999 is a well-formed
    // id, which leaves the relative path as the reason.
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
        EXPECT_EQ(runToEnd(helper(QStringLiteral("quorvel-relaunch")), c.arguments), 2);
    }
}

// The administrator's install helper, run here without privileges: whatever it is asked, it replaces nothing but
// its own installation, and only with the archive the digest names.
class UpdateInstallHelper : public ::testing::Test {
protected:
    // The file object closes at the end of this method, which puts the whole archive on disk
    // before a test starts the helper. mBytes stays for computing the matching digest.
    void SetUp() override
    {
        mArchive = mDir.filePath(QStringLiteral("Quorvel.zip"));
        QFile file(mArchive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        mBytes = qvsim::UpdateSite::makeZip({ { QStringLiteral("Quorvel.app/bin/quorvel"), "ELF", 0100755 } });
        file.write(mBytes);
        ASSERT_TRUE(QDir().mkpath(mDir.filePath(QStringLiteral("Elsewhere"))));
    }

    int run(const QString& digest, const QString& install)
    {
        return runToEnd(helper(QStringLiteral("quorvel-install-helper")),
            { QStringLiteral("--archive"), mArchive, QStringLiteral("--sha256"), digest, QStringLiteral("--name"),
                QStringLiteral("Quorvel.app"), QStringLiteral("--install"), install });
    }

    QTemporaryDir mDir;
    QString mArchive;
    QByteArray mBytes;
};

TEST_F(UpdateInstallHelper, RefusesAnInstallationThatIsNotItsOwn)
{
    // The digest is the right one, so the folder alone is the reason for the 4.
    EXPECT_EQ(run(qvsim::UpdateSite::sha256Hex(mBytes), mDir.filePath(QStringLiteral("Elsewhere"))), 4);
    EXPECT_TRUE(QDir(mDir.filePath(QStringLiteral("Elsewhere"))).isEmpty());
}

TEST_F(UpdateInstallHelper, RefusesAnArchiveTheDigestDoesNotName)
{
    // Resolves symbolic links, so the parent is the real folder beside the installation.
    const QString own = QFileInfo(AppPaths::programDir()).canonicalFilePath();
    const QString parent = QFileInfo(own).absolutePath();
    // Taken beforehand so that folders already there do not count. The names begin with a dot and
    // need the Hidden filter.
    const QStringList before
        = QDir(parent).entryList({ QStringLiteral(".quorvel-update-*") }, QDir::AllEntries | QDir::Hidden);
    // Sixty-four characters give the digest its proper length, so the request passes the check of
    // its form and fails with 3 on comparison.
    EXPECT_EQ(run(QString(64, QLatin1Char('0')), own), 3);
    EXPECT_TRUE(QFileInfo(own + QStringLiteral("/bin")).isDir()) << "the installation is left as it was";
    EXPECT_EQ(QDir(parent).entryList({ QStringLiteral(".quorvel-update-*") }, QDir::AllEntries | QDir::Hidden), before);
}

TEST_F(UpdateInstallHelper, RefusesMalformedRequests)
{
    const QString digest = qvsim::UpdateSite::sha256Hex(mBytes);
    // This folder by itself would end with 4, so the expected 2 shows that the form of the request
    // is judged before the installation.
    const QString install = mDir.filePath(QStringLiteral("Elsewhere"));
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        { "nothing", {} },
        { "short digest",
            { u"--archive"_s, mArchive, u"--sha256"_s, u"abc"_s, u"--name"_s, u"Quorvel.app"_s, u"--install"_s,
                install } },
        { "name with a path",
            { u"--archive"_s, mArchive, u"--sha256"_s, digest, u"--name"_s, u"../x.app"_s, u"--install"_s, install } },
        { "relative install",
            { u"--archive"_s, mArchive, u"--sha256"_s, digest, u"--name"_s, u"Quorvel.app"_s, u"--install"_s,
                u"x"_s } },
        { "extra argument",
            { u"--archive"_s, mArchive, u"--sha256"_s, digest, u"--name"_s, u"Quorvel.app"_s, u"--install"_s, install,
                u"more"_s } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runToEnd(helper(QStringLiteral("quorvel-install-helper")), c.arguments), 2);
    }
}

} // namespace
