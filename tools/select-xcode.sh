#!/bin/bash
# Prints the path of the newest released Xcode in APPLICATIONS_DIR, or says
# on standard error why none is, and exits 1. Runner images put version-named
# links to betas and release candidates beside the real bundles, and a
# default Xcode.app link: a link is never chosen, only the bundle itself.
# A bundle is a release when its LicenseInfo.plist's licenseType says so and
# its name says nothing else; without that file, by its name alone. Its
# version is its version.plist's (else its Info.plist's, else its name's),
# compared number by number. bash 3.2, as a Mac has it.
#
# usage: select-xcode.sh APPLICATIONS_DIR
set -u

if [ "$#" -ne 1 ]; then
  echo "usage: select-xcode.sh APPLICATIONS_DIR" >&2
  exit 2
fi
folder=${1%/}
[ -n "$folder" ] || folder=/

# The value of key in the property list file, as plutil reads it.
plist_value() {
  plutil -extract "$2" raw -o - "$1" 2>/dev/null
}

# Whether the name says beta or release candidate, in any case.
named_prerelease() {
  case $(printf '%s' "$1" | tr '[:upper:]' '[:lower:]') in
  *beta* | *release_candidate* | *release-candidate* | *"release candidate"* | *[_\ -]rc | *[_\ -]rc[_\ .-]* | *[_\ -]rc[0-9]*)
    return 0
    ;;
  esac
  return 1
}

# Why the bundle is no release, or nothing when it is one.
not_released() {
  local app=$1 name=${1##*/} license
  if named_prerelease "$name"; then
    echo "named as a beta or release candidate"
    return
  fi
  license=$app/Contents/Resources/LicenseInfo.plist
  [ -e "$license" ] || return 0
  local type
  if ! type=$(plist_value "$license" licenseType) || [ -z "$type" ]; then
    echo "its LicenseInfo.plist has no licenseType that plutil can read"
    return
  fi
  case $(printf '%s' "$type" | tr '[:upper:]' '[:lower:]') in
  *beta* | *seed* | *candidate*) echo "licensed as $type" ;;
  esac
}

# Digits and dots, as "26.1.1"; nothing when text holds no version.
version_in() {
  local text=$1
  while [ -n "$text" ]; do
    case $text in
    [0-9]*) break ;;
    esac
    text=${text#?}
  done
  text=${text%%[!0-9.]*}
  while [ "${text%.}" != "$text" ]; do text=${text%.}; done
  printf '%s' "$text"
}

version_of() {
  local app=$1 name=${1##*/} file version
  for file in "$app/Contents/version.plist" "$app/Contents/Info.plist"; do
    [ -e "$file" ] || continue
    version=$(version_in "$(plist_value "$file" CFBundleShortVersionString)")
    if [ -n "$version" ]; then
      printf '%s' "$version"
      return
    fi
  done
  name=${name#Xcode}
  version_in "${name%.app}"
}

# Whether version a is newer than b, number by number ("26.10" > "26.9",
# "26.1" = "26.1.0").
newer() {
  local a=$1 b=$2 x y
  while [ -n "$a" ] || [ -n "$b" ]; do
    x=${a%%.*} y=${b%%.*}
    case $a in *.*) a=${a#*.} ;; *) a= ;; esac
    case $b in *.*) b=${b#*.} ;; *) b= ;; esac
    x=${x:-0} y=${y:-0}
    [ "$x" -gt "$y" ] && return 0
    [ "$x" -lt "$y" ] && return 1
  done
  return 1
}

chosen="" chosen_version="" passed_over=""
shopt -s nullglob
for app in "$folder"/Xcode*.app; do
  name=${app##*/}
  if [ -L "$app" ]; then
    passed_over="$passed_over
  $name: a link"
    continue
  fi
  if [ ! -d "$app" ]; then
    passed_over="$passed_over
  $name: no folder"
    continue
  fi
  why=$(not_released "$app")
  if [ -n "$why" ]; then
    passed_over="$passed_over
  $name: $why"
    continue
  fi
  version=$(version_of "$app")
  if [ -z "$version" ]; then
    passed_over="$passed_over
  $name: no version in its version.plist, Info.plist or name"
    continue
  fi
  if [ -z "$chosen" ] || newer "$version" "$chosen_version"; then
    chosen=$app chosen_version=$version
  fi
done

if [ -z "$chosen" ]; then
  echo "select-xcode.sh: no released Xcode in $folder${passed_over:+; passed over:}$passed_over" >&2
  exit 1
fi
printf '%s\n' "$chosen"
