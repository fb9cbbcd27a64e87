#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Quorvel needs. Safe to run again.
set -euo pipefail

# One package a line, so that additions merge cleanly.
# What the program links at run time. The Debian package (cpack, see cmake/QuorvelPackage.cmake) computes its
# dependencies on these from the binaries themselves, with their versions.
run_libraries=(
  libqt6core6
  libqt6gui6
  libqt6widgets6
  libqt6network6
  libqt6dbus6
  libqt6svg6
  libqt6multimedia6
  libqt6webenginecore6
  libqt6webenginewidgets6
  libxml2
  libsecret-1-0
  libglib2.0-0
  libarchive13
  libssl3
  libudev1
)
# What the program runs, loads or reads without linking it: the package declares these as they are.
run_programs=(
  libqt6webenginecore6-bin
  qt6-image-formats-plugins
  dbus
  ffmpeg
  libavformat59
  libavcodec59
  libswscale6
  libavutil57
  xorriso
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gstreamer1.0-libav
  xdg-utils
  fonts-dejavu-core
  fonts-urw-base35
)
run_packages=("${run_libraries[@]}" "${run_programs[@]}")
# What building and testing need besides.
build_packages=(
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
  qt6-multimedia-dev
  qt6-svg-dev
  qt6-webengine-dev
  libxml2-dev
  libavformat-dev
  libavcodec-dev
  libswscale-dev
  libavutil-dev
  libsecret-1-dev
  libarchive-dev
  libssl-dev
  libudev-dev
  gnome-keyring
  clang-format
  clang-tidy
  xvfb
  xauth
  openbox
  xdotool
  x11-utils
  imagemagick
  python3
  desktop-file-utils
  lintian
  appstream
)
packages=("${run_packages[@]}" "${build_packages[@]}")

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
