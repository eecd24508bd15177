#!/bin/sh
# The contract's host in C++, exactly as the contract gives it (its one
# cmake block and its one cpp block), built against the kit installed from
# BUILD into a prefix of its own, then run against a home with requests.
# usage: host-kit-test.sh CONTRACT BUILD CXX [CXXFLAGS]
set -eu
contract=$1
build=$2
compiler=$3
flags=${4:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# block LANGUAGE: the section's fenced blocks in LANGUAGE, one after another.
block() {
  awk -v fence="\`\`\`$1" '
    /^## / { inside = ($0 == "## A host in C++") }
    inside && $0 == "```" && copying { copying = 0; blocks++; next }
    inside && $0 == fence { copying = 1; next }
    copying { print }
    END { if (blocks != 1) { print "expected one block, found " blocks > "/dev/stderr"; exit 1 } }
  ' "$contract"
}
mkdir "$work/source"
block cmake >"$work/source/CMakeLists.txt"
block cpp >"$work/source/main.cpp"

cmake --install "$build" --prefix "$work/kit" --component dev >/dev/null
cmake -S "$work/source" -B "$work/build" -DCMAKE_PREFIX_PATH="$work/kit" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/build" >/dev/null

# Three requests written in the order c, a, b: their names do not give it.
home=$work/home
requests=$home/.local/share/Skiffwise/Requests
mkdir -p "$requests"
chmod -R 0700 "$home"
at=0
for pair in C:/c A:/a B:/b; do
  letter=${pair%%:*}
  name=0000000$at-0000-4000-8000-00000000000$letter.json
  printf '{"op":"ask","dest":"%s","sources":["/s"]}' "${pair#*:}" >"$requests/$name"
  touch -d "2026-01-01 00:00:0$at" "$requests/$name"
  at=$((at + 1))
done
chmod 0600 "$requests"/*

out=$("$work/build/print-destinations" --home "$home")
expected=$(printf '/c\n/a\n/b')
if [ "$out" != "$expected" ]; then
  echo "printed:"
  printf '%s\n' "$out"
  exit 1
fi
left=$(find "$home" -type f)
if [ -n "$left" ]; then
  echo "left behind:"
  printf '%s\n' "$left"
  exit 1
fi
echo "took /c, /a and /b, oldest first"
