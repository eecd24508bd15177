#!/bin/sh
# Every check: formatting; the direction of the dependencies; no Linux-only
# name where a Mac compiles; the tests in the default and the sanitized
# preset and in plain Release builds with g++ and with clang++, whose
# warnings are errors here so that none creeps in; the in-process tests
# with the word-wide string scan forced, and cross-built for arm64 and run
# under qemu-user; clang-tidy; a short fuzz run, also of the word-wide scan;
# the Debian packages; and the Nautilus module in the real GNOME Files on a
# headless display.
# Each stage's output goes to its log under build/logs/; a failing stage's
# tail is shown, and the script fails once every stage has run.
set -eu
cd "$(dirname "$0")/.."
logs=build/logs
mkdir -p "$logs"
failed=""

# stage NAME COMMAND...: runs COMMAND with its output in NAME's log.
stage() {
  name=$1
  shift
  log=$logs/$name.log
  if "$@" >"$log" 2>&1; then
    # The test stages' count of tests, a skipped stage's reason, the others' nothing.
    if skipped=$(grep -E '^skipped' "$log"); then
      printf '%-16s %s\n' "$name" "$skipped"
    else
      printf '%-16s ok  %s\n' "$name" "$(grep -E 'tests? passed|^\[  PASSED  \]' "$log" | tail -n 1)"
    fi
  else
    printf '%-16s FAILED, the end of %s:\n' "$name" "$log"
    tail -n 80 "$log" | sed 's/^/  | /'
    failed="$failed $name"
  fi
}

formatting() {
  git ls-files '*.cpp' '*.h' '*.mm' | xargs clang-format --dry-run --Werror
}

# ctest ARGUMENTS...: when tests fail, runs them again with their output at
# the end of the log, where the failure report shows it.
run_tests() {
  ctest "$@" && return
  ctest "$@" --rerun-failed --output-on-failure
  return 1
}

# The tests run with a TMPDIR of their own, which they must leave empty:
# short, for the sockets some make there, and open to the unprivileged
# children of others, as /tmp is.
preset() {
  tmp=$(mktemp -d) && chmod 1777 "$tmp" || return 1
  if cmake --preset "$1" && cmake --build --preset "$1" && TMPDIR=$tmp run_tests --preset "$1"; then
    left=$(ls -A "$tmp")
    rm -rf "$tmp"
    [ -z "$left" ] && return
    echo "the tests left in TMPDIR:"
    echo "$left"
  else
    rm -rf "$tmp"
  fi
  return 1
}

# What a packager builds, but with warnings as errors; plain_release NAME
# COMPILER [CMAKE ARGUMENTS...]. Ninja prints a failed command's output in
# one piece.
plain_release() {
  dir=build/release-$1
  compiler=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON "$@" &&
    cmake --build "$dir" && run_tests --test-dir "$dir" --parallel 4
}

# Debian's hardening flags, as its packages are built with: _FORTIFY_SOURCE
# warns of results left unused that a plain build lets pass.
hardened_release() {
  linking=$(dpkg-buildflags --get LDFLAGS)
  plain_release gcc g++ "-DCMAKE_CXX_FLAGS=$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$linking" "-DCMAKE_SHARED_LINKER_FLAGS=$linking" "-DCMAKE_MODULE_LINKER_FLAGS=$linking"
}

# The word-wide string scan of targets without SSE2 or NEON, forced: the
# in-process tests, the reader's tables and the oracle's corpus among them.
# Optimised as a release is and under UBSan, which reports the undefined
# behaviour that an optimiser folds away (g++ then takes members that the
# sanitizer's checks stand between for uninitialized: not a fault here).
scalar_scan() {
  dir=build/scalar-scan
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DCMAKE_CXX_FLAGS="-fsanitize=undefined -fno-sanitize-recover=all -Wno-maybe-uninitialized" \
    -DSKIFFWISE_SCALAR_SCAN=ON -DSKIFFWISE_BENCHMARKS=OFF &&
    cmake --build "$dir" --target skiffwise_tests && "$dir/tests/skiffwise_tests" --gtest_brief=1
}

# Reads build/default's compilation database, which has no file of macOS.
clang_tidy() {
  git ls-files 'exchange/*.cpp' 'extension/*.cpp' 'platform/*.cpp' 'frontends/*.cpp' 'host/*.cpp' 'tools/*.cpp' |
    grep -v '^platform/macos/' |
    xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet
}

# The Debian packages as a packager makes them, with the three commands
# from a clone of what is committed: lintian has nothing to say of them
# (errors or warnings), and unpacked into a throw-away root the packaged
# tool runs and its doctor recognises the packaged module.
packages() {
  work=build/packages
  rm -rf "$work"
  mkdir -p "$work/root" "$work/home"
  git clone --quiet . "$work/source" &&
    (cd "$work/source" && cmake --preset release && cmake --build --preset release && cpack --preset deb) &&
    mkdir -p "$work/tmp" &&
    TMPDIR="$PWD/$work/tmp" lintian --fail-on error,warning "$work"/source/build/release/*.deb || return 1
  for deb in "$work"/source/build/release/*.deb; do dpkg-deb -x "$deb" "$work/root" || return 1; done
  host=$work/root/usr/bin/skiffwise-host
  module=$(find "$work/root" -name libskiffwise-nautilus.so)
  "$host" --version &&
    "$host" --home "$PWD/$work/home" publish samples/menu-snapshot.json &&
    "$host" --home "$PWD/$work/home" doctor --nautilus-extensions "$(dirname "$module")"
}

stage formatting formatting
stage dependencies tools/check-dependencies.sh
stage portability tools/check-portability.sh
stage default preset default
stage sanitize preset sanitize
stage release-gcc hardened_release
stage release-clang plain_release clang clang++
stage scalar-scan scalar_scan
stage aarch64 preset aarch64
stage clang-tidy clang_tidy
stage fuzzing fuzz/run.sh
stage packages packages
# The module as the package installs it, where the packages were made.
packaged_module=$(find build/packages/root -name libskiffwise-nautilus.so 2>/dev/null | head -n 1)
stage nautilus tools/nautilus-stage.sh build/default ${packaged_module:+"$packaged_module"}

if [ -n "$failed" ]; then
  echo "failed:$failed (logs in $logs/)"
  exit 1
fi
echo "all passed (logs in $logs/)"
