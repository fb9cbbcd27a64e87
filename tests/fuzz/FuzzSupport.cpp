/*
 * Gives a process its surroundings for fuzzing once, and supplies the helpers that cut input,
 * handle files and report failures. prepare() makes the temporary folder that gScratch names;
 * scratchDir() calls prepare() itself and freshFolder() goes through scratchDir(), so neither
 * needs an earlier call. cutIntoPieces() depends on its arguments alone, so a failing input can be
 * cut again in the same way.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "platform/UserDefaults.h"
#include "tests/support/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fuzz {

namespace {

std::string gScratch;

void removeScratch()
{
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving an exit handler would terminate the process. abort() skips exit handlers, so the
    // folder remains after fail().
    std::error_code ignored;
    if (!gScratch.empty())
        std::filesystem::remove_all(gScratch, ignored);
}

std::string makeScratch()
{
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorvel-fuzz-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    if (!made)
        fail("cannot make a private temporary folder");
    gScratch = made;
    std::atexit(removeScratch);
    return gScratch;
}

} // namespace

void prepare()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
    const std::string scratch = makeScratch();
    if (!QCoreApplication::instance()) {
        // Alone under libFuzzer: the settings, documents and runtime folders are the scratch folder's.
        const std::string home = scratch + "/home";
        ::mkdir(home.c_str(), 0700);
        qvtest::pointUserFoldersAt(home);
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        // The variable below is needed too: on Unix QCoreApplication calls setlocale itself and
        // takes the locale from the environment.
        std::setlocale(LC_ALL, "C");
        ::setenv("LC_ALL", "C", 1);
        // QCoreApplication keeps references to argc and argv, so they must outlive this call.
        static int argc = 1;
        static char name[] = "quorvel-fuzz";
        static char* argv[] = { name, nullptr };
        new QCoreApplication(argc, argv); // lives as long as the process
        // Warnings about damaged input are expected by the million here; a failure speaks through fail().
        if (!std::getenv("QUORVEL_FUZZ_VERBOSE"))
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        QLocale::setDefault(QLocale::c());
    }
    // Reached under an existing application as well, so preferences move to the scratch folder
    // there too.
    QStandardPaths::setTestModeEnabled(true);
    UserDefaults::standardUserDefaults().setStoragePathForTesting(
        QString::fromStdString(scratch) + QStringLiteral("/defaults.ini"));
}

QString scratchDir()
{
    prepare();
    return QString::fromStdString(gScratch);
}

QString freshFolder()
{
    static int counter = 0;
    QString folder = scratchDir() + QStringLiteral("/input%1").arg(++counter);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

QList<QByteArray> cutIntoPieces(const QByteArray& bytes, std::uint32_t seed, int maxPieces)
{
    // A small generator of our own: the same input is cut the same way on every machine.
    std::uint32_t state = seed * 2654435761u + 1u;
    // Xorshift never leaves state 0. One seed leads there; its draws are all 0 and the bytes come
    // back as one piece.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const int pieces = bytes.isEmpty() ? 1 : 1 + int(next() % std::uint32_t(std::max(1, maxPieces)));
    std::vector<qsizetype> cuts;
    for (int i = 1; i < pieces; ++i)
        cuts.push_back(qsizetype(next() % std::uint32_t(bytes.size() + 1)));
    // Short pieces at the start find the cuts inside a byte-order mark or a declaration.
    if (!bytes.isEmpty() && (next() & 1u))
        cuts.push_back(qsizetype(1 + next() % std::uint32_t(std::min<qsizetype>(bytes.size(), 8))));
    // mid() takes a negative length as "to the end", so unsorted cuts would repeat bytes. Ten
    // bytes cut at 7, 3 and 3 give lengths 3, 0, 4 and 3.
    std::sort(cuts.begin(), cuts.end());
    QList<QByteArray> out;
    qsizetype from = 0;
    for (const qsizetype cut : cuts) {
        out.append(bytes.mid(from, cut - from));
        from = cut;
    }
    out.append(bytes.mid(from));
    return out;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty one give the same result.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace fuzz
