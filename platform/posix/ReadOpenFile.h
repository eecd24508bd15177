#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <variant>

#include "exchange/FileSystem.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The whole content of the regular file open as fd, whose status opened
// gives, read on the terms of FileSystem::readWholeFile.
[[nodiscard]] std::variant<WholeFile, FileFault> readOpenFile(SystemCalls& calls, int fd,
                                                              const struct stat& opened, std::uint64_t limit);

}  // namespace skiffwise
