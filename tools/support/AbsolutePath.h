#pragma once

#include <string>

namespace skiffwise {

// path made absolute against the working directory, without "." or empty
// components (so without a final "/"); ".." is kept.
[[nodiscard]] std::string absolutePath(const std::string& path);

}  // namespace skiffwise
