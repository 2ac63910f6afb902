#!/usr/bin/env bash
# Installs what is missing, builds the release configuration's programs and
# tools in build/ (test.sh builds the tests and benchmarks) and runs the main
# program on the sample data in data/.
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BENCH=ON
cmake --build build -j "$(nproc)" --target GameZD GameZD7 ZDAutorun bndc bndrun zdtool bdbtool
# The game rewrites its settings and writes its compiled script and log in
# the folder it runs in, so it runs on a fresh working copy of the sample data
# (without an old compiled script, which it would load instead of the source).
rm -rf build/game
mkdir -p build/game
cp -r data/Database data/scripts data/game data/fonts data/menus data/msh data/Textures data/Sounds data/null.tga build/game/
cd build/game
exec ../bin/GameZD "$@"
