#pragma once

#include <string_view>

#include "exchange/FileSystem.h"

namespace skiffwise {

// Bytes that were read in one piece, standing for a file that nothing
// changed while it was read (standard input, a document made here), so that
// they meet the same verdict as a file.
[[nodiscard]] WholeFile wholeFileOf(std::string_view bytes);

}  // namespace skiffwise
