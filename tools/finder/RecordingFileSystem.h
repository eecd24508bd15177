#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/posix/PosixFileSystem.h"

namespace skiffwise::finder {

// The operating system's files, with a record of what the extension read
// and wrote through them, so that the stand-in Finder reports exactly what
// its own requests did.
class RecordingFileSystem final : public PosixFileSystem {
 public:
  std::variant<WholeFile, FileFault> readWholeFile(const std::string& path, std::uint64_t limit) override;
  std::optional<FileFault> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes) override;

  // What a read handed over: the statuses that came with the bytes, or why
  // there were none. The bytes are not kept: the reader decodes them in place.
  struct Read {
    std::string path;
    std::uint64_t limit = 0;
    std::optional<FileFault> fault;
    FileStatus opened;
  };
  // The last file read.
  std::optional<Read> lastRead;
  // Every file that an atomic write created, by its final path.
  std::vector<std::string> written;

  // The last read as the reader was handed it: the same fault, or the file
  // read once more against the status it had when first opened, so that a
  // file changed since reads as one that changed while it was read.
  [[nodiscard]] std::variant<WholeFile, FileFault> lastReadAgain();
};

}  // namespace skiffwise::finder
