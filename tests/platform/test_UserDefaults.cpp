/*
 * Checks the process-wide preferences store against a real settings file: which value wins,
 * whether types survive, how typed reads convert, and what happens with several threads or another
 * writer. The store is a single shared object, so the fixture points it at a file in a new
 * temporary folder before each test and back to its default place afterwards. The tests open the
 * same file directly to see what was really written or to play the other process. The last test
 * uses the default place itself.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <thread>
#include <vector>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mPath = mDir.filePath(QStringLiteral("prefs.conf"));
        defaults().setStoragePathForTesting(mPath);
    }
    // An empty path selects the default place. This runs while the temporary folder still exists,
    // so the store has let go of the file before the folder is deleted.
    void TearDown() override { defaults().setStoragePathForTesting(QString()); }

    static UserDefaults& defaults() { return UserDefaults::standardUserDefaults(); }

    QTemporaryDir mDir;
    QString mPath;
};

} // namespace

TEST_F(UserDefaultsTest, RegisteredDefaultsLieUnderStoredValues)
{
    const QString key = QStringLiteral("DownloadLimit");
    EXPECT_FALSE(defaults().contains(key));
    EXPECT_FALSE(defaults().value(key).isValid());
    // A read looks for a stored value, then a registered one, then the caller's fallback. Nothing
    // is stored or registered yet, so the fallback 9 is returned.
    EXPECT_EQ(defaults().integerValue(key, 9), 9);

    defaults().registerDefaults({ { key, 3 }, { QStringLiteral("Name"), QStringLiteral("default") } });
    EXPECT_TRUE(defaults().contains(key));
    // The registered 3 now wins over the same fallback of 9.
    EXPECT_EQ(defaults().integerValue(key, 9), 3);
    EXPECT_EQ(defaults().stringValue(QStringLiteral("Name")), QStringLiteral("default"));

    defaults().setValue(key, 5);
    // The stored 5 covers the registered 3 without replacing it, which is why 3 returns after the
    // removal.
    EXPECT_EQ(defaults().integerValue(key), 5);
    defaults().removeValue(key);
    EXPECT_EQ(defaults().integerValue(key), 3) << "the registered value shows again";
    defaults().setValue(key, QVariant()); // an empty value removes, too
    EXPECT_EQ(defaults().integerValue(key), 3);
    // Reads the file past the store, since the store itself would answer with the registered
    // value.
    EXPECT_FALSE(QSettings(mPath, QSettings::IniFormat).contains(key)) << "registered values are never written";
}

TEST_F(UserDefaultsTest, ValuesKeepTheirTypesThroughTheFile)
{
    // A map in a list in a map, so that types are also checked below the top level. The 1 is a
    // long long because whole numbers come back as that type.
    const QVariantMap nested { { QStringLiteral("list"),
                                   QVariantList {
                                       1LL, QStringLiteral("two"), QVariantMap { { QStringLiteral("deep"), true } } } },
        { QStringLiteral("when"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()) } };
    // Stored and expected values are kept apart because an int widens on the way: 42 goes in as
    // int and comes back as long long.
    struct Case {
        const char* key;
        QVariant value;
        QVariant expected;
    };
    // The awkward cases are a key with a slash, which QSettings takes as a group, text full of
    // characters that mean something in an INI file, and text that looks like encoded data but
    // must stay text. The bytes are given with their length of 8 because they begin with a zero
    // byte, which would end a C string.
    const Case cases[] = {
        { "Text", QStringLiteral("plain"), QStringLiteral("plain") },
        { "Tricky/Text", QStringLiteral("a, b; \"c\" = d\n@at [x]"), QStringLiteral("a, b; \"c\" = d\n@at [x]") },
        { "Marker", QStringLiteral("@plist:<true/>"), QStringLiteral("@plist:<true/>") },
        { "Empty", QString(), QString() },
        { "Integer", 42, 42LL },
        { "Negative", qlonglong(-9000000000LL), qlonglong(-9000000000LL) },
        { "Real", 0.1, 0.1 },
        { "Flag", true, true },
        { "Off", false, false },
        { "Date", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()),
            QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc()) },
        { "Bytes", QByteArray("\x00\x01 bytes", 8), QByteArray("\x00\x01 bytes", 8) },
        { "List", QVariantList { QStringLiteral("a"), 2, 3.5 }, QVariantList { QStringLiteral("a"), 2LL, 3.5 } },
        { "Map", nested, nested },
        { "Size", QSize(3, 4), QSize(3, 4) }, // not a property-list type: left to QSettings
        // A date a property list cannot carry (five-digit year) is left to QSettings too, not stored empty.
        { "FarDate", QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()),
            QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()) },
    };
    for (const Case& c : cases)
        defaults().setValue(QString::fromLatin1(c.key), c.value);
    // A second store on the same file (as after a restart) reads what the first wrote.
    defaults().setStoragePathForTesting(QString());
    defaults().setStoragePathForTesting(mPath);
    defaults().synchronize();
    for (const Case& c : cases) {
        const QVariant got = defaults().value(QString::fromLatin1(c.key));
        // The type is compared by itself because QVariant counts an int and a long long of the
        // same value as equal, so the second check alone would miss a changed type.
        EXPECT_EQ(got.typeId(), c.expected.typeId()) << c.key;
        EXPECT_EQ(got, c.expected) << c.key;
    }
}

TEST_F(UserDefaultsTest, TypedHelpersConvertLikePreferencesDo)
{
    defaults().setValue(QStringLiteral("IntText"), QStringLiteral("12 items"));
    defaults().setValue(QStringLiteral("YesText"), QStringLiteral("YES"));
    defaults().setValue(QStringLiteral("Real"), 2.75);
    defaults().setValue(QStringLiteral("One"), 1);
    // Text is read by its leading digits, so "12 items" is 12.
    EXPECT_EQ(defaults().integerValue(QStringLiteral("IntText")), 12);
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("YesText")));
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("One")));
    // The same stored 2.75 is cut to 2 as an integer, kept whole as a double and written as "2.75"
    // as text.
    EXPECT_EQ(defaults().integerValue(QStringLiteral("Real")), 2);
    EXPECT_EQ(defaults().doubleValue(QStringLiteral("Real")), 2.75);
    EXPECT_EQ(defaults().stringValue(QStringLiteral("Real")), QStringLiteral("2.75"));
    EXPECT_EQ(defaults().stringValue(QStringLiteral("Missing"), QStringLiteral("fb")), QStringLiteral("fb"));
    EXPECT_TRUE(defaults().boolValue(QStringLiteral("Missing"), true));
    EXPECT_EQ(defaults().doubleValue(QStringLiteral("Missing"), 1.5), 1.5);
}

TEST_F(UserDefaultsTest, SafeFromManyThreads)
{
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i) {
                // Each thread writes its own key and reads its neighbour's, with thread 3 reading
                // T0, so reads and writes of one key overlap. What is read depends on timing and
                // is thrown away.
                defaults().setValue(QStringLiteral("T%1").arg(t), i);
                (void)defaults().integerValue(QStringLiteral("T%1").arg((t + 1) % 4));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each key has one writer, whose last round stores 49, so the result is certain once the
    // threads are joined. A lower or missing value would mean that one thread's write undid
    // another's.
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(defaults().integerValue(QStringLiteral("T%1").arg(t)), 49);
}

// Another process (the daemon, a second copy of the program) rewrites the file; each read sees the file as it is
// now, including a rewrite of the same size and a file that is gone.
TEST_F(UserDefaultsTest, ReadsSeeWhatAnotherProcessWrote)
{
    const QString key = QStringLiteral("ServerName");
    defaults().registerDefaults({ { key, QStringLiteral("registered") } });
    defaults().setValue(key, QStringLiteral("ours"));
    EXPECT_EQ(defaults().stringValue(key), QStringLiteral("ours"));

    // Plays the other process. The modification time is set by hand because two rewrites in quick
    // succession could otherwise carry the same stamp.
    const auto rewrite = [this](const QByteArray& text, const QDateTime& modified) {
        QFile file(mPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
        file.close();
        // Opened again after closing, so that the text is already on disk and writing it cannot
        // replace the time set next.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    rewrite("[General]\nServerName=theirs\n", now.addSecs(5));
    EXPECT_EQ(defaults().stringValue(key), QStringLiteral("theirs"));
    // Only the letters' case and the time, 10 instead of 5 seconds ahead, differ from the last
    // file, so a check of the size alone would miss it.
    rewrite("[General]\nServerName=THEIRS\n", now.addSecs(10)); // the same size
    EXPECT_EQ(defaults().stringValue(key), QStringLiteral("THEIRS"));
    EXPECT_TRUE(defaults().contains(key));

    ASSERT_TRUE(QFile::remove(mPath));
    // With the file gone, the stored value is gone too. The store must not answer from memory but
    // fall back to the registered value.
    EXPECT_EQ(defaults().stringValue(key), QStringLiteral("registered"));
    defaults().setValue(key, QStringLiteral("again"));
    EXPECT_EQ(QSettings(mPath, QSettings::IniFormat).value(key).toString(), QStringLiteral("again"));
    EXPECT_EQ(defaults().stringValue(key), QStringLiteral("again"));

    // Setting what the file holds writes nothing; setting ours over theirs writes it again.
    rewrite("[General]\nServerName=again\n", now.addSecs(15));
    // The time was set 15 seconds ahead, so any write would replace it with the present time and
    // show up in the next check.
    defaults().setValue(key, QStringLiteral("again"));
    EXPECT_EQ(QFileInfo(mPath).lastModified(), now.addSecs(15)) << "the file was not rewritten";
    rewrite("[General]\nServerName=other\n", now.addSecs(20));
    // The store last set this very value, but the file now says "other". The comparison has to be
    // with the file, or this call would be skipped and the other value would stay.
    defaults().setValue(key, QStringLiteral("again"));
    EXPECT_EQ(QSettings(mPath, QSettings::IniFormat).value(key).toString(), QStringLiteral("again"));
    const QVariantList columns { QStringLiteral("Name"), QStringLiteral("Rating") };
    defaults().setValue(QStringLiteral("Columns"), columns);
    {
        QFile file(mPath);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Puts a known time on the file the store has just written, so that another write can be
        // told from none.
        ASSERT_TRUE(file.setFileTime(now.addSecs(25), QFileDevice::FileModificationTime));
    }
    // A list has to be recognised as unchanged as well, not only plain text.
    defaults().setValue(QStringLiteral("Columns"), columns);
    EXPECT_EQ(QFileInfo(mPath).lastModified(), now.addSecs(25)) << "an unchanged list is not written again";
}

TEST(UserDefaultsLocation, DefaultFileIsInTheUsersConfigFolder)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // This test has no fixture, so it selects the default place itself.
    defaults.setStoragePathForTesting(QString());
    defaults.setValue(QStringLiteral("Probe"), QStringLiteral("here"));
    const QString expected = QDir::homePath() + QStringLiteral("/.config/Quorvel/Quorvel.conf");
    // Shows that the platform's configuration folder is the one under the home folder, so both
    // ways of naming the file agree.
    EXPECT_EQ(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/Quorvel/Quorvel.conf"),
        expected);
    EXPECT_TRUE(QFile::exists(expected));
    // Read directly from the expected path, which shows that the value went into this file and not
    // just that the file exists.
    EXPECT_EQ(
        QSettings(expected, QSettings::IniFormat).value(QStringLiteral("Probe")), QVariant(QStringLiteral("here")));
}
