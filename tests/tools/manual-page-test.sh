#!/bin/sh
# A tool's manual page against its --help: every command and every option
# that the program's help or a command's help lists is in the page, and
# man-db reads the page without a warning.
# usage: manual-page-test.sh PROGRAM PAGE
set -eu
program=$1
page=$2
failures=0

# The roff source names an option with escaped hyphens: \-\-home.
inPage() {
  escaped=$(printf '%s' "$1" | sed 's/-/\\\\-/g')
  grep -q -- "$escaped" "$page"
}

help=$("$program" --help)
commands=$(printf '%s\n' "$help" | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "no commands in the help of $program"; exit 1; }
for command in $commands; do
  grep -Eq "^\.B[IR]? \"?$command( |\"|\$)" "$page" || {
    echo "command $command is not in $page"
    failures=$((failures + 1))
  }
  help="$help
$("$program" "$command" --help)"
done
options=$(printf '%s\n' "$help" | grep -oE '^ +(-[a-z],)?--[a-z-]+' | sed 's/^ *//; s/,/ /' | tr ' ' '\n' | sort -u)
for option in $options; do
  if inPage "$option"; then echo "ok $option"; else
    echo "option $option is not in $page"
    failures=$((failures + 1))
  fi
done

# man-db's check, which lintian runs too; a Mac's man has none of it.
warnings=""
if man --version 2>/dev/null | grep -q man-db; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
fi
if [ -n "$warnings" ]; then
  echo "man warns of $page:"
  printf '%s\n' "$warnings"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
