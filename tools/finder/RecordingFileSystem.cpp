/*
 * Passes reads and atomic writes on to PosixFileSystem and notes their outcome: each read replaces
 * lastRead, and each successful write adds to written.
 */
#include "tools/finder/RecordingFileSystem.h"

#include "exchange/FilePath.h"

namespace skiffwise::finder {

std::variant<WholeFile, FileFault> RecordingFileSystem::readWholeFile(const std::string& path,
                                                                      std::uint64_t limit) {
  auto outcome = PosixFileSystem::readWholeFile(path, limit);
  if (const auto* whole = std::get_if<WholeFile>(&outcome)) {
    lastRead = Read{path, limit, std::nullopt, whole->opened};
  } else {
    lastRead = Read{path, limit, std::get<FileFault>(outcome), FileStatus{}};
  }
  return outcome;
}

// A read must have happened before, since lastRead is used unchecked.
std::variant<WholeFile, FileFault> RecordingFileSystem::lastReadAgain() {
  if (lastRead->fault) return *lastRead->fault;
  // Calling the base class by name keeps this second read out of the record, so lastRead still
  // describes the extension's own read.
  auto again = PosixFileSystem::readWholeFile(lastRead->path, lastRead->limit);
  if (auto* whole = std::get_if<WholeFile>(&again)) whole->opened = lastRead->opened;
  return again;
}

std::optional<FileFault> RecordingFileSystem::writeNewFileAtomically(const std::string& folder,
                                                                     const std::string& name,
                                                                     std::string_view bytes) {
  auto fault = PosixFileSystem::writeNewFileAtomically(folder, name, bytes);
  // A failed write leaves no entry, so an empty list means that no file was created.
  if (!fault) written.push_back(pathIn(folder, name));
  return fault;
}

}  // namespace skiffwise::finder
