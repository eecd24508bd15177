#!/bin/sh
# Dependencies run one way: exchange/ knows nothing above it and makes no
# system call; the extension knows no tool and nothing of Cocoa; of
# platform/, only the composition roots (the Mac principal class, the
# Nautilus module's entry) know the extension; the host kit knows the
# exchange, of the extension only its identity, and reaches the operating
# system only through platform/posix/; GLib stays out of host/; the sample
# host application is plain C++ over host/, with no framework but the
# system log.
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

refuse "exchange/ includes a layer above it" '#include "(extension|platform|tools|host)/' \
  $(git ls-files 'exchange/*')
refuse "exchange/ reaches the operating system" "$system_headers" $(git ls-files 'exchange/*')
refuse "extension/ includes a tool or the macOS platform" '#include "(tools|host|platform/macos)/' \
  $(git ls-files 'extension/*')
refuse "platform/ includes extension/ outside the principal class and the module's entry" \
  '#(include|import) "extension/' \
  $(git ls-files 'platform/*' |
    grep -v -e '^platform/macos/SkiffwiseSyncExtension\.mm$' -e '^platform/nautilus/SkiffwiseMenuProvider\.cpp$')
refuse "host/, exchange/ or extension/ uses GLib, which only tools/ and the Nautilus module may" '#include <(glib|gio|gmodule)' \
  $(git ls-files 'host/*' 'exchange/*' 'extension/*')
allow_only "host/ includes more than the exchange, the POSIX platform and the identity" \
  'exchange/|host/|platform/posix/|extension/HostBundleIdentifier\.h"|platform/nautilus/MenuProviderTypeName\.h"' \
  $(git ls-files 'host/*')
refuse "host/ reaches the operating system" "$system_headers" $(git ls-files 'host/*')
refuse "the sample host application uses a framework" \
  '#(include|import) <(Foundation|AppKit|Cocoa|CoreFoundation|FinderSync)/' \
  $(git ls-files 'tools/sample-host/*' 'platform/macos/SystemLog.*')
refuse "platform/ includes the sample host application or host/" '#(include|import) "(tools|host)/' \
  $(git ls-files 'platform/*')

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "dependencies run one way"
