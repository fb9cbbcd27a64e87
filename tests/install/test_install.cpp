// The installed program: this build tree installed with `cmake --install` into a scratch prefix, then started
// from there as a person starts it, in a throw-away home on a private bus, against the build tree's site simulator
// (the simulator is the demo's and the tests', never installed).
// With QUORVEL_PACKAGE_ROOT set the same checks run on the Debian package unpacked into that folder instead
// (scripts/check-package.sh): installed under /usr, with the package-managed marker.

#include "support/ProgramProcesses.h"
#include "support/TestUtil.h"

#include "app/Middleware/QVLauncherEntry.h"
#include "core/QVScheduleDaemonProtocol.h"
#include "platform/AppPaths.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using qvtest::readFile;

const QStringList kSites = { QStringLiteral("Clipwell"), QStringLiteral("Vomaro"), QStringLiteral("Albumora"),
    QStringLiteral("Imbrook"), QStringLiteral("Pictarn") };
const QStringList kPrograms = { QStringLiteral("quorvel"), QStringLiteral("QVScheduleDaemon"),
    QStringLiteral("quorvel-relaunch"), QStringLiteral("quorvel-install-helper") };
const QList<int> kIconSizes = { 16, 22, 24, 32, 48, 64, 128, 256 };

// Runs a program to its end; its exit code, or -1 when it did not end normally.
int runToEnd(QProcess& process, const QString& program, const QStringList& arguments,
    std::chrono::milliseconds timeout = qvtest::ProgramProcesses::kStartTimeout)
{
    process.start(program, arguments);
    if (!process.waitForStarted() || !process.waitForFinished(int(timeout.count())))
        return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

class Installed : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sScratch = new QTemporaryDir();
        ASSERT_TRUE(sScratch->isValid());
        const QString root = qEnvironmentVariable("QUORVEL_PACKAGE_ROOT");
        if (!root.isEmpty()) {
            sPackaged = true;
            sPrefix = QStringLiteral("/usr");
            sFiles = QDir(root).absolutePath() + sPrefix;
            return;
        }
        sPrefix = sScratch->filePath(QStringLiteral("prefix with space"));
        sFiles = sPrefix;
        QProcess install;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DESTDIR"));
        env.insert(QStringLiteral("QUORVEL_POLKIT_ACTIONS_DIR"), systemActions());
        install.setProcessEnvironment(env);
        install.setProcessChannelMode(QProcess::ForwardedChannels);
        ASSERT_EQ(runToEnd(install, qEnvironmentVariable("QUORVEL_CMAKE"),
                      { QStringLiteral("--install"), qEnvironmentVariable("QUORVEL_BUILD_DIR"),
                          QStringLiteral("--prefix"), sPrefix },
                      10min),
            0);
    }

    static void TearDownTestSuite()
    {
        delete sScratch;
        sScratch = nullptr;
    }

    // Where the install step puts the polkit actions when run as root (polkit's own folder, told apart for the test).
    static QString systemActions() { return sScratch->filePath(QStringLiteral("polkit-actions")); }
    static QString file(const QString& relative) { return sFiles + QLatin1Char('/') + relative; }
    static QString programFolder() { return file(QStringLiteral("lib/quorvel")); }
    static QString program(const QString& name) { return programFolder() + QStringLiteral("/bin/") + name; }
    static QString simulator()
    {
        return qEnvironmentVariable("QUORVEL_BUILD_DIR") + QStringLiteral("/bin/quorvel-sitesim");
    }

    static inline QTemporaryDir* sScratch = nullptr;
    static inline QString sPrefix; // the prefix the files were installed for
    static inline QString sFiles; // where the installed files are now (the prefix, or below the package's root)
    static inline bool sPackaged = false;
};

TEST_F(Installed, TheProgramFolderHoldsThePartsAndThePrefixOnlyWhatTheDesktopReads)
{
    // Below the prefix: the link, the desktop's files and the program folder, nothing else.
    const auto entries = [](const QString& relative) {
        return QDir(file(relative)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden);
    };
    EXPECT_EQ(
        entries(QString()), QStringList({ QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share") }));
    EXPECT_EQ(entries(QStringLiteral("bin")), QStringList(QStringLiteral("quorvel")));
    EXPECT_EQ(entries(QStringLiteral("lib")), QStringList(QStringLiteral("quorvel")));
    // The package adds Debian's documentation of itself (its copyright file and changelog).
    QStringList shared = { QStringLiteral("applications"), QStringLiteral("icons"), QStringLiteral("man"),
        QStringLiteral("metainfo"), QStringLiteral("polkit-1") };
    if (sPackaged)
        shared.insert(1, QStringLiteral("doc"));
    EXPECT_EQ(entries(QStringLiteral("share")), shared);

    // A relative link, so that the installation can be unpacked elsewhere.
    char target[256] = {};
    const ssize_t length
        = ::readlink(QFile::encodeName(file(QStringLiteral("bin/quorvel"))).constData(), target, sizeof target - 1);
    EXPECT_EQ(QByteArray(target, int(std::max<ssize_t>(length, 0))), QByteArray("../lib/quorvel/bin/quorvel"));

    QStringList files = { QString::fromLatin1(AppPaths::kProgramFolderMarker), QStringLiteral("lib/libquorvel_core.so"),
        QStringLiteral("lib/libquorvel_platform.so"), QStringLiteral("plugins/PluginSupport/QVSiteOrder.plist"),
        QStringLiteral("share/Localizable.plist"), QStringLiteral("share/License.html"),
        QStringLiteral("share/Application Support"), QStringLiteral("share/images"), QStringLiteral("share/sounds"),
        QStringLiteral("share/640x480.mov") };
    for (const QString& site : kSites)
        files << QStringLiteral("plugins/%1.plugin/Contents/Linux/lib%1.so").arg(site)
              << QStringLiteral("plugins/%1.plugin/Contents/Resources/%1.plist").arg(site);
    for (const QString& relative : files)
        EXPECT_TRUE(QFileInfo::exists(programFolder() + QLatin1Char('/') + relative)) << relative.toStdString();
    for (const QString& name : kPrograms)
        EXPECT_TRUE(QFileInfo(program(name)).isExecutable()) << name.toStdString();
    EXPECT_TRUE(QFileInfo(programFolder() + QStringLiteral("/share/scripts/iChatStatus")).isExecutable());
    // The file the library scripts source is not a program of its own.
    EXPECT_TRUE(QFileInfo::exists(programFolder() + QStringLiteral("/share/scripts/library-copy.sh")));
    EXPECT_FALSE(QFileInfo(programFolder() + QStringLiteral("/share/scripts/library-copy.sh")).isExecutable());
    // The site simulator and the media it serves (a damaged picture among them) are the demo's and the tests'.
    EXPECT_FALSE(QFileInfo::exists(program(QStringLiteral("quorvel-sitesim"))));
    EXPECT_FALSE(QFileInfo::exists(programFolder() + QStringLiteral("/share/sitesim")));

    // Only the package carries the marker that keeps updates away.
    EXPECT_EQ(
        QFileInfo::exists(programFolder() + QStringLiteral("/share/") + QLatin1String(AppPaths::kPackageManagedMarker)),
        sPackaged);

    // What only the build tree needs stays there: no test programs, no static libraries.
    QDirIterator everything(sFiles, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (everything.hasNext()) {
        const QString path = everything.next();
        EXPECT_FALSE(path.endsWith(QStringLiteral(".a")) || everything.fileName().startsWith(QStringLiteral("test_"))
            || everything.fileName().startsWith(QStringLiteral("bench_")))
            << path.toStdString();
    }
}

TEST_F(Installed, TheDesktopEntryAndThePolkitActionsNameTheInstalledPrograms)
{
    // Named as the program's windows name themselves and as its launcher entry addresses it.
    const QString entry = file(QStringLiteral("share/applications/%1.desktop").arg(QVLauncherEntry::kDesktopEntryId));
    EXPECT_EQ(QVLauncherEntry::kApplicationUri, QStringLiteral("application://") + QFileInfo(entry).fileName());
    const QString text = QString::fromUtf8(readFile(entry));
    const QString link = sPrefix + QStringLiteral("/bin/quorvel");
    // The scratch prefix has a space: the command is quoted.
    const QString exec = link.contains(QLatin1Char(' ')) ? QLatin1Char('"') + link + QLatin1Char('"') : link;
    EXPECT_TRUE(text.split(QLatin1Char('\n')).contains(QStringLiteral("Exec=") + exec)) << text.toStdString();
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("share/icons/hicolor/scalable/apps/quorvel.svg"))));
    for (const int size : kIconSizes) {
        const QImage icon(file(QStringLiteral("share/icons/hicolor/%1x%1/apps/quorvel.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
        EXPECT_TRUE(icon.hasAlphaChannel()) << size;
    }
    EXPECT_TRUE(text.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Keywords=.+;$"))).size() == 1)
        << text.toStdString();

    const QString validate = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    ASSERT_FALSE(validate.isEmpty()) << "desktop-file-validate is missing (scripts/install-deps.sh installs it)";
    QProcess validation;
    validation.setProcessChannelMode(QProcess::MergedChannels);
    EXPECT_EQ(runToEnd(validation, validate, { entry }), 0);
    EXPECT_EQ(validation.readAll(), QByteArray()) << "no errors, warnings or hints";

    const QString actions = file(QStringLiteral("share/polkit-1/actions"));
    const QStringList names = { QStringLiteral("org.quorvel.Quorvel.parental-lock.policy"),
        QStringLiteral("org.quorvel.Quorvel.install-update.policy") };
    for (const QString& name : names)
        EXPECT_TRUE(QFileInfo::exists(actions + QLatin1Char('/') + name)) << name.toStdString();
    const QString helper = sPrefix + QStringLiteral("/lib/quorvel/bin/quorvel-install-helper");
    EXPECT_TRUE(readFile(actions + QLatin1Char('/') + names.at(1))
                    .contains(QStringLiteral("<annotate key=\"org.freedesktop.policykit.exec.path\">%1</annotate>")
                                  .arg(helper)
                                  .toUtf8()));

    // Nothing outside the prefix, not even as root: polkit's own folder is left to the administrator.
    if (!sPackaged) {
        for (const QString& name : names)
            EXPECT_FALSE(QFileInfo::exists(systemActions() + QLatin1Char('/') + name)) << name.toStdString();
    }
}

TEST_F(Installed, TheSoftwareCentresAndTheManualFindTheProgram)
{
    const QString metainfo
        = file(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(QVLauncherEntry::kDesktopEntryId));
    const QString validate = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
    ASSERT_FALSE(validate.isEmpty()) << "appstreamcli is missing (scripts/install-deps.sh installs it)";
    QProcess validation;
    validation.setProcessChannelMode(QProcess::MergedChannels);
    EXPECT_EQ(runToEnd(validation, validate, { QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo }), 0)
        << validation.readAll().toStdString();
    // It names the installed desktop entry as what the centre starts.
    EXPECT_TRUE(readFile(metainfo).contains(QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>")
                                                .arg(QVLauncherEntry::kDesktopEntryId)
                                                .toUtf8()));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("share/man/man1/quorvel.1.gz"))).size() > 0);
}

TEST_F(Installed, TheProgramAndItsHelpersRunFromTheirFolder)
{
    struct Case {
        const char* program;
        QStringList arguments;
        int exitCode;
        const char* says; // in its output
    };
    const Case cases[] = {
        { "QVScheduleDaemon", { QStringLiteral("--help") }, 0, "--watch" },
        { "quorvel", { QStringLiteral("--version") }, 0, "Quorvel " QUORVEL_TEST_VERSION },
        { "quorvel-relaunch", {}, 2, "usage" },
        { "quorvel-install-helper", {}, 2, "usage" },
    };
    for (const Case& c : cases) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        EXPECT_EQ(runToEnd(process, program(QString::fromLatin1(c.program)), c.arguments), c.exitCode) << c.program;
        EXPECT_TRUE(process.readAll().contains(c.says)) << c.program;
    }
}

TEST_F(Installed, TheInstalledProgramComesUpWithItsSitesAndStartsTheInstalledDaemon)
{
    const QString home = sScratch->filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));

    // The installed simulator, aiming the program's settings at itself as the README says.
    QProcess simulator;
    simulator.start(Installed::simulator(),
        { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--write-settings"), home });
    ASSERT_TRUE(simulator.waitForStarted());
    QByteArray printed;
    ASSERT_TRUE(qvtest::waitUntil(
        [&] {
            simulator.waitForReadyRead(100);
            printed += simulator.readAllStandardOutput();
            return printed.contains("Settings written");
        },
        qvtest::ProgramProcesses::kStartTimeout))
        << printed.toStdString();
    const QString settings = QString::fromUtf8(readFile(home + QStringLiteral("/.config/Quorvel/Quorvel.conf")));
    EXPECT_TRUE(settings.contains(QString::fromUtf8(printed.left(printed.indexOf('\n'))))) << settings.toStdString();

    qvtest::ProgramProcesses run(home, file(QStringLiteral("bin/quorvel")));
    ASSERT_TRUE(run.startBus());
    QProcess* quorvel = run.start({});
    ASSERT_TRUE(run.waitForSpy(QStringLiteral("start-up done")));
    EXPECT_TRUE(run.inOrder(
        { QStringLiteral("registry sites=5"), QStringLiteral("main-window shown"), QStringLiteral("start-up done") }));

    // Its libraries and every site plug-in come from the program folder, through its own run path.
    const QString maps = QString::fromUtf8(readFile(QStringLiteral("/proc/%1/maps").arg(quorvel->processId())));
    const QString folder = QFileInfo(programFolder()).canonicalFilePath();
    QStringList expected = { folder + QStringLiteral("/lib/libquorvel_core.so"),
        folder + QStringLiteral("/lib/libquorvel_platform.so") };
    for (const QString& site : kSites)
        expected << folder + QStringLiteral("/plugins/%1.plugin/Contents/Linux/lib%1.so").arg(site);
    for (const QString& path : expected)
        EXPECT_TRUE(maps.contains(path)) << path.toStdString();
    // A mapped file's path is the rest of its line from the first slash (it may hold spaces).
    for (const QString& line : maps.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype slash = line.indexOf(QLatin1Char('/'));
        const QString path = slash < 0 ? QString() : line.mid(slash);
        if (path.contains(QStringLiteral("/libquorvel_")) || path.contains(QStringLiteral(".plugin/Contents/Linux/"))) {
            EXPECT_TRUE(path.startsWith(folder + QLatin1Char('/'))) << "loaded from elsewhere: " << path.toStdString();
        }
    }

    // The installed daemon, started by the program and named in the autostart entry.
    ASSERT_TRUE(qvtest::waitUntil([&] { return run.daemonServes(); }, qvtest::ProgramProcesses::kStartTimeout));
    const QDBusReply<uint> pid = QDBusConnection::connectToBus(run.busAddress(), QStringLiteral("installed-daemon"))
                                     .interface()
                                     ->servicePid(QVScheduleDaemonProtocol::busName());
    ASSERT_TRUE(pid.isValid());
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid.value())).canonicalFilePath(),
        folder + QStringLiteral("/bin/QVScheduleDaemon"));
    EXPECT_TRUE(readFile(home + QStringLiteral("/.config/autostart/org.quorvel.QVScheduleDaemon.desktop"))
                    .contains((folder + QStringLiteral("/bin/QVScheduleDaemon")).toUtf8()));

    EXPECT_TRUE(run.terminate(quorvel));
    EXPECT_EQ(quorvel->exitStatus(), QProcess::NormalExit);
    run.stopDaemon();
    simulator.kill();
    simulator.waitForFinished();
}

} // namespace
