#!/bin/sh
# Dependencies run one way: exchange/ knows nothing above it and makes no
# system call; the extension knows no tool and nothing of Cocoa; of
# platform/, only the composition roots (the Mac principal class, the
# Nautilus module's entry) know the extension; GLib stays out of host/.
set -eu
cd "$(dirname "$0")/.."

failed=0
refuse() {
  # $1: what is refused, $2: pattern, then the files
  what=$1
  pattern=$2
  shift 2
  if [ "$#" -gt 0 ] && found=$(grep -nE "$pattern" "$@"); then
    echo "$what:"
    echo "$found"
    failed=1
  fi
}

refuse "exchange/ includes a layer above it" '#include "(extension|platform|tools|host)/' \
  $(git ls-files 'exchange/*')
refuse "exchange/ reaches the operating system" \
  '#include <(unistd|fcntl|pwd|dirent|poll)\.h>|#include <sys/' $(git ls-files 'exchange/*')
refuse "extension/ includes a tool or the macOS platform" '#include "(tools|host|platform/macos)/' \
  $(git ls-files 'extension/*')
refuse "platform/ includes extension/ outside the principal class and the module's entry" \
  '#(include|import) "extension/' \
  $(git ls-files 'platform/*' |
    grep -v -e '^platform/macos/SkiffwiseSyncExtension\.mm$' -e '^platform/nautilus/SkiffwiseMenuProvider\.cpp$')
refuse "host/, exchange/ or extension/ uses GLib, which only tools/ and the Nautilus module may" '#include <(glib|gio|gmodule)' \
  $(git ls-files 'host/*' 'exchange/*' 'extension/*')

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "dependencies run one way"
