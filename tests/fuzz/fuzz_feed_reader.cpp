// The feed reader reads the same bytes the same way whether they come whole or in pieces: the answer, the
// error text and the events (but for the text after the last markup of a document that breaks off) agree,
// also when the handler stops the reading part-way.

#include "tests/fuzz/FuzzFeedEvents.h"
#include "tests/fuzz/FuzzSupport.h"

#include "platform/XmlEventReader.h"

#include <cstdint>
#include <cstdio>

namespace {

std::uint32_t fingerprint(const QByteArray& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ std::uint8_t(c)) * 16777619u;
    return hash;
}

void report(const QByteArray& bytes, const QList<QByteArray>& pieces, const QString& whole, const QString& cut)
{
    std::fprintf(stderr, "input of %lld bytes in %lld pieces:", static_cast<long long>(bytes.size()),
        static_cast<long long>(pieces.size()));
    for (const QByteArray& piece : pieces)
        std::fprintf(stderr, " %lld", static_cast<long long>(piece.size()));
    std::fprintf(stderr, "\nwhole:\n%s\npieces:\n%s\n", qPrintable(whole), qPrintable(cut));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const std::uint32_t seed = fingerprint(bytes);
    const int stopAfter = (seed & 3u) == 0 ? int(1 + (seed >> 2) % 40) : 0;

    fuzz::RecordedEvents whole(stopAfter);
    QString wholeError;
    const bool wholeRead = XmlEventReader::read(bytes, whole, &wholeError);

    const QList<QByteArray> pieces = fuzz::cutIntoPieces(bytes, seed);
    fuzz::RecordedEvents cut(stopAfter);
    QString cutError;
    bool cutRead = false;
    {
        // Every piece is fed, as a transfer goes on arriving after the reading ended; once ended, it stays so.
        XmlEventReader reader(cut);
        bool reading = true;
        for (const QByteArray& piece : pieces) {
            const bool more = reader.feed(piece);
            fuzz::check(reading || !more, "the reading went on after it ended");
            reading = more;
        }
        cutRead = reader.finish(&cutError);
    }

    const QString wholeText = QStringLiteral("%1 %2\n").arg(wholeRead).arg(wholeError)
        + (wholeRead ? whole.log() : whole.logToLastMarkup());
    const QString cutText
        = QStringLiteral("%1 %2\n").arg(cutRead).arg(cutError) + (cutRead ? cut.log() : cut.logToLastMarkup());
    if (wholeText != cutText) {
        report(bytes, pieces, wholeText, cutText);
        fuzz::fail("the feed reader read the pieces otherwise than the whole");
    }
    return 0;
}
