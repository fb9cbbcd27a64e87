#pragma once

// Media files made for a test from ffmpeg's built-in test sources, in the test's own temporary folder.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testmedia {

// Runs ffmpeg quietly with the given arguments, overwriting the output; answers whether it succeeded and
// leaves ffmpeg's complaint in *error otherwise.
inline bool ffmpeg(const QStringList& arguments, QString* error = nullptr)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QStringList all = { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
        QStringLiteral("-nostdin"), QStringLiteral("-y") };
    all += arguments;
    process.start(QStringLiteral("/usr/bin/ffmpeg"), all);
    const bool ok
        = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(process.readAllStandardError()) + process.errorString();
    return ok;
}

// A video of `seconds` made from the named lavfi source ("testsrc", "smptebars", ...).
inline bool makeVideo(const QString& path, double seconds, const QStringList& encoding,
    const QString& source = QStringLiteral("testsrc=size=160x120:rate=12"), QString* error = nullptr)
{
    QStringList args = { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
        QStringLiteral("-t"), QString::number(seconds, 'f', 3) };
    args += encoding;
    args << path;
    return ffmpeg(args, error);
}

// FLV (Sorenson H.263 video and MP3 sound), as video sites served them.
inline bool makeFlv(const QString& path, double seconds = 2.0, QString* error = nullptr)
{
    QStringList args = { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=160x120:rate=12"), QStringLiteral("-f"), QStringLiteral("lavfi"),
        QStringLiteral("-i"), QStringLiteral("sine=frequency=440:sample_rate=22050"), QStringLiteral("-t"),
        QString::number(seconds, 'f', 3), QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-c:a"),
        QStringLiteral("libmp3lame"), QStringLiteral("-f"), QStringLiteral("flv"), path };
    return ffmpeg(args, error);
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Seeded noise: not an image, not a video.
inline QByteArray noise(int size, unsigned seed = 7)
{
    QByteArray bytes(size, Qt::Uninitialized);
    unsigned state = seed;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

} // namespace testmedia
