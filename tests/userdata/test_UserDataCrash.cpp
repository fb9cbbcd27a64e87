// A save killed at any moment loses no completed save: a writer process saves a changing library in a loop,
// alternating the two files, and is killed after a chosen save; the folder then loads the library of that save or
// a later one, whole. The states a kill can leave (a leftover temporary file, a missing or cut-short file) are
// built on purpose in test_UserDataFile; these few real kills show that the atomic path is really taken.

#include "tests/userdata/UserDataTestKit.h"

#include "core/QVSaveDataConversion.h"
#include "core/QVUserDataFile.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "support/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace qvtest;

constexpr int kRounds = 6;
constexpr int kItems = 200;

// The highest N of the "saved N" lines in the text.
int lastSave(const QByteArray& output)
{
    int last = 0;
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("saved "))
            last = std::max(last, line.mid(6).toInt());
    }
    return last;
}

TEST(UserDataCrashTest, AKilledWriterLosesNoCompletedSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));

    Snapshot expected;
    {
        const UserDataRegistry reference = makeUserDataRegistry(dir.path() + QStringLiteral("/reference"));
        buildPlainLibrary(*reference.registry, kItems);
        // The file lacks them; the load makes them the same way.
        reference.registry->install();
        reference.registry->createMissingPredefinedAggregates();
        expected = snapshot(*reference.registry);
        expected.erase("Aggregate2/name");
        reference.registry->waitForThumbnailPasses();
        reference.registry->uninstall();
    }

    int unreadable = 0;
    const auto token = NotificationCenter::defaultCenter().addObserver(
        kQVUserDataFileUnreadableNotification, {}, [&unreadable](const QVNotification&) { ++unreadable; });
    // A fixed seed: a failure can be replayed.
    QRandomGenerator random(20260316);
    for (int round = 0; round < kRounds; ++round) {
        // A folder of its own: every round starts as a first run.
        const QString folder = dir.path() + QStringLiteral("/round%1").arg(round);
        const int killAfter = 2 + int(random.bounded(3)); // both files written at least once
        QProcess writer;
        writer.start(QStringLiteral(QUORVEL_CRASH_WRITER), { folder, QString::number(kItems) });
        ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
        QByteArray output;
        while (lastSave(output) < killAfter) {
            ASSERT_TRUE(writer.waitForReadyRead(120000)) << "round " << round;
            output += writer.readAllStandardOutput();
        }
        writer.kill(); // in the middle of the next save, or between two
        ASSERT_TRUE(writer.waitForFinished(30000));
        output += writer.readAllStandardOutput();
        const int completed = lastSave(output);

        const UserDataRegistry loaded = makeUserDataRegistry(folder);
        loaded.registry->install();
        QVSaveDataConversion adapter;
        loaded.registry->deserializeWithObject(adapter);
        Snapshot actual = snapshot(*loaded.registry);
        const QString name = QString::fromStdString(actual["Aggregate2/name"]);
        actual.erase("Aggregate2/name");
        EXPECT_TRUE(name.startsWith(QStringLiteral("save "))) << name.toStdString();
        EXPECT_GE(QStringView(name).mid(5).toInt(), completed) << "round " << round << ": a completed save was lost";
        EXPECT_EQ(describeDifferences(expected, actual).substr(0, 2000), "") << "round " << round;
        EXPECT_EQ(unreadable, 0) << "round " << round;
        loaded.registry->waitForThumbnailPasses();
        loaded.registry->uninstall();
        // The load removed any temporary file the kill left.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({ QStringLiteral(".~Save.xml"), QStringLiteral("Save.xml") }))
            << "round " << round;
        if (HasFailure())
            break;
    }
    NotificationCenter::defaultCenter().removeObserver(token);
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

TEST(UserDataCrashTest, AStartKilledWhileItReadsTheLibraryKeepsThatFileAsideNextTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standardUserDefaults().setStoragePathForTesting(dir.path() + QStringLiteral("/defaults.ini"));
    const QString folder = dir.path() + QStringLiteral("/library");
    const QString note = folder + QLatin1Char('/') + QVUserDataFile::kLoadingNoteFileName;

    // Both files written, large enough that reading one takes a while.
    QProcess writer;
    writer.start(QStringLiteral(QUORVEL_CRASH_WRITER), { folder, QStringLiteral("10000") });
    ASSERT_TRUE(writer.waitForStarted()) << writer.errorString().toStdString();
    QByteArray output;
    while (lastSave(output) < 2) {
        ASSERT_TRUE(writer.waitForReadyRead(120000));
        output += writer.readAllStandardOutput();
    }
    writer.kill();
    ASSERT_TRUE(writer.waitForFinished(30000));
    output += writer.readAllStandardOutput();
    // The last save is the more recent file, which a start reads first; the other holds the save before it.
    const int last = lastSave(output);
    const QString recent = folder + (last % 2 == 0 ? QStringLiteral("/.~Save.xml") : QStringLiteral("/Save.xml"));
    const QString other = folder + (last % 2 == 0 ? QStringLiteral("/Save.xml") : QStringLiteral("/.~Save.xml"));
    const QByteArray suspectBytes = [&recent] {
        QFile file(recent);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(suspectBytes.isEmpty());

    // A start killed while it reads the more recent file. The read takes about a second; on a machine busy enough
    // to let it end before the kill lands, the start is simply made again (a whole read leaves the files as they
    // were and takes its note away).
    const auto readingRecent = [&note, &recent] {
        QFile file(note);
        return file.open(QIODevice::ReadOnly) && QString::fromUtf8(file.readAll()) == recent;
    };
    bool killedInside = false;
    for (int attempt = 0; attempt < 10 && !killedInside; ++attempt) {
        QProcess start;
        start.start(QStringLiteral(QUORVEL_CRASH_WRITER), { QStringLiteral("--load"), folder });
        ASSERT_TRUE(start.waitForStarted());
        ASSERT_TRUE(qvtest::waitUntil(readingRecent, std::chrono::seconds(60)));
        start.kill();
        ASSERT_TRUE(start.waitForFinished(30000));
        // Inside the read, the note is still there (a finished read takes it away, printed or not).
        killedInside = QFileInfo::exists(note) && !start.readAllStandardOutput().contains("loaded");
    }
    ASSERT_TRUE(killedInside) << "every start ended its read before it was killed";

    // The next start keeps that file aside, whole, and loads the other.
    QList<QVNotification> unreadable;
    const auto token = NotificationCenter::defaultCenter().addObserver(kQVUserDataFileUnreadableNotification, {},
        [&unreadable](const QVNotification& notification) { unreadable.append(notification); });
    const UserDataRegistry loaded = makeUserDataRegistry(folder);
    loaded.registry->install();
    QVSaveDataConversion adapter;
    loaded.registry->deserializeWithObject(adapter);
    NotificationCenter::defaultCenter().removeObserver(token);
    const auto collection = loaded.registry->aggregateForKey(QStringLiteral("Aggregate2"));
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->aggregateName(), QStringLiteral("save %1").arg(last - 1));
    EXPECT_EQ(loaded.store->loadedFilePath(), other);
    ASSERT_EQ(unreadable.size(), 1);
    EXPECT_EQ(unreadable.first().userInfo.value(kUserDataFilePathKey).toString(), recent);
    const QString keptAside = unreadable.first().userInfo.value(kUserDataMovedAsidePathKey).toString();
    QFile kept(keptAside);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << keptAside.toStdString();
    EXPECT_EQ(kept.readAll(), suspectBytes);
    EXPECT_FALSE(QFileInfo::exists(recent));
    EXPECT_FALSE(QFileInfo::exists(note));
    loaded.registry->waitForThumbnailPasses();
    loaded.registry->uninstall();
    UserDefaults::standardUserDefaults().setStoragePathForTesting(QString());
}

} // namespace
