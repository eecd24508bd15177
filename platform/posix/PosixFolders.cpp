/*
 * Works on folders through open descriptors, so that a folder held open stays the same one even
 * when its path comes to name another. PosixHostFileSystem opens the first by path; the folder
 * object then reaches entries by name relative to its descriptor, and folders opened through it
 * carry on with the same system calls and user. Opening refuses links, non-folders and folders of
 * other users before the object is handed out. Failures come back as FileFault values, often made
 * from errno, which has to be read or saved before another call can change it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "exchange/FilePath.h"
#include "platform/posix/AtomicWrite.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/FileStatusOf.h"
#include "platform/posix/PosixHostFileSystem.h"
#include "platform/posix/ReadOpenFile.h"

namespace skiffwise {

namespace {

// Takes the result of a call made just before: errno is read here, so nothing may run between the
// two.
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

FileKind kindOf(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileKind::regular;
    case DT_DIR:
      return FileKind::folder;
    case DT_LNK:
      return FileKind::symbolicLink;
    default:
      return FileKind::other;
  }
}

// Regular files, folders and links give unknown too, so the answer tells something only for an
// entry whose kind is other.
SpecialFile specialOf(unsigned char type) {
  switch (type) {
    case DT_FIFO:
      return SpecialFile::fifo;
    case DT_SOCK:
      return SpecialFile::socket;
    case DT_CHR:
    case DT_BLK:
      return SpecialFile::device;
    default:
      return SpecialFile::unknown;
  }
}

// The entries of the folder open as fd, which is closed in any case; each
// kind as the entry itself is, asked of status when the listing leaves it
// open.
std::variant<std::vector<FolderEntry>, FileFault> entriesOf(
    SystemCalls& calls, int fd, const std::function<std::optional<FileKind>(const std::string&)>& status) {
  // From here on the stream owns fd and closedir closes it; only when fdopendir fails is fd still
  // ours to close.
  DIR* folder = fdopendir(fd);
  if (folder == nullptr) {
    // Saved first, since close may set errno itself.
    const int error = errno;
    calls.close(fd);
    return faultOf(error);
  }
  std::vector<FolderEntry> entries;
  // readdir gives null both at the end and on an error, and only errno tells them apart, so it
  // must be 0 before each call that may give null.
  errno = 0;
  while (const dirent* entry = readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry found{std::string(name), kindOf(entry->d_type), specialOf(entry->d_type)};
    // Some file systems leave the type to a look of its own.
    if (entry->d_type == DT_UNKNOWN) found.kind = status(found.name).value_or(FileKind::other);
    entries.push_back(std::move(found));
    // The status lookup or the growing vector may have left an errno behind, which the final null
    // would turn into a fault.
    errno = 0;
  }
  const int error = errno;
  closedir(folder);
  // A listing that broke off is dropped whole, so that no caller takes part of a folder for all of
  // it.
  if (error != 0) return faultOf(error);
  return entries;
}

// A refusal by our own checks: no system call failed, hence the 0 in place of an errno.
FileFault refused(const char* what, FileFault::Found found) { return {0, what, found}; }

// Why the folder just opened as fd (or not, with error) may not be worked in
// by user, the one this process acts as.
std::optional<FileFault> unfitFolder(SystemCalls& calls, int fd, int error, uid_t user,
                                     const std::function<bool()>& isLink) {
  if (fd < 0) {
    // A link is refused by O_NOFOLLOW, with ELOOP or (O_DIRECTORY first) ENOTDIR.
    if ((error == ELOOP || error == ENOTDIR) && isLink()) {
      return refused("it is a symbolic link", FileFault::Found::symbolicLink);
    }
    if (error == ENOTDIR) return refused("it is not a folder", FileFault::Found::notAFolder);
    return faultOf(error);
  }
  struct stat status {};
  if (calls.fstat(fd, &status) != 0) return faultOf(errno);
  if (!S_ISDIR(status.st_mode)) return refused("it is not a folder", FileFault::Found::notAFolder);
  // Asked of the open descriptor, so the owner checked is that of the very folder worked in later,
  // whatever the name leads to by then.
  if (status.st_uid != user) return refused("it belongs to another user", FileFault::Found::otherOwner);
  return std::nullopt;
}

// O_NOFOLLOW guards the last part of a path only; links in the parts before it are followed.
// O_CLOEXEC keeps the descriptor from programs that this process starts.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

class PosixFolder final : public Folder {
 public:
  PosixFolder(SystemCalls& calls, int fd, std::string path, uid_t user)
      : fd_(calls, fd), path_(std::move(path)), user_(user) {}

  std::variant<std::vector<FolderEntry>, FileFault> list() override {
    // Opened anew rather than duplicated: a duplicate would share its read position with fd_, and
    // a second listing would start where the first ended. It also leaves fd_ open when the listing
    // closes its own.
    const int fd = calls().openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return faultOf(errno);
    return entriesOf(calls(), fd, [this](const std::string& name) -> std::optional<FileKind> {
      const auto found = status(name);
      if (const auto* entry = std::get_if<FileStatus>(&found)) return entry->kind;
      return std::nullopt;
    });
  }

  std::variant<FileStatus, FileFault> status(const std::string& name) override {
    struct stat status {};
    if (calls().fstatat(fd_.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return faultOf(errno);
    return fileStatusOf(status, user_);
  }

  std::variant<std::unique_ptr<Folder>, FileFault> openFolder(const std::string& name) override {
    return openFolderAt(calls(), fd_.get(), name, pathIn(path_, name), user_);
  }

  std::variant<ByteBuffer, FileFault> readFile(const std::string& name, std::uint64_t limit) override {
    // A FIFO opens without waiting for a writer, and a link not at all.
    Descriptor file(calls(), calls().openat(fd_.get(), name.c_str(),
                                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
      const int error = errno;
      if (error == ELOOP) return refused("it is a symbolic link", FileFault::Found::symbolicLink);
      return faultOf(error);
    }
    struct stat opened {};
    if (calls().fstat(file.get(), &opened) != 0) return faultOf(errno);
    // Type and owner are checked after opening, on the descriptor that is then read, so that
    // exchanging the name in between changes nothing.
    if (!S_ISREG(opened.st_mode)) return refused("not a regular file", FileFault::Found::notARegularFile);
    if (opened.st_uid != user_) return refused("it belongs to another user", FileFault::Found::otherOwner);
    return readOpenFile(calls(), file.get(), fileStatusOf(opened, user_).size, limit);
  }

  std::variant<std::unique_ptr<TemporaryFile>, FileFault> writeTemporaryFile(
      const std::string& name, std::string_view bytes) override {
    return writeTemporaryFileIn(calls(), fd_.get(), path_, name, bytes);
  }

  std::optional<FileFault> createFolder(const std::string& name) override {
    // Only the owner gets access, and the umask can only take more away. A name already taken is a
    // fault (EEXIST), even if it is a folder.
    return outcomeOf(calls().mkdirat(fd_.get(), name.c_str(), 0700));
  }

  std::optional<FileFault> moveTo(const std::string& name, Folder& to) override {
    // renameat needs the descriptor of the target as well, which only a PosixFolder has; another
    // kind of Folder gets the errno of a move across file systems.
    auto* target = dynamic_cast<PosixFolder*>(&to);
    if (target == nullptr) return FileFault{EXDEV, "not a folder of the same file system"};
    // The entry keeps its name, and a file already there under that name is replaced.
    return outcomeOf(calls().renameat(fd_.get(), name.c_str(), target->fd_.get(), name.c_str()));
  }

  std::optional<FileFault> moveWithoutReplacing(const std::string& name, Folder& to,
                                                const std::string& newName) override {
    auto* target = dynamic_cast<PosixFolder*>(&to);
    if (target == nullptr) return FileFault{EXDEV, "not a folder of the same file system"};
    const int into = target->fd_.get();
    if (calls().renameatNoReplace(fd_.get(), name.c_str(), into, newName.c_str()) == 0) return std::nullopt;
    // Only these errors mean that the rename is not supported here. Others, such as EEXIST for a
    // taken newName, are the answer and must not lead to a second try.
    if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP, EOPNOTSUPP})) return faultOf(errno);
    // linkat also fails with EEXIST when newName is taken, so the detour replaces nothing either.
    // It serves files only: a folder cannot be linked and ends here with a fault.
    if (calls().linkat(fd_.get(), name.c_str(), into, newName.c_str()) != 0) return faultOf(errno);
    if (calls().unlinkat(fd_.get(), name.c_str(), 0) == 0) return std::nullopt;
    // Under both names: the new one goes again, so that the entry is where it was.
    const int error = errno;
    // The result is dropped because the caller is to learn why the first unlink failed; error was
    // saved for that.
    static_cast<void>(calls().unlinkat(into, newName.c_str(), 0));
    return faultOf(error);
  }

  std::optional<FileFault> removeFile(const std::string& name) override {
    return outcomeOf(calls().unlinkat(fd_.get(), name.c_str(), 0));
  }

  std::optional<FileFault> removeFolder(const std::string& name) override {
    // Takes an empty folder only; one that still has entries is a fault and stays.
    return outcomeOf(calls().unlinkat(fd_.get(), name.c_str(), AT_REMOVEDIR));
  }

  std::variant<FileStatus, FileFault> ownStatus() override {
    struct stat status {};
    if (calls().fstat(fd_.get(), &status) != 0) return faultOf(errno);
    return fileStatusOf(status, user_);
  }

  std::optional<FileFault> checkAccess() override {
    return outcomeOf(calls().accessat(fd_.get(), ".", R_OK | W_OK | X_OK));
  }

  std::variant<std::unique_ptr<FileLock>, FileFault> lockExclusively() override {
    // A descriptor of its own, so that the lock ends with the lock object.
    const int fd = calls().openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return faultOf(errno);
    // The lock object owns fd before flock is tried, so that the return on failure closes it.
    auto lock = std::make_unique<DescriptorLock>(calls(), fd);
    // LOCK_NB makes a lock held elsewhere a fault at once instead of a wait. As each call opens
    // the folder anew, a second lock within this process is refused too.
    if (calls().flock(fd, LOCK_EX | LOCK_NB) != 0) return faultOf(errno);
    return std::unique_ptr<FileLock>(std::move(lock));
  }

  // A link count says nothing: HFS+ keeps an open removed folder at two.
  bool removed() override {
    struct stat open {};
    struct stat named {};
    // Device and inode together identify a folder, and the open descriptor keeps its inode from
    // being given to another. If the folder was moved away and a new one made at path_, the inodes
    // differ and this gives true; a failing status call counts as removed too. The comparison
    // comes last, since it needs both structures filled.
    return calls().fstat(fd_.get(), &open) != 0 ||
           calls().fstatat(AT_FDCWD, withoutTrailingSlashes(path_).c_str(), &named, AT_SYMLINK_NOFOLLOW) !=
               0 ||
           open.st_dev != named.st_dev || open.st_ino != named.st_ino;
  }

  // path: what names the folder in faults. user: the one this process acts
  // as, asked once for a folder and all that is opened through it.
  static std::variant<std::unique_ptr<Folder>, FileFault> openFolderAt(SystemCalls& calls, int parent,
                                                                       const std::string& name,
                                                                       std::string path, uid_t user) {
    const int fd = calls.openat(parent, name.c_str(), kFolderFlags);
    // Saved before the allocation and isLink, both of which may change errno.
    const int error = errno;
    // Built even when fd is -1, so that an open descriptor has an owner on each way out, refusals
    // included.
    auto folder = std::make_unique<PosixFolder>(calls, fd, std::move(path), user);
    const auto isLink = [&] {
      struct stat status {};
      return calls.fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(status.st_mode);
    };
    if (auto unfit = unfitFolder(calls, fd, error, user, isLink)) return std::move(*unfit);
    return std::unique_ptr<Folder>(std::move(folder));
  }

 private:
  SystemCalls& calls() const { return fd_.calls(); }

  Descriptor fd_;
  // The path as it was when the folder was opened. It does not follow a rename, which is what
  // removed() relies on.
  const std::string path_;
  const uid_t user_;
};

}  // namespace

std::variant<std::unique_ptr<Folder>, FileFault> PosixHostFileSystem::openFolder(const std::string& path) {
  // A final "/" would have the link there followed.
  return PosixFolder::openFolderAt(calls_, AT_FDCWD, withoutTrailingSlashes(path), path, calls_.user());
}

std::variant<std::vector<FolderEntry>, FileFault> PosixHostFileSystem::listFolder(const std::string& path) {
  // Unlike openFolder, this follows a link at path and does not ask who owns the folder.
  const int fd = calls_.open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return faultOf(errno);
  return entriesOf(calls_, fd, [&](const std::string& name) -> std::optional<FileKind> {
    // Runs only for entries whose type the listing left open, and goes by path, as no folder
    // object is held here.
    const auto found = status(pathIn(path, name));
    if (const auto* entry = std::get_if<FileStatus>(&found)) return entry->kind;
    return std::nullopt;
  });
}

std::variant<FileStatus, FileFault> PosixHostFileSystem::status(const std::string& path) {
  struct stat status {};
  if (calls_.lstat(path.c_str(), &status) != 0) return faultOf(errno);
  return fileStatusOf(status, calls_.user());
}

}  // namespace skiffwise
