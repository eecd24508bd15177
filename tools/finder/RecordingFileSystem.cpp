/*
 * Hands reads and atomic writes on to the POSIX file system and notes each result before returning
 * it unchanged. A new read replaces lastRead, while written keeps growing.
 */
#include "tools/finder/RecordingFileSystem.h"

#include "exchange/FilePath.h"

namespace skiffwise::finder {

std::variant<WholeFile, FileFault> RecordingFileSystem::readWholeFile(const std::string& path,
                                                                      std::uint64_t limit) {
  auto outcome = PosixFileSystem::readWholeFile(path, limit);
  if (const auto* whole = std::get_if<WholeFile>(&outcome)) {
    // The bytes are copied because the buffer itself goes to the caller with the outcome.
    lastRead = Read{path, std::string(whole->bytes.view()), whole->opened, whole->afterRead};
  } else {
    // The two statuses are only fillers after a fault; outcome() returns the fault without looking
    // at them.
    lastRead = Read{path, std::get<FileFault>(outcome), FileStatus{}, FileStatus{}};
  }
  return outcome;
}

std::variant<WholeFile, FileFault> RecordingFileSystem::Read::outcome() const {
  if (const auto* fault = std::get_if<FileFault>(&bytes)) return *fault;
  WholeFile whole;
  whole.bytes = ByteBuffer::copyOf(std::get<std::string>(bytes));
  whole.opened = opened;
  whole.afterRead = afterRead;
  return whole;
}

std::optional<FileFault> RecordingFileSystem::writeNewFileAtomically(const std::string& folder,
                                                                     const std::string& name,
                                                                     std::string_view bytes) {
  auto fault = PosixFileSystem::writeNewFileAtomically(folder, name, bytes);
  // Only a write without a fault is listed, which the exit status of runChoose relies on.
  if (!fault) written.push_back(pathIn(folder, name));
  return fault;
}

}  // namespace skiffwise::finder
