#!/bin/sh
# Every file that a Mac compiles (tests and benchmarks included) must build
# there: Linux-only headers, identifiers and device files may stand only in a
# branch for Linux or glibc. Each file is read as a Mac's preprocessor sees
# its conditions, without its comments, and searched for the names below.
#
# usage: check-portability.sh [FILE...]   (default: every C, C++ and
#                                           Objective-C++ file in git)
set -eu
cd "$(dirname "$0")/.."

# One name a line, as an extended regular expression that matches whole
# words only.
linux_only='st_[amc]tim
inotify[a-z_0-9]*
IN_(CREATE|MOVED_TO|MOVED_FROM|ONLYDIR|CLOEXEC|NONBLOCK|DELETE|CLOSE_WRITE)
renameat2
RENAME_NOREPLACE
getrandom
pipe2
dup3
accept4
malloc_usable_size
<malloc\.h>
O_PATH
O_TMPFILE
O_NOATIME
O_DIRECT
statx
posix_fallocate
fallocate
epoll[a-z_0-9]*
eventfd
signalfd
timerfd[a-z_0-9]*
memfd_create
prctl
gettid
ppoll
strchrnul
mempcpy
get_current_dir_name
program_invocation_(short_)?name
TEMP_FAILURE_RETRY
SOCK_CLOEXEC
SOCK_NONBLOCK
sys/(sysmacros|inotify|epoll|eventfd|signalfd|timerfd|prctl|vfs|sendfile|statfs)\.h
linux/[a-z_0-9/]*\.h
/proc/[a-z0-9_]*
/dev/(full|shm)'

# UNIFDEF names another unifdef than PATH's.
unifdef=${UNIFDEF:-unifdef}
if ! command -v "$unifdef" >/dev/null 2>&1; then
  echo "unifdef is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi

if [ "$#" -eq 0 ]; then
  set -- $(git ls-files '*.c' '*.cpp' '*.h' '*.mm')
fi

pattern=$(printf '%s\n' "$linux_only" | paste -sd '|' -)
failed=0
for file in "$@"; do
  # -t: unifdef knows no raw string nor digit separator; comments go below.
  # It exits 2 when it cannot read a file or finds its #if's unbalanced.
  if ! seen=$("$unifdef" -b -t -x 2 -U__linux__ -U__GLIBC__ -D__APPLE__ "$file"); then
    echo "$file: unifdef cannot read it" >&2
    failed=1
    continue
  fi
  # Comments go, lines stay in place, strings are kept: a path in a string
  # is as Linux-only as a call.
  found=$(printf '%s\n' "$seen" |
    perl -0777 -pe 's{("(?:\\.|[^"\\\n])*"|\x27(?:\\.|[^\x27\\\n])\x27)|//[^\n]*|/\*.*?\*/}{defined $1 ? $1 : $& =~ s/[^\n]//gr}gse' |
    grep -nEw "$pattern" || true)
  if [ -n "$found" ]; then
    printf '%s\n' "$found" | sed "s|^|$file:|"
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "Linux-only names outside a branch for Linux: put them under #if defined(__linux__)" >&2
  exit 1
fi
echo "nothing Linux-only outside a branch for Linux"
