#pragma once

#include "exchange/HostFileSystem.h"
#include "exchange/RandomSource.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The file system and the random source through POSIX calls, all of them
// made through calls, so that a test can fail any one of them.
class PosixFileSystem : public HostFileSystem, public RandomSource {
 public:
  // The calls of the operating system itself.
  PosixFileSystem();
  // calls must outlive this object.
  explicit PosixFileSystem(SystemCalls& calls) : calls_(calls) {}

  std::variant<WholeFile, FileFault> readWholeFile(const std::string& path, std::uint64_t limit) override;
  std::optional<FileFault> createFolderWithParents(const std::string& path) override;
  std::variant<std::unique_ptr<Folder>, FileFault> openFolder(const std::string& path) override;
  std::optional<FileFault> writeNewFileAtomically(const std::string& folder, const std::string& name,
                                                  std::string_view bytes) override;
  bool fillRandom(std::span<unsigned char> bytes) override;

  std::optional<FileFault> replaceFileAtomically(const std::string& folder, const std::string& name,
                                                 const std::string& temporaryName,
                                                 std::string_view bytes) override;
  std::variant<std::vector<FolderEntry>, FileFault> listFolder(const std::string& path) override;
  std::variant<FileStatus, FileFault> status(const std::string& path) override;
  std::optional<FileFault> removeFile(const std::string& path) override;
  std::optional<FileFault> checkFolderAccess(const std::string& path) override;
  std::variant<std::unique_ptr<FolderWatch>, FileFault> watchFolder(const std::string& path) override;

 private:
  // Gives the temporary file its final name without replacing a file that
  // bears it; returns 0 or an errno.
  int giveFinalName(const std::string& temporary, const std::string& finalPath);
  // Whether the final name may replace a file that bears it.
  enum class Naming { keepingAnyFile, replacingAnyFile };
  // Creates temporary, writes bytes into it and flushes it; the fault, with
  // temporary already removed, or none.
  std::optional<FileFault> writeTemporary(const std::string& temporary, std::string_view bytes);
  void flushFolder(const std::string& folder);
  std::optional<FileFault> writeAtomically(const std::string& folder, const std::string& name,
                                           const std::string& temporaryName, std::string_view bytes,
                                           Naming naming);

  SystemCalls& calls_;
};

}  // namespace skiffwise
