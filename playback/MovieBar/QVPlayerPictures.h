#pragma once

#include <QImage>
#include <QString>

// The movie player's pictures by their file names: the transport buttons, the slider tracks and knobs, the mode
// buttons and the remote feedback pictures ("17_pause.tif" to "20_rewind.tif", and "0.tif" to "20.tif" for the
// volume), all from the image store; only the bar's step buttons and its channel-mode button, which have no
// artwork there, are drawn here.
namespace QVPlayerPictures {

inline const QString kPauseImage = QStringLiteral("pause.tif");
inline const QString kPlayImage = QStringLiteral("playButton.tif");
inline const QString kPlayerSroll = QStringLiteral("playerScroll.tif");
inline const QString kVolumeController = QStringLiteral("volumeController.tif");
inline const QString kVolumeTrack = QStringLiteral("VolumeControl_Slide.tif");
inline const QString kWindowModeImage = QStringLiteral("normalMode.tif");
inline const QString kfullScreenModeImage = QStringLiteral("fullScreenMode.tif");
inline const QString kChannelModeImage = QStringLiteral("channelMode.tif");
inline const QString kForwardImage = QStringLiteral("forwardButton.tif");
inline const QString kRewindImage = QStringLiteral("rewindButton.tif");
inline const QString kAppleRemotePause = QStringLiteral("17_pause.tif");
inline const QString kAppleRemotePlay = QStringLiteral("18_play.tif");
inline const QString kAppleRemoteForward = QStringLiteral("19_forward.tif");
inline const QString kAppleRemoteRewind = QStringLiteral("20_rewind.tif");

// Made for the sharpest screen in use (carrying its pixel ratio): draw it at its size in points.
QImage picture(const QString& name);
// The volume picture's name for level n ("%d.tif").
QString volumePictureName(int level);

} // namespace QVPlayerPictures
