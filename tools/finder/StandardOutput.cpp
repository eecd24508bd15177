#include "tools/finder/StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace skiffwise::finder {

bool writeToStandardOutput(std::string_view text) {
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  if (!written) {
    const int error = errno;
    std::cerr << "cannot write to standard output: " << (error != 0 ? std::strerror(error) : "write failed")
              << "\n";
  }
  return written;
}

}  // namespace skiffwise::finder
