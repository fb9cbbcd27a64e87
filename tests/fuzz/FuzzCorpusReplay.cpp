// Replays a fuzz target's corpus through its entry function as an ordinary test, built by any compiler and
// without libFuzzer: the seeds and every input that once failed. An input that fails again ends the program
// (as under libFuzzer), and the log names it.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// QUORVEL_FUZZ_CORPUS: the target's corpus folders, separated by '|'.
QStringList corpusFiles()
{
    QStringList files;
    for (const QString& folder : QStringLiteral(QUORVEL_FUZZ_CORPUS).split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
            files.append(dir.filePath(name));
    }
    return files;
}

TEST(FuzzCorpusReplay, EveryInputRunsThroughTheTarget)
{
    const QStringList files = corpusFiles();
    ASSERT_FALSE(files.isEmpty()) << "no corpus in " << QUORVEL_FUZZ_CORPUS;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QByteArray bytes = file.readAll();
        std::printf("replaying %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        std::fflush(stdout);
        EXPECT_EQ(LLVMFuzzerTestOneInput(
                      reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())),
            0)
            << path.toStdString();
    }
}

} // namespace
