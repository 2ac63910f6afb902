#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a short time, each seeded from
# its kept inputs (fuzz/regressions/<name>/) and the seed files the project's
# generators write. Any finding (crash, leak, timeout, memory blow-up) fails
# the run; its input is kept under the work folder and its report printed.
#
#   fuzz/run_short.sh BUILD_DIR [SECONDS_EACH] [TARGET...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
build="${1:?usage: run_short.sh BUILD_DIR [SECONDS_EACH] [TARGET...]}"
seconds="${2:-30}"
shift $(( $# >= 2 ? 2 : 1 ))
bin="$(cd "$build" && pwd)/bin"
work="$(cd "$build" && pwd)/fuzz-short"
rm -rf "$work"
mkdir -p "$work"

# The kept inputs of a target: fuzz/regressions/<folder>.
kept_folder() {
  case "$1" in
    fuzz_chunk_reader) echo chunk ;;
    fuzz_bxe_loader) echo bxe ;;
    fuzz_scene_reader) echo scene ;;
    fuzz_tga_reader) echo tga ;;
    *) echo "${1#fuzz_}" ;;
  esac
}

# Writes the generated seeds of a target into $2.
make_seeds() {
  case "$1" in
    fuzz_chunk_reader) python3 "$here/make_chunk_seeds.py" "$2" ;;
    fuzz_net_stream) python3 "$here/make_net_seeds.py" "$2" ;;
    fuzz_scene_reader) python3 "$here/make_scene_seeds.py" "$2" ;;
    fuzz_tga_reader) python3 "$root/tests/render/tga_reference.py" write "$2" ;;
    fuzz_database_image)
      python3 "$root/tests/database/bdb_reference.py" write "$2/plain.bdb"
      python3 "$root/tests/database/bdb_reference.py" write "$2/packed.bdb" --compress ;;
    fuzz_bxe_loader) ZD_BXE_SEEDS="$2" "$bin/fuzz_bxe_loader" ;;
    fuzz_names_file) ZD_NAMES_SEEDS="$2" "$bin/fuzz_names_file" ;;
    fuzz_script_compiler | fuzz_script_lexer)
      # The test scripts that stand alone (the targets skip includes).
      grep -L include "$root"/tests/script/scripts/*.bnd | xargs -r cp -t "$2" ;;
    # The fonts' character maps, as zdtool font writes them.
    fuzz_def_reader) cp "$root"/data/fonts/*.def "$root"/data/launcher/fonts/Trebuchet*.def "$2" ;;
    fuzz_shader_text) python3 "$here/make_shader_seeds.py" "$2" ;;
    fuzz_wave_reader)
      # The engine's wave writer in several formats, and two of the race
      # sounds zdtool race-content writes.
      ZD_WAVE_SEEDS="$2" "$bin/fuzz_wave_reader"
      cp "$root"/data/Sounds/hippo/pas1.wav "$root"/data/Sounds/hippo/galop1.wav "$2" ;;
  esac > /dev/null 2>&1
}

dictionary() {
  case "$1" in
    fuzz_chunk_reader | fuzz_bxe_loader | fuzz_database_image | fuzz_names_file) echo "-dict=$here/chunk.dict" ;;
    fuzz_scene_reader) echo "-dict=$here/scene.dict" ;;
    fuzz_script_compiler | fuzz_script_lexer) echo "-dict=$here/script.dict" ;;
    fuzz_shader_text) echo "-dict=$here/shader.dict" ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$bin"/fuzz_*; do
    [ -x "$t" ] && targets+=("$(basename "$t")")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "run_short.sh: no fuzz targets in $bin" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/seeds" "$work/$target/found"
  kept="$here/regressions/$(kept_folder "$target")"
  [ -d "$kept" ] && cp "$kept"/* "$corpus"/ 2>/dev/null
  make_seeds "$target" "$work/$target/seeds"
  log="$work/$target/log.txt"
  echo "== $target: ${seconds} s from $(ls "$corpus" | wc -l) kept and $(ls "$work/$target/seeds" | wc -l) generated inputs"
  # Standard output of the target is dropped (programs under test print);
  # libFuzzer's and the sanitizers' reports stay on stderr, in the log.
  "$bin/$target" $(dictionary "$target") -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target/found/" \
      "$corpus" "$work/$target/seeds" > "$log" 2>&1
  status=$?
  if [ $status -ne 0 ]; then
    failed+=("$target")
    echo "!! $target found a fault (exit $status); input(s) in $work/$target/found:"
    ls -l "$work/$target/found"
    tail -n 60 "$log"
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "$log" | tr '\n' ' '
    echo
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (keep each input in fuzz/regressions/ once mended)" >&2
  exit 1
fi
echo "Fuzzing found nothing in ${#targets[@]} targets."
