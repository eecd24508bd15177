/*
 * Passes each call on to the operating system, after a hook that a subclass can use to make it
 * fail with an errno of its choice. Failures are -1 with errno set, whether real or injected, so
 * callers need not tell them apart. Statuses read successfully go through a second hook before the
 * caller sees them. Watching, flushing and renaming without replacing differ by platform; where
 * there is no way to watch or to rename so, the call fails with ENOSYS.
 */
#include "platform/posix/SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#if defined(__linux__)
#include <sys/inotify.h>
#include <sys/syscall.h>
#if !defined(RENAME_NOREPLACE)
#include <linux/fs.h>
#endif
#endif

namespace skiffwise {

namespace {

#if defined(__linux__)
// The last two are conditions rather than events: adding the watch fails if path is not a folder
// or is a link, as O_DIRECTORY and O_NOFOLLOW do on macOS.
constexpr std::uint32_t kFolderEnd = IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;
// Tells of entries made in the folder or moved into it, not of entries changed or removed.
constexpr std::uint32_t kEntriesAndEnd = IN_CREATE | IN_MOVED_TO | kFolderEnd;
#else
// What a kqueue is told to report is chosen when the watch is registered.
constexpr std::uint32_t kFolderEnd = 0;
constexpr std::uint32_t kEntriesAndEnd = 0;
#endif

// A descriptor that tells of events on the folder at path, without
// following a link there.
int watchDescriptor(const char* path, std::uint32_t events) {
#if defined(__linux__)
  // Non-blocking, so that a reader can take events until EAGAIN without getting stuck on an empty
  // queue.
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) return -1;
  if (::inotify_add_watch(fd, path, events) < 0) {
    // close may overwrite errno, and the caller needs the reason why the watch failed.
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
#elif defined(__APPLE__)
  static_cast<void>(events);
  // O_EVTONLY opens the folder for notifications only, which does not keep its volume from being
  // unmounted.
  return ::open(path, O_EVTONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
#else
  static_cast<void>(path), static_cast<void>(events);
  errno = ENOSYS;
  return -1;
#endif
}

}  // namespace

// Each call gives before() its chance to fail it first.
#define SKIFFWISE_FAIL_IF_ASKED(call)            \
  if (const int injected = before(Call::call)) { \
    errno = injected;                            \
    return -1;                                   \
  }

int SystemCalls::open(const char* path, int flags, mode_t mode) {
  // If before() gives EIO, say, this sets errno to EIO and returns -1, and the real call is not
  // made.
  SKIFFWISE_FAIL_IF_ASKED(open)
  return ::open(path, flags, mode);
}

int SystemCalls::fstat(int fd, struct stat* status) {
  SKIFFWISE_FAIL_IF_ASKED(fstat)
  const int result = ::fstat(fd, status);
  // Only after success, since a failed call leaves nothing dependable in status.
  if (result == 0) observed(*status);
  return result;
}

int SystemCalls::lstat(const char* path, struct stat* status) {
  SKIFFWISE_FAIL_IF_ASKED(lstat)
  const int result = ::lstat(path, status);
  if (result == 0) observed(*status);
  return result;
}

// Passed on as it is: fewer bytes than asked, 0 at the end of the file and EINTR are for the
// caller to handle.
ssize_t SystemCalls::read(int fd, void* into, std::size_t size) {
  SKIFFWISE_FAIL_IF_ASKED(read)
  return ::read(fd, into, size);
}

ssize_t SystemCalls::write(int fd, const void* from, std::size_t size) {
  SKIFFWISE_FAIL_IF_ASKED(write)
  return ::write(fd, from, size);
}

int SystemCalls::flush(int fd) {
  SKIFFWISE_FAIL_IF_ASKED(flush)
#if defined(__APPLE__)
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  // Also reached on macOS when F_FULLFSYNC fails, as it does on file systems that lack it.
  return ::fsync(fd);
}

int SystemCalls::close(int fd) {
  // After an injected failure fd is still open, because the real close was not reached.
  SKIFFWISE_FAIL_IF_ASKED(close)
  return ::close(fd);
}

int SystemCalls::mkdir(const char* path, mode_t mode) {
  SKIFFWISE_FAIL_IF_ASKED(mkdir)
  return ::mkdir(path, mode);
}

int SystemCalls::renameNoReplace(const char* from, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(renameNoReplace)
#if defined(__APPLE__)
  return ::renamex_np(from, to, RENAME_EXCL);
#elif defined(__linux__)
  // Through the system call itself, which every C library on Linux reaches.
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE));
#else
  errno = ENOSYS;
  return -1;
#endif
}

int SystemCalls::link(const char* from, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(link)
  return ::link(from, to);
}

int SystemCalls::unlink(const char* path) {
  SKIFFWISE_FAIL_IF_ASKED(unlink)
  return ::unlink(path);
}

// Replaces an existing file at to in one step; renameNoReplace is the one that refuses.
int SystemCalls::rename(const char* from, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(rename)
  return std::rename(from, to);
}

// The system gives at most 256 bytes at a time and fails for more, so larger requests must be
// split by the caller.
int SystemCalls::getentropy(void* into, std::size_t size) {
  SKIFFWISE_FAIL_IF_ASKED(getentropy)
  return ::getentropy(into, size);
}

int SystemCalls::flock(int fd, int operation) {
  SKIFFWISE_FAIL_IF_ASKED(flock)
  return ::flock(fd, operation);
}

int SystemCalls::openWatch(const char* path) {
  SKIFFWISE_FAIL_IF_ASKED(openWatch)
  // The folder's own end is watched too, so that a watcher can follow it.
  return watchDescriptor(path, kEntriesAndEnd);
}

// On macOS this opens the same kind of descriptor as openWatch; the two differ only in what is
// registered for it later.
int SystemCalls::openEndWatch(const char* path) {
  SKIFFWISE_FAIL_IF_ASKED(openEndWatch)
  return watchDescriptor(path, kFolderEnd);
}

// A relative name is looked up in folder, or in the working directory for AT_FDCWD; an absolute
// one ignores folder.
int SystemCalls::openat(int folder, const char* name, int flags, mode_t mode) {
  SKIFFWISE_FAIL_IF_ASKED(openat)
  return ::openat(folder, name, flags, mode);
}

int SystemCalls::fstatat(int folder, const char* name, struct stat* status, int flags) {
  SKIFFWISE_FAIL_IF_ASKED(fstatat)
  const int result = ::fstatat(folder, name, status, flags);
  if (result == 0) observed(*status);
  return result;
}

int SystemCalls::accessat(int folder, const char* name, int mode) {
  SKIFFWISE_FAIL_IF_ASKED(accessat)
  return ::faccessat(folder, name, mode, 0);
}

int SystemCalls::mkdirat(int folder, const char* name, mode_t mode) {
  SKIFFWISE_FAIL_IF_ASKED(mkdirat)
  return ::mkdirat(folder, name, mode);
}

int SystemCalls::renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(renameat)
  return ::renameat(fromFolder, from, toFolder, to);
}

int SystemCalls::unlinkat(int folder, const char* name, int flags) {
  SKIFFWISE_FAIL_IF_ASKED(unlinkat)
  return ::unlinkat(folder, name, flags);
}

int SystemCalls::renameatNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(renameatNoReplace)
#if defined(__APPLE__)
  return ::renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL);
#elif defined(__linux__)
  // syscall itself turns a kernel error into -1 and errno, so the result needs only narrowing from
  // long.
  return static_cast<int>(::syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE));
#else
  static_cast<void>(fromFolder), static_cast<void>(from), static_cast<void>(toFolder), static_cast<void>(to);
  errno = ENOSYS;
  return -1;
#endif
}

// Fails with EEXIST when to is taken, which PosixFolder::moveWithoutReplacing needs when it links
// instead of renaming.
int SystemCalls::linkat(int fromFolder, const char* from, int toFolder, const char* to) {
  SKIFFWISE_FAIL_IF_ASKED(linkat)
  return ::linkat(fromFolder, from, toFolder, to, 0);
}

// Does not pass through before(), as geteuid cannot fail; a subclass overrides it to act as
// another user.
uid_t SystemCalls::user() const { return ::geteuid(); }

#undef SKIFFWISE_FAIL_IF_ASKED

// Built at the first call, which the language makes safe across threads, and kept until the
// process ends, so references to it may be stored. Its hooks are the plain ones: nothing is
// injected or changed.
SystemCalls& operatingSystemCalls() {
  static SystemCalls calls;
  return calls;
}

}  // namespace skiffwise
