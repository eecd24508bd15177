#!/bin/bash
# Places the extension bundle in a host application's Contents/PlugIns and
# signs both with one identity: the extension again, from the inside out
# with its identifier, entitlements and the hardened runtime, then the host.
# The host must be the application the extension was built for: its
# launcher looks for that bundle identifier.
#
# usage: embed-extension.sh [--dry-run] HOST.app APPEX [IDENTITY]
#   IDENTITY  a code-signing identity, "-" for ad hoc; by default the one
#             that signed the host
#   --dry-run print the commands that change the bundles instead of running
#             them
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
dry_run=false
if [ "${1-}" = --dry-run ]; then
  dry_run=true
  shift
fi
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 [--dry-run] HOST.app APPEX [IDENTITY]" >&2
  exit 2
fi
host=${1%/}
appex=${2%/}
given=${3-}

refuse() {
  echo "$0: $*" >&2
  exit 1
}

. "$here/run-or-print.sh"

bundle_identifier() {
  plutil -extract CFBundleIdentifier raw -o - "$1/Contents/Info.plist"
}
host_identifier=$(bundle_identifier "$host")
extension_identifier=$(bundle_identifier "$appex")
if [ "$host_identifier.sync" != "$extension_identifier" ]; then
  refuse "$host has the identifier $host_identifier;" \
    "$appex was built for ${extension_identifier%.sync}"
fi

# The host's signature as codesign shows it: the first Authority is the
# signing certificate's; an ad hoc signature has none and no team.
signature=$(codesign -dvv "$host" 2>&1) || signature=""
field() { printf '%s\n' "$signature" | sed -n "s/^$1=//p" | head -n 1; }
authority=$(field Authority)
team=$(field TeamIdentifier)
[ "$team" != "not set" ] || team=""
if [ "$(field Signature)" = adhoc ]; then
  current=-
else
  current=$authority
fi

identity=${given:-$current}
if [ -z "$identity" ]; then
  refuse "$host is not signed, so it names no identity; give one: $0 HOST.app APPEX IDENTITY" \
    "(\"-\" for ad hoc; security find-identity -v -p codesigning lists yours)"
fi
if [ "$identity" = - ] && [ -n "$team" ]; then
  refuse "$host is signed by the team $team: the system loads no ad hoc extension inside it," \
    "and notarization refuses one; leave IDENTITY out to sign with the host's own (\"$authority\")"
fi
if [ "$identity" != - ]; then
  # codesign takes a certificate's SHA-1 hash or any part of its name.
  if ! security find-identity -v -p codesigning | grep -E '^ *[0-9]+\)' | grep -qiF -- "$identity"; then
    refuse "no valid code-signing identity \"$identity\" in the keychains" \
      "(security find-identity -v -p codesigning); import its certificate and private key, or give another"
  fi
fi

embedded=$host/Contents/PlugIns/$(basename "$appex")
run mkdir -p "$host/Contents/PlugIns"
run rm -rf "$embedded"
run ditto "$appex" "$embedded"
# In a dry run the copy is not there: only its outermost signing shows.
signing_extension=(/bin/bash "$here/sign-extension.sh")
! $dry_run || signing_extension+=(--dry-run)
"${signing_extension[@]}" "$embedded" "$host_identifier.sync" "$here/SkiffwiseSync.entitlements" "$identity"

# Without --deep, so that the extension keeps the signature just made. The
# designated requirement names the signer: another signer needs its own.
preserved=entitlements,flags
[ "$identity" != "$current" ] || preserved+=,requirements
signing=(--force --sign "$identity")
[ "$identity" = - ] || signing+=(--timestamp)
run codesign "${signing[@]}" --preserve-metadata="$preserved" "$host"
