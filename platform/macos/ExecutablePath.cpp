/*
 * Asks the loader for the program's path and resolves it with realpath, giving none when either
 * step fails.
 */
#include "platform/macos/ExecutablePath.h"

#include <mach-o/dyld.h>
#include <stdlib.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace skiffwise {

std::optional<std::string> executablePath() {
  std::vector<char> path(1024);
  auto size = static_cast<std::uint32_t>(path.size());
  if (_NSGetExecutablePath(path.data(), &size) != 0) {
    // The failed call has put the length it needs in size, so one retry is enough.
    path.resize(size);
    if (_NSGetExecutablePath(path.data(), &size) != 0) return std::nullopt;
  }
  // The loader's path may run through links and "..".
  const std::unique_ptr<char, decltype(&free)> real(realpath(path.data(), nullptr), &free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace skiffwise
