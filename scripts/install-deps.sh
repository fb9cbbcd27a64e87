#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quorvel needs. Safe to run again.
set -euo pipefail

# One package a line, so that additions merge cleanly.
packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  git
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  qt6-base-dev
  qt6-base-dev-tools
  qt6-image-formats-plugins
  qt6-multimedia-dev
  qt6-svg-dev
  qt6-webengine-dev
  libqt6webenginecore6-bin
  libxml2-dev
  libsecret-1-dev
  libarchive-dev
  libssl-dev
  dbus
  ffmpeg
  xorriso
  gnome-keyring
  clang-format
  clang-tidy
  xvfb
  xauth
  imagemagick
  python3
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gstreamer1.0-libav
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  echo "install-deps: every package is already installed"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
