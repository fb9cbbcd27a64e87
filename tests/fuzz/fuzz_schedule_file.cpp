// The schedule daemon's file, whatever it holds: read leniently, and what a well-formed file gave writes and
// reads back as the same entries; each entry's repeat then moves on without harm.

#include "tests/fuzz/FuzzSupport.h"

#include "core/QVScheduleDownload.h"
#include "daemon/QVScheduleFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::prepare();
    const QString folder = fuzz::freshFolder();
    const QString path = folder + QStringLiteral("/ScheduledDownload.xml");
    fuzz::check(fuzz::writeFile(path, fuzz::bytesOf(data, size)), "write the schedule file");
    QList<QVScheduleDownload> entries = QVScheduleFile::read(path);
    // A damaged file was kept aside and read with repairs; only a whole one is held to the round trip.
    if (QFileInfo::exists(path)) {
        const QString again = folder + QStringLiteral("/again.xml");
        fuzz::check(QVScheduleFile::write(entries, again), "write the entries read");
        fuzz::check(QVScheduleFile::read(again) == entries, "the entries read do not write and read back the same");
    }
    const QDateTime now(QDate(2026, 3, 29), QTime(1, 30), QTimeZone::utc());
    const QTimeZone zone("Europe/Berlin");
    for (QVScheduleDownload& entry : entries) {
        (void)entry.dateofDownload();
        for (int turn = 0; turn < 3 && entry.anyPending(); ++turn) {
            if (!entry.reUseDate(now, zone))
                entry.removeDate();
        }
    }
    QDir(folder).removeRecursively();
    return 0;
}
