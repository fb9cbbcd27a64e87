#pragma once

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QThread;

// Turns a list of photos into a movie file: every photo a still of the slide duration in a 640 x 480 frame,
// joined by 1-second transitions of 20 frames where a transition is given (without one the photos cut), with the
// music, when given, laid under the whole movie, repeated from its start as often as needed and cut at the
// movie's end.
//
// The frames are drawn by the slideshow's own renderer and piped to ffmpeg at 20 frames a second, so a still of
// 3.0 s is 60 frames and a transition frame lasts exactly 50 ms. The movie is written to a hidden temporary file
// in the destination's folder and renamed into place only when ffmpeg has succeeded, so a failed or cancelled
// export never leaves a half movie under the chosen name (nor replaces a file that was there). The part file is
// listed in the QVPartFileRecord while it exists, so the next start removes one that a kill left.
//
// One creator serves one export. Configure it on the main thread, then createMovieAt: the work runs on a thread
// of its own; progress and finished arrive on the creator's thread. Destroying the creator cancels a running
// export and waits for its thread.
class QVSlideshowCreator : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameWidth = 640;
    static constexpr int kFrameHeight = 480;
    static constexpr int kFramesPerSecond = 20;
    static constexpr int kTransitionFrames = 20;
    static constexpr float kDefaultDelay = 3.0f;
    // ffmpeg is stopped when it takes no frame data, or does not finish the file, for this long.
    static constexpr int kDefaultWatchdogMs = 60000;

    explicit QVSlideshowCreator(QObject* parent = nullptr);
    ~QVSlideshowCreator() override;

    // The photos in show order; at least one is needed.
    void setImages(const QStringList& images) { mImages = images; }
    // Per photo: the transition (0-4) into the next photo; may be shorter than the photos or empty.
    void setTransitions(const QList<int>& transitions) { mTransitions = transitions; }
    // Per-photo delays are kept but not used: every photo lasts the slide duration.
    void setDelays(const QList<double>& delays) { mDelays = delays; }
    void setAudioFile(const QString& path) { mAudioFilePath = path; }
    // Seconds every photo is shown; taken in tenths of a second (3.0 by default).
    void setDelay(float delay) { mDelay = delay; }
    void setWatchdogMs(int ms) { mWatchdogMs = ms; }

    QStringList images() const { return mImages; }
    QList<int> transitions() const { return mTransitions; }
    QList<double> delays() const { return mDelays; }
    QString audioFile() const { return mAudioFilePath; }
    float delay() const { return mDelay; }
    QString path() const { return mPath; }

    // Frames a photo's still and the whole movie take; the movie's length is totalFrames / 20 seconds.
    static int stillFrames(float delay);
    static int totalFrames(int photoCount, const QList<int>& transitions, float delay);

    // Starts the export to `path` and returns at once. False (with finished already queued) when the export
    // cannot start: no photos, already started.
    bool createMovieAt(const QString& path);
    // Stops a running export: ffmpeg is killed, the temporary file removed, and finished reports a cancel.
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    // After each photo: (100 * i + 100) / n percent.
    void progress(int percent);
    // Once per export. ok: the movie is at the path. Otherwise errorText says why, for the user.
    void finished(bool ok, const QString& errorText);

private:
    struct Job;
    static void run(const std::shared_ptr<Job>& job, QVSlideshowCreator* creator);
    // The export itself, on the export thread: (true, "") when the movie is in place, else (false, why).
    static std::pair<bool, QString> writeMovie(const Job& job, const std::function<void(int)>& progress);

    QStringList mImages;
    QList<int> mTransitions;
    QList<double> mDelays;
    QString mPath;
    QString mAudioFilePath;
    float mDelay = kDefaultDelay;
    int mWatchdogMs = kDefaultWatchdogMs;
    std::shared_ptr<std::atomic_bool> mCancelled;
    QThread* mThread = nullptr;
};
