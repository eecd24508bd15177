#!/bin/bash
# Places the extension bundle in a host application's Contents/PlugIns and
# re-signs the host. The host must be the application the extension was
# built for: its launcher looks for that bundle identifier.
#
# usage: embed-extension.sh HOST.app APPEX [IDENTITY]
#   IDENTITY  a code-signing identity; "-", the default, signs ad hoc
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 HOST.app APPEX [IDENTITY]" >&2
  exit 2
fi
host=${1%/}
appex=${2%/}
identity=${3:--}

bundle_identifier() {
  plutil -extract CFBundleIdentifier raw -o - "$1/Contents/Info.plist"
}
host_identifier=$(bundle_identifier "$host")
extension_identifier=$(bundle_identifier "$appex")
if [ "$host_identifier.sync" != "$extension_identifier" ]; then
  echo "$0: $host has the identifier $host_identifier;" \
    "$appex was built for ${extension_identifier%.sync}" >&2
  exit 1
fi

embedded=$host/Contents/PlugIns/$(basename "$appex")
mkdir -p "$host/Contents/PlugIns"
rm -rf "$embedded"
ditto "$appex" "$embedded"

# Without --deep, so that the extension keeps its own signature; with a
# secure timestamp, as the extension's, unless ad hoc.
signing=(--force --sign "$identity")
[ "$identity" = - ] || signing+=(--timestamp)
codesign "${signing[@]}" --preserve-metadata=entitlements,requirements,flags "$host"
