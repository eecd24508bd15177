#include "exchange/RequestFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "exchange/ExchangeDirectory.h"

// glibc wraps renameat2 from 2.28 on; an older C library reaches it by its system call.
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 28))
#define SKIFFWISE_HAS_RENAMEAT2 1
#elif defined(__linux__)
#include <linux/fs.h>
#include <sys/syscall.h>
#endif

namespace skiffwise {

namespace {

bool isOneOf(int error, std::initializer_list<int> errors) {
  return std::find(errors.begin(), errors.end(), error) != errors.end();
}

std::string described(const std::string& what, int error) { return what + ": " + std::strerror(error); }

// On macOS a plain fsync leaves the data in the drive's cache.
int flushToDisk(int fd) {
#ifdef __APPLE__
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  return fsync(fd);
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      // No progress and no error: give up rather than spin.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

int renameNoReplace(const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  return renamex_np(from.c_str(), to.c_str(), RENAME_EXCL);
#elif defined(SKIFFWISE_HAS_RENAMEAT2)
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
#else
  return static_cast<int>(
      syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
#endif
}

// Gives the temporary file its final name without replacing a file that bears it; returns 0 or an errno.
int giveFinalName(const std::string& temporary, const std::string& finalPath) {
  if (renameNoReplace(temporary, finalPath) == 0) return 0;
  if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP, EOPNOTSUPP})) return errno;
  if (link(temporary.c_str(), finalPath.c_str()) == 0) {
    unlink(temporary.c_str());
    return 0;
  }
  if (!isOneOf(errno, {EPERM, ENOSYS, ENOTSUP, EOPNOTSUPP, EXDEV})) return errno;
  // Without either, the fresh name alone keeps requests apart.
  if (std::rename(temporary.c_str(), finalPath.c_str()) == 0) return 0;
  return errno;
}

void flushFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  flushToDisk(fd);
  close(fd);
}

}  // namespace

void createFolderWithParents(const std::string& path) {
  // Every level is tried even past a failure: a sandbox may refuse to look at an ancestor that exists.
  for (std::size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
    mkdir(path.substr(0, end).c_str(), 0777);
  }
  mkdir(path.c_str(), 0777);
}

std::optional<std::string> newRequestFileName() {
  std::array<unsigned char, 16> bytes{};
  if (getentropy(bytes.data(), bytes.size()) != 0) return std::nullopt;
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);

  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string name;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) name += '-';
    name += kDigits[bytes[i] >> 4];
    name += kDigits[bytes[i] & 0x0F];
  }
  return name + std::string(kRequestFileEnding);
}

std::optional<std::string> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes) {
  const std::string prefix = folder.ends_with('/') ? folder : folder + '/';
  const std::string finalPath = prefix + name;
  // Hidden and without the request ending, so it is never taken for a request.
  const std::string temporary = prefix + '.' + name + ".part";

  const int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int error = errno;
    return described("cannot create a temporary file in " + prefix, error);
  }

  std::optional<std::string> failure;
  if (!writeAll(fd, bytes)) {
    const int error = errno;
    failure = described("cannot write " + temporary, error);
  } else if (flushToDisk(fd) != 0) {
    const int error = errno;
    failure = described("cannot flush " + temporary + " to disk", error);
  }
  if (close(fd) != 0 && !failure) {
    const int error = errno;
    failure = described("cannot close " + temporary, error);
  }
  if (!failure) {
    if (const int error = giveFinalName(temporary, finalPath); error != 0) {
      failure = described("cannot rename " + temporary + " to " + finalPath, error);
    }
  }
  if (failure) {
    unlink(temporary.c_str());
    return failure;
  }
  flushFolder(folder);
  return std::nullopt;
}

}  // namespace skiffwise
