/*
 * Writes text and a terminator straight to a descriptor, for output and for warnings alike. Both
 * go through one loop that copes with short writes and interruptions; a failed output is reported
 * through warn, whose own failure is dropped, so reporting cannot recurse.
 */
#include "tools/support/StandardOutput.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "exchange/PrintableText.h"
#include "tools/support/StopSignals.h"

namespace skiffwise {

namespace {

// Both parts to fd, in as few calls as the descriptor takes: 0, or the error
// (ECANCELED for a stop).
int writeAll(int fd, std::string_view text, std::string_view end) {
  std::array<iovec, 2> parts{iovec{const_cast<char*>(text.data()), text.size()},
                             iovec{const_cast<char*>(end.data()), end.size()}};
  std::size_t first = 0;
  while (first < parts.size()) {
    // Empty parts are skipped, so a result of 0 below means no progress, not nothing to write.
    if (parts[first].iov_len == 0) {
      ++first;
      continue;
    }
    const ssize_t written = ::writev(fd, parts.data() + first, static_cast<int>(parts.size() - first));
    if (written < 0 && errno == EINTR) {
      if (stopAsked()) return ECANCELED;
      continue;
    }
    if (written < 0) return errno;
    if (written == 0) return EIO;
    // A short write may end inside either part: with 5 and 1 bytes, 3 written leaves 2 and 1,
    // while 5 written moves on to the second part.
    for (auto left = static_cast<std::size_t>(written); left > 0;) {
      const std::size_t taken = std::min(left, parts[first].iov_len);
      parts[first].iov_base = static_cast<char*>(parts[first].iov_base) + taken;
      parts[first].iov_len -= taken;
      left -= taken;
      if (parts[first].iov_len == 0) ++first;
    }
  }
  return 0;
}

}  // namespace

bool writeToStandardOutput(std::string_view text, std::string_view end) {
  const int error = writeAll(STDOUT_FILENO, text, end);
  // A stop returns false too, but silently.
  if (error != 0 && error != ECANCELED) failedOutput(error);
  return error == 0;
}

void failedOutput(int error) {
  warn(std::string("cannot write to standard output: ") + std::strerror(error));
}

void warn(std::string_view line) { static_cast<void>(writeAll(STDERR_FILENO, printableText(line), "\n")); }

}  // namespace skiffwise
