#include "tools/support/StandardOutput.h"

#include <cerrno>
#include <cstring>

namespace skiffwise {

int writeAndFlush(std::FILE* stream, std::string_view text, std::string_view end) {
  errno = 0;
  // fwrite takes no null pointer, which an empty view may hold.
  const auto put = [stream](std::string_view part) {
    return part.empty() || std::fwrite(part.data(), 1, part.size(), stream) == part.size();
  };
  const bool written = put(text) && put(end);
  if (std::fflush(stream) == 0 && written) return 0;
  return errno != 0 ? errno : EIO;
}

std::string standardOutputFailure(int error) {
  return std::string("cannot write to standard output: ") + std::strerror(error);
}

}  // namespace skiffwise
