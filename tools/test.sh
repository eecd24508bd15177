#!/bin/sh
# Every check: formatting, the tests in a normal and a sanitized build,
# clang-tidy, and a short fuzz run.
set -eu
cd "$(dirname "$0")/.."

echo "== formatting"
git ls-files '*.cpp' '*.h' '*.mm' | xargs clang-format --dry-run --Werror

for preset in default sanitize; do
  echo "== tests ($preset)"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

echo "== clang-tidy"
git ls-files 'exchange/*.cpp' 'extension/*.cpp' 'platform/*.cpp' 'tools/*.cpp' |
  xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2>/dev/null

echo "== fuzzing"
fuzz/run.sh
