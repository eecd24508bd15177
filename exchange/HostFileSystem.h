#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/FileSystem.h"

namespace skiffwise {

// What an entry of FileKind::other is, where the listing tells.
enum class SpecialFile { unknown, fifo, socket, device };

struct FolderEntry {
  std::string name;
  // As the entry itself is, never what a symbolic link leads to.
  FileKind kind = FileKind::other;
  SpecialFile special = SpecialFile::unknown;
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
  // The folder watched, or the one that holds it, was removed or moved
  // away, so that its path names another folder or none: nothing more comes
  // from it until watchAgain().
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
  // Watches whatever folders bear the paths now, the ones watched having
  // gone.
  [[nodiscard]] virtual std::optional<FileFault> watchAgain() = 0;
  // Async-signal-safe: ends the present wait, and every later one, with
  // stopped.
  virtual void stop() = 0;
};

// A file written under a name of its own until it is given its final one,
// and removed when it goes before that. It must not outlive the folder it
// was made in; its faults name the files by path.
class TemporaryFile {
 public:
  virtual ~TemporaryFile() = default;
  // Flushes the bytes down to the disk and closes the file; once, before
  // installAs.
  [[nodiscard]] virtual std::optional<FileFault> flush() = 0;
  // Gives the file name in its folder in one step, replacing a file that
  // bears it, so that a reader sees the old file or this one whole; then
  // flushes the folder.
  [[nodiscard]] virtual std::optional<FileFault> installAs(const std::string& name) = 0;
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
  // The entry as a folder, on the terms of HostFileSystem::openFolder.
  [[nodiscard]] virtual std::variant<std::unique_ptr<Folder>, FileFault> openFolder(
      const std::string& name) = 0;
  // The whole content of the entry, which must be a regular file of this
  // user's: a symbolic link is not followed (Found::symbolicLink), anything
  // else is refused unread and without blocking (Found::notARegularFile,
  // Found::otherOwner), and so is a file larger than limit bytes
  // (Found::tooLarge). For a file that is written once and never changed,
  // such as a request: its status is looked at once, before the read, and
  // nothing tells a torn read.
  [[nodiscard]] virtual std::variant<ByteBuffer, FileFault> readFile(const std::string& name,
                                                                     std::uint64_t limit) = 0;
  // Creates the file name, of mode 0600 (the umask can only take from it),
  // neither over an entry there (EEXIST) nor through a link, and writes
  // bytes into it.
  [[nodiscard]] virtual std::variant<std::unique_ptr<TemporaryFile>, FileFault> writeTemporaryFile(
      const std::string& name, std::string_view bytes) = 0;
  // Makes a folder of mode 0700; an existing entry is a fault with EEXIST.
  [[nodiscard]] virtual std::optional<FileFault> createFolder(const std::string& name) = 0;
  // Gives the entry the same name in to, in one step, replacing a file there.
  [[nodiscard]] virtual std::optional<FileFault> moveTo(const std::string& name, Folder& to) = 0;
  // Gives the entry itself (a link, never what it leads to) the name
  // newName in to, never replacing an entry there (EEXIST). Where the file
  // system cannot rename so, a hard link and the old name's removal do it,
  // which a folder cannot have.
  [[nodiscard]] virtual std::optional<FileFault> moveWithoutReplacing(const std::string& name, Folder& to,
                                                                      const std::string& newName) = 0;
  // Removes a file (or a symbolic link), or an empty folder.
  [[nodiscard]] virtual std::optional<FileFault> removeFile(const std::string& name) = 0;
  [[nodiscard]] virtual std::optional<FileFault> removeFolder(const std::string& name) = 0;
  // The status of the folder itself, as it is now.
  [[nodiscard]] virtual std::variant<FileStatus, FileFault> ownStatus() = 0;
  // Whether this process may list, read and change the folder's entries,
  // asked without changing anything; a fault says why not.
  [[nodiscard]] virtual std::optional<FileFault> checkAccess() = 0;
  // An exclusive lock on this folder, taken without waiting: one held
  // elsewhere is a fault with EWOULDBLOCK.
  [[nodiscard]] virtual std::variant<std::unique_ptr<FileLock>, FileFault> lockExclusively() = 0;
  // Whether the folder has been removed or moved since it was opened: its
  // path names another entry now, or none.
  [[nodiscard]] virtual bool removed() = 0;
};

// The files as the host kit works in them, on top of what the extension
// needs: folder handles, listing, status and watching a folder. No
// operation throws except std::bad_alloc.
class HostFileSystem : public FileSystem {
 public:
  // The folder at path, opened without following a symbolic link there
  // (Found::symbolicLink) and only when it is a folder (Found::notAFolder)
  // of this user's (Found::otherOwner): the one rule for a folder fit to
  // work in, which every folder the kit works in meets. A missing one is a
  // fault with ENOENT.
  [[nodiscard]] virtual std::variant<std::unique_ptr<Folder>, FileFault> openFolder(
      const std::string& path) = 0;

  // The entries of the folder, without "." and "..", in no set order.
  [[nodiscard]] virtual std::variant<std::vector<FolderEntry>, FileFault> listFolder(
      const std::string& path) = 0;

  // The status of path itself: a symbolic link is reported as one.
  [[nodiscard]] virtual std::variant<FileStatus, FileFault> status(const std::string& path) = 0;

  // Watches the folder at path, and the end of the folder that holds it,
  // without following a link at either.
  [[nodiscard]] virtual std::variant<std::unique_ptr<FolderWatch>, FileFault> watchFolder(
      const std::string& path) = 0;
};

}  // namespace skiffwise
