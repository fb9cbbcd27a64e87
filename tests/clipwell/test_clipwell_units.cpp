// The Clipwell plug-in's load-time tasks and the kit's feed helpers, on their own.

#include "core/contract/QVPluginContract.h"
#include "platform/UserDefaults.h"
#include "plugins/Clipwell/QVClipwellLoadTasks.h"
#include "plugins/kit/QVFeedDates.h"
#include "plugins/kit/QVFeedDelegate.h"
#include "plugins/kit/QVPluginResources.h"
#include "support/QtPrinters.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <clocale>
#include <ctime>

namespace {

namespace C = QVContract;

// A default-constructed QDateTime is invalid, so an empty pair of braces in the table below stands
// for text the parser must reject.
struct DateCase {
    const char* text;
    QDateTime expected; // invalid: the text is no date
};

// Both Qt's default locale and the C library's are switched for the whole table and put back at
// the end. The checks in between are EXPECTs, which carry on after a failure, so a wrong date
// still reaches the restoring lines.
TEST(QVFeedDates, ReadsFeedDatesInAnyLocale)
{
    // Names are English and numbers plain whatever the user's locale says.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* const oldCLocale = std::setlocale(LC_ALL, nullptr);
    // The pointer from setlocale refers to storage that a later setlocale call may overwrite, so
    // the name is copied before the locale changes.
    const std::string savedCLocale = oldCLocale ? oldCLocale : "C";
    // Where this locale is not installed the call returns null and changes nothing, and the table
    // then runs under the German Qt default alone.
    std::setlocale(LC_ALL, "de_DE.UTF-8");

    // QDateTime compares instants, so an expectation in UTC matches a result held in another
    // offset. For example, 10:20:30 at -0500 is 15:20:30 UTC, and at +01:30 it is 08:50:30 UTC.
    const auto utc = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
    };
    // Used where the text has no zone or one the parser does not know, such as Europe/Somewhere:
    // the clock reading is then taken as local time rather than refused.
    const auto local = [](int y, int mo, int d, int h, int mi, int s) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    };
    // Letter case, runs of spaces, full weekday names and one-digit fields are tolerated. A
    // missing weekday, a day the month lacks, a misspelt month, a two-digit year, missing seconds
    // and hour 25 each make the whole date invalid.
    const std::vector<DateCase> cases {
        { "Tue, 5 Feb 2008 10:20:30 +0000", utc(2008, 2, 5, 10, 20, 30) },
        { "tue, 05 FEB 2008 10:20:30 GMT", utc(2008, 2, 5, 10, 20, 30) },
        { "Tue,  5  Feb  2008  10:20:30  -0500", utc(2008, 2, 5, 15, 20, 30) },
        { "Tue, 5 Feb 2008 10:20:30 +01:30", utc(2008, 2, 5, 8, 50, 30) },
        { "Tue, 5 Feb 2008 10:20:30 PST", utc(2008, 2, 5, 18, 20, 30) },
        { "Tuesday, 5 Feb 2008 10:20:30", local(2008, 2, 5, 10, 20, 30) },
        { "Tue, 5 Feb 2008 10:20:30 Europe/Somewhere", local(2008, 2, 5, 10, 20, 30) },
        { "  Sat, 29 Feb 2020 0:0:0", local(2020, 2, 29, 0, 0, 0) },
        { "5 Feb 2008 10:20:30 +0000", {} },
        { "Tue, 30 Feb 2008 10:20:30", {} },
        { "Tue, 5 Fev 2008 10:20:30", {} },
        { "Tue, 5 Feb 08 10:20:30", {} },
        { "Tue, 5 Feb 2008 10:20", {} },
        { "Tue, 5 Feb 2008 25:20:30", {} },
        { "", {} },
    };
    for (const DateCase& c : cases) {
        const QDateTime got = QVFeedDates::parseRFC822Date(QString::fromUtf8(c.text));
        // Validity is compared for every row, and the value only where a date is expected.
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << c.text;
        if (c.expected.isValid()) {
            EXPECT_EQ(got, c.expected) << c.text << " -> " << got.toString(Qt::ISODate).toStdString();
        }
    }

    std::setlocale(LC_ALL, savedCLocale.c_str());
    QLocale::setDefault(before);
}

// Local time through one zone taken for many dates is the local time the usual conversion gives, in and out of
// summer time and around its changes, in zones named from the zone files and written as rules.
TEST(QVFeedDates, LocalTimeThroughOneZoneIsTheUsualLocalTime)
{
    const QByteArray savedTZ = qgetenv("TZ");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether TZ
    // was set is remembered separately.
    const bool hadTZ = qEnvironmentVariableIsSet("TZ");
    struct Zone {
        const char* tz;
        // Seconds east of UTC. New York is already at -14400 then, because its summer time began
        // on 9 March that year.
        int summerOffset; // at 2008-03-30 01:00 UTC, showing the zone was taken up
    };
    // The third entry is a POSIX rule, where the offset counts westwards: CET-1 is one hour ahead
    // of UTC. Summer time runs from the last Sunday of March to the last Sunday of October, ending
    // at 03:00.
    const Zone zones[] = { { "Europe/Berlin", 7200 }, { "America/New_York", -14400 },
        { "CET-1CEST,M3.5.0,M10.5.0/3", 7200 }, { "UTC", 0 } };
    // Dates near a change are the ones a wrong offset would spoil. In Berlin, 00:30 and 01:30 UTC
    // on 26 October both read 02:30 on the clock, first at +2 hours and then at +1, so only the
    // offset tells them apart.
    const char* const dates[] = {
        "Tue, 5 Feb 2008 10:20:30 +0000",
        "Sun, 30 Mar 2008 00:59:59 GMT", // the last second before Berlin's clocks go forward
        "Sun, 30 Mar 2008 01:00:00 GMT",
        "Sun, 26 Oct 2008 00:30:00 +0000", // in the hour Berlin's clocks go back over, either side of it
        "Sun, 26 Oct 2008 01:30:00 +0000",
        "Sun, 9 Mar 2008 02:30:00 EST",
        "Sun, 2 Nov 2008 01:30:00 EDT",
        "Mon, 21 Jul 2025 23:59:59 -0930",
        "Fri, 1 Jan 1971 00:00:00 +0100",
        "Thu, 31 Dec 2037 12:00:00 PDT",
        "Sat, 1 Jan 2050 06:00:00 +01:30",
    };
    for (const Zone& zone : zones) {
        qputenv("TZ", zone.tz);
        // The C library rereads TZ here, and the system zone must be fetched after that to be the
        // one just set.
        tzset();
        const QTimeZone localZone = QTimeZone::systemTimeZone();
        ASSERT_TRUE(localZone.isValid()) << zone.tz;
        // Without this check, a zone that was not taken up could go unnoticed, since both
        // conversions below would agree in the wrong zone.
        EXPECT_EQ(QVFeedDates::parseRFC822Date(u"Sun, 30 Mar 2008 01:00:00 GMT").offsetFromUtc(), zone.summerOffset);
        for (const char* text : dates) {
            SCOPED_TRACE(std::string(zone.tz) + " " + text);
            const QDateTime usual = QVFeedDates::parseRFC822Date(QString::fromLatin1(text));
            const QDateTime throughZone = QVFeedDates::parseRFC822Date(QString::fromLatin1(text), localZone);
            ASSERT_TRUE(usual.isValid());
            // Equality covers the instant only, so the clock reading, offset and summer-time flag
            // that a reader would see are compared one by one below.
            EXPECT_EQ(throughZone, usual);
            EXPECT_EQ(throughZone.toMSecsSinceEpoch(), usual.toMSecsSinceEpoch());
            EXPECT_EQ(throughZone.date(), usual.date());
            EXPECT_EQ(throughZone.time(), usual.time());
            EXPECT_EQ(throughZone.offsetFromUtc(), usual.offsetFromUtc());
            EXPECT_EQ(throughZone.isDaylightTime(), usual.isDaylightTime());
        }
        // Without a zone in the text the time stays local, as before.
        EXPECT_EQ(QVFeedDates::parseRFC822Date(u"Tue, 5 Feb 2008 10:20:30", localZone),
            QVFeedDates::parseRFC822Date(u"Tue, 5 Feb 2008 10:20:30"));
    }
    if (hadTZ)
        qputenv("TZ", savedTZ);
    else
        qunsetenv("TZ");
    // Putting the variable back is not enough, as the C library keeps the zone it last read until
    // told to look again.
    tzset();
}

TEST(QVFeedDelegate, EscapesWhatAnAddressCannotCarryAndOnlyOnce)
{
    // Existing escapes such as %23 and the plus sign stay as they are. Other characters become
    // their UTF-8 bytes, so one accented letter turns into two escapes, %C3%A9. An empty address
    // stays empty.
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("http://h/posts/?a=1&search=C%23+F%23&skin=rss"),
            QStringLiteral("http://h/posts/?a=1&search=C%23+F%23&skin=rss") },
        { QStringLiteral(u"http://h/p?q=caf\u00e9 cr\u00e8me"), QStringLiteral("http://h/p?q=caf%C3%A9%20cr%C3%A8me") },
        { QStringLiteral("http://h/p?q=a\"b<c>"), QStringLiteral("http://h/p?q=a%22b%3Cc%3E") },
        { QString(), QString() },
    };
    for (const auto& [address, escaped] : cases) {
        EXPECT_EQ(QVFeedDelegate::percentEscapedAddress(address), escaped);
        // A percent sign that begins an escape must not be escaped again, or %20 would become
        // %2520 on the second pass.
        EXPECT_EQ(QVFeedDelegate::percentEscapedAddress(escaped), escaped) << "escaping twice changes nothing";
    }
}

TEST(QVPluginResources, TakesOnlyHttpServersAsServerBases)
{
    // An accepted base loses its trailing slash. Another scheme, a missing host, a query or a user
    // name and password gives an empty string.
    const std::vector<std::pair<QString, QString>> cases {
        { QStringLiteral("http://127.0.0.1:8080/clipwell/"), QStringLiteral("http://127.0.0.1:8080/clipwell") },
        { QStringLiteral("https://www.clipwell.example"), QStringLiteral("https://www.clipwell.example") },
        { QStringLiteral("file:///etc"), QString() },
        { QStringLiteral("http://"), QString() },
        { QStringLiteral("http://h/p?x=1"), QString() },
        { QStringLiteral("http://user:pw@h/"), QString() },
        { QStringLiteral("not a url"), QString() },
    };
    for (const auto& [text, base] : cases)
        EXPECT_EQ(QVPluginResources::validServerBase(text), base) << text.toStdString();

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("UnitTestServer");
    defaults.setValue(key, QStringLiteral("javascript:alert(1)"));
    // The stored text fails the base check, so the fallback is used, and it is tidied in the same
    // way: its trailing slash is gone.
    EXPECT_EQ(QVPluginResources::serverSetting(key, QStringLiteral("http://fallback.example/")),
        QStringLiteral("http://fallback.example"));
    defaults.setValue(key, QStringLiteral("http://127.0.0.1:9/site"));
    // A stored value that passes the check wins over the fallback and keeps its port and path.
    EXPECT_EQ(QVPluginResources::serverSetting(key, QStringLiteral("http://fallback.example")),
        QStringLiteral("http://127.0.0.1:9/site"));
    defaults.removeValue(key);
}

// A file that cannot be opened reads as empty, so comparing the result with non-empty text also
// proves the file is there.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Opening for writing empties an existing file. The file object is destroyed on return, which
// closes it, so the next step sees the full content. A short or failed write gives false.
bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

TEST(QVClipwellLoadTasks, HelpPageReplacesTheApplicationsCopyInOneStep)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plugin = dir.filePath(QStringLiteral("plugin.html"));
    QDir(dir.path()).mkpath(QStringLiteral("Quorvel Help"));
    const QString app = dir.filePath(QStringLiteral("Quorvel Help/QVDVideos.html"));

    // Only one of the two: nothing moves.
    ASSERT_TRUE(writeFile(plugin, "new page"));
    // The application's page must already exist for the move to happen, so a missing one is not
    // created.
    EXPECT_FALSE(QVClipwellLoadTasks::installHelpPage(plugin, app));
    EXPECT_TRUE(QFile::exists(plugin));
    EXPECT_FALSE(QFile::exists(app));

    ASSERT_TRUE(writeFile(app, "old page"));
    EXPECT_TRUE(QVClipwellLoadTasks::installHelpPage(plugin, app));
    EXPECT_EQ(readAll(app), QByteArray("new page"));
    EXPECT_FALSE(QFile::exists(plugin));
    // Once moved, a second load finds no page of its own and leaves the application's alone.
    EXPECT_FALSE(QVClipwellLoadTasks::installHelpPage(plugin, app));
    EXPECT_EQ(readAll(app), QByteArray("new page"));
}

// Replacing a page means changing entries in its folder, so taking write permission from the
// folder alone is enough to make the move fail, though both files stay writable.
TEST(QVClipwellLoadTasks, FailedHelpMoveKeepsBothPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plugin = dir.filePath(QStringLiteral("plugin.html"));
    const QString helpDir = dir.filePath(QStringLiteral("Quorvel Help"));
    QDir(dir.path()).mkpath(QStringLiteral("Quorvel Help"));
    const QString app = helpDir + QStringLiteral("/QVDVideos.html");
    ASSERT_TRUE(writeFile(plugin, "new page"));
    ASSERT_TRUE(writeFile(app, "old page"));
    // An installed application's folder the user cannot write to.
    ASSERT_TRUE(QFile::setPermissions(helpDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    if (QFileInfo(helpDir).isWritable())
        GTEST_SKIP() << "running with rights that ignore folder permissions";

    EXPECT_FALSE(QVClipwellLoadTasks::installHelpPage(plugin, app));
    EXPECT_EQ(readAll(app), QByteArray("old page"));
    EXPECT_EQ(readAll(plugin), QByteArray("new page"));
    // The temporary directory deletes its tree when it goes out of scope, and it could not remove
    // the page from a folder without write permission.
    QFile::setPermissions(helpDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The preference is a list of maps, each holding a site's id and name. The three stages cover no
// list, a list without the site, and a list with the site twice; only the last returns true.
TEST(QVClipwellLoadTasks, RenamesOnlyTheSitesOwnEntry)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("SiteInformation");
    const QString site = QStringLiteral("http://www.clipwell.example");

    defaults.removeValue(key);
    EXPECT_FALSE(QVClipwellLoadTasks::updateSiteNameInPreferences(site, QStringLiteral("Clipwell")));
    EXPECT_FALSE(defaults.value(key).isValid()) << "no preference is made where there was none";

    const QVariantList withoutSite {
        QVariantMap { { C::kSiteId, QStringLiteral("http://a.example") }, { C::kSiteName, QStringLiteral("A") } },
    };
    defaults.setValue(key, withoutSite);
    EXPECT_FALSE(QVClipwellLoadTasks::updateSiteNameInPreferences(site, QStringLiteral("Clipwell")));
    EXPECT_EQ(defaults.value(key).toList(), withoutSite);

    const QVariantMap twin { { C::kSiteId, site }, { C::kSiteName, QStringLiteral("Second") } };
    // An unrelated entry comes first, so the site must be found by its id and not by position. The
    // extra checkboxstate value shows that renaming keeps the entry's other keys.
    defaults.setValue(key,
        QVariantList { withoutSite.first(),
            QVariantMap { { C::kSiteId, site }, { C::kSiteName, QStringLiteral("Old") },
                { QStringLiteral("checkboxstate"), true } },
            twin });
    EXPECT_TRUE(QVClipwellLoadTasks::updateSiteNameInPreferences(site, QStringLiteral("Clipwell")));
    const QVariantList after = defaults.value(key).toList();
    // This stops the test on a wrong size, because the at() calls below need all three entries to
    // exist.
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after.at(0), withoutSite.first());
    EXPECT_EQ(after.at(1).toMap().value(C::kSiteName).toString(), QStringLiteral("Clipwell"));
    EXPECT_TRUE(after.at(1).toMap().value(QStringLiteral("checkboxstate")).toBool());
    EXPECT_EQ(after.at(2), QVariant(twin)) << "only the first entry of the site is renamed";
    // The defaults object is shared, so the key is removed to keep this list out of later tests.
    defaults.removeValue(key);
}

} // namespace
