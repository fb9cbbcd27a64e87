// The record of part files: what it lists while writes are under way, and what the start-up clean-up removes of
// what a killed run left (only part files at their recorded paths, never a finished file, a link or a folder).

#include "core/QVPartFileRecord.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

bool writeFile(const QString& path, const QByteArray& data = QByteArrayLiteral("data"))
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

TEST(PartFileRecordTest, PartFileNamesAreHiddenBesideTheFinishedFile)
{
    for (const bool keepExtension : { false, true }) {
        SCOPED_TRACE(keepExtension);
        const QString part = QVPartFileRecord::partFilePath(QStringLiteral("/movies/show.mov"), keepExtension);
        const QFileInfo info(part);
        EXPECT_EQ(info.absolutePath(), QStringLiteral("/movies"));
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral(".show.mov."))) << part.toStdString();
        EXPECT_TRUE(info.fileName().endsWith(keepExtension ? QStringLiteral(".part.mov") : QStringLiteral(".part")))
            << part.toStdString();
        EXPECT_TRUE(QVPartFileRecord::isPartFileName(info.fileName()));
        EXPECT_NE(part, QVPartFileRecord::partFilePath(QStringLiteral("/movies/show.mov"), keepExtension));
    }
    struct Name {
        const char* name;
        bool part;
    };
    const Name names[] = {
        { ".show.mov.k3j2.part", true },
        { ".quorvel-transfer-1b2c.part", true },
        { ".clip.mp4.k3j2.part.mp4", true },
        { "show.mov", false },
        { "show.mov.part", false },
        { ".part", false },
        { ".show.mov", false },
        { ".show.part.toolongextension", false },
    };
    for (const Name& n : names)
        EXPECT_EQ(QVPartFileRecord::isPartFileName(QString::fromLatin1(n.name)), n.part) << n.name;
}

TEST(PartFileRecordTest, TheRecordListsTheWritesUnderWayAndGoesWithTheLast)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString recordPath = dir.filePath(QVPartFileRecord::kRecordFileName);
    const QString first = dir.filePath(QStringLiteral(".a.mov.1.part"));
    const QString second = dir.filePath(QStringLiteral(".b.mov.2.part"));
    QVPartFileRecord record(recordPath);

    record.add(first);
    record.add(second);
    // Another run (the next start) reads what this one wrote.
    EXPECT_EQ(QVPartFileRecord(recordPath).entries(), QStringList({ first, second }));
    record.remove(first);
    EXPECT_EQ(QVPartFileRecord(recordPath).entries(), QStringList { second });
    record.remove(second);
    EXPECT_FALSE(QFileInfo::exists(recordPath));
}

TEST(PartFileRecordTest, TheStartRemovesOnlyLeftoverPartFilesAtTheirRecordedPaths)
{
    enum class Kind { File, Link, Folder, Nothing };
    struct Case {
        const char* name;
        const char* entry; // the name the record lists, in the folder
        Kind kind; // what is at that path at the next start
        bool kept;
    };
    const Case cases[] = {
        { "a part file", ".show.mov.k3j2.part", Kind::File, false },
        { "a transfer's part file", ".quorvel-transfer-1b2c.part", Kind::File, false },
        { "a conversion's part file", ".clip.mp4.k3j2.part.mp4", Kind::File, false },
        { "a finished file", "show.mov", Kind::File, true },
        { "a link at the path", ".link.mov.k3j2.part", Kind::Link, true },
        { "a folder at the path", ".folder.mov.k3j2.part", Kind::Folder, true },
        { "nothing at the path", ".gone.mov.k3j2.part", Kind::Nothing, false },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("movies"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString recordPath = dir.filePath(QVPartFileRecord::kRecordFileName);
    const QString linkTarget = folder + QStringLiteral("/target.mov");
    ASSERT_TRUE(writeFile(linkTarget));
    // Not recorded: not the record's to remove.
    const QString unrecorded = folder + QStringLiteral("/.other.mov.zz.part");
    ASSERT_TRUE(writeFile(unrecorded));
    const auto pathOf = [&](const Case& c) { return folder + QLatin1Char('/') + QString::fromLatin1(c.entry); };
    {
        QVPartFileRecord killedRun(recordPath);
        for (const Case& c : cases) {
            killedRun.add(pathOf(c));
            bool made = true;
            if (c.kind == Kind::File)
                made = writeFile(pathOf(c));
            else if (c.kind == Kind::Link)
                made = QFile::link(linkTarget, pathOf(c));
            else if (c.kind == Kind::Folder)
                made = QDir().mkpath(pathOf(c));
            ASSERT_TRUE(made) << c.name;
        }
    } // the run ends without removing its entries, as a kill does

    QVPartFileRecord nextStart(recordPath);
    // This run's own write, begun before the clean-up, is not a leftover.
    const QString ownPart = folder + QStringLiteral("/.own.mov.k3j2.part");
    ASSERT_TRUE(writeFile(ownPart));
    nextStart.add(ownPart);
    EXPECT_EQ(nextStart.removeLeftoverPartFiles(), 3);

    for (const Case& c : cases) {
        const QFileInfo entry(pathOf(c));
        EXPECT_EQ(entry.exists() || entry.isSymLink(), c.kept) << c.name;
    }
    EXPECT_TRUE(QFileInfo::exists(linkTarget));
    EXPECT_TRUE(QFileInfo::exists(unrecorded));
    EXPECT_TRUE(QFileInfo::exists(ownPart));
    // Only this run's write is left in the record.
    EXPECT_EQ(QVPartFileRecord(recordPath).entries(), QStringList { ownPart });
    nextStart.remove(ownPart);
    EXPECT_FALSE(QFileInfo::exists(recordPath));
}

} // namespace
