#pragma once

#include <cstdint>
#include <variant>

#include "exchange/ByteBuffer.h"
#include "exchange/FileFault.h"
#include "platform/posix/SystemCalls.h"

namespace skiffwise {

// The content of the regular file open as fd, whose status gave size, on
// the terms of FileSystem::readWholeFile. The read stops where a read falls
// short at size, the file's end as its status has it; whoever must know
// that the file did not change meanwhile looks at its status again.
[[nodiscard]] std::variant<ByteBuffer, FileFault> readOpenFile(SystemCalls& calls, int fd, std::uint64_t size,
                                                               std::uint64_t limit);

}  // namespace skiffwise
