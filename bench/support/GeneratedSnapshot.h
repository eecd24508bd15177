#pragma once

#include <cstddef>
#include <string>

namespace skiffwise::bench {

// The bytes of a snapshot with count nodes as a host would publish it:
// eight children per branch, filled level by level, titles with accents,
// CJK and quotation marks, paths that grow with the depth.
const std::string& generatedSnapshot(std::size_t count);

}  // namespace skiffwise::bench
