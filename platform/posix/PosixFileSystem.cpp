#include "platform/posix/PosixFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "exchange/FilePath.h"
#include "exchange/FileSizeBounds.h"
#include "platform/posix/AtomicWrite.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"
#include "platform/posix/FileStatusOf.h"
#include "platform/posix/ReadOpenFile.h"

namespace skiffwise {

namespace {

struct FreeBlock {
  void operator()(char* block) const { std::free(block); }
};

FileFault tooLarge(std::uint64_t limit) {
  return {0, "larger than " + sizeText(limit), FileFault::Found::tooLarge};
}

}  // namespace

std::variant<ByteBuffer, FileFault> readOpenFile(SystemCalls& calls, int fd, std::uint64_t size,
                                                 std::uint64_t limit) {
  if (size > limit) return tooLarge(limit);
  // One byte more than the size, so that a read that falls short tells the
  // end, and one that does not tells that the file grew, with no second
  // buffer.
  std::size_t capacity = static_cast<std::size_t>(size) + 1;
  std::unique_ptr<char, FreeBlock> block(static_cast<char*>(std::malloc(capacity)));
  if (!block) return faultOf(ENOMEM);
  std::size_t filled = 0;
  while (true) {
    if (filled == capacity) {
      // Grown since it was opened.
      if (filled > limit) return tooLarge(limit);
      capacity =
          static_cast<std::size_t>(std::min<std::uint64_t>(capacity + std::size_t{64} * 1024, limit + 1));
      char* grown = static_cast<char*>(std::realloc(block.get(), capacity));
      if (grown == nullptr) return faultOf(ENOMEM);
      static_cast<void>(block.release());
      block.reset(grown);
    }
    const ssize_t got = calls.read(fd, block.get() + filled, capacity - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return faultOf(errno);
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
    if (filled == size) break;
  }
  return ByteBuffer(block.release(), filled);
}

std::variant<WholeFile, FileFault> PosixFileSystem::readWholeFile(const std::string& path,
                                                                  std::uint64_t limit) {
  // Opening a FIFO for reading would otherwise wait for a writer, and a
  // terminal could become the process's controlling one.
  Descriptor file(calls_, calls_.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid()) return faultOf(errno);
  struct stat opened {};
  if (calls_.fstat(file.get(), &opened) != 0) return faultOf(errno);
  if (!S_ISREG(opened.st_mode)) return FileFault{0, "not a regular file", FileFault::Found::notARegularFile};
  const uid_t user = calls_.user();
  const FileStatus before = fileStatusOf(opened, user);
  auto read = readOpenFile(calls_, file.get(), before.size, limit);
  if (auto* fault = std::get_if<FileFault>(&read)) return std::move(*fault);
  // The second look, which a reader compares with the first to see a torn read.
  struct stat afterRead {};
  if (calls_.fstat(file.get(), &afterRead) != 0) return faultOf(errno);
  return WholeFile{std::get<ByteBuffer>(std::move(read)), before, fileStatusOf(afterRead, user)};
}

std::optional<FileFault> PosixFileSystem::createFolderWithParents(const std::string& folder) {
  const std::string path = withoutTrailingSlashes(folder);
  // Every level is tried even past a failure: a sandbox may refuse to look
  // at an ancestor that exists. A level made or found again clears what
  // failed above it.
  std::optional<FileFault> first;
  const auto make = [&](const std::string& level) {
    if (calls_.mkdir(level.c_str(), 0700) == 0 || errno == EEXIST) {
      first.reset();
    } else if (!first) {
      const FileFault fault = faultOf(errno);
      first = described("cannot create " + level, fault);
    }
  };
  for (std::size_t end = path.find('/', 1); end != std::string::npos; end = path.find('/', end + 1)) {
    make(path.substr(0, end));
  }
  make(path);
  return first;
}

bool PosixFileSystem::fillRandom(std::span<unsigned char> bytes) {
  // getentropy gives at most 256 bytes a call.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::size_t part = std::min<std::size_t>(256, bytes.size() - done);
    if (calls_.getentropy(bytes.data() + done, part) != 0) return false;
    done += part;
  }
  return true;
}

std::optional<FileFault> PosixFileSystem::writeNewFileAtomically(const std::string& folder,
                                                                 const std::string& name,
                                                                 std::string_view bytes) {
  return writeAtomically(calls_, folder, name, temporaryNameOf(name), bytes);
}

}  // namespace skiffwise
