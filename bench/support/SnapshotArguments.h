#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "bench/support/GeneratedSnapshot.h"

namespace skiffwise::bench {

// The document of a benchmark whose first two arguments are the count of
// nodes and the shape (0 escape-heavy, 1 mostly ASCII, 2 the same spaced).
inline const std::string& documentFor(const benchmark::State& state) {
  static constexpr Shape kShapes[] = {Shape::escapeHeavy, Shape::mostlyAscii, Shape::spacedAscii};
  return generatedSnapshot(static_cast<std::size_t>(state.range(0)), kShapes[state.range(1)]);
}

}  // namespace skiffwise::bench
