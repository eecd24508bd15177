#include "platform/posix/AtomicWrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <initializer_list>

#include "exchange/FilePath.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/FaultOf.h"

namespace skiffwise {

namespace {

bool isOneOf(int error, std::initializer_list<int> errors) {
  return std::find(errors.begin(), errors.end(), error) != errors.end();
}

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

// Creates temporary, writes bytes into it and flushes it; the fault, with
// temporary already removed, or none.
std::optional<FileFault> writeTemporary(SystemCalls& calls, const std::string& temporary,
                                        std::string_view bytes) {
  Descriptor file(calls, calls.open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
  // errno is taken before the words are put together.
  const auto failed = [&](const char* verb, const char* after = "") {
    const FileFault fault = faultOf(errno);
    return described(verb + (" " + temporary) + after, fault);
  };
  if (!file.valid()) return failed("cannot create");
  std::optional<FileFault> failure;
  if (!writeAll(calls, file.get(), bytes)) {
    failure = failed("cannot write");
  } else if (calls.flush(file.get()) != 0) {
    failure = failed("cannot flush", " to disk");
  }
  if (file.close() != 0 && !failure) failure = failed("cannot close");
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

}  // namespace

std::optional<FileFault> writeAtomically(SystemCalls& calls, const std::string& folder,
                                         const std::string& name, const std::string& temporaryName,
                                         std::string_view bytes, FinalName naming) {
  const std::string finalPath = pathIn(folder, name);
  const std::string temporary = pathIn(folder, temporaryName);
  if (auto failure = writeTemporary(calls, temporary, bytes)) return failure;
  int error = 0;
  if (naming == FinalName::keepsAnyFile) {
    error = giveFinalName(calls, temporary, finalPath);
  } else if (calls.rename(temporary.c_str(), finalPath.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    static_cast<void>(calls.unlink(temporary.c_str()));
    return described("cannot rename " + temporary + " to " + finalPath, faultOf(error));
  }
  flushFolder(calls, folder);
  return std::nullopt;
}

}  // namespace skiffwise
