#!/bin/sh
# The doctor recognises the module as distributions install it, stripped,
# and counts a link to it as the second module Nautilus loads.
# doctor-stripped.sh HOST_TOOL MODULE
set -eu
folder=$(mktemp -d "${TMPDIR:-/tmp}/skiffwise-doctor-XXXXXX")
trap 'rm -rf "$folder"' EXIT
strip -o "$folder/libskiffwise-nautilus.so" "$2"
line() { "$1" doctor --nautilus-extensions "$folder" | grep 'Nautilus module' || true; }
found=$(line "$1")
if [ "$found" != "ok: Nautilus module: $folder/libskiffwise-nautilus.so registers the Skiffwise menu" ]; then
  echo "stripped module: $found"
  exit 1
fi
ln -s libskiffwise-nautilus.so "$folder/libskiffwise-linked.so"
found=$(line "$1")
case $found in
"fail: Nautilus module: 2 modules in $folder register"*) ;;
*)
  echo "a linked second copy: $found"
  exit 1
  ;;
esac
echo "the stripped module is recognised, and a link to it counted"
