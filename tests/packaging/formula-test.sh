#!/bin/sh
# The Homebrew formula's test, its script taken from the formula as written,
# run in a throw-away folder against the built tool, as brew test runs it.
# usage: formula-test.sh FORMULA HOST
set -eu
formula=$1
host=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Between "<<~'SH'" and "SH", as Ruby reads it: less the indentation that
# <<~ strips, with no escape.
sed -n "/<<~'SH'\$/,/^ *SH\$/p" "$formula" | sed '1d;$d; s/^      //' >"$work/test.sh"
[ -s "$work/test.sh" ] || { echo "no test script in $formula"; exit 1; }
cd "$work"
sh -x "$work/test.sh" "$host"
echo "the formula's test passes"
