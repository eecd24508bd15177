#pragma once

#include <cstddef>
#include <string>

namespace skiffwise::bench {

// The kinds of host snapshot the benchmarks read. Both have eight
// children per branch, filled level by level.
enum class Shape {
  // Titles with accents, CJK and quotation marks; paths that grow with the
  // depth, named after the titles.
  escapeHeavy,
  // Short ASCII titles; paths that grow with the depth by a number a level.
  mostlyAscii,
  // The same, written with a space after each ':' and ','.
  spacedAscii,
};

// The bytes of a snapshot with count nodes as a host would publish it.
const std::string& generatedSnapshot(std::size_t count, Shape shape = Shape::escapeHeavy);

}  // namespace skiffwise::bench
