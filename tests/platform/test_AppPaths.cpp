/*
 * Checks where the program, resource, temporary and user data folders are found, against the build
 * tree and against folders made for the test. ScopedEnv changes a variable for one block, so each
 * lookup runs under a known environment and the old value returns afterwards. The rule for a
 * private folder is tested by itself first, then the choice of temporary folder, where modeOf
 * shows which permissions were left behind. Giving a folder to another user takes root, so those
 * cases run only then.
 */
#include "platform/AppPaths.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is saved before it is changed. A null value removes the variable, while an
    // empty but non-null one sets it to the empty string.
    ScopedEnv(const char* name, const QByteArray& value)
        : mName(name)
        , mHad(qEnvironmentVariableIsSet(name))
        , mOld(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // Puts the old value back, or removes the variable if there was none. Objects for the same
    // variable must end in reverse order, as nested blocks ensure.
    ~ScopedEnv()
    {
        if (mHad)
            qputenv(mName, mOld);
        else
            qunsetenv(mName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers here pass
    // literals.
    const char* mName;
    // Tells a variable that was unset from one that was set but empty, which mOld alone would not
    // settle.
    bool mHad;
    QByteArray mOld;
};

// Uses lstat, so a symbolic link is reported itself and not its target. The structure starts
// zeroed, which makes the result 0 when the path doesn't exist. The mask keeps the permission bits
// with setuid, setgid and sticky, and drops the file type.
mode_t modeOf(const QString& path)
{
    struct stat info { };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST(AppPaths, ProgramFoldersFollowTheExecutable)
{
    // A test program in bin/ of the build tree finds the build tree's program folder beside it.
    const QString bin = QCoreApplication::applicationDirPath();
    // cleanPath folds the "..", so "/build/bin" leads to "/build/lib/quorvel".
    const QString program = QDir::cleanPath(bin + QStringLiteral("/../lib/quorvel"));
    EXPECT_EQ(AppPaths::binDir(), bin);
    EXPECT_EQ(AppPaths::programDir(), program);
    EXPECT_TRUE(QFileInfo::exists(program + QLatin1Char('/') + QLatin1String(AppPaths::kProgramFolderMarker)));
    EXPECT_EQ(AppPaths::pluginsDir(), program + QStringLiteral("/plugins"));
    EXPECT_FALSE(AppPaths::pluginsDir().contains(QStringLiteral("..")));
    {
        // The null value clears any setting from the tester's own environment, which would
        // otherwise hide the default.
        ScopedEnv unset("QUORVEL_RESOURCES_DIR", QByteArray());
        EXPECT_EQ(AppPaths::resourcesDir(), program + QStringLiteral("/share"));
    }
    {
        ScopedEnv set("QUORVEL_RESOURCES_DIR", "/opt/elsewhere/share/");
        // The slash at the end of the variable's value is dropped.
        EXPECT_EQ(AppPaths::resourcesDir(), QStringLiteral("/opt/elsewhere/share"));
    }
}

TEST(AppPaths, TheProgramFolderIsTheOneWithTheMarker)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    struct Case {
        const char* name;
        QStringList markedFolders; // below root
        QString binFolder; // below root
        QString expected; // below root
    };
    const QString marker = QLatin1String(AppPaths::kProgramFolderMarker);
    // Each case has its own letter below the shared root, so markers left by one can't decide
    // another. In the third, both "c" and "c/lib/quorvel" are marked, and for "c/bin" the nearer
    // "c" must win.
    const Case cases[] = {
        { "the program in its folder's bin", { QStringLiteral("a/lib/quorvel") }, QStringLiteral("a/lib/quorvel/bin"),
            QStringLiteral("a/lib/quorvel") },
        { "a test program beside the build tree's program folder", { QStringLiteral("b/lib/quorvel") },
            QStringLiteral("b/bin"), QStringLiteral("b/lib/quorvel") },
        { "a folder of its own wins over one beside it", { QStringLiteral("c"), QStringLiteral("c/lib/quorvel") },
            QStringLiteral("c/bin"), QStringLiteral("c") },
        { "no marker anywhere: the executable's parent", {}, QStringLiteral("d/bin"), QStringLiteral("d") },
    };
    for (const Case& c : cases) {
        for (const QString& folder : c.markedFolders) {
            ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + folder));
            // The marker is an empty file: its presence is all that counts.
            QFile file(root + QLatin1Char('/') + folder + QLatin1Char('/') + marker);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        ASSERT_TRUE(QDir().mkpath(root + QLatin1Char('/') + c.binFolder));
        EXPECT_EQ(AppPaths::programDirOf(root + QLatin1Char('/') + c.binFolder), root + QLatin1Char('/') + c.expected)
            << c.name;
    }
}

TEST(AppPaths, PrivateDirectoryCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const unsigned int me = ::geteuid();
    const QString good = dir.filePath(QStringLiteral("good"));
    ASSERT_EQ(::mkdir(QFile::encodeName(good).constData(), 0700), 0);
    struct Case {
        const char* name;
        mode_t mode;
        bool safe;
    };
    // Any right for the group or for others is enough to fail, even reading alone as in 0750.
    const Case cases[] = { { "private", 0700, true }, { "group-writable", 0770, false },
        { "other-writable", 0707, false }, { "group-readable", 0750, false }, { "sticky world", 01777, false } };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // mkdir's mode is cut down by the umask, so chmod sets the exact bits afterwards.
        ASSERT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(AppPaths::isPrivateDirectory(path, me), c.safe) << c.name;
    }
    // Asking on behalf of another user id tests the owner check without needing root.
    EXPECT_FALSE(AppPaths::isPrivateDirectory(good, me + 1)) << "owned by someone else";
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(good, link));
    EXPECT_FALSE(AppPaths::isPrivateDirectory(link, me)) << "a symbolic link, even to a good folder";
    EXPECT_FALSE(AppPaths::isPrivateDirectory(dir.filePath(QStringLiteral("missing")), me));
    EXPECT_FALSE(AppPaths::isPrivateDirectory(QString(), me));
    const QString file = dir.filePath(QStringLiteral("file"));
    // The temporary QFile creates the file and closes it at the end of the statement. With mode
    // 0600 set next, only its being a file can make the check fail.
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    EXPECT_FALSE(AppPaths::isPrivateDirectory(file, me)) << "not a folder";
    if (me == 0) {
        // Running as root, the real case can be made too.
        const QString foreign = dir.filePath(QStringLiteral("foreign"));
        ASSERT_EQ(::mkdir(QFile::encodeName(foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(AppPaths::isPrivateDirectory(foreign, me));
    }
}

TEST(AppPaths, PrivateTempDirPrefersAPrivateRuntimeFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString runtime = dir.filePath(QStringLiteral("runtime"));
    ASSERT_EQ(::mkdir(QFile::encodeName(runtime).constData(), 0700), 0);
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_EQ(::mkdir(QFile::encodeName(tmp).constData(), 0777), 0);
    // Holds for the whole test, so the fallback folder lands in the test's own directory and not
    // in the system's.
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(tmp));
    const QString fallback = tmp + QStringLiteral("/quorvel-%1").arg(::geteuid());
    {
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(AppPaths::privateTempDir(), runtime);
    }
    // From here on the runtime folder is open to its group and must be passed over.
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0770), 0);
    {
        ScopedEnv env("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_EQ(AppPaths::privateTempDir(), fallback) << "a group-writable runtime folder is not used";
        // The fallback didn't exist before this call, so it was created with rights for its owner
        // only.
        EXPECT_EQ(modeOf(fallback), mode_t(0700));
    }
    {
        ScopedEnv env("XDG_RUNTIME_DIR", QByteArray());
        EXPECT_EQ(AppPaths::privateTempDir(), fallback);
        // Our own folder, only readable by others: tightened rather than refused.
        ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0755), 0);
        EXPECT_EQ(AppPaths::privateTempDir(), fallback);
        EXPECT_EQ(modeOf(fallback), mode_t(0700));
        // Writable by others: anything may have been planted, refuse.
        ASSERT_EQ(::chmod(QFile::encodeName(fallback).constData(), 0777), 0);
        // An empty path is how refusal is reported, so callers have to check for it.
        EXPECT_EQ(AppPaths::privateTempDir(), QString());
        // A symbolic link planted in its place is refused.
        ASSERT_TRUE(QDir(fallback).removeRecursively());
        ASSERT_TRUE(QFile::link(runtime, fallback));
        EXPECT_EQ(AppPaths::privateTempDir(), QString());
        // Removes the link, not the folder it points to, and frees the name for the mkdir below.
        QFile::remove(fallback);
        if (::geteuid() == 0) {
            ASSERT_EQ(::mkdir(QFile::encodeName(fallback).constData(), 0700), 0);
            ASSERT_EQ(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
            EXPECT_EQ(AppPaths::privateTempDir(), QString()) << "owned by someone else";
        }
    }
}

// Uses the real home folder of whoever runs the tests. The folder must exist once the call
// returns, and the test leaves it there.
TEST(AppPaths, UserDataDirIsMadeBelowDocuments)
{
    const QString path = AppPaths::userDataDir();
    EXPECT_EQ(path, QDir::homePath() + QStringLiteral("/Documents/Quorvel User Data"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}
