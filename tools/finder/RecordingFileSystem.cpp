#include "tools/finder/RecordingFileSystem.h"

namespace skiffwise::finder {

std::variant<WholeFile, FileFault> RecordingFileSystem::readWholeFile(const std::string& path) {
  auto outcome = PosixFileSystem::readWholeFile(path);
  if (const auto* whole = std::get_if<WholeFile>(&outcome)) {
    lastRead =
        Read{path, WholeFile{ByteBuffer::copyOf(whole->bytes.view()), whole->opened, whole->afterRead}};
  } else {
    lastRead = Read{path, std::get<FileFault>(outcome)};
  }
  return outcome;
}

AtomicWriteResult RecordingFileSystem::writeNewFileAtomically(const std::string& folder,
                                                              const std::string& name,
                                                              std::string_view bytes) {
  AtomicWriteResult write = PosixFileSystem::writeNewFileAtomically(folder, name, bytes);
  if (write.written()) written.push_back(write.detail);
  return write;
}

}  // namespace skiffwise::finder
