#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace skiffwise {

// The system calls that the POSIX file system makes, one member each, so
// that a test can count them, fail any one of them or act between two of
// them. Each behaves as the call of its name: -1 and errno on failure.
class SystemCalls {
 public:
  enum class Call {
    open,
    fstat,
    lstat,
    read,
    write,
    flush,
    close,
    mkdir,
    renameNoReplace,
    link,
    unlink,
    rename,
    getentropy,
    flock,
    openWatch,
    openat,
    fstatat,
    accessat,
    mkdirat,
    renameat,
    unlinkat,
    renameatNoReplace,
    linkat,
    openEndWatch,
  };

  virtual ~SystemCalls() = default;

  int open(const char* path, int flags, mode_t mode = 0);
  int fstat(int fd, struct stat* status);
  int lstat(const char* path, struct stat* status);
  ssize_t read(int fd, void* into, std::size_t size);
  ssize_t write(int fd, const void* from, std::size_t size);
  // Down to the disk itself: F_FULLFSYNC where a plain fsync stops at the
  // drive's cache (macOS), fsync elsewhere.
  int flush(int fd);
  int close(int fd);
  int mkdir(const char* path, mode_t mode);
  // Fails with EEXIST rather than replace to; EINVAL, ENOSYS or ENOTSUP
  // where the file system cannot do it.
  int renameNoReplace(const char* from, const char* to);
  int link(const char* from, const char* to);
  int unlink(const char* path);
  int rename(const char* from, const char* to);
  int getentropy(void* into, std::size_t size);
  int flock(int fd, int operation);
  // A descriptor that becomes readable when entries arrive in the folder or
  // the folder itself goes: an inotify instance watching it on Linux, the
  // folder opened for events only on macOS. A symbolic link is not followed.
  int openWatch(const char* path);
  // The same for the folder's own end alone (removed or moved away): an
  // inotify instance on Linux; on macOS the folder opened for events only.
  int openEndWatch(const char* path);
  int openat(int folder, const char* name, int flags, mode_t mode = 0);
  int fstatat(int folder, const char* name, struct stat* status, int flags);
  // faccessat with the real user, as access(2) asks.
  int accessat(int folder, const char* name, int mode);
  int mkdirat(int folder, const char* name, mode_t mode);
  int renameat(int fromFolder, const char* from, int toFolder, const char* to);
  int unlinkat(int folder, const char* name, int flags);
  // renameat, failing with EEXIST rather than replace to; EINVAL, ENOSYS or
  // ENOTSUP where the file system cannot do it.
  int renameatNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
  // The entry itself, a symbolic link too, never what it leads to.
  int linkat(int fromFolder, const char* from, int toFolder, const char* to);
  // The user this process acts as (geteuid), who owns what it creates.
  [[nodiscard]] virtual uid_t user() const;

 protected:
  // Runs before every call. A non-zero result is an errno with which the
  // call then fails without being made.
  virtual int before(Call) { return 0; }
  // Sees every status that fstat, lstat or fstatat gave, and may change it.
  virtual void observed(struct stat&) {}
};

// The calls of the operating system itself, one for the process.
[[nodiscard]] SystemCalls& operatingSystemCalls();

}  // namespace skiffwise
