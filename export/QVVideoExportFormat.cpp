/*
 * Keeps the table of export formats and turns an entry into an ffmpeg command line. The table is
 * built once, and withTitle and offeredFor search it in its order. ffmpegArguments puts the
 * entry's codec options between input and output, because ffmpeg applies options to the file named
 * after them.
 */
#include "export/QVVideoExportFormat.h"

#include "core/QVExternalTool.h"

#include <QFileInfo>

namespace {

// libx264 needs even frame sizes.
const QString kEvenSize = QStringLiteral("scale=trunc(iw/2)*2:trunc(ih/2)*2");

// The pixel format is forced because these profiles take 8-bit 4:2:0 video, and a 10-bit source
// would otherwise make libx264 refuse. With kEvenSize a frame of 853x481 becomes 852x480.
QStringList h264(const QString& profile, const QString& scale)
{
    return { QStringLiteral("-vf"), scale, QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
        QStringLiteral("veryfast"), QStringLiteral("-profile:v"), profile, QStringLiteral("-pix_fmt"),
        QStringLiteral("yuv420p") };
}

QList<QVVideoExportFormat> makeFormats()
{
    const QStringList aac = { QStringLiteral("-c:a"), QStringLiteral("aac") };
    // In the 3GP scale the backslash keeps the comma inside min() from ending the filter. A
    // 1280x720 source gets width 352, and -2 derives an even height in proportion, 198; a 321 wide
    // source gets 320.
    return {
        { QStringLiteral("MOV"), QStringLiteral(".mov"), QStringLiteral("mov"),
            h264(QStringLiteral("high"), kEvenSize) + aac },
        { QStringLiteral("M4V"), QStringLiteral(".m4v"), QStringLiteral("ipod"),
            h264(QStringLiteral("main"), kEvenSize) + aac
                + QStringList { QStringLiteral("-movflags"), QStringLiteral("+faststart") } },
        { QStringLiteral("3GP"), QStringLiteral(".3gp"), QStringLiteral("3gp"),
            h264(QStringLiteral("baseline"), QStringLiteral("scale=trunc(min(352\\,iw)/2)*2:-2"))
                + QStringList { QStringLiteral("-level"), QStringLiteral("3.0") } + aac
                + QStringList { QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-ar"),
                    QStringLiteral("22050"), QStringLiteral("-b:a"), QStringLiteral("32k") } },
    };
}

} // namespace

const QList<QVVideoExportFormat>& QVVideoExportFormat::all()
{
    static const QList<QVVideoExportFormat> formats = makeFormats();
    return formats;
}

// The match is exact, so "mov" finds nothing where "MOV" does.
std::optional<QVVideoExportFormat> QVVideoExportFormat::withTitle(const QString& title)
{
    for (const QVVideoExportFormat& format : all()) {
        if (format.title == title)
            return format;
    }
    return std::nullopt;
}

QList<QVVideoExportFormat> QVVideoExportFormat::offeredFor(const QString& sourcePath)
{
    // "clip.mov" leaves M4V and 3GP, while "clip.mkv" gets all three. At most one format drops
    // out, so the list is never empty.
    const QString own = QFileInfo(sourcePath).suffix().toUpper();
    QList<QVVideoExportFormat> offered;
    for (const QVVideoExportFormat& format : all()) {
        if (format.title != own)
            offered.append(format);
    }
    return offered;
}

QStringList QVVideoExportFormat::ffmpegArguments(const QString& sourcePath, const QString& outputPath) const
{
    QStringList arguments { QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"),
        QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
        QStringLiteral("-n"), QStringLiteral("-i"), QVExternalTool::fileArgument(sourcePath), QStringLiteral("-map"),
        QStringLiteral("0:v:0"), QStringLiteral("-map"), QStringLiteral("0:a:0?") };
    arguments += codecArguments;
    // Naming the muxer keeps ffmpeg from choosing one by the output's name, which during an export
    // is that of a part file.
    arguments += { QStringLiteral("-f"), muxer, QVExternalTool::fileArgument(outputPath) };
    return arguments;
}
