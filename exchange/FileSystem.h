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

namespace skiffwise {

// Why an operation failed: the operating system's error number, 0 when the
// failure is not one of its own, and a reason for people to read.
struct FileFault {
  int error = 0;
  std::string reason;
};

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
};

// A file's bytes with its status as the open file showed it just before and
// just after they were read; a reader compares the two to see a torn read.
struct WholeFile {
  ByteBuffer bytes;
  FileStatus opened;
  FileStatus afterRead;
};

// The outcome of an atomic write: written, with the path that now holds the
// bytes, or failed, with what failed and why, and nothing left behind.
struct [[nodiscard]] AtomicWriteResult {
  enum class Outcome { written, failed };
  Outcome outcome = Outcome::failed;
  // The final path when written; otherwise the description of the failure.
  std::string detail;

  [[nodiscard]] bool written() const { return outcome == Outcome::written; }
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

// Tells when entries arrive in one folder, without polling.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Blocks until an entry is created in or moved into the folder (true), or
  // until stop() is called (false). A change that came before the call also
  // counts, so none is missed between two waits.
  [[nodiscard]] virtual bool waitForChange() = 0;
  // Async-signal-safe: ends the present wait, and every later one, with false.
  virtual void stop() = 0;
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
// throws except std::bad_alloc.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The whole content of the regular file at path (links followed). A
  // missing file is a fault with ENOENT; a folder, FIFO or device is a fault
  // with error 0 and is never opened in a way that could block.
  [[nodiscard]] virtual std::variant<WholeFile, FileFault> readWholeFile(const std::string& path) = 0;

  // Makes path and every missing folder above it with default attributes.
  // Existing folders are left as they are. The outcome is the caller's to
  // ignore, so none is given.
  virtual void createFolderWithParents(const std::string& path) = 0;

  // Writes bytes as folder/name, flushed to the disk, without ever
  // replacing an existing file; the file appears under its name whole or
  // not at all. The temporary file temporaryNameOf(name) in folder holds
  // the bytes until they take the final name.
  virtual AtomicWriteResult writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                   std::string_view bytes) = 0;

  // Fills bytes from the operating system's random source; false if it fails.
  [[nodiscard]] virtual bool fillRandom(std::span<unsigned char> bytes) = 0;

  // Writes bytes as folder/name, replacing whatever file bears the name,
  // through the temporary file folder/temporaryName, which must not exist:
  // a reader of folder/name sees the old file or the new one, whole.
  virtual AtomicWriteResult replaceFileAtomically(const std::string& folder, const std::string& name,
                                                  const std::string& temporaryName,
                                                  std::string_view bytes) = 0;

  // The entries of the folder, without "." and "..", in no set order.
  [[nodiscard]] virtual std::variant<std::vector<FolderEntry>, FileFault> listFolder(
      const std::string& path) = 0;

  // The status of path itself: a symbolic link is reported as one.
  [[nodiscard]] virtual std::variant<FileStatus, FileFault> status(const std::string& path) = 0;

  // Gives from the name to in one step, replacing a file that bears it.
  [[nodiscard]] virtual std::optional<FileFault> rename(const std::string& from, const std::string& to) = 0;

  // Removes a file (or a symbolic link), or an empty folder.
  [[nodiscard]] virtual std::optional<FileFault> removeFile(const std::string& path) = 0;
  [[nodiscard]] virtual std::optional<FileFault> removeFolder(const std::string& path) = 0;

  // Makes one folder; an existing one is a fault with EEXIST.
  [[nodiscard]] virtual std::optional<FileFault> createFolder(const std::string& path) = 0;

  // Takes an exclusive lock on the file or folder at path without waiting:
  // one held elsewhere is a fault with EWOULDBLOCK.
  [[nodiscard]] virtual std::variant<std::unique_ptr<FileLock>, FileFault> lockExclusively(
      const std::string& path) = 0;

  // Whether this process may list, read and change the entries of the
  // folder at path, asked without changing anything; a fault says why not.
  [[nodiscard]] virtual std::optional<FileFault> checkFolderAccess(const std::string& path) = 0;

  [[nodiscard]] virtual std::variant<std::unique_ptr<FolderWatch>, FileFault> watchFolder(
      const std::string& path) = 0;
};

}  // namespace skiffwise
