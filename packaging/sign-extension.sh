#!/bin/bash
# Signs an extension bundle from the inside out: nested code first, then the
# bundle with its identifier, entitlements and the hardened runtime.
#
# usage: sign-extension.sh [--dry-run] APPEX IDENTIFIER ENTITLEMENTS [IDENTITY]
#   IDENTITY  a code-signing identity; "-", the default, signs ad hoc
#   --dry-run print the codesign commands instead of running them
set -euo pipefail

dry_run=false
if [ "${1-}" = --dry-run ]; then
  dry_run=true
  shift
fi
if [ $# -lt 3 ] || [ $# -gt 4 ]; then
  echo "usage: $0 [--dry-run] APPEX IDENTIFIER ENTITLEMENTS [IDENTITY]" >&2
  exit 2
fi
appex=${1%/}
identifier=$2
entitlements=$3
identity=${4:--}

. "$(dirname "${BASH_SOURCE[0]}")/run-or-print.sh"

# A real identity's signature carries a secure timestamp, which
# notarization asks for; an ad hoc one cannot.
signing=(--force --sign "$identity")
[ "$identity" = - ] || signing+=(--timestamp)

# find -depth lists what a bundle holds before the bundle itself.
for folder in "$appex/Contents/Frameworks" "$appex/Contents/PlugIns"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' code; do
    run codesign "${signing[@]}" --options runtime "$code"
  done < <(find "$folder" -depth \( -name '*.dylib' -o -name '*.framework' -o -name '*.appex' \
    -o -name '*.app' -o -name '*.xpc' -o -name '*.bundle' \) -print0)
done

run codesign "${signing[@]}" --identifier "$identifier" --options runtime \
  --entitlements "$entitlements" "$appex"
