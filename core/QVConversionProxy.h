#pragma once

#include "core/QVExternalTool.h"
#include "core/contract/QVConversionDelegate.h"
#include "core/contract/QVRequestInfo.h"
#include "core/contract/QVRequestProtocol.h"

#include <QString>

#include <atomic>
#include <memory>

// Runs one conversion request (type 5) on a conversion worker: decides whether the downloaded file needs
// converting and, when it does, runs the encoder (ffmpeg) as a child process with the argument list
// "-i", source, output, "-v", "0", then tells its QVConversionDelegate how it ended. A conversion whose output
// stops growing for the stall time is ended and reported as failed; the downloaded original is never touched.
// The output is a hidden part file beside the chosen name (listed in the QVPartFileRecord while it exists), renamed
// to that name only when the encoder has succeeded.
//
// Threads: setRequestInfo runs on the builder's thread before the request is queued; executeRequest,
// unexecuteRequest and the process callbacks run on the worker thread that executes the request (the process
// object lives there, so its signals arrive on that worker's event loop); progressOfTheRequest is read from
// any thread. Always made with std::make_shared (the process callbacks hold the proxy weakly).
class QVConversionProxy : public QVRequestProtocol, public std::enable_shared_from_this<QVConversionProxy> {
public:
    QVConversionProxy() = default;
    ~QVConversionProxy() override;
    QVConversionProxy(const QVConversionProxy&) = delete;
    QVConversionProxy& operator=(const QVConversionProxy&) = delete;

    // Takes "MediaSourcePath", "MediaDestPath" (its extension dropped), "MediaQuality" and the conversion
    // delegate.
    void setRequestInfo(const QVRequestInfoPtr& info);

    // True when the source's extension is exactly "flv" or it has none.
    bool isConversionRequired() const;

    void executeRequest() override;
    // Stops the encoder (terminate, then kill after a grace period); the conversion then ends as failed.
    void unexecuteRequest() override;
    double progressOfTheRequest() override { return mProgress.load(); }

    // Chooses a free output name "<dest>.<ext>", else "<folder>/<base><N>.<ext>" with the program-wide
    // counter N (starts at 1, one step per use, never reset). Called by executeRequest.
    void createOutputFilePath();

    // Status 0: didConversionEndAtPath with the result; any other: didConversionErrorOccured with
    // "Cannot Convert". Progress becomes 1.0 afterwards.
    void informConversionCompletionWithStatus(int status);

    QString sourcePath() const { return mSourcePath; }
    QString destPath() const { return mDestPath; }
    int conversionQuality() const { return mConversionQuality; }

    // The output extension of a quality: 0, 1 "mp4"; 2, 3 "mov"; 4 "avi"; 5 "mpeg"; 6 "m4a"; others "mp4".
    static QString extensionForQuality(int quality);
    // The next value of the collision counter, without using it (for tests).
    static int peekNameCounter();

    inline static const QString kCannotConvert = QStringLiteral("Cannot Convert");
    inline static const QString kFileNameKey = QStringLiteral("kFileName");
    static constexpr int kTerminateGraceMs = 3000;
    static constexpr int kDefaultStallMs = 120000;
    // How long a conversion may make no progress (its output does not grow, the encoder says nothing).
    static void setStallMs(int ms);
    static int stallMs();

private:
    void didConversionEnd(const QVExternalTool::RunResult& result);
    void failToStart(const QString& why);
    void releaseTask();
    void removePartFile();

    QString mSourcePath;
    QString mDestPath;
    int mConversionQuality = 0;
    std::shared_ptr<QVConversionDelegate> mDelegate;
    QVExternalTool::Job* mConversionTask = nullptr; // worker thread only; lives on that thread
    std::atomic<double> mProgress { 0.0 };
    bool mReported = false; // worker thread only
    QString mPartPath; // worker thread only: the file the encoder writes, renamed to mDestPath when whole
};
