// The schedule file: exact document, round trips, and damaged files read as well as they can be.

#include "core/QVScheduleDaemonProtocol.h"
#include "core/QVScheduleDownload.h"
#include "daemon/QVSDController.h"
#include "daemon/QVScheduleFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

// The parsed value keeps the offset written in the text, which the document's "+0200" and the
// offset checks below depend on. Text that doesn't parse gives an invalid QDateTime without any
// failure here, so the literals must be well-formed ISO dates.
QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Dates may be passed in any order: the tests below hand over unsorted lists and still expect them
// back earliest first.
QVScheduleDownload entry(const QString& key, int option, const QList<QDateTime>& dates)
{
    QVScheduleDownload made;
    made.setString(key);
    made.setDownloadOption(option);
    made.setDates(dates);
    return made;
}

// Each test gets a fixture object of its own, and so a fresh temporary folder that is removed with
// it; no test sees another's files.
class ScheduleFile : public ::testing::Test {
protected:
    // Neither parent folder exists at first, so a successful write to this path also shows that
    // the folders get created.
    QString path() const { return mDir.filePath(QStringLiteral("sub/folder/ScheduledDownload.xml")); }

    // Feeds hand-made bytes to the reader, in a folder apart from path(). Reading a damaged file
    // can move it away, so each call writes the file anew instead of counting on an earlier one.
    QList<QVScheduleDownload> readBytes(const QByteArray& bytes)
    {
        QDir().mkpath(mDir.filePath(QStringLiteral("raw")));
        const QString file = mDir.filePath(QStringLiteral("raw/ScheduledDownload.xml"));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the buffered bytes; the reader opens the file by name and could
        // otherwise find it short.
        out.close();
        return QVScheduleFile::read(file);
    }

    QTemporaryDir mDir;
};

TEST_F(ScheduleFile, WritesTheExactDocument)
{
    // The June date is given before the May one and the ampersand is raw, so the expected text
    // also pins down the sorting and the escaping. The second entry has no dates and must come out
    // as a self-closing element.
    const QList<QVScheduleDownload> entries { entry(QStringLiteral("a&b"), 8,
                                                  { at("2008-06-01T21:30:00+02:00"), at("2008-05-01T08:00:00+02:00") }),
        entry(QStringLiteral("none"), 4, {}) };
    ASSERT_TRUE(QVScheduleFile::write(entries, path())); // the folders are made on the way
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<Quorvel><XML_Version_Number Application_Version_Number=\"1.0\"/>"
                   "<Scheduled_Download_Node ScheduledDownload_Option=\"8\" "
                   "ScheduledDownload_Aggregate_Key=\"a&amp;b\" ScheduledDownload_Dates_Count=\"2\">"
                   "<ScheduledDownload_Date ScheduledDownload_Date=\"2008-05-01 08:00:00 +0200\"/>"
                   "<ScheduledDownload_Date ScheduledDownload_Date=\"2008-06-01 21:30:00 +0200\"/>"
                   "</Scheduled_Download_Node>"
                   "<Scheduled_Download_Node ScheduledDownload_Option=\"4\" "
                   "ScheduledDownload_Aggregate_Key=\"none\" ScheduledDownload_Dates_Count=\"0\"/>"
                   "</Quorvel>\n"));
}

TEST_F(ScheduleFile, RoundTripsZeroOneAndSeveralDates)
{
    // The awkward values are deliberate: a combined option (8 | 1 = 9), a null key, a key with
    // quotes, angle brackets and non-ASCII letters, a date before 1970, and offsets on both sides
    // of UTC.
    const QList<QVScheduleDownload> entries {
        entry(QStringLiteral("several"), 8 | 1,
            { at("2030-01-01T09:00:00Z"), at("2030-03-31T02:30:00+05:30"), at("2029-12-31T23:59:59-08:00") }),
        entry(QStringLiteral("one"), 32, { at("2031-01-31T10:00:00+01:00") }), entry(QStringLiteral("none"), 4, {}),
        entry(QString(), 16, { at("2030-06-01T00:00:00Z") }),
        entry(QStringLiteral("ünïcødé \"quoted\" <tag>"), 16, { at("1969-07-20T20:17:40Z") })
    };
    ASSERT_TRUE(QVScheduleFile::write(entries, path()));
    const QList<QVScheduleDownload> back = QVScheduleFile::read(path());
    EXPECT_EQ(back, entries);
    // This has to stop the test on a mismatch, because the lines below index into the list.
    ASSERT_EQ(back.size(), entries.size());
    EXPECT_TRUE(back[2].scheduledDates().isEmpty());
    EXPECT_TRUE(back[3].keyOfAggregateScheduled().isNull()); // an empty key reads as absent
    // The dates keep their own offset.
    EXPECT_EQ(back[0].scheduledDates()[0].offsetFromUtc(), -8 * 3600);
    // Order goes by instant, not by local text. In UTC the three dates are 2030-01-01 07:59:59
    // (-08:00), 2030-01-01 09:00 and 2030-03-30 21:00 (+05:30), so the one given second ends up
    // last.
    EXPECT_EQ(back[0].scheduledDates()[2].offsetFromUtc(), 5 * 3600 + 1800);

    // Rewriting replaces the whole file.
    ASSERT_TRUE(QVScheduleFile::write({}, path()));
    EXPECT_TRUE(QVScheduleFile::read(path()).isEmpty());
}

TEST_F(ScheduleFile, EachEntryKeepsItsOwnDatesWhateverTheCountSays)
{
    // The counts 3, 0 and -7 all disagree with the dates present (1, 2 and 0), and the nested
    // elements win. The unparsable date "yesterday" is dropped while its neighbours stay, the
    // unknown element between entries is skipped, and option "4.5x" reads as 4.
    const QList<QVScheduleDownload> entries = readBytes(
        "<Quorvel><XML_Version_Number Application_Version_Number=\"9.9\"/>"
        "<Scheduled_Download_Node ScheduledDownload_Option=\"8\" ScheduledDownload_Aggregate_Key=\"first\" "
        "ScheduledDownload_Dates_Count=\"3\">"
        "<ScheduledDownload_Date ScheduledDownload_Date=\"2030-01-02 09:00:00 +0000\"/></Scheduled_Download_Node>"
        "<Scheduled_Download_Node ScheduledDownload_Option=\"16\" ScheduledDownload_Aggregate_Key=\"second\" "
        "ScheduledDownload_Dates_Count=\"0\">"
        "<ScheduledDownload_Date ScheduledDownload_Date=\"2030-02-01 09:00:00 +0000\"/>"
        "<ScheduledDownload_Date ScheduledDownload_Date=\"yesterday\"/>"
        "<ScheduledDownload_Date ScheduledDownload_Date=\"2030-01-01 09:00:00 +0000\"/></Scheduled_Download_Node>"
        "<Unknown/>"
        "<Scheduled_Download_Node ScheduledDownload_Option=\"4.5x\" ScheduledDownload_Dates_Count=\"-7\"/>"
        "</Quorvel>");
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], entry(QStringLiteral("first"), 8, { at("2030-01-02T09:00:00Z") }));
    EXPECT_EQ(
        entries[1], entry(QStringLiteral("second"), 16, { at("2030-01-01T09:00:00Z"), at("2030-02-01T09:00:00Z") }));
    EXPECT_EQ(entries[2], entry(QString(), 4, {}));
}

TEST_F(ScheduleFile, DamagedFilesGiveWhatCanBeRead)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype entries;
    };
    // The root element is left open on purpose, so a case can use these bytes as they are or
    // append a cut element to them.
    const QByteArray good = "<Quorvel><Scheduled_Download_Node ScheduledDownload_Option=\"8\" "
                            "ScheduledDownload_Aggregate_Key=\"k\" ScheduledDownload_Dates_Count=\"1\">"
                            "<ScheduledDownload_Date ScheduledDownload_Date=\"2030-01-02 09:00:00 +0000\"/>"
                            "</Scheduled_Download_Node>";
    // The garbage case passes its length explicitly: it begins with a zero byte, at which a plain
    // C string would end and leave the case empty.
    const Case cases[] = {
        { "empty", QByteArray(), 0 },
        { "garbage", QByteArray("\x00\xff\xfe garbage \x01", 14), 0 },
        { "not ours", "<html><body>hello</body></html>", 0 },
        // The cut element is kept as far as it could be read: an entry without fields.
        { "truncated", good + "<Scheduled_Download_Node ScheduledDownload_Opt", 2 },
        { "unclosed", good, 1 },
        { "entity bomb", "<!DOCTYPE q [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><Quorvel>&b;</Quorvel>", 0 },
    };
    // A failing case doesn't stop the loop; the streamed name tells which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(readBytes(c.bytes).size(), c.entries) << c.name;
    EXPECT_TRUE(QVScheduleFile::read(mDir.filePath(QStringLiteral("missing.xml"))).isEmpty());
}

TEST_F(ScheduleFile, ReadsNoMoreThanTheLimitsOfACall)
{
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Quorvel>";
    QByteArray dates;
    for (int i = 0; i < QVScheduleDaemonProtocol::kMaxDatesPerEntry + 5; ++i)
        dates += "<ScheduledDownload_Date ScheduledDownload_Date=\"2050-06-01 21:30:00 +0200\"/>";
    // Only entry 0 carries the oversized date list, which keeps the document small. Its count
    // attribute says 0, so the cap has to work on the dates actually read.
    for (int i = 0; i < QVScheduleDaemonProtocol::kMaxEntries + 5; ++i)
        bytes += "<Scheduled_Download_Node ScheduledDownload_Option=\"8\" ScheduledDownload_Aggregate_Key=\"k"
            + QByteArray::number(i) + "\" ScheduledDownload_Dates_Count=\"0\">" + (i == 0 ? dates : QByteArray())
            + "</Scheduled_Download_Node>";
    bytes += "</Quorvel>";
    const QList<QVScheduleDownload> read = readBytes(bytes);
    ASSERT_EQ(read.size(), QVScheduleDaemonProtocol::kMaxEntries);
    EXPECT_EQ(read.constFirst().scheduledDates().size(), QVScheduleDaemonProtocol::kMaxDatesPerEntry);
    // Keys start at k0, so the last one kept is the limit minus one: the surplus is cut from the
    // end, not the beginning.
    EXPECT_EQ(read.constLast().keyOfAggregateScheduled(),
        QStringLiteral("k%1").arg(QVScheduleDaemonProtocol::kMaxEntries - 1));
}

TEST_F(ScheduleFile, AFailedWriteLeavesTheEarlierFileWhole)
{
    const QList<QVScheduleDownload> entries { entry(QStringLiteral("kept"), 8, { at("2030-01-02T09:00:00Z") }) };
    ASSERT_TRUE(QVScheduleFile::write(entries, path()));
    // A folder in the file's place cannot be replaced by a file.
    const QString blocked = mDir.filePath(QStringLiteral("blocked"));
    // The child makes the folder non-empty, so it can't simply be removed to make room for the
    // file.
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/child")));
    EXPECT_FALSE(QVScheduleFile::write(entries, blocked));
    EXPECT_FALSE(QVScheduleFile::write(entries, QString()));
    EXPECT_EQ(QVScheduleFile::read(path()), entries);
}

TEST_F(ScheduleFile, ADamagedFileIsKeptAsideBeforeAnythingWritesOverIt)
{
    const QList<QVScheduleDownload> entries { entry(QStringLiteral("kept"), 8, { at("2030-01-02T09:00:00Z") }) };
    ASSERT_TRUE(QVScheduleFile::write(entries, path()));
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // A whole file stays where it is.
    EXPECT_EQ(QVScheduleFile::read(path()), entries);
    // The schedule file is alone in its folder, so reading a whole file made no copy aside.
    EXPECT_EQ(
        QDir(QFileInfo(path()).absolutePath()).entryList(QDir::Files), QStringList { QVScheduleFile::fileName() });

    // The document ends in "</Quorvel>" and a newline, 11 bytes. Cutting 12 also takes the ">" of
    // the entry's end tag, yet its option, key and date come earlier and still give one entry.
    const QByteArray damaged = whole.left(whole.size() - 12);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();
    EXPECT_EQ(QVScheduleFile::read(path()).size(), 1); // what could be read
    // The read itself moved the file away, before any write took place.
    EXPECT_FALSE(QFile::exists(path()));
    ASSERT_TRUE(QVScheduleFile::write({}, path()));
    const QStringList aside = QDir(QFileInfo(path()).absolutePath())
                                  .entryList({ QStringLiteral("ScheduledDownload.xml.unreadable-*") }, QDir::Files);
    // Exactly one copy is expected, and front() below needs the list to be non-empty.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QFileInfo(path()).absolutePath() + QLatin1Char('/') + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);
}

TEST_F(ScheduleFile, ALinkAtTheFilesPlaceIsReplacedNotWrittenThrough)
{
    const QString target = mDir.filePath(QStringLiteral("precious.txt"));
    QFile precious(target);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("precious");
    precious.close();
    // Nothing has been written yet, so the link's folder must be made by hand.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path()).absolutePath()));
    ASSERT_TRUE(QFile::link(target, path()));
    const QList<QVScheduleDownload> entries { entry(QStringLiteral("k"), 8, { at("2030-01-02T09:00:00Z") }) };
    ASSERT_TRUE(QVScheduleFile::write(entries, path()));
    ASSERT_TRUE(precious.open(QIODevice::ReadOnly));
    // Writing through the link would have changed the target's content.
    EXPECT_EQ(precious.readAll(), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(QVScheduleFile::read(path()), entries);
}

// Only the path text matters here, as none of these folders is created. Names must match as whole
// components: ".Trashy" and "Trashcan" merely begin alike, and a plain "Trash" counts under
// .local/share but not directly in the home folder.
TEST(ScheduleDaemonTrash, RecognisesTrashFolders)
{
    const QString home = QDir::homePath();
    struct Case {
        QString path;
        bool inTrash;
    };
    const Case cases[] = {
        { home + QStringLiteral("/.Trash/Quorvel"), true },
        { QStringLiteral("/Volumes/Disk/.Trashes/501/Quorvel"), true },
        { QStringLiteral("/media/usb/.Trash-1000/files/Quorvel"), true },
        { home + QStringLiteral("/.local/share/Trash/files/Quorvel"), true },
        { home + QStringLiteral("/Applications/Quorvel"), false },
        { home + QStringLiteral("/Trash/Quorvel"), false },
        { home + QStringLiteral("/.Trashy/Quorvel"), false },
        { home + QStringLiteral("/.local/share/Trashcan/Quorvel"), false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVSDController::isInTrash(c.path), c.inTrash) << qPrintable(c.path);
}

} // namespace
