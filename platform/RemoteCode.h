#pragma once

// The codes the remote's events carry: one bit per button, and one per button held down. Every window that answers
// the remote (the grid, the list, the source list, the players, channel mode) reads the codes here; in the item
// views plus and minus move up and down.
namespace RemoteCode {
inline constexpr int kPlus = 2;
inline constexpr int kMinus = 4;
inline constexpr int kMenu = 8;
inline constexpr int kPlay = 16;
inline constexpr int kRight = 32;
inline constexpr int kLeft = 64;
inline constexpr int kMenuHeld = 512;
inline constexpr int kPlayHeld = 1024;
inline constexpr int kRightHeld = 2048;
inline constexpr int kLeftHeld = 4096;
inline constexpr int kRemoteSwitched = 8192;
} // namespace RemoteCode
