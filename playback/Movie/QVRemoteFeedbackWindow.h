#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;
class QWidget;

// The picture that confirms a remote button during full-screen playback: shown at full opacity for the display
// interval, then fading by 0.04 every fade interval until it is gone. The display timer keeps repeating and
// restarts the fade each time without restoring the opacity; a new picture starts over at full opacity.
// Main thread only.
class QVRemoteFeedbackWindow : public QObject {
    Q_OBJECT
public:
    static constexpr int kDisplayIntervalMs = 1000;
    static constexpr int kFadeIntervalMs = 50;
    static constexpr double kFadeStep = 0.04;

    explicit QVRemoteFeedbackWindow(QObject* parent = nullptr);
    ~QVRemoteFeedbackWindow() override;

    // Shows the picture over the window whose frame is given and starts the display timer.
    // host: the window the movie plays in, which the picture stays above.
    void showPicture(const QImage& picture, const QRect& hostFrame, const QWidget* host = nullptr);
    // The feedback window's place for a host window frame and the picture's size: centred across plus 30
    // points, half its height above the host's bottom edge.
    static QRect calculateWindowFrame(const QRect& hostFrame, const QSize& size);

    void createTimerForAppleRemote();
    void createFadeTimer();
    // One fade step; at 0 the picture goes.
    void removeAppleRemoteVisualWindow();
    // Stops both timers, takes the picture away and restores full opacity.
    void removeVisualFeedbackWindow();

    bool isShown() const;
    double alpha() const { return mAlpha; }
    QWidget* window() const;
    bool hasDisplayTimer() const { return mDisplayTimer != nullptr; }
    bool hasFadeTimer() const { return mFadeTimer != nullptr; }

private:
    QPointer<QWidget> mAppleRemoteWindow; // owned
    QLabel* mPictureView = nullptr; // child of the window
    QGraphicsOpacityEffect* mOpacity = nullptr; // the picture view's
    QTimer* mDisplayTimer = nullptr; // child
    QTimer* mFadeTimer = nullptr; // child
    double mAlpha = 1.0;
};
