#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/FileStatusOf.h"
#include "platform/posix/PosixFileSystem.h"

namespace skiffwise {

namespace {

std::optional<FileFault> outcomeOf(int result) {
  if (result == 0) return std::nullopt;
  return faultOf(errno);
}

// The lock goes with the descriptor that holds it.
class DescriptorLock final : public FileLock {
 public:
  DescriptorLock(SystemCalls& calls, int fd) : fd_(calls, fd) {}

 private:
  Descriptor fd_;
};

}  // namespace

std::variant<std::vector<FolderEntry>, FileFault> PosixFileSystem::listFolder(const std::string& path) {
  const int fd = calls_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return faultOf(errno);
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    const int error = errno;
    calls_.close(fd);
    return faultOf(error);
  }
  std::vector<FolderEntry> entries;
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), FileKind::other};
    switch (entry->d_type) {
      case DT_REG:
        found.kind = FileKind::regular;
        break;
      case DT_DIR:
        found.kind = FileKind::folder;
        break;
      case DT_LNK:
        found.kind = FileKind::symbolicLink;
        break;
      case DT_UNKNOWN: {
        // Some file systems leave the type to a look of its own.
        struct stat status {};
        const std::string full = (path.ends_with('/') ? path : path + '/') + found.name;
        if (calls_.lstat(full.c_str(), &status) == 0) found.kind = fileStatusOf(status).kind;
        break;
      }
      default:
        break;
    }
    entries.push_back(std::move(found));
  }
  const int error = errno;
  closedir(folder);
  if (error != 0) return faultOf(error);
  return entries;
}

std::variant<FileStatus, FileFault> PosixFileSystem::status(const std::string& path) {
  struct stat status {};
  if (calls_.lstat(path.c_str(), &status) != 0) return faultOf(errno);
  return fileStatusOf(status);
}

std::optional<FileFault> PosixFileSystem::rename(const std::string& from, const std::string& to) {
  return outcomeOf(calls_.rename(from.c_str(), to.c_str()));
}

std::optional<FileFault> PosixFileSystem::removeFile(const std::string& path) {
  return outcomeOf(calls_.unlink(path.c_str()));
}

std::optional<FileFault> PosixFileSystem::removeFolder(const std::string& path) {
  return outcomeOf(calls_.rmdir(path.c_str()));
}

std::optional<FileFault> PosixFileSystem::createFolder(const std::string& path) {
  return outcomeOf(calls_.mkdir(path.c_str(), 0777));
}

std::optional<FileFault> PosixFileSystem::checkFolderAccess(const std::string& path) {
  return outcomeOf(calls_.access(path.c_str(), R_OK | W_OK | X_OK));
}

std::variant<std::unique_ptr<FileLock>, FileFault> PosixFileSystem::lockExclusively(const std::string& path) {
  const int fd = calls_.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return faultOf(errno);
  auto lock = std::make_unique<DescriptorLock>(calls_, fd);
  if (calls_.flock(fd, LOCK_EX | LOCK_NB) != 0) return faultOf(errno);
  return std::unique_ptr<FileLock>(std::move(lock));
}

}  // namespace skiffwise
