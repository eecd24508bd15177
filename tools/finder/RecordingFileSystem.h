#pragma once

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

  struct Read {
    std::string path;
    // A copy of the bytes and statuses handed over, or why there were none.
    std::variant<std::string, FileFault> bytes;
    FileStatus opened;
    FileStatus afterRead;

    // The read again, as the reader was handed it.
    [[nodiscard]] std::variant<WholeFile, FileFault> outcome() const;
  };
  // The last file read.
  std::optional<Read> lastRead;
  // Every file that an atomic write created, by its final path.
  std::vector<std::string> written;
};

}  // namespace skiffwise::finder
