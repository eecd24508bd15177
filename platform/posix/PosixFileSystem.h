#pragma once

#include "exchange/FileSystem.h"
#include "exchange/RandomSource.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The files that the extension reads and writes, and the random source,
// through POSIX calls, all of them made through calls, so that a test can
// fail any one of them.
class PosixFileSystem : public FileSystem, public RandomSource {
 public:
  // The calls of the operating system itself.
  PosixFileSystem() : PosixFileSystem(operatingSystemCalls()) {}
  // calls must outlive this object.
  explicit PosixFileSystem(SystemCalls& calls) : calls_(calls) {}

  std::variant<WholeFile, FileFault> readWholeFile(const std::string& path, std::uint64_t limit) override;
  std::optional<FileFault> createFolderWithParents(const std::string& path) override;
  std::optional<FileFault> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes) override;
  bool fillRandom(std::span<unsigned char> bytes) override;

 private:
  SystemCalls& calls_;
};

}  // namespace skiffwise
