#!/usr/bin/env bash
# Builds the libFuzzer targets with the fuzz preset and runs each for its
# share of a total time budget. Any finding fails the script; the crashing
# input is left under build/fuzz/findings/.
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
# nodes take about 10 KB, 512 bare containers about 1 KB.
declare -A max_len=([snapshot_reader_fuzzer]=16384 [snapshot_differential_fuzzer]=16384
  [json_reader_fuzzer]=4096 [move_request_reader_fuzzer]=4096)
targets=(snapshot_reader_fuzzer snapshot_differential_fuzzer json_reader_fuzzer move_request_reader_fuzzer)
seconds=$((budget / ${#targets[@]}))

cmake --preset fuzz
cmake --build --preset fuzz --target "${targets[@]}"

for target in "${targets[@]}"; do
  corpus="build/fuzz/corpus/$target"
  findings="build/fuzz/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== $target for ${seconds}s"
  # New inputs go to the first directory, so the seeds stay untouched.
  "build/fuzz/fuzz/$target" "$corpus" fuzz/corpus \
    -dict=fuzz/json.dict \
    -max_len="${max_len[$target]}" \
    -max_total_time="$seconds" \
    -timeout=10 \
    -verbosity=0 \
    -artifact_prefix="$findings/" \
    -print_final_stats=1
done
