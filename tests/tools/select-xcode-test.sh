#!/bin/bash
# tools/select-xcode.sh over Applications folders laid out as the macOS
# runner image lays them out, with a stand-in plutil on PATH that reads the
# string members of the property lists written here.
# usage: select-xcode-test.sh PATH-TO-select-xcode.sh
set -eu
select=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

mkdir "$scratch/bin"
cat >"$scratch/bin/plutil" <<'SH'
#!/bin/sh
# plutil -extract KEY raw -o - FILE: the string under KEY, or exit 1.
[ "$1" = -extract ] && [ "$3" = raw ] && [ "$4" = -o ] && [ "$5" = - ] || exit 64
[ -r "$6" ] || { echo "$6: file does not exist or is not readable" >&2; exit 1; }
value=$(sed -n "s|.*<key>$2</key> *<string>\(.*\)</string>.*|\1|p" "$6")
[ -n "$value" ] || { echo "Could not extract value" >&2; exit 1; }
printf '%s\n' "$value"
SH
chmod +x "$scratch/bin/plutil"
PATH=$scratch/bin:$PATH

plist() {
  mkdir -p "$(dirname "$1")"
  printf '<plist version="1.0"><dict><key>%s</key> <string>%s</string></dict></plist>\n' "$2" "$3" >"$1"
}

# bundle FOLDER NAME VERSION LICENSE: a real Xcode, its version in
# version.plist and its licence type in LicenseInfo.plist unless "-".
bundle() {
  mkdir -p "$1/$2/Contents"
  plist "$1/$2/Contents/Info.plist" CFBundleShortVersionString "${3#-}"
  [ "$3" = - ] || plist "$1/$2/Contents/version.plist" CFBundleShortVersionString "$3"
  [ "$4" = - ] || plist "$1/$2/Contents/Resources/LicenseInfo.plist" licenseType "$4"
}

# expect CASE STATUS TEXT: the script over $scratch/CASE exits STATUS and
# prints TEXT on standard output (0) or among its words on standard error.
expect() {
  status=0
  out=$("$select" "$scratch/$1" 2>"$scratch/err") || status=$?
  err=$(cat "$scratch/err")
  if [ "$status" -ne "$2" ] || { [ "$2" -eq 0 ] && [ "$out" != "$3" ]; } ||
    { [ "$2" -ne 0 ] && ! printf '%s\n' "$err" | grep -qF -- "$3"; }; then
    echo "FAILED $1: status $status, expected $2 with \"$3\"; it printed:"
    printf '%s\n' "$out" "$err" | sed 's/^/  | /'
    failures=$((failures + 1))
  else
    echo "ok $1"
  fi
}

# The macOS 26 image: releases under their own names, betas and release
# candidates under names of their own with version-named links to them, and
# the default Xcode.app a link.
image=$scratch/image
bundle "$image" Xcode_16.4.app 16.4 GM
bundle "$image" Xcode_26.1.1.app 26.1.1 GM
bundle "$image" Xcode_26.2.app 26.2 GM
bundle "$image" Xcode_26.5_beta_2.app 26.5 Beta
bundle "$image" Xcode_26_Release_Candidate.app 26.0 GM
# A beta that only its licence tells.
bundle "$image" Xcode_26.6.app 26.6 Beta
# Without version.plist nor licence: its name says both.
bundle "$image" Xcode_26.1.app - -
ln -s Xcode_26.5_beta_2.app "$image/Xcode_26.5.app"
ln -s Xcode_26.5_beta_2.app "$image/Xcode_26.5.0.app"
ln -s Xcode_26_Release_Candidate.app "$image/Xcode_26.0.app"
ln -s Xcode_26.2.app "$image/Xcode.app"
# A link to a newer release elsewhere is still a link.
bundle "$scratch/elsewhere" Xcode_27.0.app 27.0 GM
ln -s "$scratch/elsewhere/Xcode_27.0.app" "$image/Xcode_27.0.app"
expect image 0 "$image/Xcode_26.2.app"

# Versions compared as numbers, the version.plist's before the name's.
bundle "$scratch/numbers" Xcode_26.9.app 26.9 GM
bundle "$scratch/numbers" Xcode_26.10.app 26.10 GM
bundle "$scratch/numbers" Xcode_26.11.app 26.1 GM
expect numbers 0 "$scratch/numbers/Xcode_26.10.app"

# Names alone, where no bundle carries a licence or a version.plist.
bundle "$scratch/names" Xcode_26.3.app - -
bundle "$scratch/names" Xcode-beta.app - -
bundle "$scratch/names" Xcode_26.4_RC.app - -
bundle "$scratch/names" Xcode_26.4_Release_Candidate.app - -
expect names 0 "$scratch/names/Xcode_26.3.app"

mkdir "$scratch/prereleases"
bundle "$scratch/prereleases" Xcode_26.5_beta_2.app 26.5 Beta
ln -s Xcode_26.5_beta_2.app "$scratch/prereleases/Xcode_26.5.app"
ln -s Xcode_26.5_beta_2.app "$scratch/prereleases/Xcode.app"
expect prereleases 1 "no released Xcode in $scratch/prereleases; passed over:"
expect prereleases 1 "Xcode_26.5.app: a link"
expect prereleases 1 "Xcode_26.5_beta_2.app: named as a beta or release candidate"

mkdir "$scratch/empty"
expect empty 1 "no released Xcode in $scratch/empty"
expect missing 1 "no released Xcode in $scratch/missing"

[ "$failures" -eq 0 ]
