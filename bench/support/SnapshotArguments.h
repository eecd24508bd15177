#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/support/GeneratedSnapshot.h"

namespace skiffwise::bench {

// The document of a benchmark whose first two arguments are the count of
// nodes and the shape (0 escape-heavy, 1 mostly ASCII).
inline const std::string& documentFor(const benchmark::State& state) {
  return generatedSnapshot(static_cast<std::size_t>(state.range(0)),
                           state.range(1) == 0 ? Shape::escapeHeavy : Shape::mostlyAscii);
}

}  // namespace skiffwise::bench
