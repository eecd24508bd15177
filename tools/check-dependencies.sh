#!/bin/sh
# Dependencies run one way: exchange/ knows nothing above it and makes no
# system call; the extension knows no tool and nothing of Cocoa; of
# platform/, only the composition root knows the extension; the sample host
# application is plain C++ over host/, with no framework but the system log.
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
refuse "platform/ includes extension/ outside the principal class" '#(include|import) "extension/' \
  $(git ls-files 'platform/*' | grep -v '^platform/macos/SkiffwiseSyncExtension\.mm$')
refuse "the sample host application uses a framework" \
  '#(include|import) <(Foundation|AppKit|Cocoa|CoreFoundation|FinderSync)/' \
  $(git ls-files 'tools/sample-host/*' 'platform/macos/SystemLog.*')
refuse "platform/ includes the sample host application or host/" '#(include|import) "(tools|host)/' \
  $(git ls-files 'platform/*')

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "dependencies run one way"
