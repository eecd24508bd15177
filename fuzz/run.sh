#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset, and the snapshot's with
# the word-wide string scan forced, and runs each for its share of a total
# time budget. Any finding fails the script; the crashing input is left
# under build/fuzz/findings/ or build/fuzz-scalar/findings/.
#
# Usage: fuzz/run.sh [total seconds, default 60]
set -euo pipefail

budget="${1:-60}"
if ! [[ "$budget" =~ ^[0-9]+$ ]] || ((budget < 2)); then
  echo "usage: $0 [total seconds, at least 2]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

# Inputs a little beyond the deepest readable documents: 255 levels of
# nodes take about 10 KB, 512 bare containers about 1 KB; a snapshot's
# past two of the 16 KiB stretches that its UTF-8 is checked in.
declare -A max_len=([snapshot_reader_fuzzer]=40000 [snapshot_differential_fuzzer]=40000
  [json_reader_fuzzer]=4096 [move_request_reader_fuzzer]=4096)
targets=(snapshot_reader_fuzzer snapshot_differential_fuzzer json_reader_fuzzer move_request_reader_fuzzer)
# The snapshot's fuzzers once more on the word-wide string scan that targets
# without SSE2 or NEON run.
scalar_targets=(snapshot_reader_fuzzer snapshot_differential_fuzzer)
seconds=$((budget / (${#targets[@]} + ${#scalar_targets[@]})))
# libFuzzer takes 0 seconds as no limit.
((seconds > 0)) || seconds=1

cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}"
cmake --preset fuzz -B build/fuzz-scalar -DSKIFFWISE_SCALAR_SCAN=ON
cmake --build build/fuzz-scalar --target "${scalar_targets[@]}"

runs=()
for target in "${targets[@]}"; do runs+=("build/fuzz:$target"); done
for target in "${scalar_targets[@]}"; do runs+=("build/fuzz-scalar:$target"); done

for run in "${runs[@]}"; do
  dir="${run%%:*}"
  target="${run#*:}"
  corpus="$dir/corpus/$target"
  findings="$dir/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target in $dir for ${seconds}s"
  # New inputs go to the first directory, so the seeds stay untouched.
  "$dir/fuzz/$target" "$corpus" fuzz/corpus \
    -dict=fuzz/json.dict \
    -max_len="${max_len[$target]}" \
    -max_total_time="$seconds" \
    -timeout=10 \
    -verbosity=0 \
    -artifact_prefix="$findings/" \
    -print_final_stats=1
done
