#pragma once

// What every fuzz target shares, under libFuzzer and in the suite's corpus replay alike.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Called first by each target: under libFuzzer, makes what the suite's test main makes (an application object,
// a private home, the C locale, UTC, preferences in a file of their own); in the suite it only checks they are
// there. Idempotent.
void prepare();

// A private folder for this process, removed when it ends.
QString scratchDir();

// A folder of its own for one input (a new name each call), under scratchDir().
QString freshFolder();

// Ends the process with a message naming what failed, so libFuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what);
inline void check(bool condition, const char* what)
{
    if (!condition)
        fail(what);
}

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The bytes cut into pieces at places drawn from `seed`, for feeding a reader as a transfer would; the pieces
// joined give the bytes back. Pieces may be as short as one byte; `maxPieces` bounds their number.
QList<QByteArray> cutIntoPieces(const QByteArray& bytes, std::uint32_t seed, int maxPieces = 16);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

} // namespace fuzz
