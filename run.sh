#!/usr/bin/env bash
# Installs what is missing, builds the release configuration in build/ and
# runs the main program on the sample data in data/.
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BENCH=ON
cmake --build build -j "$(nproc)"
if [ -x build/bin/bndrun ] && [ -f data/scripts/demo.bnd ]; then
  exec build/bin/bndrun data/scripts/demo.bnd "$@"
fi
echo "Built into build/; the script runner is not built yet, so there is no program to start."
