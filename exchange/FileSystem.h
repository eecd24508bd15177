#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/ByteBuffer.h"
#include "exchange/FileFault.h"

namespace skiffwise {

enum class FileKind { regular, folder, symbolicLink, other };

struct FileTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  friend bool operator==(const FileTime&, const FileTime&) = default;
  friend std::strong_ordering operator<=>(const FileTime& a, const FileTime& b) {
    const std::strong_ordering bySeconds = a.seconds <=> b.seconds;
    return std::is_neq(bySeconds) ? bySeconds : a.nanoseconds <=> b.nanoseconds;
  }
};

struct FileStatus {
  FileKind kind = FileKind::other;
  std::uint64_t size = 0;
  FileTime modified;
  // The permission bits (07777).
  std::uint32_t permissions = 0;
  // Whether it belongs to the user this process runs as.
  bool ownedByUser = false;
};

// A file's bytes with its status as the open file showed it just before and
// just after they were read; a reader compares the two to see a torn read.
struct WholeFile {
  ByteBuffer bytes;
  FileStatus opened;
  FileStatus afterRead;
};

struct FolderEntry {
  std::string name;
  // As the entry itself is, never what a symbolic link leads to.
  FileKind kind = FileKind::other;
};

// An exclusive lock, held until the object is destroyed.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// What ended a wait of a FolderWatch.
enum class WatchEvent {
  // An entry was created in or moved into the folder.
  changed,
  // The folder watched was removed or moved away: nothing more comes from
  // it until watchAgain().
  folderGone,
  // stop() was called.
  stopped,
};

// Tells when entries arrive in one folder, without polling.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Blocks until an entry arrives, the folder goes, or stop() is called, or
  // gives why it cannot wait. A change that came before the call also
  // counts, so none is missed between two waits.
  [[nodiscard]] virtual std::variant<WatchEvent, FileFault> waitForChange() = 0;
  // Watches whatever folder bears the path now, the one watched having gone.
  [[nodiscard]] virtual std::optional<FileFault> watchAgain() = 0;
  // Async-signal-safe: ends the present wait, and every later one, with
  // stopped.
  virtual void stop() = 0;
};

// A folder opened once and then worked in by the names of its entries, so
// that whatever its path comes to lead to meanwhile, nothing outside it is
// touched. Names are single entries, never paths.
class Folder {
 public:
  virtual ~Folder() = default;

  // The entries, without "." and "..", in no set order.
  [[nodiscard]] virtual std::variant<std::vector<FolderEntry>, FileFault> list() = 0;
  // The status of the entry itself: a symbolic link is reported as one.
  [[nodiscard]] virtual std::variant<FileStatus, FileFault> status(const std::string& name) = 0;
  // The entry as a folder, on the terms of FileSystem::openFolder.
  [[nodiscard]] virtual std::variant<std::unique_ptr<Folder>, FileFault> openFolder(
      const std::string& name) = 0;
  // The whole content of the entry, which must be a regular file of this
  // user's: a symbolic link is not followed (Found::symbolicLink), anything
  // else is refused unread and without blocking (Found::notARegularFile,
  // Found::otherOwner), and so is a file larger than limit bytes
  // (Found::tooLarge).
  [[nodiscard]] virtual std::variant<WholeFile, FileFault> readFile(const std::string& name,
                                                                    std::uint64_t limit) = 0;
  // Makes a folder of mode 0700; an existing entry is a fault with EEXIST.
  [[nodiscard]] virtual std::optional<FileFault> createFolder(const std::string& name) = 0;
  // Gives the entry the same name in to, in one step, replacing a file there.
  [[nodiscard]] virtual std::optional<FileFault> moveTo(const std::string& name, Folder& to) = 0;
  // Removes a file (or a symbolic link), or an empty folder.
  [[nodiscard]] virtual std::optional<FileFault> removeFile(const std::string& name) = 0;
  [[nodiscard]] virtual std::optional<FileFault> removeFolder(const std::string& name) = 0;
  // An exclusive lock on this folder, taken without waiting: one held
  // elsewhere is a fault with EWOULDBLOCK.
  [[nodiscard]] virtual std::variant<std::unique_ptr<FileLock>, FileFault> lockExclusively() = 0;
  // Whether the folder has been removed since it was opened.
  [[nodiscard]] virtual bool removed() = 0;
};

// The hidden name under which a file's bytes wait until they take their
// final name: "." + name + ".part". It never bears a request's ending, so
// no reader takes it for a request.
[[nodiscard]] inline std::string temporaryNameOf(std::string_view name) {
  std::string temporary = ".";
  temporary += name;
  temporary += ".part";
  return temporary;
}

// The final name that temporary stands for, or none when it has not that form.
[[nodiscard]] inline std::optional<std::string_view> finalNameOf(std::string_view temporary) {
  constexpr std::string_view kEnding = ".part";
  if (temporary.size() <= 1 + kEnding.size() || !temporary.starts_with('.') ||
      !temporary.ends_with(kEnding)) {
    return std::nullopt;
  }
  return temporary.substr(1, temporary.size() - 1 - kEnding.size());
}

// The operating system's files, as the extension and the host side use
// them. Paths are absolute POSIX paths; a folder path may end in "/".
// Every operation either does all it says or reports a FileFault; none
// throws except std::bad_alloc. What they create is private to the user:
// folders of mode 0700 and files of 0600, which the umask can only narrow.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of the regular file at path (links followed). A
  // missing file is a fault with ENOENT; a folder, FIFO or device is a fault
  // with error 0 and is never opened in a way that could block. A file of
  // more than limit bytes is a fault with Found::tooLarge, and no read
  // allocates more than limit and one byte; a failed allocation is a fault
  // with ENOMEM.
  [[nodiscard]] virtual std::variant<WholeFile, FileFault> readWholeFile(const std::string& path,
                                                                         std::uint64_t limit) = 0;

  // Makes path and every missing folder above it. Existing folders are left
  // as they are. When path is then still missing, the fault is the first
  // level that could not be made and why, not what followed from it.
  virtual std::optional<FileFault> createFolderWithParents(const std::string& path) = 0;

  // The folder at path, opened without following a symbolic link there
  // (Found::symbolicLink) and only when it is a folder (Found::notAFolder)
  // of this user's (Found::otherOwner). A missing one is a fault with ENOENT.
  [[nodiscard]] virtual std::variant<std::unique_ptr<Folder>, FileFault> openFolder(
      const std::string& path) = 0;

  // Writes bytes as folder/name, flushed to the disk, without replacing an
  // existing file, but where the file system can neither rename without
  // replacing nor link: there a plain rename can replace one, and only the
  // freshness of name keeps files apart. The file appears under its name
  // whole or not at all; on a fault nothing is left behind. The temporary
  // file temporaryNameOf(name) in folder holds the bytes until they take
  // the final name.
  [[nodiscard]] virtual std::optional<FileFault> writeNewFileAtomically(const std::string& folder,
                                                                        const std::string& name,
                                                                        std::string_view bytes) = 0;

  // Fills bytes from the operating system's random source; false if it fails.
  [[nodiscard]] virtual bool fillRandom(std::span<unsigned char> bytes) = 0;

  // Writes bytes as folder/name, replacing whatever file bears the name,
  // through the temporary file folder/temporaryName, which must not exist:
  // a reader of folder/name sees the old file or the new one, whole.
  [[nodiscard]] virtual std::optional<FileFault> replaceFileAtomically(const std::string& folder,
                                                                       const std::string& name,
                                                                       const std::string& temporaryName,
                                                                       std::string_view bytes) = 0;

  // The entries of the folder, without "." and "..", in no set order.
  [[nodiscard]] virtual std::variant<std::vector<FolderEntry>, FileFault> listFolder(
      const std::string& path) = 0;

  // The status of path itself: a symbolic link is reported as one.
  [[nodiscard]] virtual std::variant<FileStatus, FileFault> status(const std::string& path) = 0;

  // Removes a file (or a symbolic link).
  [[nodiscard]] virtual std::optional<FileFault> removeFile(const std::string& path) = 0;

  // Whether this process may list, read and change the entries of the
  // folder at path, asked without changing anything; a fault says why not.
  [[nodiscard]] virtual std::optional<FileFault> checkFolderAccess(const std::string& path) = 0;

  [[nodiscard]] virtual std::variant<std::unique_ptr<FolderWatch>, FileFault> watchFolder(
      const std::string& path) = 0;
};

}  // namespace skiffwise
