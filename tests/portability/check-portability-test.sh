#!/bin/sh
# tools/check-portability.sh over files written here: a Linux-only name
# fails it wherever a Mac would compile it, and only there.
# usage: check-portability-test.sh PATH-TO-check-portability.sh
set -eu
check=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# expect NAME STATUS TEXT: the check over $scratch/NAME.cpp exits STATUS and,
# when TEXT is not empty, prints it.
expect() {
  file=$scratch/$1.cpp
  status=0
  out=$("$check" "$file" 2>&1) || status=$?
  if [ "$status" -ne "$2" ] || { [ -n "$3" ] && ! printf '%s\n' "$out" | grep -qF -- "$3"; }; then
    echo "FAILED $1: status $status, expected $2 with \"$3\"; it printed:"
    printf '%s\n' "$out" | sed 's/^/  | /'
    failures=$((failures + 1))
  else
    echo "ok $1"
  fi
}

cat >"$scratch/planted.cpp" <<'CPP'
#include <sys/stat.h>
TEST(Dispatch, Untouched) {
  struct stat after {};
  EXPECT_EQ(after.st_mtim.tv_sec, 0);
}
CPP
expect planted 1 "$scratch/planted.cpp:4:  EXPECT_EQ(after.st_mtim.tv_sec, 0);"

cat >"$scratch/linux-branch.cpp" <<'CPP'
#if defined(__linux__)
#include <sys/inotify.h>
int a = IN_CREATE;
#elif defined(__APPLE__)
int a = 0;
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif
#if !defined(__APPLE__)
long b(const struct stat& s) { return s.st_ctim.tv_nsec; }
#else
long b(const struct stat& s) { return s.st_ctimespec.tv_nsec; }
#endif
CPP
expect linux-branch 0 ""

cat >"$scratch/words.cpp" <<'CPP'
// st_mtim is Linux's; renameat2 too.
/* pipe2, statx
   and O_TMPFILE */
int st_mtimespec = 1;
int my_getrandom_count = 2;
const char* r = R"(a)";
long n = 1'000'000;
CPP
expect words 0 ""

cat >"$scratch/apple-else.cpp" <<'CPP'
#if defined(__APPLE__)
int a = 0;
#else
int a = 1;
#endif
const char* device = "/dev/full";
CPP
expect apple-else 1 "apple-else.cpp:6:"

cat >"$scratch/header.cpp" <<'CPP'
#include <linux/fs.h> // for RENAME_NOREPLACE
CPP
expect header 1 "header.cpp:1:#include <linux/fs.h>"

cat >"$scratch/unbalanced.cpp" <<'CPP'
#if defined(__linux__)
int a;
CPP
expect unbalanced 1 "unbalanced.cpp: unifdef cannot read it"

[ "$failures" -eq 0 ]
