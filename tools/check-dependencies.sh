#!/bin/sh
# Dependencies run one way: exchange/ knows nothing above it and makes no
# system call; platform/, the seam and its adapters, knows the exchange
# alone; the extension stands on both and knows no front end, tool or
# Cocoa; the front ends (the Mac principal class, the Nautilus module) tie
# the extension to a platform and are known by nothing but their tests; the
# host kit knows the exchange and, of platform/, only platform/posix/ and
# the module's type name and budget, through which alone it reaches the operating
# system; GLib stays out of host/; the sample host application is plain C++
# over host/, with no framework but the system log.
set -eu
cd "$(dirname "$0")/.."

failed=0
report() {
  # $1: what is refused, $2: the lines found
  echo "$1:"
  echo "$2"
  failed=1
}
refuse() {
  # $1: what is refused, $2: pattern, then the files
  what=$1
  pattern=$2
  shift 2
  if [ "$#" -gt 0 ] && found=$(grep -nE "$pattern" "$@"); then report "$what" "$found"; fi
}
# Refuses every project header but those that $2 matches from its start.
allow_only() {
  # $1: what is refused, $2: pattern of the allowed paths, then the files
  what=$1
  allowed=$2
  shift 2
  if [ "$#" -gt 0 ] && found=$(grep -nE '#(include|import) "' "$@" | grep -vE "#(include|import) \"($allowed)"); then
    report "$what" "$found"
  fi
}
system_headers='#include <(unistd|fcntl|pwd|dirent|poll)\.h>|#include <sys/'

refuse "exchange/ includes a layer above it" '#include "(extension|platform|frontends|tools|host)/' \
  $(git ls-files 'exchange/*')
refuse "exchange/ reaches the operating system" "$system_headers" $(git ls-files 'exchange/*')
refuse "extension/ includes a front end, a tool or the macOS platform" \
  '#include "(frontends|tools|host|platform/macos)/' $(git ls-files 'extension/*')
refuse "platform/ includes a layer above it" '#(include|import) "(extension|frontends|tools|host)/' \
  $(git ls-files 'platform/*')
refuse "a front end is included outside the front ends and their tests" '#(include|import) "frontends/' \
  $(git ls-files | grep -v -e '^frontends/' -e '^tests/')
refuse "host/, exchange/ or extension/ uses GLib, which only tools/ and the Nautilus adapter and module may" '#include <(glib|gio|gmodule)' \
  $(git ls-files 'host/*' 'exchange/*' 'extension/*')
allow_only "host/ includes more than the exchange, the POSIX platform and the module's type name and budget" \
  'exchange/|host/|platform/posix/|platform/nautilus/(MenuProviderTypeName|MenuBudget)\.h"' \
  $(git ls-files 'host/*')
refuse "host/ reaches the operating system" "$system_headers" $(git ls-files 'host/*')
refuse "the sample host application uses a framework" \
  '#(include|import) <(Foundation|AppKit|Cocoa|CoreFoundation|FinderSync)/' \
  $(git ls-files 'tools/sample-host/*' 'platform/macos/SystemLog.*')

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "dependencies run one way"
