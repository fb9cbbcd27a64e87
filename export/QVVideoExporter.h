#pragma once

#include "core/QVExternalTool.h"
#include "export/QVVideoExportFormat.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

// Writes one video in an export format with the ffmpeg program, run through the program's runner: nothing
// waits on the main thread, where its progress and end arrive (the source's length and the finished copy are
// read with ffprobe the same way). The movie is written to a hidden temporary file next to the target and
// renamed into place only when complete, never over an existing file; a failed, stalled or stopped export
// removes its temporary file, so that nothing half-written is ever left under a name that looks finished. The
// runner's watchdog stops ffmpeg when it reports nothing for a while. Main thread only.
class QVVideoExporter : public QObject {
    Q_OBJECT

public:
    enum Outcome : int { kExported = 0, kFailed = 1, kCancelled = 2 };
    static constexpr int kDefaultStallMs = 60000;
    static constexpr int kProbeTimeoutMs = 5000;

    explicit QVVideoExporter(QObject* parent = nullptr);
    // Stops a running export and removes its temporary file.
    ~QVVideoExporter() override;

    // Starts writing. Every start ends in exactly one finished(), later on the main thread; false (and no
    // finished) only while another export of this exporter runs.
    bool start(const QString& sourcePath, const QString& targetPath, const QVVideoExportFormat& format);
    // Stops the running export; finished() follows with kCancelled.
    void cancel();
    // Stops at once and waits for ffmpeg to end (at quit): the temporary file is gone on return; no finished().
    void abandon();
    bool isRunning() const { return mRunning; }

    void setStallTimeout(int ms) { mStallMs = ms; }
    QString temporaryPath() const { return mTemporaryPath; }

Q_SIGNALS:
    // The share done, 0 to 1; only when the source's length is known.
    void progressChanged(double fraction);
    // path: the file written (kExported); reason: why not, readable (kFailed).
    void finished(int outcome, const QString& path, const QString& reason);

private:
    void readProgress(const QByteArray& data);
    void encoderEnded(const QVExternalTool::RunResult& result);
    void checkWritten(const std::optional<QVExternalTool::MediaInfo>& written);
    void finishLater(int outcome, const QString& path, const QString& reason);
    QString failureReason(const QVExternalTool::RunResult& result) const;
    void removeTemporaryFile();
    void dropJobs();

    QPointer<QVExternalTool::Job> mEncoder;
    QPointer<QVExternalTool::Job> mProbe;
    int mStallMs = kDefaultStallMs;
    bool mRunning = false;
    bool mCancelled = false;
    double mDurationSeconds = 0.0; // 0 while unknown
    QString mTargetPath;
    QString mTemporaryPath;
    QByteArray mProgressLine; // an unfinished line of progress output
};
