#pragma once

#include "exchange/HostFileSystem.h"
#include "exchange/RandomSource.h"
#include "platform/posix/PosixFileSystem.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The files as the host kit works in them, and the random source, through
// POSIX calls, all of them made through calls: what the extension needs as
// PosixFileSystem does it, and the rest on top.
class PosixHostFileSystem : public HostFileSystem, public RandomSource {
 public:
  // The calls of the operating system itself.
  PosixHostFileSystem() : PosixHostFileSystem(operatingSystemCalls()) {}
  // calls must outlive this object.
  explicit PosixHostFileSystem(SystemCalls& calls) : calls_(calls), extensionFiles_(calls) {}

  std::variant<WholeFile, FileFault> readWholeFile(const std::string& path, std::uint64_t limit) override {
    return extensionFiles_.readWholeFile(path, limit);
  }
  std::optional<FileFault> createFolderWithParents(const std::string& path) override {
    return extensionFiles_.createFolderWithParents(path);
  }
  std::optional<FileFault> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes) override {
    return extensionFiles_.writeNewFileAtomically(folder, name, bytes);
  }
  bool fillRandom(std::span<unsigned char> bytes) override { return extensionFiles_.fillRandom(bytes); }

  std::variant<std::unique_ptr<Folder>, FileFault> openFolder(const std::string& path) override;
  std::variant<std::vector<FolderEntry>, FileFault> listFolder(const std::string& path) override;
  std::variant<FileStatus, FileFault> status(const std::string& path) override;
  std::variant<std::unique_ptr<FolderWatch>, FileFault> watchFolder(const std::string& path) override;

 private:
  SystemCalls& calls_;
  PosixFileSystem extensionFiles_;
};

}  // namespace skiffwise
