#pragma once

#include "slideshow/QVImageLayer.h"
#include "slideshow/QVTransitionHelper.h"

#include <QList>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QVMusicPlayer;
struct QVSlideshowPlaylist;

// Who runs a slideshow view: the slideshow editor.
class QVSlideshowViewDelegate {
public:
    virtual ~QVSlideshowViewDelegate() = default;
    // True while the view is the editor's in-place preview (its end then leaves the music alone).
    virtual bool isPreview() const = 0;
    // The show has ended; called once. The delegate may remove the view, with deleteLater.
    virtual void endSlideshow() = 0;
};

// Shows photos one after another, each for its own delay, and passes from each to the next with its
// transition (1.0 s, redrawn every 1/60 s). Without looping the show ends when the transition into the last
// photo completes; with looping the last photo leads back to the first. Any key (not a lone modifier) and a
// change of size during a transition end it. Main thread.
class QVSlideshowView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTransitionTimerMs = 16; // 1/60 s

    explicit QVSlideshowView(QWidget* parent = nullptr);
    ~QVSlideshowView() override;

    // The photos in show order (not empty); shows the first.
    void setImages(const QStringList& images);
    // Per photo: the transition (0-4) into the next one. A photo without an entry is followed by the next one
    // directly; a number out of range is a direct cut too.
    void setTransitions(const QList<int>& transitions) { mTransitions = transitions; }
    // Per photo: seconds it stays before its transition. Setting them starts the show.
    void setDelays(const QList<double>& delays);
    // One delay for the current photo (and photos without an entry); restarts the display timer.
    void setDelay(float delay);
    void setLoop(bool loop) { mLoop = loop; }
    bool loop() const { return mLoop; }
    void setIsPreview(bool preview) { mIsPreview = preview; }
    bool isPreview() const { return mIsPreview; }
    // A null delegate is ignored. Not owned: the delegate outlives the view.
    void setDelegate(QVSlideshowViewDelegate* delegate);
    QVSlideshowViewDelegate* delegate() const { return mDelegate; }

    // Where the music plays (owned). Without one the show is silent.
    void setMusicPlayer(std::unique_ptr<QVMusicPlayer> player);
    // The music, looping while the view is shown; empty for none.
    void setAudioFile(const QString& path);
    QString audioFile() const { return mAudioFile; }
    QVMusicPlayer* musicPlayer() const { return mMusic.get(); }

    // Everything at once, in the order a show starts: photos, transitions, music, then the delays.
    void setPlaylist(const QVSlideshowPlaylist& playlist);

    // Ends the show: a running transition completes at once, the timers stop, the music stops (not after a
    // preview) and the delegate hears endSlideshow. Later calls do nothing.
    void end();

    // Seconds on a steady clock; tests replace it to step through transitions without waiting.
    void setClock(std::function<double()> clock) { mClock = std::move(clock); }

    int imageIndex() const { return mImageIndex; }
    bool isDoingTransition() const { return mDoingTransition; }
    bool hasEnded() const { return mEnded; }
    // The display timer's interval in ms, or -1 when it is not running.
    int displayInterval() const { return mDisplayTimer.isActive() ? mDisplayTimer.interval() : -1; }
    bool isTransitionTimerActive() const { return mTransitionTimer.isActive(); }
    // What the view draws now.
    QImage currentFrame();

    // The slide cycle's timer steps (public so that tests can drive them).
    void displayTimeout();
    void timerFired();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void nextImage();
    void beginTransitionFromTo(const QImage& from, const QImage& to);
    void endTransition();
    void startDisplayTimer(double seconds);
    double delayOfImage(int index) const;
    double secondsSinceBase() const { return mClock() - mBase; }

    QStringList mImages;
    QList<int> mTransitions;
    QList<double> mDelays;
    std::optional<QVImageLayer> mImageLayer;
    std::optional<QVImageLayer> mTargetImageLayer;
    std::unique_ptr<QVTransitionHelper> mTransition;
    bool mDoingTransition = false;
    bool mIsPreview = false;
    QTimer mTransitionTimer;
    QTimer mDisplayTimer;
    double mBase = 0.0;
    float mDelay = 0.0f;
    QVSlideshowViewDelegate* mDelegate = nullptr;
    int mImageIndex = 0;
    bool mLoop = false;
    bool mEnded = false;
    std::unique_ptr<QVMusicPlayer> mMusic;
    QString mAudioFile;
    std::function<double()> mClock;
};
