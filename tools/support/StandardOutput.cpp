#include "tools/support/StandardOutput.h"

#include <cerrno>
#include <cstring>

namespace skiffwise {

int writeAndFlush(std::FILE* stream, std::string_view text, std::string_view end) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                       std::fwrite(end.data(), 1, end.size(), stream) == end.size();
  if (std::fflush(stream) == 0 && written) return 0;
  return errno != 0 ? errno : EIO;
}

std::string standardOutputFailure(int error) {
  return std::string("cannot write to standard output: ") + std::strerror(error);
}

}  // namespace skiffwise
