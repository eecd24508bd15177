#pragma once

#include <string_view>

namespace skiffwise::finder {

// Writes text to standard output and flushes it; on failure (a full disk,
// a closed pipe) says why on standard error and returns false.
[[nodiscard]] bool writeToStandardOutput(std::string_view text);

}  // namespace skiffwise::finder
