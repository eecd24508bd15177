#!/bin/sh
# Shows both things the extension does, with the stand-in Finder: the
# destination menu from the sample snapshot, then one choice handed off.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
finder="$root/build/default/tools/skiffwise-finder"
home=$(mktemp -d /tmp/skiffwise-demo-XXXXXX)
trap 'rm -rf "$home"' EXIT

exchange="$home/Library/Application Support/Skiffwise"
mkdir -p "$exchange" "$home/Desktop/Scans"
cp "$root/samples/menu-snapshot.json" "$exchange/menu-snapshot.json"
touch "$home/Desktop/report 2026.pdf" "$home/Desktop/Grüße.txt"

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
