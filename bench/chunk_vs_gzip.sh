#!/usr/bin/env bash
# Runs the chunk benchmarks and times gzip -6 and gunzip on the same bytes.
#   bench/chunk_vs_gzip.sh [build folder configured with -DZD_BENCH=ON]
set -euo pipefail
build=${1:-build-bench}
bin="$build/bin/bench_core"
[ -x "$bin" ] || { echo "build $bin first: cmake --build $build --target bench_core" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --write-sample="$work/sample.bin"
size=$(stat -c %s "$work/sample.bin")

# Best of five runs, in MB/s of the uncompressed bytes.
rate() {
  local best=0 start end ns
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
    ns=$((end - start))
    if [ "$best" -eq 0 ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
  done
  awk -v b="$size" -v ns="$best" 'BEGIN { printf "%.1f MB/s", b / (ns / 1e9) / 1e6 }'
}
gzip -6 -c "$work/sample.bin" > "$work/sample.gz"
echo "sample: $size bytes, gzip -6 gives $(stat -c %s "$work/sample.gz") bytes"
echo "gzip -6: $(rate gzip -6 -c "$work/sample.bin")"
echo "gunzip:  $(rate gunzip -c "$work/sample.gz")"
"$bin" --benchmark_counters_tabular=true
