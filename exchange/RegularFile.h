#pragma once

#include <optional>
#include <string>

namespace skiffwise {

// The whole content of the file at path, following links, when it is a
// regular file. A FIFO, a device or a directory gives none and never blocks.
std::optional<std::string> readRegularFile(const std::string& path);

}  // namespace skiffwise
