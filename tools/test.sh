#!/bin/sh
# Every check: formatting, the tests in a normal and a sanitized build, and a
# short fuzz run.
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

echo "== fuzzing"
fuzz/run.sh
