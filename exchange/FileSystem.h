#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// The operating system's files, as the extension reads and writes them.
// Paths are absolute POSIX paths; a folder path may end in "/".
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
};

}  // namespace skiffwise
