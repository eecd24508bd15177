#!/bin/sh
# cmake --install writes under its prefix alone: installed into a prefix
# under a throw-away DESTDIR, nothing lands beside the prefix, where an
# absolute destination would put it.
# usage: keeps-to-prefix.sh BUILD-DIRECTORY
set -eu
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$1" --prefix /prefix >/dev/null
outside=$(find "$root" -mindepth 1 -not -path "$root/prefix" -not -path "$root/prefix/*")
if [ -n "$outside" ]; then
  echo "installed outside the prefix:"
  printf '%s\n' "$outside" | sed "s|^$root||"
  exit 1
fi
if [ -z "$(find "$root/prefix" -type f)" ]; then
  echo "nothing was installed"
  exit 1
fi
echo "every file under the prefix"
