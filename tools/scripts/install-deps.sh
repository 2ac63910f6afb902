#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev python3 zlib1g-dev
          libdeflate-dev  # large compressed files are deflated with it
          libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
          # what the benchmarks compare against
          libmsgpack-dev lua5.4 liblua5.4-dev
          libopenal-dev libmpg123-dev lame  # sound; lame encodes the tests' music
          libsdl2-dev  # the game's window and input
          libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0)  # OpenGL renderer (Mesa llvmpipe headless)
packages+=(libfreetype-dev fonts-liberation fonts-dejavu-core)  # zdtool's fonts from outline fonts
packages+=(libssl-dev)  # the network game's password hashes (libcrypto)
packages+=(libavformat-dev libavcodec-dev libswscale-dev libavutil-dev ffmpeg)  # video into textures; ffmpeg makes the tests' videos
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
