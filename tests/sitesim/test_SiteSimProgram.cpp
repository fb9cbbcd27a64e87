// The simulator program as a person trying a plug-in by hand meets it: fixtures found beside the program, an index
// page at "/", the same port in every run (or a fixed one when asked), and the settings written into the settings
// file of a given home.

#include "SimClient.h"

#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace simtest;

namespace {

// The settings the site plug-ins and the update check read their servers from.
const QStringList kServedSettings { QStringLiteral("AppUpdateURL"), QStringLiteral("PluginUpdateURL"),
    QStringLiteral("UpdatePublicKey"), QStringLiteral("UpdateURL"), QStringLiteral("ClipwellServer"),
    QStringLiteral("VomaroWebServer"), QStringLiteral("VomaroImageServer"), QStringLiteral("AlbumoraServer"),
    QStringLiteral("AlbumoraMailDomain"), QStringLiteral("ImbrookServer"), QStringLiteral("PictarnMainServer"),
    QStringLiteral("PictarnCommunityServer"), QStringLiteral("PictarnImageMarker"), QStringLiteral("PictarnFullPrefix"),
    QStringLiteral("PictarnFullSuffix") };

// The running program and the lines it printed.
class Program {
public:
    explicit Program(const QStringList& arguments)
    {
        mProcess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvel-sitesim"), arguments);
    }
    ~Program()
    {
        mProcess.kill();
        mProcess.waitForFinished();
    }
    // Waits until the program printed `count` lines (or ended); answers them.
    QStringList lines(int count)
    {
        qvtest::waitUntil([&] {
            while (mProcess.canReadLine())
                mLines.append(QString::fromUtf8(mProcess.readLine()).trimmed());
            return mLines.size() >= count || mProcess.state() == QProcess::NotRunning;
        });
        return mLines;
    }
    QProcess& process() { return mProcess; }

private:
    QProcess mProcess;
    QStringList mLines;
};

QMap<QString, QString> printedSettings(const QStringList& lines)
{
    QMap<QString, QString> settings;
    for (const QString& line : lines.mid(1)) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            settings.insert(line.left(equals), line.mid(equals + 1));
    }
    return settings;
}

TEST(SiteSimProgram, FindsItsMediaBesideItselfAndServesAnIndexPage)
{
    Program program({});
    const QStringList lines = program.lines(1 + kServedSettings.size());
    ASSERT_GE(lines.size(), 1 + kServedSettings.size()) << program.process().readAllStandardError().constData();
    const QString base = lines.first();
    ASSERT_TRUE(base.startsWith(QStringLiteral("http://127.0.0.1:"))) << qPrintable(base);
    QStringList expected = kServedSettings;
    expected.sort();
    EXPECT_EQ(printedSettings(lines).keys(), expected);

    QNetworkAccessManager nam;
    const Fetched media = fetch(nam, QNetworkRequest(QUrl(base + QStringLiteral("/media/clip-noext"))));
    EXPECT_EQ(media.status, 200);
    EXPECT_TRUE(media.body == readFixture(QStringLiteral("media/clip-noext")));

    const Fetched index = fetch(nam, QNetworkRequest(QUrl(base + QStringLiteral("/"))));
    EXPECT_EQ(index.status, 200);
    EXPECT_TRUE(index.header("Content-Type").startsWith("text/html"));
    EXPECT_LT(index.body.size(), 4096);
    for (const QString& key : kServedSettings)
        EXPECT_TRUE(index.body.contains(key.toUtf8())) << qPrintable(key);
    EXPECT_TRUE(index.body.contains("README.md"));
}

TEST(SiteSimProgram, KeepsTheFixedPortItIsGiven)
{
    // A port that was free a moment ago; another test may take it meanwhile, so try a few.
    bool served = false;
    for (int attempt = 0; attempt < 5 && !served; ++attempt) {
        quint16 port = 0;
        {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        Program program({ QStringLiteral("--port"), QString::number(port) });
        const QStringList lines = program.lines(1);
        if (lines.isEmpty())
            continue; // taken: the program said so and ended
        EXPECT_EQ(lines.first(), QStringLiteral("http://127.0.0.1:%1").arg(port));
        QNetworkAccessManager nam;
        EXPECT_EQ(fetch(nam, QNetworkRequest(QUrl(lines.first() + QStringLiteral("/")))).status, 200);
        served = true;
    }
    EXPECT_TRUE(served);

    // A port in use is refused with a message, not silently replaced by another.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    Program taken({ QStringLiteral("--port"), QString::number(holder.serverPort()) });
    ASSERT_TRUE(taken.process().waitForFinished(10000));
    EXPECT_EQ(taken.process().exitCode(), 1);
    EXPECT_TRUE(taken.process().readAllStandardError().contains("cannot listen"));
}

TEST(SiteSimProgram, ServesOnTheSamePortInEveryRunAndFallsBackToAFreeOneWithAWarning)
{
    const QString usual = QStringLiteral("http://127.0.0.1:47365");
    // Another program on this machine may hold the usual port; the fallback below is then what this run meets.
    bool usualFree = false;
    {
        QTcpServer probe;
        usualFree = probe.listen(QHostAddress::LocalHost, 47365);
    }
    if (usualFree) {
        QStringList bases;
        for (int run = 0; run < 2; ++run) {
            Program program({});
            const QStringList lines = program.lines(1);
            ASSERT_FALSE(lines.isEmpty()) << program.process().readAllStandardError().constData();
            bases.append(lines.first());
        }
        EXPECT_EQ(bases, QStringList({ usual, usual }));
    }

    QTcpServer holder;
    const bool held = holder.listen(QHostAddress::LocalHost, 47365);
    ASSERT_TRUE(held || !usualFree);
    Program program({});
    const QStringList lines = program.lines(1);
    ASSERT_FALSE(lines.isEmpty()) << program.process().readAllStandardError().constData();
    EXPECT_NE(lines.first(), usual);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("http://127.0.0.1:")));
    QNetworkAccessManager nam;
    EXPECT_EQ(fetch(nam, QNetworkRequest(QUrl(lines.first() + QStringLiteral("/")))).status, 200);
    program.process().kill();
    program.process().waitForFinished();
    EXPECT_TRUE(program.process().readAllStandardError().contains("warning: port 47365 is in use"));
}

TEST(SiteSimProgram, WritesTheSettingsFileOfAGivenHomeKeepingItsOtherSettings)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString path = home.path() + QStringLiteral("/.config/Quorvel/Quorvel.conf");
    {
        QSettings existing(path, QSettings::IniFormat);
        existing.setValue(QStringLiteral("DownloadLocation"), QStringLiteral("/somewhere/else"));
        existing.setValue(QStringLiteral("ClipwellServer"), QStringLiteral("https://old.example"));
    }

    Program program({ QStringLiteral("--write-settings"), home.path() });
    const QStringList lines = program.lines(1 + kServedSettings.size() + 2);
    ASSERT_EQ(lines.size(), 1 + kServedSettings.size() + 2) << program.process().readAllStandardError().constData();
    EXPECT_EQ(lines.at(lines.size() - 2), QStringLiteral("Settings written to ") + path);
    EXPECT_TRUE(lines.last().contains(QStringLiteral("HOME=") + home.path())) << qPrintable(lines.last());

    // Read back the way the program reads its preferences.
    const QMap<QString, QString> printed = printedSettings(lines.mid(0, 1 + kServedSettings.size()));
    QStringList expected = kServedSettings;
    expected.sort();
    EXPECT_EQ(printed.keys(), expected);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setStoragePathForTesting(path);
    for (auto it = printed.cbegin(); it != printed.cend(); ++it)
        EXPECT_EQ(defaults.stringValue(it.key()), it.value()) << qPrintable(it.key());
    EXPECT_TRUE(defaults.stringValue(QStringLiteral("ClipwellServer")).startsWith(lines.first()));
    EXPECT_EQ(defaults.stringValue(QStringLiteral("DownloadLocation")), QStringLiteral("/somewhere/else"));
    defaults.setStoragePathForTesting(QString());
}

} // namespace
