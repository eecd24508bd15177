#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace skiffwise {

// Writes text, then end, to stream and flushes it: 0 when all of it got
// there, else the error (EIO where the library named none).
[[nodiscard]] int writeAndFlush(std::FILE* stream, std::string_view text, std::string_view end = {});

// What either tool says on standard error when standard output failed with
// error (a full disk, a closed pipe).
[[nodiscard]] std::string standardOutputFailure(int error);

}  // namespace skiffwise
