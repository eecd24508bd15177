#!/bin/sh
# Shows both things the extension does, with the stand-in Finder, and the
# host's side with skiffwise-host: the sample snapshot published and its
# menu, one choice handed off and taken up, a snapshot made from a folder
# tree, and why a damaged one shows no menu.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
finder="$root/build/default/tools/skiffwise-finder"
host="$root/build/default/tools/host/skiffwise-host"
home=$(mktemp -d /tmp/skiffwise-demo-XXXXXX)
trap 'rm -rf "$home"' EXIT

# With --home, every program takes DIR as the home, on Linux without
# XDG_DATA_HOME; a Mac keeps its own folder.
if [ "$(uname)" = Darwin ]; then
  exchange="$home/Library/Application Support/Skiffwise"
else
  exchange="$home/.local/share/Skiffwise"
fi
mkdir -p "$home/Desktop/Scans"
touch "$home/Desktop/report 2026.pdf" "$home/Desktop/Grüße.txt"

echo "== Publishing the sample snapshot as the host does"
"$host" publish --home "$home" "$root/samples/menu-snapshot.json"

echo
echo "== Finder's contextual menu (kind 0), from $exchange/menu-snapshot.json"
"$finder" menu --home "$home"

echo
echo "== Choosing tag 1 (Work > Invoices) for three selected items"
"$finder" choose --home "$home" --tag 1 -- \
  "$home/Desktop/report 2026.pdf" "$home/Desktop/Grüße.txt" "$home/Desktop/Scans" |
  while read -r kind rest; do
    echo "$kind $rest"
    if [ "$kind" = request ]; then
      echo "   name:    $(basename "$rest")"
      echo "   content: $(cat "$rest")"
    fi
  done

echo
echo "== The host takes the request up"
"$host" take --home "$home"

echo
echo "== A snapshot made from a folder tree (hidden folders are left out)"
mkdir -p "$home/Projects/File 2" "$home/Projects/file 10/Drafts" "$home/Projects/Archive/2025" "$home/Projects/.git"
"$host" publish --home "$home" --tree "$home/Projects"
"$finder" menu --home "$home"

echo
echo "== Why a snapshot with a fractional second shows no menu"
printf '{"generated":"2026-12-18T08:30:00.5Z","roots":[]}' >"$home/damaged.json"
"$host" check "$home/damaged.json" || true
