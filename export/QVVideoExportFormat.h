#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The file formats a downloaded video can be exported to, in the order offered, and how the ffmpeg program
// writes each: its muxer and the codec options that give a file the format's players accept.
//   "MOV" .mov  muxer mov   H.264 (high) + AAC
//   "M4V" .m4v  muxer ipod  H.264 (main) + AAC, index at the front for streaming
//   "3GP" .3gp  muxer 3gp   H.264 (baseline, at most 352 wide) + AAC mono 22.05 kHz (Debian's ffmpeg has no
//                           AMR encoder)
struct QVVideoExportFormat {
    QString title; // as offered: "MOV", "M4V", "3GP"
    QString extension; // with its dot: ".mov"
    QString muxer; // ffmpeg's -f value
    QStringList codecArguments; // ffmpeg's options for the streams

    // All formats, in the order offered.
    static const QList<QVVideoExportFormat>& all();
    static std::optional<QVVideoExportFormat> withTitle(const QString& title);
    // The formats offered for a source: all but the one whose title is the source's extension in upper case.
    static QList<QVVideoExportFormat> offeredFor(const QString& sourcePath);

    // ffmpeg's whole argument list for writing `sourcePath` to `outputPath` in this format: no questions
    // (input closed), never over an existing file, the first video and audio streams (a source without sound
    // exports without), errors only on the error channel, and progress as key=value lines on the output
    // channel.
    QStringList ffmpegArguments(const QString& sourcePath, const QString& outputPath) const;
};
