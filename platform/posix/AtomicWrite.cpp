#include "platform/posix/AtomicWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "exchange/FilePath.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"

namespace skiffwise {

namespace {

bool writeAll(SystemCalls& calls, int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = calls.write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      // No progress and no error: give up rather than spin.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

constexpr int kCreateFlags = O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC;
constexpr mode_t kCreateMode = 0600;

// The failed step of writing the file at path, errno taken before the words
// are put together: "cannot <verb> <path><after>: <reason>".
FileFault writeFault(const char* verb, const std::string& path, const char* after = "") {
  const FileFault fault = faultOf(errno);
  return described(verb + (" " + path) + after, fault);
}

// Writes bytes into file, just created at path, if it was.
std::optional<FileFault> writtenInto(const Descriptor& file, const std::string& path,
                                     std::string_view bytes) {
  if (!file.valid()) return writeFault("cannot create", path);
  if (!writeAll(file.calls(), file.get(), bytes)) return writeFault("cannot write", path);
  return std::nullopt;
}

// Flushes file, written at path, down to the disk and closes it.
std::optional<FileFault> flushed(Descriptor& file, const std::string& path) {
  std::optional<FileFault> failure;
  if (file.calls().flush(file.get()) != 0) failure = writeFault("cannot flush", path, " to disk");
  if (file.close() != 0 && !failure) failure = writeFault("cannot close", path);
  return failure;
}

FileFault renameFault(const std::string& temporary, const std::string& finalPath, int error) {
  return described("cannot rename " + temporary + " to " + finalPath, faultOf(error));
}

// Creates temporary, writes bytes into it and flushes it; the fault, with
// temporary already removed, or none.
std::optional<FileFault> writeTemporary(SystemCalls& calls, const std::string& temporary,
                                        std::string_view bytes) {
  Descriptor file(calls, calls.open(temporary.c_str(), kCreateFlags, kCreateMode));
  auto failure = writtenInto(file, temporary, bytes);
  if (!file.valid()) return failure;
  if (!failure) failure = flushed(file, temporary);
  file.reset(-1);
  if (failure) static_cast<void>(calls.unlink(temporary.c_str()));
  return failure;
}

// Gives the temporary file its final name without replacing a file that
// bears it; returns 0 or an errno.
int giveFinalName(SystemCalls& calls, const std::string& temporary, const std::string& finalPath) {
  if (calls.renameNoReplace(temporary.c_str(), finalPath.c_str()) == 0) return 0;
  if (!isOneOf(errno, {EINVAL, ENOSYS, ENOTSUP, EOPNOTSUPP})) return errno;
  if (calls.link(temporary.c_str(), finalPath.c_str()) == 0) {
    // The bytes are under their final name: a temporary name left behind is
    // no failure of the write.
    static_cast<void>(calls.unlink(temporary.c_str()));
    return 0;
  }
  if (!isOneOf(errno, {EPERM, ENOSYS, ENOTSUP, EOPNOTSUPP, EXDEV})) return errno;
  // Without either, the fresh name alone keeps requests apart.
  if (calls.rename(temporary.c_str(), finalPath.c_str()) == 0) return 0;
  return errno;
}

void flushFolder(SystemCalls& calls, const std::string& folder) {
  Descriptor fd(calls, calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) static_cast<void>(calls.flush(fd.get()));
}

// Works in the folder open as folder through its descriptor, named by
// folderPath in faults only.
class PosixTemporaryFile final : public TemporaryFile {
 public:
  PosixTemporaryFile(SystemCalls& calls, int folder, const std::string& folderPath, std::string name)
      : file_(calls, -1),
        folder_(folder),
        folderPath_(folderPath),
        name_(std::move(name)),
        path_(pathIn(folderPath, name_)) {}
  PosixTemporaryFile(const PosixTemporaryFile&) = delete;
  PosixTemporaryFile& operator=(const PosixTemporaryFile&) = delete;
  ~PosixTemporaryFile() override {
    if (owned_) static_cast<void>(calls().unlinkat(folder_, name_.c_str(), 0));
  }

  std::optional<FileFault> create(std::string_view bytes) {
    file_.reset(calls().openat(folder_, name_.c_str(), kCreateFlags | O_NOFOLLOW, kCreateMode));
    // Whatever bore the name before is not ours to remove.
    owned_ = file_.valid();
    return writtenInto(file_, path_, bytes);
  }

  std::optional<FileFault> flush() override { return flushed(file_, path_); }

  std::optional<FileFault> installAs(const std::string& name) override {
    if (calls().renameat(folder_, name_.c_str(), folder_, name.c_str()) != 0) {
      const int error = errno;
      return renameFault(path_, pathIn(folderPath_, name), error);
    }
    owned_ = false;
    // The file bears its name now, whatever the folder's flush gives.
    static_cast<void>(calls().flush(folder_));
    return std::nullopt;
  }

 private:
  SystemCalls& calls() const { return file_.calls(); }

  Descriptor file_;
  const int folder_;
  const std::string folderPath_;
  const std::string name_;
  const std::string path_;
  bool owned_ = false;
};

}  // namespace

std::optional<FileFault> writeAtomically(SystemCalls& calls, const std::string& folder,
                                         const std::string& name, const std::string& temporaryName,
                                         std::string_view bytes) {
  const std::string finalPath = pathIn(folder, name);
  const std::string temporary = pathIn(folder, temporaryName);
  if (auto failure = writeTemporary(calls, temporary, bytes)) return failure;
  if (const int error = giveFinalName(calls, temporary, finalPath); error != 0) {
    static_cast<void>(calls.unlink(temporary.c_str()));
    return renameFault(temporary, finalPath, error);
  }
  flushFolder(calls, folder);
  return std::nullopt;
}

std::variant<std::unique_ptr<TemporaryFile>, FileFault> writeTemporaryFileIn(SystemCalls& calls, int folder,
                                                                             const std::string& folderPath,
                                                                             const std::string& name,
                                                                             std::string_view bytes) {
  auto file = std::make_unique<PosixTemporaryFile>(calls, folder, folderPath, name);
  if (auto failure = file->create(bytes)) return std::move(*failure);
  return std::unique_ptr<TemporaryFile>(std::move(file));
}

}  // namespace skiffwise
