#!/usr/bin/env bash
# Installs what is missing, builds every library and test with the sanitizers
# in build-asan/ and runs all tests; builds the release configuration (in
# build/, as run.sh makes it) and checks its compiler; then builds the fuzz
# targets with clang in build-fuzz/ and runs each for a short time
# (ZD_FUZZ_SECONDS, 30 by default) from its kept inputs. A compiler warning
# in the sanitizer or the release build, a failed test or a fuzz finding
# fails the script.
set -euo pipefail
cd "$(dirname "$0")"
tools/scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZD_SANITIZE=ON -DZD_WERROR=ON \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g"
cmake --build build-asan -j "$jobs"
# intercept_tls_get_addr=0: LeakSanitizer otherwise reads the dynamic thread-local
# ranges it records from __tls_get_addr, and a heap block that lands on one
# of them by chance (the GL driver's threads load their TLS dynamically) makes
# its tracer fault at exit ("Tracer caught signal 11") after a clean run.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build-asan --output-on-failure -j "$jobs"

# The release build (in build/, as run.sh makes it) builds without a
# warning too: its optimiser sees more than the sanitizer build's. Its
# compiler, statically linked as it ships, passes the compiler's checks.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZD_BENCH=ON -DZD_WERROR=ON
cmake --build build -j "$jobs"
python3 tests/script/check_bndc.py build/bin/bndc
python3 tests/script/compile_all_scripts.py build/bin/bndc tests data/scripts=data

CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZD_FUZZ=ON -DZD_TESTS=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g"
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
unset ASAN_OPTIONS UBSAN_OPTIONS
fuzz/run_short.sh build-fuzz "${ZD_FUZZ_SECONDS:-30}"
